// Vector and 4x4 matrix math of the scene graph: plain values and free
// functions, no state, no allocation.
//
// NOTE: matrices are column-major exactly as glMultMatrixf takes them: index
// 4*c + r holds row r of column c, and the translation sits in 12, 13, 14.
// NOTE: multiplyMatrix(A, B) replaces B with B x A, so the factor multiplied in
// last is applied to a vertex first.
// Every stored value is a float; arithmetic between stores runs in double.
#pragma once

struct Vector3 {
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
};

struct Matrix4 {
    float m[16] = {};

    float& operator[](int i) { return m[i]; }
    float operator[](int i) const { return m[i]; }
};

// pi / 180 as a single-precision constant; degrees are turned into radians with it.
inline constexpr float degreesToRadians = 0.017453292f;

Matrix4 identityMatrix();
Matrix4 translationMatrix(float x, float y, float z);
Matrix4 scaleMatrix(float x, float y, float z);

void copyMatrix(Matrix4& destination, const Matrix4& source);

// Scales v to unit length in place; a zero (or NaN) vector becomes zero.
Vector3& normalize(Vector3& v);

// Element `row` of one column (four floats); any row outside 0..2 selects the fourth.
float& rowElement(float* column, int row);

// B := B x A. A and B may be the same matrix.
Matrix4& multiplyMatrix(const Matrix4& a, Matrix4& b);

// Right-handed rotation about 'x', 'y' or 'z' (either case); angle in radians.
// Any other axis character gives the identity.
Matrix4 rotationMatrix(char axis, float angle);

Matrix4 lookAtMatrix(const Vector3& eye, const Vector3& target, const Vector3& up);

// fov is the full vertical field of view in degrees.
Matrix4 perspectiveMatrix(float fov, float aspect, float nearPlane, float farPlane);

Matrix4 orthoMatrix(float left, float right, float bottom, float top, float nearPlane, float farPlane);
