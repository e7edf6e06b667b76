/*
 * Scales VertexPosition in place and derives face normals, vertex normals and texel coordinates
 * from it. Each stage reads what an earlier one left in the shared arrays: face normals come from
 * the scaled positions and vertex normals from the face normals, so another order would mix old
 * and new geometry. The arrays must already be allocated for the counts in Mesh. Texel coordinates
 * depend only on the positions and the projection, so that stage can be repeated alone.
 */
#include "mesh/derived.h"

#include <cmath>
#include <cstring>

#include "mesh/mesh.h"

namespace {

float axis_value(const Vec3& p, int axis) {
    return axis == 0 ? p.x : axis == 1 ? p.y : p.z;
}

float& axis_ref(Vec3& p, int axis) {
    return axis == 0 ? p.x : axis == 1 ? p.y : p.z;
}

// Indices are unsigned, so the upper bound is the whole check; with zero vertices no face passes.
bool face_in_range(const Face& f) {
    const uint16_t n = Mesh.vertex_count;
    return f.a < n && f.b < n && f.c < n;
}

int16_t texel(long value) {
    if (value < 0) {
        return 0;
    }
    if (value > 511) {
        return 511;
    }
    return int16_t(value);
}

}  // namespace

void normalize_positions() {
    const int n = Mesh.vertex_count;
    if (n == 0) {
        return;
    }
    for (int axis = 0; axis < 3; ++axis) {
        float lo = axis_value(VertexPosition[0], axis);
        float hi = lo;
        for (int i = 1; i < n; ++i) {
            const float v = axis_value(VertexPosition[i], axis);
            if (v < lo) lo = v;
            if (v > hi) hi = v;
        }
        // Values from 2 to 6 have centre 4 and become -2 to 2.
        const float centre = (hi + lo) / 2.0f;
        for (int i = 0; i < n; ++i) {
            axis_ref(VertexPosition[i], axis) -= centre;
        }
    }
    // After centring, the two ends of an axis differ only in sign apart from rounding, so the
    // positive side alone gives the half-extent. One maximum over all three axes keeps the
    // proportions: half-extents 2, 1 and 0.5 give r = 0.5 and end as 1, 0.5 and 0.25.
    float m = 0.0f;
    for (int i = 0; i < n; ++i) {
        const Vec3& p = VertexPosition[i];
        if (p.x > m) m = p.x;
        if (p.y > m) m = p.y;
        if (p.z > m) m = p.z;
    }
    // All vertices in one point: there is no scale; keep them where they are.
    float r = 1.0f / m;
    // A denormal m can make 1 / m infinite, so it falls back to a scale of 1 as well.
    if (!(m > 0.0f) || !std::isfinite(r)) {
        r = 1.0f;
    }
    for (int i = 0; i < n; ++i) {
        VertexPosition[i].x *= r;
        VertexPosition[i].y *= r;
        VertexPosition[i].z *= r;
    }
}

void compute_face_normals() {
    for (int f = 0; f < Mesh.face_count; ++f) {
        const Face& face = FaceIndices[f];
        if (!face_in_range(face)) {
            FaceNormal[f] = {0.0f, 0.0f, 0.0f};
            continue;
        }
        const Vec3& a = VertexPosition[face.a];
        const Vec3& b = VertexPosition[face.b];
        const Vec3& c = VertexPosition[face.c];
        // The corner order decides the side the normal points to: (0,0,0), (1,0,0), (0,1,0) gives
        // (1,0,0) x (-1,1,0) = (0,0,1), and swapping two corners flips it.
        Vec3 n = vec3_cross(vec3_sub(b, a), vec3_sub(c, b));
        vec3_normalize(n);  // a zero-area face gets the zero vector
        FaceNormal[f] = n;
    }
}

void compute_vertex_normals() {
    // One pass over the faces: every vertex receives its faces' normals in
    // increasing face order, each face once, so the sums equal those of a
    // scan of all faces per vertex.
    const int n = Mesh.vertex_count;
    std::memset(VertexNormal, 0, sizeof(Vec3) * size_t(n));
    uint32_t* count = static_cast<uint32_t*>(mesh_block_allocate(sizeof(uint32_t) * size_t(n)));
    for (int f = 0; f < Mesh.face_count; ++f) {
        const Face& face = FaceIndices[f];
        if (!face_in_range(face)) {
            continue;
        }
        const Vec3& fn = FaceNormal[f];
        const uint16_t corners[3] = {face.a, face.b, face.c};
        for (int k = 0; k < 3; ++k) {
            const uint16_t v = corners[k];
            if ((k >= 1 && v == corners[0]) || (k == 2 && v == corners[1])) {
                continue;  // a face naming a vertex twice counts once
            }
            VertexNormal[v].x += fn.x;
            VertexNormal[v].y += fn.y;
            VertexNormal[v].z += fn.z;
            ++count[v];
        }
    }
    for (int v = 0; v < n; ++v) {
        Vec3& s = VertexNormal[v];
        if (count[v] == 0) {
            s = {0.0f, 0.0f, 0.0f};  // a vertex in no face has no direction
            continue;
        }
        // Face normals that cancel leave a zero sum, which vec3_normalize keeps as the zero
        // vector.
        const float k = float(count[v]);
        s = {s.x / k, s.y / k, s.z / k};
        vec3_normalize(s);
    }
    mesh_block_release(count);
}

void compute_texture_coordinates(uint8_t projection) {
    const int n = Mesh.vertex_count;
    for (int i = 0; i < n; ++i) {
        const Vec3& p = VertexPosition[i];
        long u, v;
        if (projection == PROJECTION_SPHERICAL) {
            using L = long double;
            const L pi = 3.14159265358979323846264338327950288L;
            const L x = p.x, y = p.y, z = p.z;
            const L r = std::sqrt(x * x + y * y + z * z);
            // A full turn around the y axis spans 256 texels, so u stays within 128..384: x = 1, z
            // = 0 is a quarter turn and gives 64 + 256 = 320.
            u = std::lrint(256.0L * std::atan2(x, z) / (pi + pi) + 256.0L);
            v = std::lrint(256.0L * std::atan2(y, r) / pi + 256.0L);
        } else {
            float s, t;
            if (projection == PROJECTION_XZ) {
                s = p.y;
                t = p.z;
            } else if (projection == PROJECTION_YZ) {
                s = p.z;
                t = p.y;
            } else {
                // Values other than the three tested above land here too.
                s = p.x;
                t = p.y;
            }
            const float fu = 256.0f * s + 256.0f;
            const float fv = 256.0f * t + 256.0f;
            // Out-of-range (or NaN) floats would make lrint undefined; clamp first.
            u = std::isfinite(fu) ? std::lrint(std::fmin(std::fmax(fu, -1.0f), 1024.0f)) : 0;
            // The limits -1 and 1024 lie outside 0..511, so texel still picks the edge: 5000
            // becomes 1024 and then 511.
            v = std::isfinite(fv) ? std::lrint(std::fmin(std::fmax(fv, -1.0f), 1024.0f)) : 0;
        }
        TexCoord[i] = {texel(u), texel(v)};
    }
}

void refresh_derived_geometry(uint8_t projection) {
    normalize_positions();
    compute_face_normals();
    compute_vertex_normals();
    compute_texture_coordinates(projection);
}
