// The FBX writer against exporters' files (byte for byte where their arrays are
// raw), against its own decoded output, and on the inputs it must refuse.
#include "tests/support/FbxCorpus.h"
#include "tests/tools/BinaryFbxDecoder.h"
#include "tools/FbxSceneBuilder.h"
#include "tools/FbxWriter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>

using namespace fbxwriter;
using fbxtest::decodeBinaryFbx;

namespace {

// Values compared by their bits, so that NaN equals itself.
bool sameBits(const FbxProperty& p, const FbxProperty& q)
{
    // Visits p's alternative and compares it only when q holds the same alternative; otherwise the
    // answer is false. Doubles and double or float vectors are compared with memcmp, so a NaN
    // equals the same NaN and -0.0 differs from 0.0. Every other type falls back to operator==.
    return std::visit(
        [&](const auto& x) {
            using T = std::decay_t<decltype(x)>;
            const T* y = std::get_if<T>(&q.value);
            if (!y)
                return false;
            if constexpr (std::is_same_v<T, double>)
                return std::memcmp(&x, y, sizeof x) == 0;
            else if constexpr (std::is_same_v<T, std::vector<double>> || std::is_same_v<T, std::vector<float>>)
                return x.size() == y->size() &&
                       (x.empty() || std::memcmp(x.data(), y->data(), x.size() * sizeof x[0]) == 0);
            else
                return x == *y;
        },
        p.value);
}

// First difference between two trees as "path: what", or empty.
std::string firstDifference(const FbxNode& a, const FbxNode& b, const std::string& path)
{
    // Checks run in a fixed order: name, property count, then each property's type, encoding and
    // value, then child count, block presence and the children depth first. The first mismatch
    // wins. With an empty root name, a child's path reads "//Objects".
    const std::string here = path + "/" + a.name;
    if (a.name != b.name)
        return here + ": name differs from " + b.name;
    if (a.properties.size() != b.properties.size())
        return here + ": property count";
    for (std::size_t i = 0; i < a.properties.size(); ++i) {
        const FbxProperty& p = a.properties[i];
        const FbxProperty& q = b.properties[i];
        if (p.type != q.type)
            return here + ": type of property " + std::to_string(i);
        // Only arrays carry an encoding in the file, so scalars are compared on type and value
        // alone.
        if (p.isArray() && p.encoding != q.encoding)
            return here + ": encoding of property " + std::to_string(i);
        if (!sameBits(p, q))
            return here + ": value of property " + std::to_string(i);
    }
    if (a.children.size() != b.children.size())
        return here + ": child count " + std::to_string(a.children.size()) + " vs " + std::to_string(b.children.size());
    // Child count alone cannot tell an empty block from no block at all, because a node with no
    // children may still write one, as Flagged does through keepBlock below.
    if (a.hasBlock() != b.hasBlock())
        return here + ": child list presence";
    for (std::size_t i = 0; i < a.children.size(); ++i)
        if (std::string d = firstDifference(a.children[i], b.children[i], here); !d.empty())
            return d;
    return {};
}

// Wraps writeBinary for tests that expect success. A failure is recorded with EXPECT_TRUE rather
// than ASSERT, so the caller still gets whatever bytes were produced. compressFrom travels as the
// second BinaryOptions field; in the array test below, 64 ints come out compressed while two
// floats stay raw.
std::vector<std::uint8_t> encode(const FbxNode& root, std::uint32_t version, std::size_t compressFrom = 128)
{
    std::vector<std::uint8_t> bytes;
    std::string error;
    EXPECT_TRUE(writeBinary(root, BinaryOptions{version, compressFrom}, bytes, error)) << error;
    return bytes;
}

}  // namespace

TEST(FbxWriter, ReproducesExporterRecordsByteForByte)
{
    // Skips the test when the corpus files are not available.
    SKIP_WITHOUT_FBX_CORPUS();
    // Maya writes every array raw, so our records must match its bytes exactly.
    const char* files[] = {"maya_cube_7100_binary.fbx", "maya_cube_7400_binary.fbx", "maya_cube_7500_binary.fbx"};
    for (const char* name : files) {
        const auto original = fbxtest::readFileBytes(fbx_corpus::path(name));
        const auto decoded = decodeBinaryFbx(original);
        // Re-encodes with the file's own version so that the record layout and footer match the
        // original.
        const auto written = encode(decoded.root, decoded.version);
        // Guards the std::mismatch below, which reads written for footerStart bytes.
        ASSERT_GE(written.size(), decoded.footerStart) << name;
        // If every byte before the footer matches, mismatch.first lands exactly at footerStart,
        // and that is the distance the next check expects.
        const auto mismatch = std::mismatch(original.begin(), original.begin() + decoded.footerStart, written.begin());
        EXPECT_EQ(mismatch.first - original.begin(), static_cast<std::ptrdiff_t>(decoded.footerStart))
            << name << ": first differing byte";
        // Version and magic of the footer agree too.
        ASSERT_EQ(0u, written.size() % 16) << name;
        // The last 144 bytes are 4 + 4 + 120 + 16, the same tail that the empty-document cases add
        // after padding.
        EXPECT_TRUE(std::equal(original.end() - 144, original.end(), written.end() - 144)) << name;
    }
}

