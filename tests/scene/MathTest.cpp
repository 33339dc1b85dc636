// Edge cases of the vector and matrix math, as tables of exact results.
// Values that pass through sin/cos are compared with a small tolerance; every
// other value must match bit for bit (up to the sign of zero).
#include "scene/Math.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <limits>

namespace {

using Elements = std::array<float, 16>;

// Copies the 16 values in storage order, so the expected tables and the inputs use the same layout
// as Matrix4's index operator.
Matrix4 fromElements(const Elements& elements)
{
    Matrix4 result;
    for (int i = 0; i < 16; ++i)
        result[i] = elements[i];
    return result;
}

// 1 to 16 in storage order: no two products of it commute by accident.
Matrix4 counting()
{
    Matrix4 result;
    for (int i = 0; i < 16; ++i)
        result[i] = float(i + 1);
    return result;
}

// Non-integer factors, 0.1 to 1.6 and 1/2 to 1/17, whose products round
// differently when a sum is rounded once instead of after every term.
Matrix4 tenths()
{
    Matrix4 result;
    for (int i = 0; i < 16; ++i)
        result[i] = float((i + 1) * 0.1);
    return result;
}

// Holds 1/2 to 1/17, each computed in double and then rounded once to float.
Matrix4 reciprocals()
{
    Matrix4 result;
    for (int i = 0; i < 16; ++i)
        result[i] = float(1.0 / (i + 2));
    return result;
}

// The identity in storage order. It is also the expected result of every zero-angle rotation and
// of a rotation about an unknown axis.
constexpr Elements identity = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
// A quarter turn in radians, rounded to float. Its cosine is not exactly zero, so the quarter-turn
// rotation cases need a tolerance.
constexpr float quarterTurn = 1.5707964f;

TEST(MathTest, Normalize)
{
    // NaN in any component must give the zero vector rather than spreading NaN into every
    // component.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct {
        const char* name;
        Vector3 input;
        Vector3 expected;
    } cases[] = {
        {"zero stays zero", {0, 0, 0}, {0, 0, 0}},
        {"3-4-5 triangle", {3, 4, 0}, {0.6f, 0.8f, 0}},
        {"negative axis", {0, 0, -2}, {0, 0, -1}},
        {"already unit", {0, 1, 0}, {0, 1, 0}},
        {"not a number becomes zero", {nan, 1, 1}, {0, 0, 0}},
        {"squares summed in double", {0.1f, 0.2f, 0}, {0.44721362f, 0.89442724f, 0}},
    };
    // Each case normalizes a copy in place and allows no rounding slack. For example, (3, 4, 0)
    // has squares summing to 25 and length 5, so it must give exactly 0.6f and 0.8f.
    for (const auto& c : cases) {
        Vector3 v = c.input;
        Vector3& result = normalize(v);
        EXPECT_EQ(&result, &v) << c.name << ": must return its argument for chaining";
        EXPECT_EQ(v.x, c.expected.x) << c.name;
        EXPECT_EQ(v.y, c.expected.y) << c.name;
        EXPECT_EQ(v.z, c.expected.z) << c.name;
    }
}

// Rows 0 to 2 select their own element. Every other row, whether 3, beyond 3 or negative, falls to
// index 3.
TEST(MathTest, RowElementSelectsFourthForAnyOtherRow)
{
    struct {
        const char* name;
        int row;
        int expectedIndex;
    } cases[] = {
        {"row 0", 0, 0}, {"row 1", 1, 1}, {"row 2", 2, 2},
        {"row 3", 3, 3}, {"row 7", 7, 3}, {"row -1", -1, 3},
    };
    for (const auto& c : cases) {
        float column[4] = {10, 11, 12, 13};
        float& element = rowElement(column, c.row);
        EXPECT_EQ(&element, &column[c.expectedIndex]) << c.name;
        // Writing through the reference shows that it aliases the caller's array and is not a
        // copy.
        element = -1.0f;
        EXPECT_EQ(column[c.expectedIndex], -1.0f) << c.name << ": must be writable";
    }
}

