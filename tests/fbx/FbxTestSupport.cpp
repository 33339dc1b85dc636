// Helpers for the FBX reader tests.
#include "tests/fbx/FbxTestSupport.h"

#include <gtest/gtest.h>

#include "fbx/AsciiParser.h"
#include "fbx/BinaryParser.h"
#include "fbx/Document.h"
#include "fbx/SceneBuilder.h"
#include "tests/support/FbxCorpus.h"
#include "tools/FbxSceneBuilder.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>


namespace fbxtest {

// Every Import has its own manager and one scene made by it, so the manager's destroy in the
// destructor frees the scene and anything else left.
Import::Import() : manager_(fbx::Manager::create()), scene_(manager_->createScene("")) {}

Import::~Import() { manager_->destroy(); }

// failedAtOpen_ records whether the open step refused the input. importScene is called only after
// a successful open. The error text is kept only on failure, and that text comes from whichever
// step failed. The importer is destroyed whatever the outcome, so only the scene stays registered.
bool Import::finish(bool opened, fbx::Importer* importer) {
    failedAtOpen_ = !opened;
    const bool ok = opened && importer->importScene(scene_, nullptr);
    error_ = ok ? std::string() : importer->lastErrorText();
    manager_->destroyObject(importer);
    return ok;
}

// Reads from a path on disk; bytes below reads the same way from memory.
bool Import::file(const std::string& path) {
    fbx::Importer* importer = manager_->createImporter("");
    return finish(importer->openFile(path), importer);
}

bool Import::bytes(const std::string& data) {
    fbx::Importer* importer = manager_->createImporter("");
    // The importer is given a pointer to the caller's buffer, not a string, and finish destroys it
    // before this returns.
    return finish(importer->openMemory(data.data(), data.size()), importer);
}

// Written in binary mode so the bytes land unchanged. A failed stream throws instead of returning
// a path to a bad file.
std::string TempFolder::write(const std::string& name, const std::string& bytes) const {
    const std::string file = path() + "/" + name;
    std::ofstream out(file, std::ios::binary);
    out << bytes;
    if (!out) throw std::runtime_error("cannot write " + file);
    return file;
}

std::string corpusPath(const std::string& fileName) { return fbx_corpus::path(fileName); }

std::string readFile(const std::string& path) {
    // Binary mode keeps every byte, so binary FBX files and text line endings come back exactly as
    // stored.
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

std::vector<std::string> corpusFbxFiles() {
    std::vector<std::string> files;
    // No corpus means an empty list, so the loops that use it run only over the generated files.
    if (!fbx_corpus::available()) return files;
    for (const auto& entry : std::filesystem::directory_iterator(FBX_CORPUS_DIR))
        if (entry.path().extension() == ".fbx") files.push_back(entry.path().filename().string());
    // Sorted so the files are visited in the same order on every run and platform.
    std::sort(files.begin(), files.end());
    return files;
}

// Depth-first search that checks from itself first and returns the first node in that order whose
// name matches, or null.
fbx::Node* findNode(fbx::Node* from, const std::string& name) {
    if (name == from->objectName()) return from;
    for (int i = 0; i < from->childCount(); ++i)
        if (fbx::Node* found = findNode(from->childAt(i), name)) return found;
    return nullptr;
}

// The root itself is left out; each child comes before its own subtree. Example: root with
// children A (child C) and B gives A, C, B.
std::vector<fbx::Node*> allNodes(fbx::Node* root) {
    std::vector<fbx::Node*> nodes;
    for (int i = 0; i < root->childCount(); ++i) {
        nodes.push_back(root->childAt(i));
        const auto below = allNodes(root->childAt(i));
        nodes.insert(nodes.end(), below.begin(), below.end());
    }
    return nodes;
}

// Column-major 4x4: element (row, column) is at m[4*column+row], so the diagonal is at 0, 5, 10
// and 15.
Transform Transform::identity() {
    Transform t{};
    t.m[0] = t.m[5] = t.m[10] = t.m[15] = 1.0;
    return t;
}

// Returns this times b in column-major layout, so b is applied to a point first.
Transform Transform::operator*(const Transform& b) const {
    Transform r{};
    for (int c = 0; c < 4; ++c)
        for (int row = 0; row < 4; ++row) {
            double sum = 0.0;
            for (int k = 0; k < 4; ++k) sum += m[4 * k + row] * b.m[4 * c + k];
            r.m[4 * c + row] = sum;
        }
    return r;
}

// Treats the input as a point with w=1, so the translation in m[12..14] is added and the bottom
// row is ignored.
void Transform::apply(const double in[3], double out[3]) const {
    for (int row = 0; row < 3; ++row)
        out[row] = m[row] * in[0] + m[4 + row] * in[1] + m[8 + row] * in[2] + m[12 + row];
}

namespace {

// i and j are the two other axes in cyclic order. For axis 2: i=0, j=1, m[1]=sin and m[4]=-sin,
// which gives x' = cos·x − sin·y and y' = sin·x + cos·y.
Transform rotation(int axis, double degrees) {
    Transform r = Transform::identity();
    const double a = degrees * M_PI / 180.0;
    const int i = (axis + 1) % 3;
    const int j = (axis + 2) % 3;
    r.m[4 * i + i] = std::cos(a);
    r.m[4 * j + j] = std::cos(a);
    r.m[4 * i + j] = std::sin(a);
    r.m[4 * j + i] = -std::sin(a);
    return r;
}

}  // namespace

// Only the three local vectors are read: translation, rotation and scaling.
Transform localTransform(const fbx::Node& node) {
    fbx::Vector4 t, r, s;
    node.localTranslation(t);
    node.localRotation(r);
    node.localScaling(s);
    Transform translation = Transform::identity();
    translation.m[12] = t.data[0];
    translation.m[13] = t.data[1];
    translation.m[14] = t.data[2];
    Transform scale = Transform::identity();
    scale.m[0] = s.data[0];
    scale.m[5] = s.data[1];
    scale.m[10] = s.data[2];
    // Rz·Ry·Rx: a point is rotated about X first, then Y, then Z.
    const Transform rotate = rotation(2, r.data[2]) * rotation(1, r.data[1]) * rotation(0, r.data[0]);
    // Scale is applied first, then rotation, then translation.
    return translation * rotate * scale;
}

// Recurses up the parents, so the world matrix is each ancestor's local matrix multiplied in from
// the root down.
Transform worldTransform(const fbx::Node& node) {
    const Transform local = localTransform(node);
    return node.parent() ? worldTransform(*node.parent()) * local : local;
}

// Mapping, reference mode, values and indices of one layer element in two files.
template <typename Element>
void expectSameElement(const std::string& here, const Element& a, const Element& b, int components,
                       Closeness close) {
    // Values are compared through close, and only their first components entries. Counts and
    // indices must match exactly, and the first mismatch stops the comparison.
    EXPECT_EQ(a.mappingMode(), b.mappingMode()) << here;
    EXPECT_EQ(a.referenceMode(), b.referenceMode()) << here;
    ASSERT_EQ(a.directArray().count(), b.directArray().count()) << here;
    for (int k = 0; k < a.directArray().count(); ++k)
        for (int c = 0; c < components; ++c)
            ASSERT_TRUE(close(a.directArray().at(k).data[c], b.directArray().at(k).data[c])) << here;
    ASSERT_EQ(a.indexArray().count(), b.indexArray().count()) << here;
    for (int k = 0; k < a.indexArray().count(); ++k)
        ASSERT_EQ(a.indexArray().at(k), b.indexArray().at(k)) << here;
}

// Everything the import relies on, except the mesh's own name, which 6.x and
// 7.x spell differently.
void expectSameModel(const std::string& where, fbx::Node* a, fbx::Node* b, Closeness close) {
    // Names and child counts must match before anything else is compared, since the children are
    // paired by index further down.
    ASSERT_STREQ(a->objectName(), b->objectName()) << where;
    ASSERT_EQ(a->childCount(), b->childCount()) << where << " / " << a->objectName();
    const std::string here = where + " / " + a->objectName();
    fbx::Vector4 va, vb;
    // Each accessor fills the vector it is given and returns it, so va and vb are refilled on
    // every call.
    for (int k = 0; k < 3; ++k) {
        EXPECT_TRUE(close(a->localTranslation(va).data[k], b->localTranslation(vb).data[k])) << here;
        EXPECT_TRUE(close(a->localRotation(va).data[k], b->localRotation(vb).data[k])) << here;
        EXPECT_TRUE(close(a->localScaling(va).data[k], b->localScaling(vb).data[k])) << here;
    }
    // Both nodes must either have an attribute or both lack one.
    ASSERT_EQ(a->nodeAttribute() == nullptr, b->nodeAttribute() == nullptr) << here;
    if (a->nodeAttribute()) {
        EXPECT_EQ(a->nodeAttribute()->attributeType(), b->nodeAttribute()->attributeType()) << here;
    }
    const fbx::Mesh* ma = a->meshAttribute();
    const fbx::Mesh* mb = b->meshAttribute();
    ASSERT_EQ(ma == nullptr, mb == nullptr) << here;
    if (ma) {
        ASSERT_EQ(ma->controlPointCount(), mb->controlPointCount()) << here;
        for (int p = 0; p < ma->controlPointCount(); ++p)
            for (int k = 0; k < 3; ++k)
                ASSERT_TRUE(close(ma->controlPoints()[p].data[k], mb->controlPoints()[p].data[k])) << here;
        ASSERT_EQ(ma->polygonVertexTotal(), mb->polygonVertexTotal()) << here;
        ASSERT_EQ(ma->polygonCount(), mb->polygonCount()) << here;
        for (int i = 0; i < ma->polygonCount(); ++i)
            for (int k = 0; k < ma->polygonSize(i); ++k)
                ASSERT_EQ(ma->polygonVertex(i, k), mb->polygonVertex(i, k)) << here;
        // Only the first layer's normals and UVs are compared.
        ASSERT_EQ(ma->layerCount(), mb->layerCount()) << here;
        if (ma->layerCount() > 0) {
            const fbx::Layer* la = ma->layerAt(0);
            const fbx::Layer* lb = mb->layerAt(0);
            // Comparing the negated pointers checks only that both are present or both absent.
            ASSERT_EQ(!la->normalElement(), !lb->normalElement()) << here;
            ASSERT_EQ(!la->uvElement(), !lb->uvElement()) << here;
            if (const auto* na = la->normalElement())
                expectSameElement(here, *na, *lb->normalElement(), 3, close);
            if (const auto* ua = la->uvElement())
                expectSameElement(here, *ua, *lb->uvElement(), 2, close);
        }
    }
    // Children are paired by index, so the two files must list them in the same order.
    for (int i = 0; i < a->childCount(); ++i) expectSameModel(where, a->childAt(i), b->childAt(i), close);
}

std::string binaryBytes(const fbxwriter::FbxNode& root, const fbxwriter::BinaryOptions& options) {
    std::vector<std::uint8_t> out;
    std::string error;
    // A write failure is recorded as a test failure, but whatever bytes were written are still
    // returned.
    EXPECT_TRUE(fbxwriter::writeBinary(root, options, out, error)) << error;
    return std::string(out.begin(), out.end());
}

std::string binaryBytes(const fbxwriter::FbxNode& root, std::uint32_t version) {
    // Only the version is set; every other option keeps its default.
    fbxwriter::BinaryOptions options;
    options.version = version;
    return binaryBytes(root, options);
}

std::string asciiBytes(const fbxwriter::FbxNode& root) {
    std::string text, error;
    EXPECT_TRUE(fbxwriter::writeAscii(root, fbxwriter::AsciiOptions{}, text, error)) << error;
    return text;
}

fbxwriter::FbxNode gridMeshes(int count, int bigSide) {
    using Builder = fbxwriter::FbxSceneBuilder;
    Builder builder(7400);
    for (int m = 0; m < count; ++m) {
        // Mesh 0 takes bigSide when that is nonzero. Every other mesh has a side of 2+(m*7)%23,
        // between 2 and 24. Example: m=1 gives 9, so 81 points, 64 quads and 256 normals.
        const int side = m == 0 && bigSide ? bigSide : 2 + (m * 7) % 23;
        Builder::Mesh mesh;
        mesh.name = "grid" + std::to_string(m);
        Builder::LayerElement normals{"ByPolygonVertex", "Direct", {}, {}};
        Builder::LayerElement uvs{"ByPolygonVertex", "IndexToDirect", {}, {}};
        for (int y = 0; y < side; ++y)
            for (int x = 0; x < side; ++x) {
                // The 0.1·m shift in x keeps the meshes' points from coinciding.
                mesh.positions.insert(mesh.positions.end(), {x + 0.1 * m, y / 3.0, (x * y % 5) / 7.0});
                uvs.values.insert(uvs.values.end(), {x / 9.0, y / 11.0});
            }
        for (int y = 0; y + 1 < side; ++y)
            for (int x = 0; x + 1 < side; ++x) {
                const int a = y * side + x;
                mesh.polygons.push_back({a, a + 1, a + side + 1, a + side});
                for (int k = 0; k < 4; ++k) {
                    // One normal per polygon corner, four per quad, since normals are mapped by
                    // polygon vertex without an index.
                    normals.values.insert(normals.values.end(), {k / 3.0, 1.0 / (m + 1), -0.5});
                    // One UV is made per control point, so each corner's UV index is its control
                    // point index.
                    uvs.indices.push_back(mesh.polygons.back()[static_cast<std::size_t>(k)]);
                }
            }
        mesh.normals = normals;
        mesh.uvs = uvs;
        builder.addMesh("node" + std::to_string(m), Builder::root, {}, mesh);
    }
    return builder.build();
}

namespace {

// The binary version comes from the header. The ASCII version is read from
// FBXHeaderExtension/FBXVersion in the parsed document. Either parse failing stops the build
// before any scene is made.
bool build(fbx::BinaryParser* binary, fbx::AsciiParser* ascii, int binaryVersion, const fbx::FileData* file,
           fbx::Document& document, unsigned threads, fbx::Scene& scene, std::string& error) {
    std::int64_t version = binaryVersion;
    if (binary && !binary->parse(error)) return false;
    if (ascii) {
        if (!ascii->parse(error)) return false;
        const fbx::ElementId extension = document.findChild(fbx::Document::root, "FBXHeaderExtension");
        EXPECT_NE(extension, fbx::noElement);
        EXPECT_TRUE(document.integerValue(document.findChild(extension, "FBXVersion"), 0, version));
    }
    return fbx::SceneBuilder(document, static_cast<int>(version), scene, file, threads).build(error);
}

}  // namespace

bool buildOnThreads(const std::string& bytes, unsigned threads, fbx::Scene& scene, std::string& error) {
    const auto* data = reinterpret_cast<const std::uint8_t*>(bytes.data());
    fbx::Document document;
    // The format is chosen by the magic bytes; anything without them is handed to the ASCII
    // parser.
    if (fbx::BinaryParser::hasMagic(data, bytes.size())) {
        fbx::BinaryParser::Header header;
        if (!fbx::BinaryParser::readHeader(data, bytes.size(), header, error)) return false;
        // The parser is given the whole buffer and the header that was already read.
        fbx::BinaryParser parser(data, bytes.size(), header, document);
        return build(&parser, nullptr, static_cast<int>(header.version), nullptr, document, threads, scene, error);
    }
    fbx::AsciiParser parser(data, bytes.size(), document);
    return build(nullptr, &parser, 0, nullptr, document, threads, scene, error);
}

bool buildOnThreads(const fbx::FileData& file, unsigned threads, fbx::Scene& scene, std::string& error) {
    // Only up to headerSize bytes are read for detection, fewer for a shorter file.
    std::uint8_t head[fbx::BinaryParser::headerSize];
    const std::size_t size = std::min(file.size(), sizeof head);
    if (!file.read(0, size, head, error)) return false;
    fbx::Document document;
    if (fbx::BinaryParser::hasMagic(head, size)) {
        fbx::BinaryParser::Header header;
        if (!fbx::BinaryParser::readHeader(head, size, header, error)) return false;
        fbx::BinaryParser parser(file, header, document);
        // Unlike the memory version, this one passes the file to the scene builder as well.
        return build(&parser, nullptr, static_cast<int>(header.version), &file, document, threads, scene, error);
    }
    fbx::AsciiParser parser(file, document);
    return build(nullptr, &parser, 0, &file, document, threads, scene, error);
}

// A mesh under a moved null: normals by polygon vertex, UVs through an index.
fbxwriter::FbxNode exporterScene() {
    using Builder = fbxwriter::FbxSceneBuilder;
    // A null named "group", moved 1.5 along X and turned -30 degrees about Y. Under it sits a mesh
    // node with two triangles, which makes six polygon corners: 18 normal numbers, four UVs and
    // six UV indices.
    Builder builder(7400);
    Builder::Transform moved;
    moved.translation[0] = 1.5;
    moved.rotation[1] = -30;
    const std::int64_t group = builder.addNull("group", Builder::root, moved);
    Builder::Mesh mesh;
    mesh.name = "quad";
    // The fourth point sits at z=0.25, so the two triangles do not lie in one plane.
    mesh.positions = {0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0.25};
    mesh.polygons = {{0, 1, 2}, {0, 2, 3}};
    mesh.normals = Builder::LayerElement{"ByPolygonVertex", "Direct", {0, 0, 1, 0, 0, 1, 0, 0, 1, 0, 0, 1, 0, 0, 1, 0, 1, 0}, {}};
    mesh.uvs = Builder::LayerElement{"ByPolygonVertex", "IndexToDirect", {0, 0, 1, 0, 1, 1, 0, 1}, {0, 1, 2, 0, 2, 3}};
    builder.addMesh("quadNode", group, {}, mesh);
    return builder.build();
}

// Only "v", "g" and "f" lines are read. Each "g" starts a new group, and faces go into the latest
// group.
ObjFile readObj(const std::string& path) {
    ObjFile obj;
    std::istringstream in(readFile(path));
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream words(line);
        std::string kind;
        words >> kind;
        if (kind == "v") {
            std::array<double, 3> p{};
            words >> p[0] >> p[1] >> p[2];
            obj.positions.push_back(p);
        } else if (kind == "g") {
            obj.groups.push_back({});
            words >> obj.groups.back().name;
        } else if (kind == "f") {
            // Faces that come before any "g" line go into a group with no name.
            if (obj.groups.empty()) obj.groups.push_back({});
            std::vector<int> face;
            std::string corner;
            while (words >> corner) face.push_back(std::stoi(corner.substr(0, corner.find('/'))) - 1);
            obj.groups.back().faces.push_back(face);
        }
    }
    return obj;
}

}  // namespace fbxtest