TEST(FbxWriter, RoundTripsEveryBinaryCorpusFile)
{
    SKIP_WITHOUT_FBX_CORPUS();
    // These files are only round-tripped, not compared byte for byte. firstDifference still
    // compares each array's encoding, so the writer must keep whatever encoding was decoded.
    const char* files[] = {"blender_279_default_7400_binary.fbx", "max2009_blob_6100_binary.fbx",
                           "max2009_cube_texture_6100_binary.fbx", "max_quote_6100_binary.fbx",
                           "max_quote_7500_binary.fbx", "maya_cube_6100_binary.fbx", "maya_cube_7500_binary.fbx"};
    for (const char* name : files) {
        const auto decoded = decodeBinaryFbx(fbxtest::readFileBytes(fbx_corpus::path(name)));
        const auto again = decodeBinaryFbx(encode(decoded.root, decoded.version));
        EXPECT_EQ(again.version, decoded.version) << name;
        EXPECT_EQ(firstDifference(decoded.root, again.root, ""), "") << name;
    }
}

TEST(FbxWriter, EmptyDocumentHasHeaderNullRecordAndAlignedFooter)
{
    struct {
        const char* name;
        std::uint32_t version;
        std::size_t nullRecord;
        std::size_t size;
    } cases[] = {
        // 27 header + null record + 16 id, padded to 16, + 4 + 4 + 120 + 16.
        {"7400", 7400, 13, 208},
        {"7500", 7500, 25, 224},
    };
    for (const auto& c : cases) {
        // An empty root writes no records, so only the null record follows the header.
        const auto bytes = encode(FbxNode(), c.version);
        ASSERT_EQ(bytes.size(), c.size) << c.name;
        // The 23-byte magic includes its embedded NULs and 0x1a, so memcmp is used instead of a
        // string compare. The version follows it at byte 23.
        EXPECT_EQ(0, std::memcmp(bytes.data(), "Kaydara FBX Binary  \0\x1a\0", 23)) << c.name;
        std::uint32_t version;
        std::memcpy(&version, bytes.data() + 23, 4);
        EXPECT_EQ(version, c.version) << c.name;
        for (std::size_t i = 27; i < 27 + c.nullRecord; ++i)
            ASSERT_EQ(bytes[i], 0) << c.name << " null record byte " << i;
        // The footer's version sits 140 bytes from the end: its own 4 bytes, then 120, then the
        // final 16.
        std::memcpy(&version, bytes.data() + bytes.size() - 140, 4);
        EXPECT_EQ(version, c.version) << c.name << " footer version";
        // The final 16 bytes begin with 0xf8 and end with 0x0b.
        EXPECT_EQ(bytes[bytes.size() - 16], 0xf8) << c.name;
        EXPECT_EQ(bytes.back(), 0x0b) << c.name;
    }
}

TEST(FbxWriter, ArraysOfEveryTypeSurviveBothEncodings)
{
    // NaN and the extreme values check that the bits survive; only sameBits lets the NaN compare
    // equal.
    const std::vector<double> doubles = {0.0, -1.5, 1e300, std::nan("")};
    const std::vector<std::int64_t> longs = {0, -1, INT64_MIN, INT64_MAX};
    const std::vector<std::int32_t> ints = {0, -1, INT32_MIN, INT32_MAX};
    struct {
        const char* name;
        FbxProperty property;
        std::uint32_t expectedCode;  // 0 raw, 1 zlib
    } cases[] = {
        {"floats, small, auto", FbxProperty::floatArray({1.0f, -2.5f}), 0},
        {"doubles, small, forced zlib", FbxProperty::doubleArray(doubles, ArrayEncoding::Zlib), 1},
        {"longs, forced raw", FbxProperty::int64Array(longs, ArrayEncoding::Raw), 0},
        {"ints, large, auto", FbxProperty::int32Array(std::vector<std::int32_t>(64, -7)), 1},
        {"ints, forced zlib", FbxProperty::int32Array(ints, ArrayEncoding::Zlib), 1},
        {"bools, auto", FbxProperty::boolArray({1, 0, 1}), 0},
        {"empty, forced zlib", FbxProperty::doubleArray({}, ArrayEncoding::Zlib), 1},
    };
    for (const auto& c : cases) {
        FbxNode root;
        root.add("A").with(c.property);
        const auto bytes = encode(root, 7400);
        // Record header (12), name length and name "A" (2), type code (1), count, then the encoding.
        std::uint32_t code;
        // 27 + 12 + 2 + 1 + 4 = 46: the 7400 record header, the name length byte plus "A", the
        // type code, then the 4-byte element count. The encoding word is read from there.
        std::memcpy(&code, bytes.data() + 27 + 12 + 2 + 1 + 4, 4);
        EXPECT_EQ(code, c.expectedCode) << c.name;

        FbxNode expected = root;
        // Auto cases carry no fixed encoding, so the expected tree takes the one read back from
        // the bytes before the trees are compared.
        expected.children[0].properties[0].encoding = c.expectedCode ? ArrayEncoding::Zlib : ArrayEncoding::Raw;
        EXPECT_EQ(firstDifference(expected, decodeBinaryFbx(bytes).root, ""), "") << c.name;
    }
}

