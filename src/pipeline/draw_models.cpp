/*
 * Supplies one drawing function per technique and the table that binds each to its draw model.
 * draw_faces picks the current model's entry, rounds the vertices into ScreenVertices, runs the
 * entry's prepare_vertices if there is one, and lets draw_each_face hand a FaceInput for each face
 * to the function here. These functions look up VertexMapCoord, VertexLight or FaceColor by vertex
 * index or face number, so an entry must pair its function with the preparation that fills what it
 * reads; otherwise values left from another model are drawn. Entries are found by position, so
 * their order must follow DrawModelId.
 */
#include "pipeline/draw_models.h"

#include "maps/lights.h"
#include "maps/textures.h"
#include "mesh/mesh.h"
#include "pipeline/face_loop.h"
#include "pipeline/shadow_pass.h"
#include "pipeline/view.h"
#include "raster/bump_textured_triangle.h"
#include "raster/bump_triangle.h"
#include "raster/depth_lines.h"
#include "raster/double_textured_triangle.h"
#include "raster/gouraud_textured_triangle.h"
#include "raster/gouraud_triangle.h"
#include "raster/raster.h"
#include "raster/simple_line.h"

namespace {

// A node is plotted only while every earlier vertex of its face lay inside
// the view's interior; the first one outside ends the face.
void draw_nodes_face(const FaceInput& in, const RasterTarget& t) {
    for (int k = 0; k < 3; ++k) {
        const ScreenPoint p = in.p[k];
        // Both lower bounds are strict, so row 0 and column 0 stay unplotted: with a width of 320,
        // x may be 1 to 319. The -32768 marker for an unrepresentable coordinate fails here too,
        // before the index below converts y to an unsigned type.
        if (!(p.y > 0 && p.y < t.height && p.x > 0 && p.x < t.width)) {
            // A vertex skipped this way can still be plotted by another face that reaches it.
            return;
        }
        t.color[size_t(p.y) * t.width + p.x] = 0xFFFFFFFFu;
    }
}

// prepare_face_colors applies the same index test as draw_each_face, so each face that arrives
// here has had its FaceColor entry formed this frame.
void draw_flat_face(const FaceInput& in, const RasterTarget& t) {
    draw_flat_triangle(in.p[0], in.p[1], in.p[2], in.z[0], in.z[1], in.z[2], FaceColor[in.face], t);
}

// Depth comes unrounded from TransformedPosition instead of the 16-bit in.z, while x and y are
// still the rounded points. This relies on the entry's DepthClear::float_, which fills the
// DepthBuffer with a float's bit pattern.
void draw_flat_float_depth_face(const FaceInput& in, const RasterTarget& t) {
    draw_flat_triangle_float_depth(in.p[0], in.p[1], in.p[2], TransformedPosition[in.index[0]].z,
                                   TransformedPosition[in.index[1]].z, TransformedPosition[in.index[2]].z,
                                   FaceColor[in.face], t);
}

// The vertices in the Gouraud triangle's own vector form, built here from
// the per-vertex colors.
GouraudVertex gouraud_face_vertex(const FaceInput& in, int k) {
    return gouraud_vertex(in.p[k], in.z[k], VertexLight[in.index[k]]);
}

void draw_gouraud_face(const FaceInput& in, const RasterTarget& t) {
    draw_gouraud_vertices(gouraud_face_vertex(in, 0), gouraud_face_vertex(in, 1), gouraud_face_vertex(in, 2), t);
}

// The EnvironmentMap at the map coordinates of the vertices' rotated normals.
void draw_environment_face(const FaceInput& in, const RasterTarget& t) {
    TexelCoord uv[3];
    // A normal with x = y = 0 gives (255, 255), the middle of the map; x = 1 gives u = 510.
    for (int k = 0; k < 3; ++k) uv[k] = VertexMapCoord[in.index[k]];
    draw_textured_triangle(in.p[0], in.z[0], uv[0], in.p[1], in.z[1], uv[1], in.p[2], in.z[2], uv[2], EnvironmentMap,
                           t);
}

// TexCoord is indexed directly and needs no per-frame values, hence the null preparation in this
// model's entry.
void draw_texture_face(const FaceInput& in, const RasterTarget& t) {
    draw_textured_triangle(in.p[0], in.z[0], TexCoord[in.index[0]], in.p[1], in.z[1], TexCoord[in.index[1]], in.p[2],
                           in.z[2], TexCoord[in.index[2]], TextureMap, t);
}

// The line models draw one segment per face, from its first vertex to its
// second.
void draw_gouraud_line_face(const FaceInput& in, const RasterTarget& t) {
    GouraudLinePoint end[2];
    for (int k = 0; k < 2; ++k) {
        const ChannelColor c = VertexLight[in.index[k]];
        // The initializer is positional: blue comes first, and the order must match the members of
        // GouraudLinePoint.
        end[k] = {in.p[k].x, in.p[k].y, in.z[k], {c.blue, c.green, c.red}};
    }
    draw_gouraud_line(t, end[0], end[1]);
}

void draw_environment_line_face(const FaceInput& in, const RasterTarget& t) {
    TexturedLinePoint end[2];
    for (int k = 0; k < 2; ++k) end[k] = {in.p[k].x, in.p[k].y, in.z[k], VertexMapCoord[in.index[k]]};
    draw_textured_line(t, EnvironmentMap, end[0], end[1]);
}

void draw_texture_line_face(const FaceInput& in, const RasterTarget& t) {
    TexturedLinePoint end[2];
    for (int k = 0; k < 2; ++k) end[k] = {in.p[k].x, in.p[k].y, in.z[k], TexCoord[in.index[k]]};
    draw_textured_line(t, TextureMap, end[0], end[1]);
}

// The simple line does not clip, so a segment with an end outside the view
// is left out here.
void draw_simple_line_face(const FaceInput& in, const RasterTarget& t) {
    for (int k = 0; k < 2; ++k) {
        // Testing the two ends is enough, since a segment between two points of a rectangle stays
        // inside it. The edges count as inside here: with a width of 320, x = 319 is drawn and x =
        // 320 drops the segment.
        if (in.p[k].x < 0 || in.p[k].x > t.width - 1 || in.p[k].y < 0 || in.p[k].y > t.height - 1) return;
    }
    // draw_simple_line takes only coordinates and finds its buffer through this shared record. It
    // is set for each face because draw_segment_outline also assigns it.
    LineTarget = {t.color, t.width, t.height, LINE_COLOR};
    draw_simple_line(in.p[0].x, in.p[0].y, in.p[1].x, in.p[1].y);
}

void draw_bump_face(const FaceInput& in, const RasterTarget& t) {
    BumpVertex v[3];
    // The normal's map coordinates come before the vertex's own TexCoord. MapCoord is an alias of
    // TexelCoord, so the compiler would not notice the two being swapped.
    for (int k = 0; k < 3; ++k) v[k] = {in.p[k], in.z[k], VertexMapCoord[in.index[k]], TexCoord[in.index[k]]};
    draw_bump_triangle(v[0], v[1], v[2], EnvironmentMap, BumpMap, t);
}

void draw_gouraud_textured_face(const FaceInput& in, const RasterTarget& t) {
    GouraudTexVertex v[3];
    // VertexLight must hold the LightMap colors here, which prepare_light_map_colors forms from
    // the rotated normals.
    for (int k = 0; k < 3; ++k) v[k] = {in.p[k], in.z[k], VertexLight[in.index[k]], TexCoord[in.index[k]]};
    draw_gouraud_textured_triangle(v[0], v[1], v[2], TextureMap, t);
}

void draw_double_textured_face(const FaceInput& in, const RasterTarget& t) {
    DoubleTexVertex v[3];
    for (int k = 0; k < 3; ++k) v[k] = {in.p[k], in.z[k], VertexMapCoord[in.index[k]], TexCoord[in.index[k]]};
    draw_double_textured_triangle(v[0], v[1], v[2], EnvironmentMap, TextureMap, t);
}

// Bumps and texture run in parallel: both take the vertex's one TexCoord.
void draw_bump_textured_face(const FaceInput& in, const RasterTarget& t) {
    BumpTexVertex v[3];
    for (int k = 0; k < 3; ++k) {
        const TexelCoord tex = TexCoord[in.index[k]];
        // The vertex has separate slots for bump and texture coordinates; filling both with one
        // value keeps the relief aligned with the picture.
        v[k] = {in.p[k], in.z[k], VertexMapCoord[in.index[k]], tex, tex};
    }
    draw_bump_textured_triangle(v[0], v[1], v[2], EnvironmentMap, BumpMap, TextureMap, t);
}

// The spot light's color of every vertex, from its screen position after
// the centre offset.
void prepare_spot_light_colors(int vertex_count) {
    // By this point render_frame has also added any drag offset, so a dragged vertex is lit where
    // it is shown. RotatedNormal was formed before ViewScale entered the matrix, so zooming does
    // not change the normals' length.
    for (int i = 0; i < vertex_count; ++i) VertexLight[i] = spot_light_color(TransformedPosition[i], RotatedNormal[i]);
}

// Works as draw_gouraud_face does; the difference lies in the preparation, which puts spot light
// colors into VertexLight instead of LightMap ones.
void draw_spot_light_face(const FaceInput& in, const RasterTarget& t) {
    draw_gouraud_vertices(gouraud_face_vertex(in, 0), gouraud_face_vertex(in, 1), gouraud_face_vertex(in, 2), t);
}

}  // namespace

