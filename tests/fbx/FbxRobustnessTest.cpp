// Broken input never crashes the reader: our own and corpus files cut at many
// lengths or with bytes flipped either import or fail with an error text; compressed
// arrays that lie about their size are refused; every input the fuzzer once
// found troublesome is replayed. Run under the sanitizers in CI.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <random>

#include "tests/fbx/FbxTestSupport.h"
#include "tools/FbxSceneBuilder.h"
#include "tools/FbxWriter.h"

using namespace fbxtest;

namespace {

// Imports or fails cleanly; with an import, polygons cover the index array
// and name no negative control point (an index past the points is the
// mesh conversion's to drop).
void expectCleanOutcome(const std::string& bytes, const std::string& what) {
    Import import;
    if (!import.bytes(bytes)) {
        EXPECT_FALSE(import.error().empty()) << what;
        return;
    }
    for (fbx::Node* node : allNodes(import.root())) {
        const fbx::Mesh* mesh = node->meshAttribute();
        if (!mesh) continue;
        ASSERT_EQ(mesh->polygonStart(mesh->polygonCount()), mesh->polygonVertexTotal()) << what;
        for (int k = 0; k < mesh->polygonVertexTotal(); ++k) ASSERT_GE(mesh->polygonVertices()[k], 0) << what;
    }
}

struct Input {
    std::string name;
    std::string bytes;
};

// Our own scene in every layout the reader takes, and the small corpus files
// where the corpus lies beside the repository.
std::vector<Input> inputs() {
    std::vector<Input> files;
    const fbxwriter::FbxNode scene = exporterScene();
    files.push_back({"own 7400 binary", binaryBytes(scene, 7400)});
    files.push_back({"own 7500 binary, deflated", binaryBytes(scene, fbxwriter::BinaryOptions{7500, 1, false})});
    files.push_back({"own 7400 big-endian", binaryBytes(scene, fbxwriter::BinaryOptions{7400, 128, true})});
    std::string text, error;
    EXPECT_TRUE(fbxwriter::writeAscii(scene, {}, text, error)) << error;
    files.push_back({"own 7400 ascii", text});
    for (const std::string& file : corpusFbxFiles())
        if (std::filesystem::file_size(corpusPath(file)) < 40000) files.push_back({file, readFile(corpusPath(file))});
    return files;
}

TEST(FbxRobustness, TruncatedFilesFailCleanly) {
    for (const auto& [file, bytes] : inputs()) {
        std::vector<std::size_t> lengths;
        for (std::size_t n = 0; n < 200; ++n) lengths.push_back(n);
        for (std::size_t i = 0; i < 200; ++i) lengths.push_back(bytes.size() * i / 200 + i % 7);
        for (std::size_t n = bytes.size() - std::min<std::size_t>(bytes.size(), 200); n < bytes.size(); ++n)
            lengths.push_back(n);
        for (std::size_t n : lengths) {
            n = std::min(n, bytes.size() - 1);
            expectCleanOutcome(bytes.substr(0, n), file + " cut at " + std::to_string(n));
        }
    }
}

TEST(FbxRobustness, FlippedBytesFailCleanly) {
    std::mt19937 random(20240601);
    const char asciiNoise[] = "{}\",;:*-+.0123456789eaP\n\t ";
    for (const auto& [file, bytes] : inputs()) {
        const bool binary = bytes.compare(0, 18, "Kaydara FBX Binary") == 0;
        std::uniform_int_distribution<std::size_t> position(binary ? 27 : 0, bytes.size() - 1);
        for (int round = 0; round < 250; ++round) {
            std::string broken = bytes;
            const int flips = 1 + round % 4;
            std::string what = file + " changed at";
            for (int f = 0; f < flips; ++f) {
                const std::size_t at = position(random);
                if (binary) {
                    broken[at] = static_cast<char>(round % 3 == 0 ? 0xff : broken[at] ^ (1 << (random() % 8)));
                } else {
                    broken[at] = asciiNoise[random() % (sizeof asciiNoise - 1)];
                }
                what += " " + std::to_string(at);
            }
            expectCleanOutcome(broken, what);
        }
    }
}

// -- Compressed arrays that lie

struct ArrayField {
    std::size_t offset;  // of the array's type byte
};

// A 7.x binary mesh whose arrays are all deflated.
std::string compressedMesh() {
    fbxwriter::FbxSceneBuilder builder(7400);
    fbxwriter::FbxSceneBuilder::Mesh mesh;
    mesh.name = "m";
    for (int i = 0; i < 300; ++i) {
        mesh.positions.insert(mesh.positions.end(), {double(i), double(i % 7), 1.0});
        if (i >= 2) mesh.polygons.push_back({i - 2, i - 1, i});
    }
    builder.addMesh("m", fbxwriter::FbxSceneBuilder::root, {}, mesh);
    std::vector<std::uint8_t> out;
    std::string error;
    fbxwriter::BinaryOptions options;
    options.compressFromBytes = 1;
    EXPECT_TRUE(fbxwriter::writeBinary(builder.build(), options, out, error)) << error;
    return std::string(out.begin(), out.end());
}

std::size_t typeByteAfterName(const std::string& bytes, const std::string& name) {
    const std::size_t at = bytes.find(name);
    EXPECT_NE(at, std::string::npos) << name;
    return at + name.size();
}

void putU32(std::string& bytes, std::size_t at, std::uint32_t value) {
    for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<char>((value >> (8 * i)) & 0xff);
}

TEST(FbxRobustness, CompressedArraysThatLieAreRefused) {
    const std::string good = compressedMesh();
    {
        Import import;
        ASSERT_TRUE(import.bytes(good)) << import.error();
        ASSERT_EQ(import.root()->childAt(0)->meshAttribute()->controlPointCount(), 300);
    }
    const std::size_t vertices = typeByteAfterName(good, "Vertices");
    ASSERT_EQ(good[vertices], 'd');
    const std::size_t count = vertices + 1, encoding = vertices + 5, payload = vertices + 13;
    const struct {
        const char* name;
        std::size_t at;
        std::uint32_t value;
        const char* message;
    } cases[] = {
        {"count too large", count, 903, "inflates to fewer than its 903 values"},
        {"count too small", count, 897, "inflates to more than its 897 values"},
        {"count beyond what the bytes can hold", count, 0x7fffffff, "more than its"},
        {"unknown encoding", encoding, 2, "unknown array encoding 2"},
        {"raw with the wrong length", encoding, 0, "raw array of 900 values has"},
        {"corrupt deflate data", payload + 2, 0xffffffff, "corrupt compressed array"},
    };
    for (const auto& c : cases) {
        std::string broken = good;
        putU32(broken, c.at, c.value);
        Import import;
        EXPECT_FALSE(import.bytes(broken)) << c.name;
        EXPECT_NE(import.error().find(c.message), std::string::npos) << c.name << ": " << import.error();
    }
}

// Inputs that once broke the reader (found by the fuzzer), kept as files.
TEST(FbxRobustness, KnownTroublesomeInputsFailCleanly) {
    const std::filesystem::path folder = std::filesystem::path(SOURCE_DIR) / "tests/fbx/crashers";
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        if (entry.path().extension() != ".fbx") continue;
        expectCleanOutcome(readFile(entry.path().string()), entry.path().filename().string());
    }
}

}  // namespace
