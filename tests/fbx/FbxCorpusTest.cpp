// Every file of the FBX corpus: imports, holds together, matches the OBJ
// export of the same geometry, agrees across formats and versions, and gives
// the names, types, order and "Lcl" values that the files' own text shows.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>

#include "tests/fbx/FbxTestSupport.h"
#include "tests/support/FbxCorpus.h"

using namespace fbxtest;

namespace {

// The number of entries an element must cover under its mapping mode. Any other mode gives -1, and
// checkElement then skips the element.
int elementItems(fbx::MappingMode mode, const fbx::Mesh& mesh) {
    switch (mode) {
    case fbx::MappingMode::ByControlPoint: return mesh.controlPointCount();
    case fbx::MappingMode::ByPolygonVertex: return mesh.polygonVertexTotal();
    case fbx::MappingMode::ByPolygon: return mesh.polygonCount();
    default: return -1;
    }
}

// What exporters guarantee and the reader must keep: polygons name control
// points, element arrays are as long as their mapping says, indices land
// inside the direct array.
void checkMesh(const std::string& where, const fbx::Mesh& mesh) {
    int total = 0;
    for (int i = 0; i < mesh.polygonCount(); ++i) {
        const int size = mesh.polygonSize(i);
        // An ASSERT inside this helper returns from checkMesh only; the calling test goes on with
        // the next mesh.
        ASSERT_GT(size, 0) << where << " polygon " << i;
        for (int k = 0; k < size; ++k) {
            const int v = mesh.polygonVertex(i, k);
            ASSERT_GE(v, 0) << where;
            ASSERT_LT(v, mesh.controlPointCount()) << where;
        }
        // Asking for the corner just past a polygon's last one must give -1 rather than read into
        // the next polygon.
        EXPECT_EQ(mesh.polygonVertex(i, size), -1) << where;
        total += size;
    }
    // The corner counts of all polygons must add up to the mesh's own total, so that
    // ByPolygonVertex element lengths can be checked against it.
    EXPECT_EQ(total, mesh.polygonVertexTotal()) << where;
    // Out-of-range polygon indices on either side give -1, and out-of-range layer indices give
    // null.
    EXPECT_EQ(mesh.polygonVertex(mesh.polygonCount(), 0), -1) << where;
    EXPECT_EQ(mesh.polygonVertex(-1, 0), -1) << where;
    EXPECT_EQ(mesh.layerAt(mesh.layerCount()), nullptr) << where;
    EXPECT_EQ(mesh.layerAt(-1), nullptr) << where;
    // Control points are homogeneous, so every w component read from a file must be exactly 1.
    for (int p = 0; p < mesh.controlPointCount(); ++p) ASSERT_EQ(mesh.controlPoints()[p].data[3], 1.0) << where;

    // A Direct element needs one direct entry per item. An indexed element needs one index per
    // item, each inside the direct array: the Max 2009 cube, for example, has 36 UV indices, each
    // below its 12 UVs.
    auto checkElement = [&](const char* kind, const fbx::LayerElement& e, int directCount) {
        const int items = elementItems(e.mappingMode(), mesh);
        if (items < 0) return;
        if (e.referenceMode() == fbx::ReferenceMode::Direct) {
            EXPECT_EQ(directCount, items) << where << " " << kind;
        } else {
            ASSERT_EQ(e.indexArray().count(), items) << where << " " << kind;
            for (int k = 0; k < items; ++k) {
                ASSERT_GE(e.indexArray().at(k), 0) << where << " " << kind;
                ASSERT_LT(e.indexArray().at(k), directCount) << where << " " << kind;
            }
        }
    };
    for (int l = 0; l < mesh.layerCount(); ++l) {
        const fbx::Layer* layer = mesh.layerAt(l);
        if (const auto* n = layer->normalElement()) checkElement("normals", *n, n->directArray().count());
        if (const auto* uv = layer->uvElement()) checkElement("uvs", *uv, uv->directArray().count());
    }
}

// Every corpus file must import, every mesh node in it must pass checkMesh, and each file must
// hold at least one mesh. The count of 16 catches files that are missing from the corpus or were
// added without a test.
TEST(FbxCorpus, EveryFileImportsAndHoldsTogether) {
    SKIP_WITHOUT_FBX_CORPUS();
    const auto files = corpusFbxFiles();
    ASSERT_EQ(files.size(), 16u);
    for (const std::string& file : files) {
        Import import;
        ASSERT_TRUE(import.file(corpusPath(file))) << file << ": " << import.error();
        int meshes = 0;
        for (fbx::Node* node : allNodes(import.root())) {
            if (fbx::Mesh* mesh = node->meshAttribute()) {
                ++meshes;
                checkMesh(file + " / " + node->objectName(), *mesh);
            }
        }
        EXPECT_GT(meshes, 0) << file;
    }
}

// -- Geometry against the OBJ export

// OBJ holds world positions, welded; compare polygon by polygon on positions.
void compareWithObj(const std::string& fbxFile, const std::string& objFile) {
    // Each FBX polygon is matched greedily against the OBJ faces of the node's group. A face
    // counts only if it is still unused, has the same number of corners, and has every corner
    // within 2e-3 per coordinate, in the same corner order.
    Import import;
    ASSERT_TRUE(import.file(corpusPath(fbxFile))) << fbxFile << ": " << import.error();
    const ObjFile obj = readObj(corpusPath(objFile));
    ASSERT_FALSE(obj.groups.empty()) << objFile;
    for (const ObjFile::Group& group : obj.groups) {
        if (group.faces.empty()) continue;  // Maya's leading "g default"
        // An OBJ group is found through the FBX node of the same name, so a renamed or missing
        // node fails here.
        fbx::Node* node = findNode(import.root(), group.name);
        const std::string where = fbxFile + " / " + group.name;
        ASSERT_NE(node, nullptr) << where;
        const fbx::Mesh* mesh = node->meshAttribute();
        ASSERT_NE(mesh, nullptr) << where;
        ASSERT_EQ(mesh->polygonCount(), static_cast<int>(group.faces.size())) << where;

        // Control points are local to the node, so they go through its world transform before
        // being compared with the OBJ's world positions.
        const Transform world = worldTransform(*node);
        std::vector<bool> used(group.faces.size(), false);
        for (int i = 0; i < mesh->polygonCount(); ++i) {
            std::vector<std::array<double, 3>> corners;
            for (int k = 0; k < mesh->polygonSize(i); ++k) {
                std::array<double, 3> p{};
                world.apply(mesh->controlPoints()[mesh->polygonVertex(i, k)].data, p.data());
                corners.push_back(p);
            }
            bool matched = false;
            for (std::size_t f = 0; f < group.faces.size() && !matched; ++f) {
                // A face that is already matched cannot be matched twice, so duplicate FBX
                // polygons need duplicate OBJ faces.
                if (used[f] || group.faces[f].size() != corners.size()) continue;
                bool same = true;
                for (std::size_t k = 0; k < corners.size() && same; ++k)
                    for (int c = 0; c < 3; ++c)
                        same = same && std::fabs(obj.positions[group.faces[f][k]][c] - corners[k][c]) < 2e-3;
                if (same) used[f] = matched = true;
            }
            EXPECT_TRUE(matched) << where << ": polygon " << i << " has no matching OBJ face";
        }
    }
}

TEST(FbxCorpus, GeometryMatchesTheObjExport) {
    SKIP_WITHOUT_FBX_CORPUS();
    const struct {
        const char* fbx;
        const char* obj;
    } cases[] = {
        {"maya_cube_6100_ascii.fbx", "maya_cube.obj"},   {"maya_cube_6100_binary.fbx", "maya_cube.obj"},
        {"maya_cube_7100_ascii.fbx", "maya_cube.obj"},   {"maya_cube_7100_binary.fbx", "maya_cube.obj"},
        {"maya_cube_7400_ascii.fbx", "maya_cube.obj"},   {"maya_cube_7400_binary.fbx", "maya_cube.obj"},
        {"maya_cube_7500_ascii.fbx", "maya_cube.obj"},   {"maya_cube_7500_binary.fbx", "maya_cube.obj"},
        {"blender_279_default_6100_ascii.fbx", "blender_279_default.obj"},
        {"blender_279_default_7400_binary.fbx", "blender_279_default.obj"},
        {"max2009_blob_6100_ascii.fbx", "max2009_blob.obj"},
        {"max2009_blob_6100_binary.fbx", "max2009_blob.obj"},
    };
    for (const auto& c : cases) {
        // SCOPED_TRACE adds the FBX name to every failure raised inside compareWithObj, and an
        // ASSERT there ends only that one pair.
        SCOPED_TRACE(c.fbx);
        compareWithObj(c.fbx, c.obj);
    }
}

// -- The same scene in other formats and versions

TEST(FbxCorpus, FormatsAndVersionsOfOneSceneAgree) {
    // A tolerance of 0.0 asks for exact equality. It is used for the binary pairs written by
    // different versions, while the Blender ASCII and binary pair is allowed 1e-6.
    SKIP_WITHOUT_FBX_CORPUS();
    const struct {
        const char* a;
        const char* b;
        double tolerance;
    } cases[] = {
        {"maya_cube_6100_ascii.fbx", "maya_cube_6100_binary.fbx", 1e-12},
        {"maya_cube_6100_ascii.fbx", "maya_cube_7100_ascii.fbx", 1e-12},
        {"maya_cube_7100_ascii.fbx", "maya_cube_7100_binary.fbx", 1e-12},
        {"maya_cube_7400_ascii.fbx", "maya_cube_7400_binary.fbx", 1e-12},
        {"maya_cube_7500_ascii.fbx", "maya_cube_7500_binary.fbx", 1e-12},
        {"maya_cube_7400_binary.fbx", "maya_cube_7500_binary.fbx", 0.0},
        {"blender_279_default_6100_ascii.fbx", "blender_279_default_7400_binary.fbx", 1e-6},
        {"max2009_blob_6100_ascii.fbx", "max2009_blob_6100_binary.fbx", 1e-12},
        {"max2009_cube_texture_6100_ascii.fbx", "max2009_cube_texture_6100_binary.fbx", 1e-12},
        {"max_quote_6100_binary.fbx", "max_quote_7500_binary.fbx", 0.0},
    };
    for (const auto& c : cases) {
        Import a, b;
        ASSERT_TRUE(a.file(corpusPath(c.a))) << c.a << ": " << a.error();
        ASSERT_TRUE(b.file(corpusPath(c.b))) << c.b << ": " << b.error();
        expectSameModel(std::string(c.a) + " vs " + c.b, a.root(), b.root(), Closeness{c.tolerance});
    }
}

// -- Named nodes, checked against the files' text

TEST(FbxCorpus, HierarchyNamesAndTypesFollowTheFile) {
    // Checks each listed parent's child count and child names in the file's connection order.
    // Asking for the child just past the end must give null.
    SKIP_WITHOUT_FBX_CORPUS();
    const struct {
        const char* file;
        const char* parent;
        std::vector<std::string> children;  // in the file's connection order
    } cases[] = {
        {"blender_279_default_6100_ascii.fbx", "RootNode", {"Cube", "Lamp", "Camera"}},
        {"blender_279_default_7400_binary.fbx", "RootNode", {"Cube", "Lamp", "Camera"}},
        {"max2009_blob_6100_binary.fbx", "RootNode", {"FDirect02", "Omni01", "Camera01", "Fspot01", "Box01"}},
        {"max2009_blob_6100_ascii.fbx", "Box01",
         {"Pyramid04", "Pyramid05", "Pyramid06", "Pyramid07", "Pyramid08", "Pyramid09", "Pyramid10", "Pyramid11",
          "Pyramid12", "Pyramid13", "Pyramid14", "Pyramid15", "Pyramid16", "Pyramid17", "Pyramid18", "Pyramid19"}},
        {"max_quote_7500_binary.fbx", "RootNode", {"\"'&\"", "&quot;", "\""}},
    };
    // In the quote file, names such as "&quot;" must come back exactly as stored and not be turned
    // into a quote mark, since a child named "\"" also exists.
    for (const auto& c : cases) {
        Import import;
        ASSERT_TRUE(import.file(corpusPath(c.file))) << c.file << ": " << import.error();
        fbx::Node* parent = findNode(import.root(), c.parent);
        ASSERT_NE(parent, nullptr) << c.file;
        ASSERT_EQ(parent->childCount(), static_cast<int>(c.children.size())) << c.file;
        for (int i = 0; i < parent->childCount(); ++i) EXPECT_EQ(parent->childAt(i)->objectName(), c.children[i]) << c.file;
        EXPECT_EQ(parent->childAt(parent->childCount()), nullptr) << c.file;
    }

    const struct {
        const char* file;
        const char* node;
        fbx::AttributeType type;
        const char* attributeName;  // the mesh's own name for meshes
    } attributes[] = {
        {"blender_279_default_6100_ascii.fbx", "Cube", fbx::AttributeType::Mesh, "Cube"},  // no NodeAttributeName
        {"blender_279_default_6100_ascii.fbx", "Lamp", fbx::AttributeType::Light, "Lamp"},
        {"blender_279_default_7400_binary.fbx", "Camera", fbx::AttributeType::Camera, "Camera"},
        {"blender_279_default_7400_binary.fbx", "Cube", fbx::AttributeType::Mesh, "Cube"},
        {"maya_cube_6100_ascii.fbx", "pCube1", fbx::AttributeType::Mesh, "pCube1_ncl1_1"},
        {"maya_cube_6100_binary.fbx", "pCube1", fbx::AttributeType::Mesh, "pCube1_ncl1_1"},
        {"maya_cube_7400_ascii.fbx", "pCube1", fbx::AttributeType::Mesh, ""},  // "Geometry::"
        {"max2009_blob_6100_binary.fbx", "Pyramid19", fbx::AttributeType::Mesh, "_ncl1_20"},
        {"max2009_blob_6100_ascii.fbx", "FDirect02", fbx::AttributeType::Light, "FDirect02"},
        {"max2009_blob_6100_ascii.fbx", "Camera01", fbx::AttributeType::Camera, "_ncl1_2"},
        {"max_quote_6100_binary.fbx", "&quot;", fbx::AttributeType::Mesh, "&quot;_ncl1_1"},
    };
    // Each listed node must carry an attribute of the expected type and name. meshAttribute() must
    // be non-null exactly when that type is Mesh.
    for (const auto& c : attributes) {
        Import import;
        ASSERT_TRUE(import.file(corpusPath(c.file))) << c.file << ": " << import.error();
        fbx::Node* node = findNode(import.root(), c.node);
        ASSERT_NE(node, nullptr) << c.file << " " << c.node;
        ASSERT_NE(node->nodeAttribute(), nullptr) << c.file << " " << c.node;
        EXPECT_EQ(node->nodeAttribute()->attributeType(), c.type) << c.file << " " << c.node;
        EXPECT_STREQ(node->nodeAttribute()->objectName(), c.attributeName) << c.file << " " << c.node;
        EXPECT_EQ(node->meshAttribute() != nullptr, c.type == fbx::AttributeType::Mesh) << c.file << " " << c.node;
    }
}

TEST(FbxCorpus, LocalTransformsAreTheFilesValues) {
    SKIP_WITHOUT_FBX_CORPUS();
    const struct {
        const char* file;
        const char* node;
        double t[3], r[3], s[3];
    } cases[] = {
        {"blender_279_default_6100_ascii.fbx", "Lamp",
         {4.076245307922363, 5.903861999511719, -1.005453944206238},
         {47.533574547422390, 107.220753553002154, 10.743666437040241},
         {1.0, 0.999999940395355, 1.0}},
        {"blender_279_default_7400_binary.fbx", "Cube", {0, 0, 0}, {-90.000009334538021, 0, 0}, {1, 1, 1}},
        {"max2009_blob_6100_binary.fbx", "Fspot01",
         {84.9012756347656, 73.4773101806641, 101.438201904297},
         {0, 42.4671545448035, 32.906997619503},
         {0.999999996046335, 0.999999999738183, 1.00000001722369}},
        {"max2009_blob_6100_ascii.fbx", "Pyramid04", {-40.4315414428711, -41.1997528076172, -25.7016258239746}, {0, 0, 0},
         {1, 1, 1}},
    };
    for (const auto& c : cases) {
        Import import;
        ASSERT_TRUE(import.file(corpusPath(c.file))) << c.file << ": " << import.error();
        fbx::Node* node = findNode(import.root(), c.node);
        ASSERT_NE(node, nullptr) << c.file << " " << c.node;
        fbx::Vector4 t, r, s;
        // localTranslation fills its argument and returns a reference to that same vector.
        EXPECT_EQ(&node->localTranslation(t), &t);
        node->localRotation(r);
        node->localScaling(s);
        for (int k = 0; k < 3; ++k) {
            // Binary files store these as doubles; ASCII prints 15 or more digits.
            EXPECT_NEAR(t.data[k], c.t[k], 1e-9) << c.file << " " << c.node << " translation " << k;
            // Rotations are compared with the values as the file gives them, for example
            // -90.000009334538021 for the Blender cube in the binary file.
            EXPECT_NEAR(r.data[k], c.r[k], 1e-9) << c.file << " " << c.node << " rotation " << k;
            EXPECT_NEAR(s.data[k], c.s[k], 1e-9) << c.file << " " << c.node << " scaling " << k;
        }
    }
}

// 3ds Max 2009 writes normals by polygon vertex and texture coordinates by
// polygon vertex through an index array.
TEST(FbxCorpus, Max2009LayerElementsKeepTheirModesAndValues) {
    SKIP_WITHOUT_FBX_CORPUS();
    for (const char* file : {"max2009_cube_texture_6100_ascii.fbx", "max2009_cube_texture_6100_binary.fbx"}) {
        Import import;
        ASSERT_TRUE(import.file(corpusPath(file))) << file << ": " << import.error();
        fbx::Node* node = findNode(import.root(), "Box01");
        ASSERT_NE(node, nullptr) << file;
        const fbx::Mesh* mesh = node->meshAttribute();
        ASSERT_NE(mesh, nullptr) << file;
        // The cube has 8 corners and 12 triangles, so its 12 × 3 = 36 polygon vertices are the
        // count that by-polygon-vertex elements must match.
        EXPECT_EQ(mesh->controlPointCount(), 8) << file;
        EXPECT_EQ(mesh->polygonCount(), 12) << file;
        EXPECT_EQ(mesh->polygonVertexTotal(), 36) << file;
        // "PolygonVertexIndex: 0,2,-4,3,1,-1, ..."
        EXPECT_EQ(mesh->polygonVertex(0, 2), 3) << file;
        EXPECT_EQ(mesh->polygonVertex(1, 2), 0) << file;
        // The coordinate must keep all the digits the file gives, hence the tolerance of 1e-12.
        EXPECT_NEAR(mesh->controlPoints()[1].data[0], 10.0000047683716, 1e-12) << file;
        ASSERT_EQ(mesh->layerCount(), 1) << file;
        const auto* normals = mesh->layerAt(0)->normalElement();
        ASSERT_NE(normals, nullptr) << file;
        EXPECT_EQ(normals->mappingMode(), fbx::MappingMode::ByPolygonVertex) << file;
        EXPECT_EQ(normals->referenceMode(), fbx::ReferenceMode::Direct) << file;
        // Direct normals by polygon vertex need one normal per polygon vertex: 36 of them.
        EXPECT_EQ(normals->directArray().count(), 36) << file;
        // Both the ASCII and the binary file must give these exact doubles, so the ASCII parser
        // must not lose precision.
        EXPECT_DOUBLE_EQ(normals->directArray().at(0).data[2], -0.999999940395355) << file;
        EXPECT_DOUBLE_EQ(normals->directArray().at(1).data[2], -1.0) << file;
        const auto* uvs = mesh->layerAt(0)->uvElement();
        ASSERT_NE(uvs, nullptr) << file;
        EXPECT_EQ(uvs->mappingMode(), fbx::MappingMode::ByPolygonVertex) << file;
        EXPECT_EQ(uvs->referenceMode(), fbx::ReferenceMode::IndexToDirect) << file;
        // The 36 corners share 12 UVs through the index array.
        EXPECT_EQ(uvs->directArray().count(), 12) << file;
        EXPECT_DOUBLE_EQ(uvs->directArray().at(1).data[0], 1.0) << file;  // "UV: 0,0,1,0, ..."
        EXPECT_EQ(uvs->indexArray().count(), 36) << file;
        EXPECT_EQ(uvs->indexArray().at(0), 9) << file;  // "UVIndex: 9,11,10, ..."
        EXPECT_EQ(uvs->indexArray().at(35), 0) << file;
        // An index just past the end of the array must give -1 rather than read outside it.
        EXPECT_EQ(uvs->indexArray().at(36), -1) << file;
    }
}

}  // namespace