TEST(FbxWriter, RefusesWhatCannotBeEncoded)
{
    FbxNode longName;
    // A 256-byte name cannot be stored in the binary writer's length field, while the ASCII writer
    // accepts it.
    longName.add(std::string(256, 'x'));

    FbxNode mistyped;
    FbxProperty wrong = FbxProperty::int32(1);
    // The type stays int32 while the value becomes a string, so both writers see a mismatch and
    // refuse.
    wrong.value = std::string("text");
    mistyped.add("Mistyped").with(wrong);

    FbxNode arrayWithScalar;
    arrayWithScalar.add("Mixed").with(FbxProperty::int32(1)).with(FbxProperty::doubleArray({1.0}));

    FbxNode spacedName;
    spacedName.add("Two words");

    struct {
        const char* name;
        const FbxNode& root;
        bool binaryFails;
        bool asciiFails;
        const char* inError;
    } cases[] = {
        {"name over 255 bytes", longName, true, false, "255"},
        {"value of another type", mistyped, true, true, "Mistyped"},
        {"array beside a scalar", arrayWithScalar, false, true, "Mixed"},
        {"blank in a name", spacedName, false, true, "Two words"},
    };
    for (const auto& c : cases) {
        std::vector<std::uint8_t> bytes;
        std::string text, binaryError, asciiError;
        EXPECT_EQ(!writeBinary(c.root, BinaryOptions{}, bytes, binaryError), c.binaryFails) << c.name;
        EXPECT_EQ(!writeAscii(c.root, AsciiOptions{}, text, asciiError), c.asciiFails) << c.name;
        // Every case fails in at least one writer. When both fail, the binary writer's message is
        // the one searched.
        const std::string& error = c.binaryFails ? binaryError : asciiError;
        EXPECT_NE(error.find(c.inError), std::string::npos) << c.name << ": " << error;
    }
}

TEST(FbxWriter, AsciiFollowsExporterSyntax)
{
    FbxNode root;
    FbxNode& objects = root.add("Objects");
    FbxNode& model = objects.add("Model")
                         .with(FbxProperty::int64(42))
                         .with(FbxProperty::string(objectName("Cube", "Model")))
                         .with(FbxProperty::string("Mesh"));
    // A character property is written unquoted, as "T".
    model.add("Shading").with(FbxProperty::character('T'));
    // Embedded quotes come out as &quot; in the ASCII text.
    model.add("Quote").with(FbxProperty::string("say \"hi\""));
    model.add("Numbers").with(FbxProperty::float64(0.1)).with(FbxProperty::float32(0.1f)).with(FbxProperty::int16(-3));
    model.add("Vertices").with(FbxProperty::doubleArray({-0.5, 1, 2.25}));
    // A node with neither properties nor children still gets an empty block, written after two
    // spaces.
    model.add("Empty");
    // keepBlock forces an empty block onto a node that has a property but no children.
    model.add("Flagged").with(FbxProperty::int32(1)).keepBlock = true;

    std::string text, error;
    ASSERT_TRUE(writeAscii(root, AsciiOptions{7400}, text, error)) << error;
    // The version 7400 appears in the header as "7.4.0".
    EXPECT_EQ(text,
              "; FBX 7.4.0 project file\n"
              "; ----------------------------------------------------\n"
              "\n"
              "Objects:  {\n"
              "\tModel: 42, \"Model::Cube\", \"Mesh\" {\n"
              "\t\tShading: T\n"
              "\t\tQuote: \"say &quot;hi&quot;\"\n"
              "\t\tNumbers: 0.1, 0.1, -3\n"
              "\t\tVertices: *3 {\n"
              "\t\t\ta: -0.5,1,2.25\n"
              "\t\t}\n"
              "\t\tEmpty:  {\n"
              "\t\t}\n"
              "\t\tFlagged: 1 {\n"
              "\t\t}\n"
              "\t}\n"
              "}\n");
}

