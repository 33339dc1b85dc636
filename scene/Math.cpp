/*
 * Implements the column-major matrix helpers: builders for identity, translation, scale, rotation,
 * view, perspective and orthographic matrices, and an in-place product that the builders and
 * render objects chain together. Each component is computed in double and rounded to float only
 * when stored.
 */
#include "scene/Math.h"

#include <cmath>

namespace {

float toFloat(double value) { return static_cast<float>(value); }

// Cross product with each component formed in double and stored as float.
Vector3 cross(const Vector3& a, const Vector3& b)
{
    return {toFloat(double(a.y) * b.z - double(a.z) * b.y),
            toFloat(double(a.z) * b.x - double(a.x) * b.z),
            toFloat(double(a.x) * b.y - double(a.y) * b.x)};
}

}  // namespace

Matrix4 identityMatrix()
{
    Matrix4 result;
    result[0] = result[5] = result[10] = result[15] = 1.0f;
    return result;
}

Matrix4 translationMatrix(float x, float y, float z)
{
    Matrix4 result = identityMatrix();
    result[12] = x;
    result[13] = y;
    result[14] = z;
    return result;
}

Matrix4 scaleMatrix(float x, float y, float z)
{
    Matrix4 result;
    result[0] = x;
    result[5] = y;
    result[10] = z;
    result[15] = 1.0f;
    return result;
}

void copyMatrix(Matrix4& destination, const Matrix4& source)
{
    for (int i = 0; i < 16; ++i)
        destination[i] = source[i];
}

Vector3& normalize(Vector3& v)
{
    // The squared length is rounded to float before its square root is taken. Example: (3, 4, 0)
    // gives sum 25, length 5, factor 0.2 and the result (0.6, 0.8, 0).
    const float sum = toFloat(double(v.x) * v.x + double(v.y) * v.y + double(v.z) * v.z);
    const float length = toFloat(std::sqrt(double(sum)));
    // A zero or NaN length (`length > 0` is false for both) gives the zero
    // vector outright: scaling a NaN component by 0 would keep it NaN.
    if (!(length > 0.0f)) {
        v = Vector3{};
        return v;
    }
    const float factor = toFloat(1.0 / length);
    v.x = toFloat(double(v.x) * factor);
    v.y = toFloat(double(v.y) * factor);
    v.z = toFloat(double(v.z) * factor);
    return v;
}

// Row 3, any larger row and any negative row all select the fourth element, so no row index reads
// past the column.
float& rowElement(float* column, int row)
{
    switch (row) {
    case 0: return column[0];
    case 1: return column[1];
    case 2: return column[2];
    default: return column[3];
    }
}

Matrix4& multiplyMatrix(const Matrix4& a, Matrix4& b)
{
    // B(i, k) is rowElement(column k of B, i); A(k, j) is rowElement(column j of A, k).
    Matrix4 product;
    // Both inputs are copied first, so a and b may be the same matrix; b is overwritten only once
    // the whole product is known.
    Matrix4 left = b;
    Matrix4 right = a;
    for (int j = 0; j < 4; ++j) {
        for (int i = 0; i < 4; ++i) {
            float sum = 0.0f;
            for (int k = 0; k < 4; ++k)
                sum = toFloat(double(sum) + double(rowElement(&left.m[4 * k], i)) * rowElement(&right.m[4 * j], k));
            product[4 * j + i] = sum;
        }
    }
    b = product;
    return b;
}

Matrix4 rotationMatrix(char axis, float angle)
{
    const float s = toFloat(std::sin(double(angle)));
    const float c = toFloat(std::cos(double(angle)));
    Matrix4 result = identityMatrix();
    switch (axis) {
    case 'x':
    case 'X':
        result[5] = c;  result[6] = s;
        result[9] = -s; result[10] = c;
        break;
    case 'y':
    case 'Y':
        result[0] = c;  result[2] = -s;
        result[8] = s;  result[10] = c;
        break;
    case 'z':
    case 'Z':
        // Example for 'z' at pi/2: c is about 0 and s is 1, so column 0 becomes about (0, 1, 0)
        // and the x axis turns onto y.
        result[0] = c;  result[1] = s;
        result[4] = -s; result[5] = c;
        break;
    default:
        break;
    }
    return result;
}

Matrix4 lookAtMatrix(const Vector3& eye, const Vector3& target, const Vector3& up)
{
    // f is the unit view direction, s the camera's right and u its up, made perpendicular to f; an
    // up parallel to f leaves s and u as zero vectors.
    Vector3 f{target.x - eye.x, target.y - eye.y, target.z - eye.z};
    normalize(f);
    Vector3 upDirection = up;
    normalize(upDirection);
    Vector3 s = cross(f, upDirection);
    normalize(s);
    Vector3 u = cross(s, f);
    normalize(u);

    Matrix4 result;
    // The rotation's rows are s, u and -f, so the camera looks down its own negative z axis.
    result[0] = s.x;  result[4] = s.y;  result[8] = s.z;
    result[1] = u.x;  result[5] = u.y;  result[9] = u.z;
    result[2] = -f.x; result[6] = -f.y; result[10] = -f.z;
    result[15] = 1.0f;
    // result becomes result x T(-eye): a point is first moved so the eye sits at the origin, then
    // rotated.
    multiplyMatrix(translationMatrix(-eye.x, -eye.y, -eye.z), result);
    return result;
}

Matrix4 perspectiveMatrix(float fov, float aspect, float nearPlane, float farPlane)
{
    const float half = toFloat(double(fov) * 0.5);
    const float angle = toFloat(double(half) * degreesToRadians);
    const float c = toFloat(std::cos(double(angle)));
    const float s = toFloat(std::sin(double(angle)));
    // The cotangent as a quotient, not through tan, so the rounding matches.
    const float cotangent = toFloat(double(c) / s);

    Matrix4 result;
    // Example: fov 60 gives a half-angle of 30 degrees and a cotangent of about 1.732; with aspect
    // 800/600 element 0 is about 1.299.
    result[0] = toFloat(double(cotangent) / aspect);
    result[5] = cotangent;
    // Maps depth nearPlane to -1 and farPlane to +1; with 1 and 200, element 10 is -201/199 and
    // element 14 is -400/199.
    result[10] = toFloat(-(double(farPlane) + nearPlane) / (double(farPlane) - nearPlane));
    result[11] = -1.0f;
    result[14] = toFloat(-(2.0 * farPlane * nearPlane) / (double(farPlane) - nearPlane));
    return result;
}

Matrix4 orthoMatrix(float left, float right, float bottom, float top, float nearPlane, float farPlane)
{
    const float w = toFloat(double(right) - left);
    const float h = toFloat(double(top) - bottom);
    const float d = toFloat(double(farPlane) - nearPlane);

    Matrix4 result;
    result[0] = toFloat(2.0 / w);
    result[5] = toFloat(2.0 / h);
    result[10] = toFloat(-2.0 / d);
    // For the camera's call (0, 1, 0, 1, -1, 1): w and h are 1 and d is 2, so x and y go from 0..1
    // to -1..1, element 10 is -1 and element 14 is 0.
    result[12] = toFloat(-(double(right) + left) / w);
    result[13] = toFloat(-(double(top) + bottom) / h);
    result[14] = toFloat(-(double(farPlane) + nearPlane) / d);
    result[15] = 1.0f;
    return result;
}
