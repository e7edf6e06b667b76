// Vector and matrix kernels shared by every layer.
// Points are row vectors multiplied on the left: p' = p * M.
#pragma once

#include <cstdint>

struct Vec3 {
    float x, y, z;
};

struct Vec4 {
    float x, y, z, w;
};

// Row-major: m[row][column].
struct Mat3 {
    float m[3][3];
};

struct Mat4 {
    float m[4][4];
};

// 2*pi/256 in single precision (bits 0x3CC90FDA): one step of a rotation
// counter; a full turn takes 256 frames.
constexpr float ANGLE_STEP = 0.024543691f;

Vec3 vec3_sub(const Vec3& a, const Vec3& b);
// Each component from two products held in double precision, rounded once.
Vec3 vec3_cross(const Vec3& a, const Vec3& b);
// (a.x*b.x + a.y*b.y) + (a.z*b.z + 0), every step rounded to single precision.
float vec3_dot(const Vec3& a, const Vec3& b);

// Reciprocal square root of the sum of squares (x*x + y*y) + (z*z + w*w), as
// 1 / sqrt in IEEE single precision so every processor gets the same bits.
// Returns 0 for a zero, denormal-small or non-finite sum, so the vector it
// scales becomes the zero vector instead of infinities or NaNs.
float reciprocal_length(float x, float y, float z, float w);

void vec3_normalize(Vec3& v);
void vec4_normalize(Vec4& v);

Mat3 mat3_rotation(float sx, float cx, float sy, float cy, float sz, float cz);
void mat3_scale(Mat3& m, float s);
// The adjugate over the single-precision determinant. A determinant that
// rounds to zero (or any non-finite result) gives the zero matrix.
Mat3 mat3_inverse(const Mat3& m);

// destination[i] = source[i] * M for i in 0..count-1. Source and destination
// may be the same array; exactly three floats are written per point and
// nothing beyond a record's 12 bytes is read.
void transform_points(const Vec3* source, const Mat3& m, Vec3* destination, int count);
// destination[i] = first three components of (source[i], 1) * S.
void transform_points_affine(const Vec3* source, const Mat4& s, Vec3* destination, int count);

// Projection onto the plane (a, b, c, d) along direction d (the shadow pass).
Mat4 shadow_matrix(const Vec4& plane, const Vec3& d);
