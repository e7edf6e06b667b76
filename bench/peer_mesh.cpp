#include "peer_mesh.h"

#include <cmath>
#include <cstdio>

#include "mesh/mesh.h"

double write_peer_mesh(const std::string& path) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return -1.0;
    std::fprintf(f, "%d %d\n", Mesh.vertex_count, Mesh.face_count);
    // The peer recentres on the box centre and scales the farthest vertex
    // from it to its unit; ours puts the largest half-extent at 1 around
    // the same centre.
    float lo[3] = {0, 0, 0}, hi[3] = {0, 0, 0};
    for (int i = 0; i < Mesh.vertex_count; ++i) {
        const Vec3& p = VertexPosition[i];
        const float c[3] = {p.x, p.y, p.z};
        for (int a = 0; a < 3; ++a) {
            if (i == 0 || c[a] < lo[a]) lo[a] = c[a];
            if (i == 0 || c[a] > hi[a]) hi[a] = c[a];
        }
        // Nine significant digits: every float is read back as itself.
        std::fprintf(f, "%.9g %.9g %.9g\n", double(p.x), double(p.y), double(p.z));
    }
    for (int i = 0; i < Mesh.face_count; ++i) {
        const Face& face = FaceIndices[i];
        std::fprintf(f, "%d %d %d\n", face.a, face.b, face.c);
    }
    double radius = 0, half_extent = 0;
    for (int i = 0; i < Mesh.vertex_count; ++i) {
        const Vec3& p = VertexPosition[i];
        const double c[3] = {p.x, p.y, p.z};
        double d2 = 0;
        for (int a = 0; a < 3; ++a) {
            const double centre = 0.5 * (double(lo[a]) + double(hi[a]));
            d2 += (c[a] - centre) * (c[a] - centre);
        }
        radius = std::fmax(radius, std::sqrt(d2));
    }
    for (int a = 0; a < 3; ++a) half_extent = std::fmax(half_extent, 0.5 * (double(hi[a]) - double(lo[a])));
    const bool clean = !std::ferror(f);
    const bool written = std::fclose(f) == 0 && clean;
    if (!written || !(half_extent > 0)) return -1.0;
    return radius / half_extent;
}
