/*
 * Checks the matrix and vector kernels against closed-form results, degenerate input and an exact
 * rounding order. Points are row vectors multiplied from the left, which fixes the signs and index
 * order expected here. Tolerances are used where trigonometry or division rounds; exact comparison
 * is kept for results that must be bit-stable or exactly zero.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "maps/lights.h"
#include "math/kernels.h"

namespace {

constexpr float EPS = 1e-6f;

// The kernel takes a sine and cosine pair per axis instead of angles, in the order x, y, z.
Mat3 rotation_of(float ax, float ay, float az) {
    return mat3_rotation(std::sin(ax), std::cos(ax), std::sin(ay), std::cos(ay), std::sin(az), std::cos(az));
}

Vec3 times(const Vec3& p, const Mat3& m) {
    Vec3 out;
    transform_points(&p, m, &out, 1);
    return out;
}

}  // namespace

TEST(Kernels, RotationOfZeroAnglesIsIdentity) {
    const Mat3 m = mat3_rotation(0, 1, 0, 1, 0, 1);
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) {
            EXPECT_EQ(m.m[i][j], i == j ? 1.0f : 0.0f) << i << "," << j;
        }
    }
}

TEST(Kernels, RotationAboutXAlone) {
    const float a = 0.7f;
    const Mat3 m = rotation_of(a, 0, 0);
    const Vec3 p = {1.5f, -2.0f, 3.0f};
    const Vec3 q = times(p, m);
    EXPECT_NEAR(q.x, p.x, EPS);
    // With row vectors the coefficients of q.y come from column 1 of the matrix, so -sin(a) is at
    // m[2][1]. A transposed matrix would swap the signs of the two sine terms.
    EXPECT_NEAR(q.y, p.y * std::cos(a) - p.z * std::sin(a), 1e-5);
    EXPECT_NEAR(q.z, p.y * std::sin(a) + p.z * std::cos(a), 1e-5);
}

TEST(Kernels, InverseOfScaledRotationIsTransposeOverScale) {
    Mat3 m = rotation_of(0.3f, 1.1f, -2.0f);
    // Copied before scaling, because mat3_scale changes its argument in place. For a rotation R
    // and scale s, the inverse of s * R is the transpose of R divided by s.
    const Mat3 r = m;
    mat3_scale(m, 490.0f);
    const Mat3 inv = mat3_inverse(m);
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) {
            EXPECT_NEAR(inv.m[i][j], r.m[j][i] / 490.0f, 1e-8) << i << "," << j;
        }
    }
}

TEST(Kernels, SingularMatrixInvertsToFiniteZero) {
    // The second row is twice the first, so the determinant is 0. Scaling by 1e-20 instead makes
    // it about 1e-60, far below the smallest float, and the all-zero matrix is the third case.
    const Mat3 singular = {{{1, 2, 3}, {2, 4, 6}, {0, 0, 1}}};
    Mat3 tiny = rotation_of(0.2f, 0.4f, 0.6f);
    mat3_scale(tiny, 1e-20f);  // determinant underflows in single precision
    for (const Mat3& m : {singular, tiny, Mat3{}}) {
        const Mat3 inv = mat3_inverse(m);
        for (auto& row : inv.m) {
            for (float e : row) {
                EXPECT_EQ(e, 0.0f);
            }
        }
    }
}

TEST(Kernels, NormalizeInitialShadowPlaneAndZeroVectors) {
    Vec4 plane = SHADOW_PLANE_INITIAL;
    vec4_normalize(plane);
    // The expected values are 1, 1 and 2 divided by the square root of 6.
    EXPECT_NEAR(plane.x, 0.408248f, 1e-5);
    EXPECT_NEAR(plane.y, 0.408248f, 1e-5);
    EXPECT_NEAR(plane.z, 0.816497f, 1e-5);
    EXPECT_EQ(plane.w, 0.0f);

    // Zero and denormal-small vectors have no direction: they become zero, never NaN.
    for (float s : {0.0f, 1e-30f}) {
        Vec3 v = {s, -s, s};
        vec3_normalize(v);
        EXPECT_EQ(v.x, 0.0f);
        EXPECT_EQ(v.y, 0.0f);
        EXPECT_EQ(v.z, 0.0f);
    }
    Vec3 u = {3.0f, 0.0f, 4.0f};
    vec3_normalize(u);
    EXPECT_NEAR(u.x, 0.6f, EPS);
    EXPECT_NEAR(u.z, 0.8f, EPS);
}

TEST(Kernels, ShadowMatrixExample) {
    const Mat4 s = shadow_matrix({0, 0, 1, 0}, {0, 0, 1});
    const Vec3 p = {3.0f, -5.0f, 7.0f};
    Vec3 q;
    transform_points_affine(&p, s, &q, 1);
    EXPECT_EQ(q.x, 3.0f);
    EXPECT_EQ(q.y, -5.0f);
    EXPECT_EQ(q.z, 14.0f);
}

TEST(Kernels, TransformInPlaceEqualsSeparateDestination) {
    const Mat3 m = rotation_of(0.5f, -0.25f, 1.0f);
    std::vector<Vec3> a = {{1, 2, 3}, {-4, 5, -6}, {7, -8, 9}, {0.5f, 0.25f, -0.125f}};
    std::vector<Vec3> b(a.size());
    transform_points(a.data(), m, b.data(), int(a.size()));
    // This call must come second because it overwrites the source. It matches only if a point's x,
    // y and z are all read before its result is stored.
    transform_points(a.data(), m, a.data(), int(a.size()));
    for (size_t i = 0; i < a.size(); ++i) {
        EXPECT_EQ(a[i].x, b[i].x);
        EXPECT_EQ(a[i].y, b[i].y);
        EXPECT_EQ(a[i].z, b[i].z);
    }
    // The rounding order of the row-vector product: (x*m0 + y*m1) + z*m2.
    const Vec3 src = {-4, 5, -6};
    for (int j = 0; j < 3; ++j) {
        // Float addition is not associative, so exact equality pins the grouping. The point is
        // repeated as src because a[1] now holds its transformed value.
        const float expect = (src.x * m.m[0][j] + src.y * m.m[1][j]) + src.z * m.m[2][j];
        EXPECT_EQ((&b[1].x)[j], expect);
    }
}
