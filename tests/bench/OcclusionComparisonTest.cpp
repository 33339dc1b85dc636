// The parts of the occlusion comparison whose faults would shift its figures
// unnoticed: the reference's ray directions, their turn onto a normal, the
// blur that must not mix in the sky, and the figures themselves.
#include "bench/OcclusionComparison.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <utility>

using namespace occlusion;

TEST(OcclusionComparisonTest, DirectionsAreStratifiedAndCosineWeighted)
{
    const int strata = 16;
    Random random(7);
    const std::vector<Vec3> directions = cosineDirections(strata, random);
    ASSERT_EQ(directions.size(), std::size_t(strata * strata));
    std::set<std::pair<int, int>> cells;
    double meanCosine = 0;
    for (const Vec3& d : directions) {
        EXPECT_NEAR(length(d), 1.0, 1e-12);
        EXPECT_GE(d.z, 0.0);
        meanCosine += d.z / directions.size();
        // Back to the unit square: one point in every cell.
        const double u = d.x * d.x + d.y * d.y;
        double v = std::atan2(d.y, d.x) / 6.283185307179586;
        v += v < 0;
        cells.insert({int(u * strata), int(v * strata)});
    }
    EXPECT_EQ(cells.size(), directions.size());
    // E[cos] = 2/3 under density cos / pi; stratification keeps the error far below 1/sqrt(256).
    EXPECT_NEAR(meanCosine, 2.0 / 3.0, 0.005);
}

TEST(OcclusionComparisonTest, AroundNormalKeepsTheAngleToTheNormal)
{
    const Vec3 d = normalized({0.3, -0.5, 0.8});
    const Vec3 normals[] = {{0, 0, 1}, {0, 0, -1}, {1, 0, 0}, normalized({0.2, 0.9, -0.4}), normalized({-1, -1, 1e-9})};
    for (const Vec3& n : normals) {
        const Vec3 turned = aroundNormal(d, n);
        EXPECT_NEAR(length(turned), 1.0, 1e-9) << n.x << " " << n.y << " " << n.z;
        EXPECT_NEAR(dot(turned, n), d.z, 1e-9) << n.x << " " << n.y << " " << n.z;
    }
}

TEST(OcclusionComparisonTest, BlurAveragesGeometryOnlyOverFourByFour)
{
    // 6 x 2: a sky pixel (mask 0) of value 9 that must not leak in.
    const int width = 6, height = 2;
    const std::vector<float> image = {1, 1, 1, 1, 5, 9,
                                      1, 1, 1, 1, 5, 5};
    const std::vector<std::uint8_t> geometry = {1, 1, 1, 1, 1, 0,
                                                1, 1, 1, 1, 1, 1};
    const std::vector<float> blurred = boxBlur(image, geometry, width, height, 4);
    // Pixel (x, y) averages x - 2 .. x + 1 and y - 2 .. y + 1, clipped: here both rows.
    EXPECT_FLOAT_EQ(blurred[0], 1.0f);
    EXPECT_FLOAT_EQ(blurred[3], 16.0f / 8.0f);
    EXPECT_FLOAT_EQ(blurred[4], 19.0f / 7.0f);  // without the sky's 9
    EXPECT_FLOAT_EQ(blurred[5], 0.0f);          // the sky stays out
    EXPECT_FLOAT_EQ(blurred[width + 5], 17.0f / 5.0f);
}

TEST(OcclusionComparisonTest, FiguresOverGeometryPixels)
{
    const std::vector<std::uint8_t> geometry = {1, 1, 1, 1, 0};
    const std::vector<float> ours = {0.2f, 0.4f, 0.6f, 0.8f, 100.0f};
    const struct {
        const char* name;
        std::vector<float> reference;
        double error, correlation, meanReference;
    } cases[] = {
        {"same", {0.2f, 0.4f, 0.6f, 0.8f, 0.0f}, 0.0, 1.0, 0.5},
        {"shifted", {0.3f, 0.5f, 0.7f, 0.9f, 0.0f}, 0.1, 1.0, 0.6},
        {"reversed", {0.8f, 0.6f, 0.4f, 0.2f, 0.0f}, 0.4, -1.0, 0.5},
        {"flat", {0.5f, 0.5f, 0.5f, 0.5f, 0.0f}, 0.2, 0.0, 0.5},
    };
    for (const auto& c : cases) {
        const Figures f = compare(ours, c.reference, geometry);
        EXPECT_EQ(f.pixels, 4u) << c.name;
        EXPECT_NEAR(f.meanOurs, 0.5, 1e-6) << c.name;
        EXPECT_NEAR(f.meanReference, c.meanReference, 1e-6) << c.name;
        EXPECT_NEAR(f.meanAbsoluteError, c.error, 1e-6) << c.name;
        EXPECT_NEAR(f.correlation, c.correlation, 1e-6) << c.name;
    }
}