// Names are exactly 36 characters, spelled as the program has always shown them.
const DrawModel DrawModels[DRAW_MODEL_COUNT] = {
    {MODEL_NODES, "Nodes of object                     ", DepthClear::fixed, draw_each_face<draw_nodes_face>, nullptr},
    {MODEL_FLAT, "Flat Shading                        ", DepthClear::fixed, draw_each_face<draw_flat_face>,
     prepare_face_colors},
    {MODEL_GOURAUD, "Gouraud Shading                     ", DepthClear::fixed, draw_each_face<draw_gouraud_face>,
     prepare_light_map_colors},
    {MODEL_ENVIRONMENT, "Spherical Environment Mapping       ", DepthClear::fixed,
     draw_each_face<draw_environment_face>, prepare_map_coords},
    {MODEL_BUMP, "Bump Mapping                        ", DepthClear::fixed, draw_each_face<draw_bump_face>,
     prepare_map_coords},
    {MODEL_TEXTURE, "Texture Maping                      ", DepthClear::fixed, draw_each_face<draw_texture_face>,
     nullptr},
    {MODEL_GOURAUD_TEXTURE, "Gouraud Shading and Texture Mapping ", DepthClear::fixed,
     draw_each_face<draw_gouraud_textured_face>, prepare_light_map_colors},
    {MODEL_DOUBLE_TEXTURE, "Double Texture Mapping              ", DepthClear::fixed,
     draw_each_face<draw_double_textured_face>, prepare_map_coords},
    {MODEL_BUMP_TEXTURE, "Bump and Texture Mapping Pararell   ", DepthClear::fixed,
     draw_each_face<draw_bump_textured_face>, prepare_map_coords},
    {MODEL_GOURAUD_LINE, "Gouraud Shaded Line                 ", DepthClear::fixed,
     draw_each_face<draw_gouraud_line_face>, prepare_light_map_colors},
    {MODEL_FLAT_FLOAT_DEPTH, "Flat Shading with Float zBuffer     ", DepthClear::float_,
     draw_each_face<draw_flat_float_depth_face>, prepare_face_colors},
    {MODEL_TEXTURED_LINE_ENVIRONMENT, "Textured Line - Env. Mapping        ", DepthClear::fixed,
     draw_each_face<draw_environment_line_face>, prepare_map_coords},
    {MODEL_TEXTURED_LINE, "Textured Line                       ", DepthClear::fixed,
     draw_each_face<draw_texture_line_face>, nullptr},
    {MODEL_SIMPLE_LINE, "Simple line without z coord. interp.", DepthClear::fixed,
     draw_each_face<draw_simple_line_face>, nullptr},
    {MODEL_SHADOW, "Shadow + spot light                 ", DepthClear::fixed, draw_each_face<draw_spot_light_face>,
     prepare_spot_light_colors},
};
