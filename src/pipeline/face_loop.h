// Per-vertex and per-face values of the face loop.
#pragma once

#include <cstdint>

#include "math/kernels.h"
#include "math/map_grid.h"
#include "mesh/mesh.h"
#include "pipeline/draw_models.h"
#include "raster/raster.h"

// Map coordinates of a unit normal: 255 * n + 255, so 0..510.
constexpr int32_t MAP_RADIUS = 255;

// Map coordinates are texel coordinates of the 512 x 512 maps.
using MapCoord = TexelCoord;

// Rounded to the nearest integer, halves to even; a value outside the
// signed 16-bit range, or not a number, becomes -32768.
int16_t round_screen_coordinate(float value);
// LightMap / EnvironmentMap coordinates of a rotated normal.
MapCoord normal_map_coord(const Vec3& n);
// The LightMap texel of the average of three normals, alpha 255.
uint32_t face_color(const Vec3& na, const Vec3& nb, const Vec3& nc);
// The LightMap texel at map coordinates m as three channels; coordinates a
// unit normal cannot give are held at the map's edge.
ChannelColor light_map_channels(const MapCoord& m);
// The texel of a 512 x 512 map, coordinates held within 0..511.
uint32_t map_texel(const uint32_t* map, int32_t u, int32_t v);
// The entry map_texel reads: v * 512 + u with both held within 0..511.
uint32_t map_texel_index(int32_t u, int32_t v);

// The rounded screen point and depth of every vertex: formed once per frame
// by draw_faces, rather than once for each face the vertex belongs to.
struct ScreenVertex {
    ScreenPoint p;
    int16_t z;
    int16_t unused;
};
extern ScreenVertex ScreenVertices[UINT16_MAX + 1];
// Pixels [x0, x1) x [y0, y1); empty when x0 >= x1 or y0 >= y1.
struct PixelRect {
    int32_t x0, y0, x1, y1;
};

// ScreenVertices[0 .. count - 1] from TransformedPosition, each coordinate as
// round_screen_coordinate gives it. Returns the smallest rectangle holding
// every rounded point (x, y), -32768 markers included; empty for no vertex.
PixelRect round_screen_vertices(int count);

// Per-vertex values a draw model asks for (its prepare_vertices), formed once
// per frame rather than once for each face the vertex belongs to: the map
// coordinates of the rotated normal, and the vertex's light color (the
// LightMap's there, or the spot light's in draw model 14).
extern MapCoord VertexMapCoord[UINT16_MAX + 1];
extern ChannelColor VertexLight[UINT16_MAX + 1];
void prepare_map_coords(int vertex_count);
// The map coordinates and the LightMap channels there.
void prepare_light_map_colors(int vertex_count);

// The face color (face_color of its three rotated normals) of every face
// whose indices lie below vertex_count, in face order, formed in one pass
// before the faces are drawn: each is a read from the 1 MB LightMap, mostly
// a cache miss, and in a loop of nothing else the misses of neighbouring
// faces overlap, where between two triangles each one waits on its own.
extern uint32_t FaceColor[UINT16_MAX + 1];
void prepare_face_colors(int vertex_count);

// Every face whose indices lie below vertex_count, in face order, to the
// face function DRAW. Each draw model's loop is its own instance, which calls
// its face function directly and hands it the face in registers, where a call
// through a pointer took a FaceInput built in memory for every face.
template <FaceFunction DRAW>
void draw_each_face(const RasterTarget& target, int vertex_count) {
    for (int f = 0; f < Mesh.face_count; ++f) {
        const Face& face = FaceIndices[f];
        if (face.a >= vertex_count || face.b >= vertex_count || face.c >= vertex_count) {
            continue;
        }
        FaceInput in;
        in.index[0] = face.a;
        in.index[1] = face.b;
        in.index[2] = face.c;
        in.face = uint16_t(f);
        for (int k = 0; k < 3; ++k) {
            const ScreenVertex& v = ScreenVertices[in.index[k]];
            in.p[k] = v.p;
            in.z[k] = v.z;
        }
        DRAW(in, target);
    }
}

// Every face in face order to its draw model's face loop, then the outline
// of the current profile segment. Adds a rectangle holding every pixel this
// may write to the frame clear's record (mark_frame_written).
void draw_faces();
