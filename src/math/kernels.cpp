/*
 * Vector and matrix arithmetic for points treated as rows: a transformed point is x * row 0 + y *
 * row 1 + z * row 2, plus row 3 in the affine form. The rotation and inverse builders follow that
 * convention, so their results go straight into the point loop. Normalising or inverting unusable
 * input yields zeros. Nothing is kept between calls.
 */
#include "math/kernels.h"

#include <smmintrin.h>
#include <cfloat>
#include <cmath>

Vec3 vec3_sub(const Vec3& a, const Vec3& b) {
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}

Vec3 vec3_cross(const Vec3& a, const Vec3& b) {
    // Products of two floats are exact in double; one rounding on the store.
    return {float(double(a.y) * b.z - double(a.z) * b.y), float(double(a.z) * b.x - double(a.x) * b.z),
            float(double(a.x) * b.y - double(a.y) * b.x)};
}

float vec3_dot(const Vec3& a, const Vec3& b) {
    float xy = a.x * b.x + a.y * b.y;
    // Adding 0.0f turns a z product of -0 into +0, so a sum of zeros comes out as +0.
    float z0 = a.z * b.z + 0.0f;
    return xy + z0;
}

float reciprocal_length(float x, float y, float z, float w) {
    float sum = (x * x + y * y) + (z * z + w * w);
    // Written as negated comparisons so that a NaN sum is caught too. The squares set the limits:
    // a component of 1e20 overflows the sum and gives 0, while (3, 4, 0, 0) sums to 25 and gives
    // 0.2.
    if (!(sum >= FLT_MIN) || !(sum <= FLT_MAX)) {
        return 0.0f;
    }
    return 1.0f / std::sqrt(sum);
}

void vec3_normalize(Vec3& v) {
    float r = reciprocal_length(v.x, v.y, v.z, 0.0f);
    // Zero can only be the failure mark: even a sum of FLT_MAX gives a reciprocal near 5.4e-20.
    if (r == 0.0f) {
        v = {0.0f, 0.0f, 0.0f};  // also for NaN components, which a product would keep
        return;
    }
    v.x *= r;
    v.y *= r;
    v.z *= r;
}

// The length includes w, so the x, y, z part of a plane comes out with unit length only when w is
// 0.
void vec4_normalize(Vec4& v) {
    float r = reciprocal_length(v.x, v.y, v.z, v.w);
    if (r == 0.0f) {
        v = {0.0f, 0.0f, 0.0f, 0.0f};
        return;
    }
    v.x *= r;
    v.y *= r;
    v.z *= r;
    v.w *= r;
}

// Takes sines and cosines, not angles. For row points the matrix turns about x first, then y, then
// z; with only the z angle set, (1, 0, 0) goes to (cz, sz, 0).
Mat3 mat3_rotation(float sx, float cx, float sy, float cy, float sz, float cz) {
    using L = long double;
    Mat3 r;
    r.m[0][0] = float(L(cy) * cz);
    r.m[0][1] = float(L(cy) * sz);
    r.m[0][2] = -sy;
    r.m[1][0] = float(L(sx) * sy * cz - L(cx) * sz);
    r.m[1][1] = float(L(sx) * sy * sz + L(cx) * cz);
    r.m[1][2] = float(L(sx) * cy);
    r.m[2][0] = float(L(cx) * sy * cz + L(sx) * sz);
    r.m[2][1] = float(L(cx) * sy * sz - L(sx) * cz);
    r.m[2][2] = float(L(cx) * cy);
    return r;
}

void mat3_scale(Mat3& m, float s) {
    for (auto& row : m.m) {
        for (float& e : row) {
            e *= s;
        }
    }
}

// Adjugate divided by determinant; a singular matrix gives all zeros, which callers can test for.
// For the diagonal 2, 4, 5 the determinant is 40 and the first element 20 / 40 = 0.5.
Mat3 mat3_inverse(const Mat3& a) {
    using L = long double;
    const L m00 = a.m[0][0], m01 = a.m[0][1], m02 = a.m[0][2];
    const L m10 = a.m[1][0], m11 = a.m[1][1], m12 = a.m[1][2];
    const L m20 = a.m[2][0], m21 = a.m[2][1], m22 = a.m[2][2];
    const float det = float(m00 * m11 * m22 + m10 * m21 * m02 + m20 * m01 * m12 - m00 * m21 * m12 - m20 * m11 * m02 -
                            m10 * m01 * m22);
    Mat3 r = {};
    // The determinant is already rounded to float here, so one too small for a float also counts
    // as singular.
    if (det == 0.0f || !std::isfinite(det)) {
        return r;
    }
    // Already transposed, so element [i][j] goes directly into the result's [i][j].
    const L cof[3][3] = {
        {m11 * m22 - m12 * m21, m02 * m21 - m01 * m22, m01 * m12 - m02 * m11},
        {m12 * m20 - m10 * m22, m00 * m22 - m02 * m20, m02 * m10 - m00 * m12},
        {m10 * m21 - m11 * m20, m01 * m20 - m00 * m21, m00 * m11 - m01 * m10},
    };
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) {
            float e = float(cof[i][j] / det);
            // A small determinant can still overflow a quotient; a fresh zero matrix is returned
            // because r is partly filled by now.
            if (!std::isfinite(e)) {
                return Mat3{};
            }
            r.m[i][j] = e;
        }
    }
    return r;
}

