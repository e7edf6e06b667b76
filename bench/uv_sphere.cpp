/*
 * Picks a ring and segment count for a wanted triangle number and builds that sphere in the global
 * Mesh. Vertices are stored ring by ring from the top, then the two poles, and the face loops rely
 * on this order to compute their indices.
 */
#include "uv_sphere.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numbers>

#include "mesh/mesh.h"

SphereGrid sphere_grid(int triangles) {
    // For 1000 triangles this gives 16, and the search below settles on 20 rings of 25 segments.
    const int middle = std::max(2, int(std::lround(std::sqrt(triangles / 4.0))));
    // Nearest ring count first, fewer rings before more at equal distance.
    for (int distance = 0; distance < middle; ++distance) {
        for (const int rings : {middle - distance, middle + distance}) {
            if (rings >= 2 && triangles % (2 * rings) == 0 && triangles / (2 * rings) >= 3) {
                return {rings, triangles / (2 * rings)};
            }
        }
    }
    // No exact split, as for any odd count: segments round up, so 101 gives 5 rings of 11, or 110
    // triangles.
    return {middle, std::max(3, (triangles + 2 * middle - 1) / (2 * middle))};
}

bool load_uv_sphere(SphereGrid g) {
    if (g.rings < 2 || g.segments < 3) return false;
    const long faces = 2L * g.rings * g.segments;
    const long vertices = long(g.rings) * (g.segments + 1) + 2;
    if (faces > UINT16_MAX || vertices > UINT16_MAX) return false;

    Mesh.vertex_count = uint16_t(vertices);
    Mesh.face_count = uint16_t(faces);
    allocate_mesh_arrays();
    // Vertices per ring, one more than the segments because the seam vertex is stored twice.
    const int ring = g.segments + 1;
    for (int r = 0; r < g.rings; ++r) {
        // Adding one to both keeps rings off the poles: two rings lie at 60 and 120 degrees.
        const double theta = std::numbers::pi * (r + 1) / (g.rings + 1);
        for (int s = 0; s <= g.segments; ++s) {
            const double phi = 2.0 * std::numbers::pi * s / g.segments;
            VertexPosition[r * ring + s] = {float(std::sin(theta) * std::cos(phi)), float(std::cos(theta)),
                                            float(std::sin(theta) * std::sin(phi))};
        }
    }
    const uint16_t top = uint16_t(g.rings * ring), bottom = uint16_t(top + 1);
    VertexPosition[top] = {0.0f, 1.0f, 0.0f};
    VertexPosition[bottom] = {0.0f, -1.0f, 0.0f};

    // The fans and quads together fill exactly face_count entries: 3 + 6 + 3 = 12 for two rings of
    // three segments.
    int f = 0;
    for (int s = 0; s < g.segments; ++s) FaceIndices[f++] = {top, uint16_t(s + 1), uint16_t(s)};
    for (int r = 0; r + 1 < g.rings; ++r) {
        for (int s = 0; s < g.segments; ++s) {
            const uint16_t a = uint16_t(r * ring + s), b = uint16_t(a + 1), c = uint16_t(a + ring), d = uint16_t(c + 1);
            FaceIndices[f++] = {a, b, c};
            FaceIndices[f++] = {b, d, c};
        }
    }
    for (int s = 0; s < g.segments; ++s) {
        const uint16_t a = uint16_t((g.rings - 1) * ring + s);
        FaceIndices[f++] = {a, uint16_t(a + 1), bottom};
    }
    return true;
}
