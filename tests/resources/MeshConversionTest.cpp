// The count of triangle indices that decides whether a mesh fits one draw,
// at the draw's limit, from polygon starts alone: the polygons it takes to
// reach the limit would need gigabytes of vertex indices.
#include "resources/MeshConversion.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

TEST(MeshConversionTest, TriangleIndicesAreCountedWideFromThePolygonStarts)
{
    const struct {
        const char* name;
        std::vector<std::int32_t> starts;
        std::vector<char> drawn;
        std::uint64_t count;
        bool fits;
    } cases[] = {
        {"triangles and a quad", {0, 3, 7, 10}, {1, 1, 1}, 12, true},
        {"largest polygon that fits", {0, 715827884}, {1}, 2147483646, true},
        {"one vertex more", {0, 715827885}, {1}, 2147483649, false},
        {"two polygons past the limit together", {0, 400000000, 715827887}, {1, 1}, 2147483649, false},
        {"a polygon that is not drawn counts nothing", {0, 715827885, 715827888}, {0, 1}, 3, true},
        // In 32 bits this count would wrap to 2147483639 and seem to fit.
        {"polygon as large as a start can say", {0, 2147483647}, {1}, 6442450935, false},
        {"no polygons", {}, {}, 0, true},
    };
    for (const auto& c : cases) {
        const int polygonCount = static_cast<int>(c.drawn.size());
        const std::uint64_t count = triangleIndexCount(c.starts.data(), c.drawn.data(), polygonCount);
        EXPECT_EQ(count, c.count) << c.name;
        EXPECT_EQ(count <= drawIndexLimit, c.fits) << c.name;
    }
}