TEST(FbxSceneBuilder, LaysOutModelsGeometryAndConnections)
{
    FbxSceneBuilder builder(7400);
    FbxSceneBuilder::Transform at;
    at.translation[0] = 5;
    at.rotation[1] = 90;
    // A null placed under root with a default transform; the returned id is what the connection
    // checks below look for.
    const std::int64_t group = builder.addNull("group", FbxSceneBuilder::root, {});
    FbxSceneBuilder::Mesh quad;
    quad.name = "BODEN";
    quad.positions = {0, 0, 0, 1, 0, 0, 1, 0, 1, 0, 0, 1};
    quad.polygons = {{0, 1, 2}, {0, 2, 3}};
    quad.normals = FbxSceneBuilder::LayerElement{"ByControlPoint", "Direct", std::vector<double>(12, 0.0), {}};
    quad.uvs = FbxSceneBuilder::LayerElement{"ByControlPoint", "Direct", {0, 0, 1, 0, 1, 1, 0, 1}, {}};
    // The geometry is named after the mesh's name, BODEN, while the model takes the node name,
    // ground.
    const std::int64_t mesh = builder.addMesh("ground", group, at, quad);

    const auto decoded = decodeBinaryFbx(encode(builder.build(), 7400));
    const FbxNode* objects = decoded.root.find("Objects");
    ASSERT_NE(objects, nullptr);

    const FbxNode* geometry = objects->find("Geometry");
    ASSERT_NE(geometry, nullptr);
    EXPECT_EQ(std::get<std::string>(geometry->properties[1].value), objectName("BODEN", "Geometry"));
    const auto& indices = std::get<std::vector<std::int32_t>>(geometry->find("PolygonVertexIndex")->properties[0].value);
    // Each polygon's last index is stored as -(i + 1), so 2 becomes -3 and 3 becomes -4.
    EXPECT_EQ(indices, (std::vector<std::int32_t>{0, 1, -3, 0, 2, -4}));
    const FbxNode* normals = geometry->find("LayerElementNormal");
    ASSERT_NE(normals, nullptr);
    EXPECT_EQ(std::get<std::string>(normals->find("MappingInformationType")->properties[0].value), "ByControlPoint");
    EXPECT_EQ(std::get<std::string>(normals->find("ReferenceInformationType")->properties[0].value), "Direct");
    EXPECT_EQ(geometry->find("Layer")->children.size(), 3u);  // Version and two LayerElement entries

    // The mesh model carries its own transform in Properties70.
    const FbxNode* meshModel = nullptr;
    // The mesh model is found by the id that addMesh returned, not by its name.
    for (const FbxNode& object : objects->children)
        if (object.name == "Model" && std::get<std::int64_t>(object.properties[0].value) == mesh)
            meshModel = &object;
    ASSERT_NE(meshModel, nullptr);
    bool sawTranslation = false;
    for (const FbxNode& p : meshModel->find("Properties70")->children) {
        if (std::get<std::string>(p.properties[0].value) != "Lcl Translation")
            continue;
        sawTranslation = true;
        // In a Properties70 "P" entry, index 4 holds x, here the 5 taken from at.translation[0].
        EXPECT_EQ(std::get<double>(p.properties[4].value), 5.0);
    }
    EXPECT_TRUE(sawTranslation);

    // Geometry -> mesh model -> group -> root.
    std::vector<std::pair<std::int64_t, std::int64_t>> links;
    // Property 1 of each connection is the child id and property 2 the parent id.
    for (const FbxNode& c : decoded.root.find("Connections")->children)
        links.emplace_back(std::get<std::int64_t>(c.properties[1].value), std::get<std::int64_t>(c.properties[2].value));
    const auto linked = [&](std::int64_t child, std::int64_t parent) {
        return std::find(links.begin(), links.end(), std::make_pair(child, parent)) != links.end();
    };
    EXPECT_TRUE(linked(std::get<std::int64_t>(geometry->properties[0].value), mesh));
    EXPECT_TRUE(linked(mesh, group));
    // The root is id 0, so the group's link to 0 places it at the top.
    EXPECT_TRUE(linked(group, 0));

    std::string text, error;
    // build() is called again on the same builder, and the ASCII output must show the same mesh
    // and transform as the binary output.
    ASSERT_TRUE(writeAscii(builder.build(), AsciiOptions{7400}, text, error)) << error;
    EXPECT_NE(text.find("\"Geometry::BODEN\", \"Mesh\" {"), std::string::npos);
    // The ASCII P line spells the translation as 5, 0, 0 after its two names, an empty label and
    // the "A" flag.
    EXPECT_NE(text.find("\t\t\tP: \"Lcl Translation\", \"Lcl Translation\", \"\", \"A\", 5, 0, 0\n"), std::string::npos);
}