// The expected tables read multiplyMatrix(a, b) as replacing b with b × a and returning it. In the
// translation-then-scale case, m becomes I × T = T and then T × S, so the translation (1, 2, 3)
// stays unscaled in elements 12 to 14.
TEST(MathTest, MatrixResults)
{
    // build is a plain function pointer, so every lambda in the table must capture nothing.
    struct {
        const char* name;
        Matrix4 (*build)();
        Elements expected;
        // Perspective worked numbers: the cotangent of 30 degrees is 1.73205, and dividing by the
        // aspect 4/3 gives 1.29904. The depth terms are (200 + 1) / (1 − 200) = −1.01005 and 2 ·
        // 200 · 1 / (1 − 200) = −2.01005.
        float tolerance;
    } cases[] = {
        {"identity times A gives A",
         [] {
             Matrix4 b = fromElements(identity);
             return multiplyMatrix(counting(), b);
         },
         {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16}, 0},
        {"B times identity leaves B",
         [] {
             Matrix4 b = counting();
             return multiplyMatrix(fromElements(identity), b);
         },
         {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16}, 0},
        {"one matrix as both operands is squared",
         [] {
             Matrix4 m = counting();
             // The same object is passed as both operands, so the result must not be spoiled by
             // writing into an operand that is still being read. Element 0 is 1·1 + 2·5 + 3·9 +
             // 4·13 = 90.
             return multiplyMatrix(m, m);
         },
         {90, 100, 110, 120, 202, 228, 254, 280, 314, 356, 398, 440, 426, 484, 542, 600}, 0},
        {"each partial sum of a product is rounded to float",
         [] {
             Matrix4 b = reciprocals();
             return multiplyMatrix(tenths(), b);
         },
         {0.141904771f, 0.115844168f, 0.100000001f, 0.0888285562f, 0.477142841f, 0.369350672f, 0.308333337f,
          0.267571658f, 0.81238097f, 0.622857153f, 0.516666651f, 0.446314722f, 1.14761901f, 0.876363635f,
          0.725000024f, 0.625057817f},
         0},
        {"translation then scale gives T x S",
         [] {
             Matrix4 m = fromElements(identity);
             multiplyMatrix(translationMatrix(1, 2, 3), m);
             return multiplyMatrix(scaleMatrix(2, 2, 2), m);
         },
         {2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 2, 0, 1, 2, 3, 1}, 0},
        {"rotation x, zero angle", [] { return rotationMatrix('x', 0); }, identity, 0},
        {"rotation y, zero angle", [] { return rotationMatrix('y', 0); }, identity, 0},
        {"rotation z, zero angle", [] { return rotationMatrix('z', 0); }, identity, 0},
        {"rotation x, quarter turn", [] { return rotationMatrix('x', quarterTurn); },
         {1, 0, 0, 0, 0, 0, 1, 0, 0, -1, 0, 0, 0, 0, 0, 1}, 1e-7f},
        {"rotation X equals x", [] { return rotationMatrix('X', quarterTurn); },
         {1, 0, 0, 0, 0, 0, 1, 0, 0, -1, 0, 0, 0, 0, 0, 1}, 1e-7f},
        {"rotation y, quarter turn", [] { return rotationMatrix('y', quarterTurn); },
         {0, 0, -1, 0, 0, 1, 0, 0, 1, 0, 0, 0, 0, 0, 0, 1}, 1e-7f},
        {"rotation Y equals y", [] { return rotationMatrix('Y', quarterTurn); },
         {0, 0, -1, 0, 0, 1, 0, 0, 1, 0, 0, 0, 0, 0, 0, 1}, 1e-7f},
        {"rotation z, quarter turn", [] { return rotationMatrix('z', quarterTurn); },
         {0, 1, 0, 0, -1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}, 1e-7f},
        {"rotation Z equals z", [] { return rotationMatrix('Z', quarterTurn); },
         {0, 1, 0, 0, -1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}, 1e-7f},
        {"rotation about an unknown axis", [] { return rotationMatrix('w', quarterTurn); }, identity, 0},
        {"lookAt from the follow camera's start",
         [] { return lookAtMatrix({0, 0, 0}, {0, 0, 10}, {0, 1, 0}); },
         {-1, 0, 0, 0, 0, 1, 0, 0, 0, 0, -1, 0, 0, 0, 0, 1}, 0},
        {"lookAt ignores the length of up",
         [] { return lookAtMatrix({0, 0, 5}, {0, 0, 0}, {0, 2, 0}); },
         {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, -5, 1}, 0},
        {"lookAt translates by the rotated eye",
         [] { return lookAtMatrix({1, 2, 3}, {1, 2, 13}, {0, 1, 0}); },
         {-1, 0, 0, 0, 0, 1, 0, 0, 0, 0, -1, 0, 1, -2, 3, 1}, 0},
        {"lookAt with up along the view keeps only the view row",
         [] { return lookAtMatrix({1, 2, 3}, {1, 2, 13}, {0, 0, 4}); },
         {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, -1, 0, 0, 0, 3, 1}, 0},
        {"lookAt with eye on target gives zero rows",
         [] { return lookAtMatrix({0, 0, 0}, {0, 0, 0}, {0, 1, 0}); },
         {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1}, 0},
        {"perspective 60 degrees, 4:3, 1 to 200",
         [] { return perspectiveMatrix(60, 800.0f / 600.0f, 1, 200); },
         {1.29904f, 0, 0, 0, 0, 1.73205f, 0, 0, 0, 0, -1.01005f, -1, 0, 0, -2.01005f, 0}, 5e-6f},
        {"perspective cotangent is cos / sin, not 1 / tan",
         [] { return perspectiveMatrix(50, 800.0f / 600.0f, 1, 200); },
         {1.60837996f, 0, 0, 0, 0, 2.14450669f, 0, 0, 0, 0, -1.0100503f, -1, 0, 0, -2.0100503f, 0}, 0},
        {"ortho over the unit square",
         [] { return orthoMatrix(0, 1, 0, 1, -1, 1); },
         {2, 0, 0, 0, 0, 2, 0, 0, 0, 0, -1, 0, -1, -1, 0, 1}, 0},
    };
    // The degenerate lookAt cases expect zero rows where the view direction or the side vector is
    // zero. This holds only because normalize leaves a zero vector at zero instead of producing
    // NaN.
    for (const auto& c : cases) {
        const Matrix4 actual = c.build();
        // Ortho worked numbers: 2 / (1 − 0) = 2 on the x and y diagonal, −(1 + 0) / (1 − 0) = −1
        // for the x and y offsets, −2 / (1 − (−1)) = −1 for z, and a z offset of 0.
        for (int i = 0; i < 16; ++i)
            EXPECT_NEAR(actual[i], c.expected[i], c.tolerance) << c.name << ", index " << i;
    }
}

}  // namespace
