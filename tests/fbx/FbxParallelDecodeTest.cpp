// Arrays decoded on many threads give what one thread gives: every value of
// every mesh, and, for a broken file, the failure of the array that comes
// first in the file, whichever array a worker happened to decode first.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "fbx/Scene.h"
#include "tests/fbx/FbxTestSupport.h"
#include "tools/FbxWriter.h"

using namespace fbxtest;

namespace {

TEST(FbxParallelDecode, ManyThreadsGiveTheValuesOfOne) {
    const fbxwriter::FbxNode grids = gridMeshes(24);
    fbxwriter::BinaryOptions raw;
    raw.compressFromBytes = static_cast<std::size_t>(-1);
    std::vector<std::pair<std::string, std::string>> files = {
        {"grids, zlib arrays", binaryBytes(grids, fbxwriter::BinaryOptions{})},
        {"grids, raw arrays", binaryBytes(grids, raw)},
        {"grids, ASCII", asciiBytes(grids)},
        {"grids with long lists, ASCII", asciiBytes(gridMeshes(4, 150))},
    };
    for (const std::string& file : corpusFbxFiles()) files.emplace_back(file, readFile(corpusPath(file)));
    for (const auto& [name, bytes] : files) {
        fbx::Scene one(""), many("");
        std::string error;
        ASSERT_TRUE(buildOnThreads(bytes, 1, one, error)) << name << ": " << error;
        ASSERT_TRUE(buildOnThreads(bytes, 8, many, error)) << name << ": " << error;
        expectSameModel(name, one.rootNode(), many.rootNode(), Closeness{0.0});
    }
    // One thread splits long ASCII lists into parts too: only the binary file
    // of the same scene shows whether the parts were put back in place.
    const fbxwriter::FbxNode longLists = gridMeshes(4, 150);
    fbx::Scene text(""), binary("");
    std::string error;
    ASSERT_TRUE(buildOnThreads(asciiBytes(longLists), 8, text, error)) << error;
    ASSERT_TRUE(buildOnThreads(binaryBytes(longLists, raw), 1, binary, error)) << error;
    expectSameModel("long lists, ASCII against binary", text.rootNode(), binary.rootNode(), Closeness{0.0});
}

TEST(FbxParallelDecode, FirstBrokenArrayInTheFileIsTheOneReported) {
    // Control points that do not make triples, in a small mesh early in the
    // file and in the largest mesh later on: both are refused while the
    // arrays are sized, before any decoding, and must be reported in file order.
    fbxwriter::FbxNode grids = gridMeshes(12);
    int broken = 0;
    std::function<void(fbxwriter::FbxNode&)> breakVertices = [&](fbxwriter::FbxNode& node) {
        if (node.name == "Geometry") {
            for (fbxwriter::FbxNode& child : node.children) {
                if (child.name != "Vertices") continue;
                if (++broken != 2 && broken != 4) continue;
                auto& values = std::get<std::vector<double>>(child.properties.at(0).value);
                values.pop_back();
            }
        }
        for (fbxwriter::FbxNode& child : node.children) breakVertices(child);
    };
    breakVertices(grids);
    const struct {
        const char* name;
        std::string bytes;
    } cases[] = {{"binary", binaryBytes(grids, fbxwriter::BinaryOptions{})}, {"ASCII", asciiBytes(grids)}};
    for (const auto& c : cases) {
        fbx::Scene one(""), many("");
        std::string oneError, manyError;
        EXPECT_FALSE(buildOnThreads(c.bytes, 1, one, oneError)) << c.name;
        EXPECT_FALSE(buildOnThreads(c.bytes, 8, many, manyError)) << c.name;
        EXPECT_NE(oneError.find("\"Vertices\" holds 242 numbers, not a multiple of 3"), std::string::npos)
            << c.name << ": " << oneError;
        EXPECT_EQ(oneError, manyError) << c.name;
    }
}

// Of two bad numbers in one long list, in different parts, the first.
TEST(FbxParallelDecode, FirstBadNumberOfALongListIsTheOneReported) {
    std::string text = asciiBytes(gridMeshes(2, 150));
    const std::size_t list = text.find("a: ", text.find("Normals:"));
    ASSERT_NE(list, std::string::npos);
    auto replaceValue = [&](std::size_t index, const std::string& token) {
        std::size_t at = list + 3;
        for (std::size_t k = 0; k < index; ++k) at = text.find(',', at) + 1;
        text.replace(at, text.find(',', at) - at, token);
    };
    replaceValue(200000, "1.5q");
    replaceValue(70000, "2.5q");
    fbx::Scene one(""), many("");
    std::string oneError, manyError;
    EXPECT_FALSE(buildOnThreads(text, 1, one, oneError));
    EXPECT_FALSE(buildOnThreads(text, 8, many, manyError));
    EXPECT_NE(oneError.find("bad number \"2.5q\""), std::string::npos) << oneError;
    EXPECT_EQ(oneError, manyError);
}

}  // namespace