namespace {

inline __m128 load_row3(const float* row) {
    return _mm_setr_ps(row[0], row[1], row[2], 0.0f);
}

inline void store3(Vec3* p, __m128 v) {
    // Exactly three floats: a 16-byte store would overwrite the next record
    // before an in-place transform has read it.
    _mm_storel_pi(reinterpret_cast<__m64*>(p), v);
    // Brings z from lane 2 down to lane 0, the lane the scalar store writes.
    _mm_store_ss(&p->z, _mm_movehl_ps(v, v));
}

}  // namespace

// Each point is read whole before its result is stored, so source and destination may be the same
// array.
void transform_points(const Vec3* source, const Mat3& m, Vec3* destination, int count) {
    const __m128 r0 = load_row3(m.m[0]);
    const __m128 r1 = load_row3(m.m[1]);
    const __m128 r2 = load_row3(m.m[2]);
    for (int i = 0; i < count; ++i) {
        const __m128 x = _mm_set1_ps(source[i].x);
        const __m128 y = _mm_set1_ps(source[i].y);
        const __m128 z = _mm_set1_ps(source[i].z);
        __m128 v = _mm_add_ps(_mm_add_ps(_mm_mul_ps(x, r0), _mm_mul_ps(y, r1)), _mm_mul_ps(z, r2));
        store3(&destination[i], v);
    }
}

void transform_points_affine(const Vec3* source, const Mat4& s, Vec3* destination, int count) {
    const __m128 r0 = _mm_loadu_ps(s.m[0]);
    const __m128 r1 = _mm_loadu_ps(s.m[1]);
    const __m128 r2 = _mm_loadu_ps(s.m[2]);
    const __m128 r3 = _mm_loadu_ps(s.m[3]);
    for (int i = 0; i < count; ++i) {
        const __m128 x = _mm_set1_ps(source[i].x);
        const __m128 y = _mm_set1_ps(source[i].y);
        const __m128 z = _mm_set1_ps(source[i].z);
        __m128 v = _mm_add_ps(_mm_add_ps(_mm_mul_ps(x, r0), _mm_mul_ps(y, r1)), _mm_mul_ps(z, r2));
        // Row 3 is the translation. The fourth lane is computed but dropped by store3, so no
        // division by w takes place.
        v = _mm_add_ps(v, r3);
        store3(&destination[i], v);
    }
}

Mat4 shadow_matrix(const Vec4& plane, const Vec3& d) {
    // Row i is n_i * (D, 1), one rounding per element; only the diagonal
    // element then adds k = (n0 * Dx + n1 * Dy) + (n2 * Dz + n3 * 1), the
    // others are kept as they are (adding zero would turn -0 into +0).
    const __m128 extended = _mm_setr_ps(d.x, d.y, d.z, 1.0f);
    const __m128 k = _mm_set1_ps((plane.x * d.x + plane.y * d.y) + (plane.z * d.z + plane.w * 1.0f));
    const __m128 r0 = _mm_mul_ps(_mm_set1_ps(plane.x), extended);
    const __m128 r1 = _mm_mul_ps(_mm_set1_ps(plane.y), extended);
    const __m128 r2 = _mm_mul_ps(_mm_set1_ps(plane.z), extended);
    const __m128 r3 = _mm_mul_ps(_mm_set1_ps(plane.w), extended);
    Mat4 s;
    // Mask bit i takes lane i from the sum. For plane (0, 0, 1, 0) and d = (1, 2, 3), k is 3 and
    // row 2 becomes (1, 2, 6, 1).
    _mm_storeu_ps(s.m[0], _mm_blend_ps(r0, _mm_add_ps(r0, k), 0x1));
    _mm_storeu_ps(s.m[1], _mm_blend_ps(r1, _mm_add_ps(r1, k), 0x2));
    _mm_storeu_ps(s.m[2], _mm_blend_ps(r2, _mm_add_ps(r2, k), 0x4));
    _mm_storeu_ps(s.m[3], _mm_blend_ps(r3, _mm_add_ps(r3, k), 0x8));
    return s;
}
