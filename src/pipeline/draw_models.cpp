#include "pipeline/draw_models.h"

#include "maps/lights.h"
#include "maps/textures.h"
#include "mesh/mesh.h"
#include "pipeline/face_loop.h"
#include "pipeline/view.h"
#include "raster/raster.h"

namespace {

// A node is plotted only while every earlier vertex of its face lay inside
// the view's interior; the first one outside ends the face.
void draw_nodes_face(const FaceInput& in, const RasterTarget& t) {
    for (int k = 0; k < 3; ++k) {
        const ScreenPoint p = in.p[k];
        if (!(p.y > 0 && p.y < t.height && p.x > 0 && p.x < t.width)) {
            return;
        }
        t.color[size_t(p.y) * t.width + p.x] = 0xFFFFFFFFu;
    }
}

uint32_t face_light_color(const FaceInput& in) {
    return face_color(RotatedNormal[in.index[0]], RotatedNormal[in.index[1]], RotatedNormal[in.index[2]]);
}

void draw_flat_face(const FaceInput& in, const RasterTarget& t) {
    draw_flat_triangle(in.p[0], in.p[1], in.p[2], in.z[0], in.z[1], in.z[2], face_light_color(in), t);
}

void draw_flat_float_depth_face(const FaceInput& in, const RasterTarget& t) {
    draw_flat_triangle_float_depth(in.p[0], in.p[1], in.p[2], TransformedPosition[in.index[0]].z,
                                   TransformedPosition[in.index[1]].z, TransformedPosition[in.index[2]].z,
                                   face_light_color(in), t);
}

void draw_gouraud_face(const FaceInput& in, const RasterTarget& t) {
    ChannelColor c[3];
    for (int k = 0; k < 3; ++k) c[k] = light_map_channels(normal_map_coord(RotatedNormal[in.index[k]]));
    draw_gouraud_triangle(in.p[0], in.z[0], c[0], in.p[1], in.z[1], c[1], in.p[2], in.z[2], c[2], t);
}

// The EnvironmentMap at the map coordinates of the vertices' rotated normals.
void draw_environment_face(const FaceInput& in, const RasterTarget& t) {
    TexelCoord uv[3];
    for (int k = 0; k < 3; ++k) uv[k] = normal_map_coord(RotatedNormal[in.index[k]]);
    draw_textured_triangle(in.p[0], in.z[0], uv[0], in.p[1], in.z[1], uv[1], in.p[2], in.z[2], uv[2], EnvironmentMap,
                           t);
}

void draw_texture_face(const FaceInput& in, const RasterTarget& t) {
    draw_textured_triangle(in.p[0], in.z[0], TexCoord[in.index[0]], in.p[1], in.z[1], TexCoord[in.index[1]], in.p[2],
                           in.z[2], TexCoord[in.index[2]], TextureMap, t);
}

}  // namespace

// Names are exactly 36 characters, spelled as the program has always shown them.
const DrawModel DrawModels[DRAW_MODEL_COUNT] = {
    {MODEL_NODES, "Nodes of object                     ", DepthClear::fixed, draw_nodes_face},
    {MODEL_FLAT, "Flat Shading                        ", DepthClear::fixed, draw_flat_face},
    {MODEL_GOURAUD, "Gouraud Shading                     ", DepthClear::fixed, draw_gouraud_face},
    {MODEL_ENVIRONMENT, "Spherical Environment Mapping       ", DepthClear::fixed, draw_environment_face},
    {MODEL_BUMP, "Bump Mapping                        ", DepthClear::fixed, nullptr},
    {MODEL_TEXTURE, "Texture Maping                      ", DepthClear::fixed, draw_texture_face},
    {MODEL_GOURAUD_TEXTURE, "Gouraud Shading and Texture Mapping ", DepthClear::fixed, nullptr},
    {MODEL_DOUBLE_TEXTURE, "Double Texture Mapping              ", DepthClear::fixed, nullptr},
    {MODEL_BUMP_TEXTURE, "Bump and Texture Mapping Pararell   ", DepthClear::fixed, nullptr},
    {MODEL_GOURAUD_LINE, "Gouraud Shaded Line                 ", DepthClear::fixed, nullptr},
    {MODEL_FLAT_FLOAT_DEPTH, "Flat Shading with Float zBuffer     ", DepthClear::float_, draw_flat_float_depth_face},
    {MODEL_TEXTURED_LINE_ENVIRONMENT, "Textured Line - Env. Mapping        ", DepthClear::fixed, nullptr},
    {MODEL_TEXTURED_LINE, "Textured Line                       ", DepthClear::fixed, nullptr},
    {MODEL_SIMPLE_LINE, "Simple line without z coord. interp.", DepthClear::fixed, nullptr},
    {MODEL_SHADOW, "Shadow + spot light                 ", DepthClear::fixed, nullptr},
};
