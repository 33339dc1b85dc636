// Small in-memory files for each rule of the reader: object names, "Lcl"
// values and their fallbacks, the node tree from connections, polygons,
// layer elements, and the errors that broken files give.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <string>

#include "tests/fbx/FbxTestSupport.h"
#include "tools/FbxSceneBuilder.h"
#include "tools/FbxWriter.h"

using namespace fbxtest;

namespace {

std::string header(int version) {
    return "; FBX project file\nFBXHeaderExtension:  {\n\tFBXHeaderVersion: 1003\n\tFBXVersion: " +
           std::to_string(version) + "\n}\n";
}

// A 7.x ASCII file from its three sections' bodies.
std::string ascii7(const std::string& objects, const std::string& connections, const std::string& definitions = "") {
    return header(7400) + "Definitions:  {\n" + definitions + "}\nObjects:  {\n" + objects + "}\nConnections:  {\n" +
           connections + "}\n";
}

std::string ascii6(const std::string& objects, const std::string& connections) {
    return header(6100) + "Objects:  {\n" + objects + "}\nConnections:  {\n" + connections + "}\n";
}

// One 6.x mesh model: a unit triangle, and `extra` lines inside its block.
std::string model6(const std::string& name, const std::string& extra = "") {
    return "\tModel: \"Model::" + name + "\", \"Mesh\" {\n\t\tVertices: 0,0,0,1,0,0,0,1,0\n"
           "\t\tPolygonVertexIndex: 0,1,-3\n" + extra + "\t}\n";
}

const char* triangleGeometry7 =
    "\t\tVertices: *9 {\n\t\t\ta: 0,0,0,1,0,0,0,1,0\n\t\t}\n"
    "\t\tPolygonVertexIndex: *3 {\n\t\t\ta: 0,1,-3\n\t\t}\n";

// The body defaults to triangleGeometry7 and comes after the Geometry's own header line, so the
// body's first line is one below the Geometry's.
std::string geometry7(long long id, const std::string& name, const std::string& body = triangleGeometry7) {
    return "\tGeometry: " + std::to_string(id) + ", \"Geometry::" + name + "\", \"Mesh\" {\n" + body + "\t}\n";
}

// Every model gets a Properties70 block, empty unless `properties` is given, so a model without
// properties still takes four lines. `type` defaults to "Null", and such a model has no node
// attribute unless an attribute object is connected to it.
std::string model7(long long id, const std::string& name, const std::string& type = "Null",
                   const std::string& properties = "") {
    return "\tModel: " + std::to_string(id) + ", \"Model::" + name + "\", \"" + type + "\" {\n\t\tProperties70:  {\n" +
           properties + "\t\t}\n\t}\n";
}

// An object-to-object link with the child id first; every test here uses parent id 0 to put a
// model directly under the root node.
std::string connect7(long long child, long long parent) {
    return "\tC: \"OO\"," + std::to_string(child) + "," + std::to_string(parent) + "\n";
}

// 6.x links name both ends with the "Model::" prefix, and parent "Scene" puts the child directly
// under the root node.
std::string connect6(const std::string& child, const std::string& parent) {
    return "\tConnect: \"OO\", \"Model::" + child + "\", \"Model::" + parent + "\"\n";
}

// The "*n" that a 7.x list of comma-separated numbers declares.
std::string declaredCount(const std::string& list) {
    // Counts commas and adds one: "0,1,-3" gives "*3", and an empty list would still give "*1".
    // The count always matches the comma split, so files built with it can only fail on the values
    // themselves.
    return "*" + std::to_string(std::count(list.begin(), list.end(), ',') + 1);
}

// The child names in the order childAt gives them, so tests can compare a whole ordered child list
// at once.
std::vector<std::string> childNames(fbx::Node* node) {
    std::vector<std::string> names;
    for (int i = 0; i < node->childCount(); ++i) names.push_back(node->childAt(i)->objectName());
    return names;
}

// -- Names

TEST(FbxFixture, NamesLoseTheirClass) {
    using fbxwriter::FbxNode;
    using P = fbxwriter::FbxProperty;

    // 6.1 binary: "name\0\1Class" everywhere, "Scene\0\1Model" as root.
    FbxNode binary6;
    // The 6.1 binary tree is built by hand, with the version nested under FBXHeaderExtension as
    // header() writes it for ASCII.
    binary6.add("FBXHeaderExtension").add("FBXVersion").with(P::int32(6100));
    FbxNode& model = binary6.add("Objects").add("Model");
    model.with(P::string(fbxwriter::objectName("Box001", "Model"))).with(P::string("Mesh"));
    // A single point and a one-index polygon: -1 closes a polygon on point 0. That is enough for
    // the model to come back with a mesh attribute.
    model.add("Vertices").with(P::float64(0)).with(P::float64(0)).with(P::float64(0));
    model.add("PolygonVertexIndex").with(P::int32(-1));
    // The "Geometry" class is cut, so the mesh is expected as "Box001_ncl1_1". Without this line
    // the mesh takes the model's own name, as the second case shows.
    model.add("NodeAttributeName").with(P::string(fbxwriter::objectName("Box001_ncl1_1", "Geometry")));
    // Linking to the "Scene" model puts Box001 directly under the root node.
    binary6.add("Connections")
        .add("Connect")
        .with(P::string("OO"))
        .with(P::string(fbxwriter::objectName("Box001", "Model")))
        .with(P::string(fbxwriter::objectName("Scene", "Model")));

    // 7.x binary from the scene writer: the Geometry's own name is the mesh's.
    fbxwriter::FbxSceneBuilder builder7(7400);
    // Model "Floor" goes under the root with one triangle, and its mesh must come back as
    // "Ground". The same build is written below as both a 7400 and a 7500 binary.
    fbxwriter::FbxSceneBuilder::Mesh ground;
    ground.name = "Ground";
    ground.positions = {0, 0, 0, 1, 0, 0, 0, 1, 0};
    ground.polygons = {{0, 1, 2}};
    builder7.addMesh("Floor", fbxwriter::FbxSceneBuilder::root, {}, ground);

    // Each case holds a file and the names expected for the root's only child (`node`) and for
    // that child's mesh (`mesh`).
    const struct {
        const char* name;
        std::string file;
        const char* node;
        const char* mesh;
    } cases[] = {
        {"6.x NodeAttributeName", ascii6(model6("Box001", "\t\tNodeAttributeName: \"Geometry::Box001_ncl1_1\"\n"),
                                         connect6("Box001", "Scene")),
         "Box001", "Box001_ncl1_1"},
        {"6.x without NodeAttributeName", ascii6(model6("Box001"), connect6("Box001", "Scene")), "Box001", "Box001"},
        {"6.x binary", binaryBytes(binary6, 6100), "Box001", "Box001_ncl1_1"},
        {"7.x Geometry", ascii7(model7(10, "Floor", "Mesh") + geometry7(20, "Ground"), connect7(10, 0) + connect7(20, 10)),
         "Floor", "Ground"},
        {"7.x unnamed Geometry", ascii7(model7(10, "Floor", "Mesh") + geometry7(20, ""), connect7(10, 0) + connect7(20, 10)),
         "Floor", ""},
        {"7.x name holding \"::\"", ascii7(model7(10, "ns::Floor", "Mesh") + geometry7(20, "a::b"),
                                           connect7(10, 0) + connect7(20, 10)),
         "ns::Floor", "a::b"},
        {"7.x binary", binaryBytes(builder7.build(), 7400), "Floor", "Ground"},
        {"7.5 binary", binaryBytes(builder7.build(), 7500), "Floor", "Ground"},
    };
    // In 7.x an empty Geometry name stays empty instead of borrowing the model's name, unlike 6.x
    // without NodeAttributeName. Only the leading "Class::" is cut, so "ns::Floor" and "a::b" keep
    // their inner "::".
    for (const auto& c : cases) {
        Import import;
        ASSERT_TRUE(import.bytes(c.file)) << c.name << ": " << import.error();
        ASSERT_EQ(import.root()->childCount(), 1) << c.name;
        fbx::Node* node = import.root()->childAt(0);
        EXPECT_STREQ(node->objectName(), c.node) << c.name;
        ASSERT_NE(node->meshAttribute(), nullptr) << c.name;
        // For a mesh model, the generic attribute and the mesh attribute must be the very same
        // object.
        EXPECT_EQ(node->nodeAttribute(), node->meshAttribute()) << c.name;
        // Cast to int, so this line checks the attribute enum's numbering as well as the kind.
        EXPECT_EQ(static_cast<int>(node->nodeAttribute()->attributeType()), 4) << c.name;
        EXPECT_STREQ(node->meshAttribute()->objectName(), c.mesh) << c.name;
        // The root is always named "RootNode" and has no attribute, whatever the file calls its
        // scene object ("Scene" in 6.x, id 0 in 7.x).
        EXPECT_STREQ(import.root()->objectName(), "RootNode") << c.name;
        EXPECT_EQ(import.root()->nodeAttribute(), nullptr) << c.name;
    }
}

TEST(FbxFixture, AttributeKindsComeFromTheirType) {
    // In 7.x the kind comes with a NodeAttribute object linked to each model: ids 11 to 13 go to
    // models 1 to 3. Its "NodeAttribute::" class is cut from its name, leaving "camShape" or an
    // empty name, and "LimbNode" is read as Skeleton.
    const std::string file7 = ascii7(model7(1, "cam", "Camera") + model7(2, "lamp", "Light") + model7(3, "bone", "LimbNode") +
                                         model7(4, "empty") +
                                         "\tNodeAttribute: 11, \"NodeAttribute::camShape\", \"Camera\" {\n\t}\n"
                                         "\tNodeAttribute: 12, \"NodeAttribute::\", \"Light\" {\n\t}\n"
                                         "\tNodeAttribute: 13, \"NodeAttribute::\", \"LimbNode\" {\n\t}\n",
                                     connect7(1, 0) + connect7(2, 0) + connect7(3, 0) + connect7(4, 0) +
                                         connect7(11, 1) + connect7(12, 2) + connect7(13, 3));
    Import import;
    ASSERT_TRUE(import.bytes(file7)) << import.error();
    ASSERT_EQ(childNames(import.root()), (std::vector<std::string>{"cam", "lamp", "bone", "empty"}));
    EXPECT_EQ(import.root()->childAt(0)->nodeAttribute()->attributeType(), fbx::AttributeType::Camera);
    EXPECT_STREQ(import.root()->childAt(0)->nodeAttribute()->objectName(), "camShape");
    // A camera's attribute is no mesh: nodeAttribute is set while meshAttribute stays null.
    EXPECT_EQ(import.root()->childAt(0)->meshAttribute(), nullptr);
    EXPECT_EQ(import.root()->childAt(1)->nodeAttribute()->attributeType(), fbx::AttributeType::Light);
    EXPECT_EQ(import.root()->childAt(2)->nodeAttribute()->attributeType(), fbx::AttributeType::Skeleton);
    EXPECT_EQ(import.root()->childAt(3)->nodeAttribute(), nullptr);  // a Null model without attribute object

    // 6.x has no separate attribute objects, so the kind comes from the model's own type string.
    // Unlike the 7.x "empty" model above, a 6.x "Null" model does get a Null attribute.
    const std::string file6 = ascii6("\tModel: \"Model::cam\", \"Camera\" {\n\t}\n\tModel: \"Model::grp\", \"Null\" {\n\t}\n",
                                     connect6("cam", "Scene") + connect6("grp", "Scene"));
    Import import6;
    ASSERT_TRUE(import6.bytes(file6)) << import6.error();
    ASSERT_EQ(import6.root()->childCount(), 2);
    EXPECT_EQ(import6.root()->childAt(0)->nodeAttribute()->attributeType(), fbx::AttributeType::Camera);
    EXPECT_EQ(import6.root()->childAt(1)->nodeAttribute()->attributeType(), fbx::AttributeType::Null);
}

// -- Local transforms: own property, else the template, else FBX's defaults

TEST(FbxFixture, LocalTransformFallsBackToTemplateThenDefaults) {
    // A Definitions template for every Model, giving rotation (0,45,0) and scaling (2,2,2) to any
    // model that lacks its own values.
    const std::string templates =
        "\tObjectType: \"Model\" {\n\t\tPropertyTemplate: \"FbxNode\" {\n\t\t\tProperties70:  {\n"
        "\t\t\t\tP: \"Lcl Rotation\", \"Lcl Rotation\", \"\", \"A\",0,45,0\n"
        "\t\t\t\tP: \"Lcl Scaling\", \"Lcl Scaling\", \"\", \"A\",2,2,2\n"
        "\t\t\t}\n\t\t}\n\t}\n";
    // The model's own translation and scaling. In the first case this traces to translation
    // (1,2,3) from here, rotation (0,45,0) from the template, and scaling (4,5,6) because the
    // model's own value beats the template's (2,2,2). Both flag spellings, "A" and "A+", give
    // their numbers.
    const std::string own = "\t\t\tP: \"Lcl Translation\", \"Lcl Translation\", \"\", \"A\",1,2,3\n"
                            "\t\t\tP: \"Lcl Scaling\", \"Lcl Scaling\", \"\", \"A+\",4,5,6\n";
    const struct {
        const char* name;
        std::string file;
        // Expected translation, rotation and scaling. With neither an own value nor a template
        // they are (0,0,0), (0,0,0) and (1,1,1).
        double t[3], r[3], s[3];
    } cases[] = {
        {"7.x own and template", ascii7(model7(1, "n", "Null", own), connect7(1, 0), templates), {1, 2, 3}, {0, 45, 0},
         {4, 5, 6}},
        {"7.x template only", ascii7(model7(1, "n"), connect7(1, 0), templates), {0, 0, 0}, {0, 45, 0}, {2, 2, 2}},
        {"7.x neither", ascii7(model7(1, "n"), connect7(1, 0)), {0, 0, 0}, {0, 0, 0}, {1, 1, 1}},
        {"6.x own", ascii6("\tModel: \"Model::n\", \"Null\" {\n\t\tProperties60:  {\n"
                           "\t\t\tProperty: \"Lcl Translation\", \"Lcl Translation\", \"A+\",-1.5,2e2,3\n"
                           "\t\t\tProperty: \"Lcl Rotation\", \"Lcl Rotation\", \"A+\",90,0,-90\n\t\t}\n\t}\n",
                           connect6("n", "Scene")),
         {-1.5, 200, 3}, {90, 0, -90}, {1, 1, 1}},
        {"6.x none", ascii6("\tModel: \"Model::n\", \"Null\" {\n\t}\n", connect6("n", "Scene")), {0, 0, 0}, {0, 0, 0},
         {1, 1, 1}},
    };
    // The 6.x cases use Properties60 "Property:" lines, which have one field fewer before the
    // numbers than 7.x "P:" lines, and "2e2" must read as 200. There is no template in 6.x, so
    // missing values go straight to the defaults.
    for (const auto& c : cases) {
        Import import;
        ASSERT_TRUE(import.bytes(c.file)) << c.name << ": " << import.error();
        ASSERT_EQ(import.root()->childCount(), 1) << c.name;
        const fbx::Node* node = import.root()->childAt(0);
        fbx::Vector4 t, r, s;
        // The fourth components start at 7 so it shows whether the getters set them; translation's
        // must come back as 1.
        t.data[3] = r.data[3] = s.data[3] = 7.0;
        node->localTranslation(t);
        node->localRotation(r);
        node->localScaling(s);
        for (int k = 0; k < 3; ++k) {
            EXPECT_EQ(t.component(k), c.t[k]) << c.name << " translation " << k;
            EXPECT_EQ(r.component(k), c.r[k]) << c.name << " rotation " << k;
            EXPECT_EQ(s.component(k), c.s[k]) << c.name << " scaling " << k;
        }
        EXPECT_EQ(t.component(3), 1.0) << c.name;
    }
}

// -- The node tree

TEST(FbxFixture, ChildrenFollowConnectionOrderAndFormATree) {
    // Objects listed c, b, a; connections give the order.
    const std::string objects = model7(3, "c") + model7(2, "b") + model7(1, "a") + model7(4, "loop1") + model7(5, "loop2") +
                                model7(6, "orphan") + model7(7, "self");
    // Objects are listed c, b, a, yet the root's children come out a then b because connection
    // order decides. c stays under a, its first parent. Objects 4 and 5 only reach each other and
    // never join the tree. Object 7, the unlinked 6 and the unknown id 99 add nothing, and b's
    // link to the unknown parent 99 leaves it where its earlier link to 0 put it.
    const std::string connections = connect7(1, 0) + connect7(2, 0) + connect7(3, 1) +
                                    connect7(3, 2) +                     // a second parent: ignored
                                    connect7(4, 5) + connect7(5, 4) +    // a cycle away from the root
                                    connect7(7, 7) + connect7(99, 0) +   // itself; an unknown object
                                    connect7(2, 99);                     // an unknown parent
    Import import;
    ASSERT_TRUE(import.bytes(ascii7(objects, connections))) << import.error();
    EXPECT_EQ(childNames(import.root()), (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(childNames(import.root()->childAt(0)), (std::vector<std::string>{"c"}));
    EXPECT_EQ(import.root()->childAt(1)->childCount(), 0);
    EXPECT_EQ(import.root()->childAt(0)->childAt(0)->parent(), import.root()->childAt(0));
    // An index out of range gives null instead of failing.
    EXPECT_EQ(import.root()->childAt(-1), nullptr);

    // Objects are listed x, y, z, but the links put y before x under the root, and z under y.
    const std::string file6 = ascii6("\tModel: \"Model::x\", \"Null\" {\n\t}\n\tModel: \"Model::y\", \"Null\" {\n\t}\n"
                                     "\tModel: \"Model::z\", \"Null\" {\n\t}\n",
                                     connect6("y", "Scene") + connect6("z", "y") + connect6("x", "Scene"));
    Import import6;
    ASSERT_TRUE(import6.bytes(file6)) << import6.error();
    EXPECT_EQ(childNames(import6.root()), (std::vector<std::string>{"y", "x"}));
    EXPECT_EQ(childNames(import6.root()->childAt(0)), (std::vector<std::string>{"z"}));
}

TEST(FbxFixture, HierarchyDeeperThanCallersCanWalkIsRefused) {
    // A chain of `depth` models: model 1 is linked to the root and each later model to the one
    // before, so the last model sits `depth` levels down.
    const auto chain = [](int depth) {
        std::string objects, connections;
        for (int i = 1; i <= depth; ++i) {
            objects += model7(i, "n" + std::to_string(i));
            connections += connect7(i, i - 1);
        }
        return ascii7(objects, connections);
    };
    Import fits;
    EXPECT_TRUE(fits.bytes(chain(fbx::Importer::maxNodeDepth))) << fits.error();
    Import tooDeep;
    // One level past Importer::maxNodeDepth fails with a "deeper than" message. The root is then
    // left with no children at all, not with a chain cut at the limit.
    EXPECT_FALSE(tooDeep.bytes(chain(fbx::Importer::maxNodeDepth + 1)));
    EXPECT_NE(tooDeep.error().find("deeper than"), std::string::npos) << tooDeep.error();
    EXPECT_EQ(tooDeep.root()->childCount(), 0);
}

// -- Polygons

TEST(FbxFixture, PolygonsComeFromTheIndexArray) {
    // Four points of a unit square. The index list splits after each negative value: 0,1,2,-4 is
    // the quad 0,1,2,3, then 2,3,-1 is the triangle 2,3,0. The last two indices, 1,3, have no
    // closing negative, yet still make a two-vertex polygon.
    const std::string body = "\t\tVertices: *12 {\n\t\t\ta: 0,0,0, 1,0,0, 1,1,0, 0,1,0\n\t\t}\n"
                             "\t\tPolygonVertexIndex: *9 {\n\t\t\ta: 0,1,2,-4,2,3,-1,1,3\n\t\t}\n";
    Import import;
    ASSERT_TRUE(import.bytes(ascii7(model7(1, "m", "Mesh") + geometry7(2, "g", body), connect7(1, 0) + connect7(2, 1))))
        << import.error();
    const fbx::Mesh* mesh = import.root()->childAt(0)->meshAttribute();
    ASSERT_NE(mesh, nullptr);
    EXPECT_EQ(mesh->controlPointCount(), 4);
    // Point 2 is (1,1,0), the square's far corner.
    EXPECT_EQ(mesh->controlPoints()[2].data[0], 1.0);
    EXPECT_EQ(mesh->controlPoints()[2].data[1], 1.0);
    // A quad, a triangle, and a last polygon the file left open.
    ASSERT_EQ(mesh->polygonCount(), 3);
    EXPECT_EQ(mesh->polygonSize(0), 4);
    EXPECT_EQ(mesh->polygonSize(1), 3);
    EXPECT_EQ(mesh->polygonSize(2), 2);
    // A polygon index past the end gives size 0.
    EXPECT_EQ(mesh->polygonSize(3), 0);
    // The total counts all nine indices, the open polygon's included.
    EXPECT_EQ(mesh->polygonVertexTotal(), 9);
    EXPECT_EQ(mesh->polygonVertex(0, 3), 3);
    EXPECT_EQ(mesh->polygonVertex(1, 2), 0);
    EXPECT_EQ(mesh->polygonVertex(2, 1), 3);
    // A corner past a polygon's end, a negative corner and a polygon that does not exist all give
    // -1.
    EXPECT_EQ(mesh->polygonVertex(1, 3), -1);
    EXPECT_EQ(mesh->polygonVertex(1, -1), -1);
    EXPECT_EQ(mesh->polygonVertex(3, 0), -1);
    // For i from -1 to 4 the starts are 0, 0, 4, 7, 9, 9. The three polygons start at 0, 4 and 7,
    // index 3 gives the total of 9, and indices outside the range give 0 below it and 9 above it.
    const int starts[] = {0, 0, 4, 7, 9, 9};
    for (int i = -1; i <= 4; ++i) EXPECT_EQ(mesh->polygonStart(i), starts[i + 1]) << "polygon " << i;
    // The stored list ends with 3, the open polygon's last index.
    EXPECT_EQ(mesh->polygonVertices()[8], 3);
}

TEST(FbxFixture, BrokenGeometryIsRefusedWithWhereItIs) {
    const auto meshFile = [](const std::string& vertices, const std::string& indices) {
        return ascii7(model7(1, "m", "Mesh") +
                          geometry7(2, "g", "\t\tVertices: " + declaredCount(vertices) + " {\n\t\t\ta: " + vertices +
                                                "\n\t\t}\n\t\tPolygonVertexIndex: " + declaredCount(indices) +
                                                " {\n\t\t\ta: " + indices + "\n\t\t}\n"),
                      connect7(1, 0) + connect7(2, 1));
    };
    const struct {
        const char* name;
        std::string file;
        const char* message;
    } cases[] = {
        {"coordinates not in threes", meshFile("0,0,0,1,0", "0,-2"), "not a multiple of 3"},
        {"index that is a word", meshFile("0,0,0,1,0,0,0,1,0", "0,1,x"), "not a number at line 17"},
        {"index that is no number", meshFile("0,0,0,1,0,0,0,1,0", "0,1,-3x"), "bad number \"-3x\" at line 18"},
        {"fraction as index", meshFile("0,0,0,1,0,0,0,1,0", "0,1.5,-3"), "bad number \"1.5\""},
        {"index beyond 32 bits", meshFile("0,0,0,1,0,0,0,1,0", "0,1,-4294967296"), "bad number"},
        {"coordinate that is no number", meshFile("0,0,0,1,0,0,0,1,0.0.1", "0,1,-3"), "bad number \"0.0.1\""},
    };
    for (const auto& c : cases) {
        Import import;
        EXPECT_FALSE(import.bytes(c.file)) << c.name;
        EXPECT_NE(import.error().find(c.message), std::string::npos) << c.name << ": " << import.error();
        // Every refusal must give its place with "line ".
        EXPECT_NE(import.error().find("line "), std::string::npos) << c.name << ": " << import.error();
        // A refused file leaves the root with no children, so nothing of the mesh is kept.
        EXPECT_EQ(import.root()->childCount(), 0) << c.name;
    }
}

// -- Arrays of items

struct Layout {
    std::string name;
    // The whole file, text or binary, as Import::bytes takes it.
    std::string bytes;
    const char* where;  // how the reader says where: "line " or "byte "
};

// A one-triangle mesh whose points, normals (by polygon vertex) and UVs are
// the given numbers, in every layout the reader takes: 7.x from the scene
// writer, 6.x geometry inside its model, with lists of scalars (as ASCII
// writes them) or with arrays.
std::vector<Layout> everyLayout(const std::vector<double>& points, const std::vector<double>& normals,
                                const std::vector<double>& uvs) {
    using Builder = fbxwriter::FbxSceneBuilder;
    using P = fbxwriter::FbxProperty;
    // The 7.x scene holds one triangle whose normals and UVs are given per polygon vertex,
    // directly. With counts that fit, that is three normals from nine numbers and three UV pairs
    // from six.
    Builder builder(7400);
    Builder::Mesh mesh;
    mesh.name = "g";
    mesh.positions = points;
    mesh.polygons = {{0, 1, 2}};
    mesh.normals = Builder::LayerElement{"ByPolygonVertex", "Direct", normals, {}};
    mesh.uvs = Builder::LayerElement{"ByPolygonVertex", "Direct", uvs, {}};
    builder.addMesh("m", Builder::root, {}, mesh);

    // Builds the 6.1 tree by hand, with the mesh's data inside its Model. `arrays` set puts each
    // list into one double-array property; unset spreads it over one float64 property per number.
    const auto legacy = [&](bool arrays) {
        const auto numbers = [&](fbxwriter::FbxNode& node, const std::vector<double>& values) {
            if (arrays) {
                node.with(P::doubleArray(values));
            } else {
                for (double v : values) node.with(P::float64(v));
            }
        };
        fbxwriter::FbxNode document;
        document.add("FBXHeaderExtension").add("FBXVersion").with(P::int32(6100));
        fbxwriter::FbxNode& model = document.add("Objects").add("Model");
        model.with(P::string(fbxwriter::objectName("m", "Model"))).with(P::string("Mesh"));
        numbers(model.add("Vertices"), points);
        model.add("PolygonVertexIndex").with(P::int32(0)).with(P::int32(1)).with(P::int32(-3));
        const struct {
            const char* element;
            const char* values;
            const std::vector<double>& numbers;
        } layers[] = {{"LayerElementNormal", "Normals", normals}, {"LayerElementUV", "UV", uvs}};
        for (const auto& layer : layers) {
            // Each layer element carries index 0.
            fbxwriter::FbxNode& element = model.add(layer.element).with(P::int32(0));
            element.add("MappingInformationType").with(P::string("ByPolygonVertex"));
            element.add("ReferenceInformationType").with(P::string("Direct"));
            numbers(element.add(layer.values), layer.numbers);
        }
        document.add("Connections")
            .add("Connect")
            .with(P::string("OO"))
            .with(P::string(fbxwriter::objectName("m", "Model")))
            .with(P::string(fbxwriter::objectName("Scene", "Model")));
        return document;
    };

    // `text` is reused for both ASCII writes. Each Layout holds its own copy, so the second
    // writeAscii leaves the 7400 entry as it was.
    std::vector<Layout> layouts;
    std::string text, error;
    EXPECT_TRUE(fbxwriter::writeAscii(builder.build(), {7400}, text, error)) << error;
    layouts.push_back({"7400 ascii", text, "line "});
    layouts.push_back({"7400 binary", binaryBytes(builder.build(), 7400), "byte "});
    // With the second option at 1, this is the layout the other tests in this file call "every
    // array deflated".
    layouts.push_back({"7500 binary, deflated", binaryBytes(builder.build(), fbxwriter::BinaryOptions{7500, 1, false}),
                       "byte "});
    EXPECT_TRUE(fbxwriter::writeAscii(legacy(false), {6100}, text, error)) << error;
    layouts.push_back({"6100 ascii", text, "line "});
    // The 6100 binary comes in both forms, so the item check is met whether the numbers arrive as
    // separate scalars or as one array.
    layouts.push_back({"6100 binary, lists", binaryBytes(legacy(false), 6100), "byte "});
    layouts.push_back({"6100 binary, arrays", binaryBytes(legacy(true), 6100), "byte "});
    return layouts;
}

TEST(FbxFixture, ArraysOfPartItemsAreRefusedInEveryLayout) {
    const std::vector<double> points = {0, 0, 0, 1, 0, 0, 0, 1, 0};
    const std::vector<double> normals = {0, 0, 1, 0, 0, 1, 0, 0, 1};
    const std::vector<double> uvs = {0, 0, 1, 0, 0, 1};
    // With counts that fit, every layout reads three points, one layer, three normals and three
    // UVs, the six UV numbers making three pairs.
    for (const Layout& layout : everyLayout(points, normals, uvs)) {
        Import import;
        ASSERT_TRUE(import.bytes(layout.bytes)) << layout.name << ": " << import.error();
        const fbx::Mesh* mesh = import.root()->childAt(0)->meshAttribute();
        ASSERT_NE(mesh, nullptr) << layout.name;
        EXPECT_EQ(mesh->controlPointCount(), 3) << layout.name;
        ASSERT_EQ(mesh->layerCount(), 1) << layout.name;
        ASSERT_NE(mesh->layerAt(0)->normalElement(), nullptr) << layout.name;
        EXPECT_EQ(mesh->layerAt(0)->normalElement()->directArray().count(), 3) << layout.name;
        ASSERT_NE(mesh->layerAt(0)->uvElement(), nullptr) << layout.name;
        EXPECT_EQ(mesh->layerAt(0)->uvElement()->directArray().count(), 3) << layout.name;
    }

    // One value too many or too few: never the whole items with the rest dropped.
    const auto withCount = [](std::vector<double> values, std::size_t count) {
        values.resize(count, 0.5);
        return values;
    };
    const struct {
        const char* name;
        std::vector<double> points, normals, uvs;
        const char* message;
    } cases[] = {
        {"points one over", withCount(points, 10), normals, uvs, "\"Vertices\" holds 10 numbers, not a multiple of 3"},
        {"points one short", withCount(points, 8), normals, uvs, "\"Vertices\" holds 8 numbers, not a multiple of 3"},
        {"normals one over", points, withCount(normals, 10), uvs, "\"Normals\" holds 10 numbers, not a multiple of 3"},
        {"normals two short", points, withCount(normals, 7), uvs, "\"Normals\" holds 7 numbers, not a multiple of 3"},
        {"one number for normals", points, {1}, uvs, "\"Normals\" holds 1 numbers, not a multiple of 3"},
        {"UVs one over", points, normals, withCount(uvs, 7), "\"UV\" holds 7 numbers, not a multiple of 2"},
        {"UVs one short", points, normals, withCount(uvs, 5), "\"UV\" holds 5 numbers, not a multiple of 2"},
    };
    // Each case runs through all six layouts. The message is the same in each, and the message
    // keeps "1 numbers" as written for a single number.
    for (const auto& c : cases) {
        for (const Layout& layout : everyLayout(c.points, c.normals, c.uvs)) {
            const std::string what = std::string(c.name) + ", " + layout.name;
            Import import;
            EXPECT_FALSE(import.bytes(layout.bytes)) << what;
            EXPECT_NE(import.error().find(c.message), std::string::npos) << what << ": " << import.error();
            // Only the place word differs by layout: " at line " for ASCII and " at byte " for
            // binary.
            EXPECT_NE(import.error().find(std::string(" at ") + layout.where), std::string::npos)
                << what << ": " << import.error();
            // No part of a refused mesh is kept: the root has no children.
            EXPECT_EQ(import.root()->childCount(), 0) << what;
        }
    }
}

// Some exporters print a comma as the decimal point: "-0,7071" reads as two
// numbers, and a list of normals no longer fits its items or its "*n".
TEST(FbxFixture, DecimalCommasAreRefused) {
    // A 7.x element with a declared count and no ReferenceInformationType, so a split list is
    // measured against its "*9".
    const auto normalsFile7 = [](const std::string& declared, const std::string& values) {
        const std::string normals = "\t\tLayerElementNormal: 0 {\n\t\t\tMappingInformationType: \"ByPolygonVertex\"\n"
                                    "\t\t\tNormals: " + declared + " {\n\t\t\t\ta: " + values + "\n\t\t\t}\n\t\t}\n";
        return ascii7(model7(1, "m", "Mesh") + geometry7(2, "g", triangleGeometry7 + normals),
                      connect7(1, 0) + connect7(2, 1));
    };
    // A 6.x list has no declared count, so only the multiple-of-3 check can catch the split.
    const auto normalsFile6 = [](const std::string& values) {
        return ascii6(model6("m", "\t\tLayerElementNormal: 0 {\n\t\t\tMappingInformationType: \"ByPolygonVertex\"\n"
                                  "\t\t\tNormals: " + values + "\n\t\t}\n"),
                      connect6("m", "Scene"));
    };
    // Normals (0, -0.7071, 0.7071), (0, 0, 1), (0, 0, 1) as two exporters
    // with decimal commas print them.
    const std::string someCommas = "0,-0,7071,0,7071,0,0,1,0,0,1";
    // Every value is written with six decimals after a comma. That makes 17 commas and 18 numbers,
    // a multiple of 3, so only the declared "*9" refuses it. someCommas has 10 commas and so 11
    // numbers.
    const std::string allCommas = "0,000000,-0,707107,0,707107,0,000000,0,000000,1,000000,0,000000,0,000000,1,000000";
    const struct {
        const char* name;
        std::string file;
        const char* message;
    } cases[] = {
        {"7.x, some numbers split", normalsFile7("*9", someCommas),
         "\"Normals\" holds 11 numbers, not the *9 it declares at line 22"},
        {"7.x, every number split", normalsFile7("*9", allCommas),
         "\"Normals\" holds 18 numbers, not the *9 it declares at line 22"},
        {"6.x, some numbers split", normalsFile6(someCommas),
         "\"Normals\" holds 11 numbers, not a multiple of 3 at line 12"},
    };
    for (const auto& c : cases) {
        Import import;
        EXPECT_FALSE(import.bytes(c.file)) << c.name;
        EXPECT_NE(import.error().find(c.message), std::string::npos) << c.name << ": " << import.error();
    }
    // The same normals written with dots import, and the third normal's y reads -0.7071. So the
    // refusals above come from the commas alone.
    Import declared;
    ASSERT_TRUE(declared.bytes(normalsFile7("*9", "0,-0.7071,0.7071,0,-0.7071,0.7071,0,-0.7071,0.7071")))
        << declared.error();
    EXPECT_EQ(declared.root()->childAt(0)->meshAttribute()->layerAt(0)->normalElement()->directArray().at(2).data[1],
              -0.7071);
}

// -- Layer elements

TEST(FbxFixture, LayerElementsKeepModesArraysAndSafeAccess) {
    // "ByVertice" and "ByControlPoint" both give ByControlPoint. An unknown mapping gives None,
    // while an unknown reference falls back to Direct.
    const struct {
        const char* mapping;
        fbx::MappingMode mode;
        const char* reference;
        fbx::ReferenceMode referenceMode;
    } modes[] = {
        {"ByVertice", fbx::MappingMode::ByControlPoint, "Direct", fbx::ReferenceMode::Direct},
        {"ByControlPoint", fbx::MappingMode::ByControlPoint, "Index", fbx::ReferenceMode::Index},
        {"ByPolygonVertex", fbx::MappingMode::ByPolygonVertex, "IndexToDirect", fbx::ReferenceMode::IndexToDirect},
        {"ByPolygon", fbx::MappingMode::ByPolygon, "Direct", fbx::ReferenceMode::Direct},
        {"ByEdge", fbx::MappingMode::ByEdge, "Direct", fbx::ReferenceMode::Direct},
        {"AllSame", fbx::MappingMode::AllSame, "Direct", fbx::ReferenceMode::Direct},
        {"Nonsense", fbx::MappingMode::None, "Nonsense", fbx::ReferenceMode::Direct},
    };
    for (const auto& m : modes) {
        // Two normals, (0,0,1) and (0,1,0), with index 1,0,1, and two UV pairs, (0.25,0.5) and
        // (1,0), with index 1,1,0; Layer 0 names both elements. Only the normal's modes vary from
        // case to case.
        const std::string body = std::string(triangleGeometry7) +
                                 "\t\tLayerElementNormal: 0 {\n\t\t\tMappingInformationType: \"" + m.mapping +
                                 "\"\n\t\t\tReferenceInformationType: \"" + m.reference +
                                 "\"\n\t\t\tNormals: *6 {\n\t\t\t\ta: 0,0,1,0,1,0\n\t\t\t}\n"
                                 "\t\t\tNormalsIndex: *3 {\n\t\t\t\ta: 1,0,1\n\t\t\t}\n\t\t}\n"
                                 "\t\tLayerElementUV: 0 {\n\t\t\tMappingInformationType: \"ByPolygonVertex\"\n"
                                 "\t\t\tReferenceInformationType: \"IndexToDirect\"\n"
                                 "\t\t\tUV: *4 {\n\t\t\t\ta: 0.25,0.5,1,0\n\t\t\t}\n"
                                 "\t\t\tUVIndex: *3 {\n\t\t\t\ta: 1,1,0\n\t\t\t}\n\t\t}\n"
                                 "\t\tLayer: 0 {\n\t\t\tLayerElement:  {\n\t\t\t\tType: \"LayerElementNormal\"\n"
                                 "\t\t\t\tTypedIndex: 0\n\t\t\t}\n\t\t\tLayerElement:  {\n\t\t\t\tType: \"LayerElementUV\"\n"
                                 "\t\t\t\tTypedIndex: 0\n\t\t\t}\n\t\t}\n";
        Import import;
        ASSERT_TRUE(import.bytes(ascii7(model7(1, "m", "Mesh") + geometry7(2, "g", body), connect7(1, 0) + connect7(2, 1))))
            << m.mapping << ": " << import.error();
        const fbx::Mesh* mesh = import.root()->childAt(0)->meshAttribute();
        ASSERT_EQ(mesh->layerCount(), 1) << m.mapping;
        const fbx::LayerElementNormal* normals = mesh->layerAt(0)->normalElement();
        ASSERT_NE(normals, nullptr) << m.mapping;
        EXPECT_EQ(normals->mappingMode(), m.mode) << m.mapping;
        EXPECT_EQ(normals->referenceMode(), m.referenceMode) << m.reference;
        // Six numbers make two normals. The second, (0,1,0), comes back with 1 in y and 0 in its
        // fourth component.
        ASSERT_EQ(normals->directArray().count(), 2) << m.mapping;
        EXPECT_EQ(normals->directArray().at(1).data[1], 1.0) << m.mapping;
        EXPECT_EQ(normals->directArray().at(1).data[3], 0.0) << m.mapping;
        // Indices before the array, just past it and far past it all give a zero vector instead of
        // failing.
        for (int outside : {-1, 2, 1 << 30}) {
            const fbx::Vector4 zero = normals->directArray().at(outside);
            for (int k = 0; k < 4; ++k) EXPECT_EQ(zero.data[k], 0.0) << m.mapping << " at " << outside;
        }
        ASSERT_EQ(normals->indexArray().count(), 3) << m.mapping;
        EXPECT_EQ(normals->indexArray().at(2), 1) << m.mapping;
        // Positions outside the index array give -1.
        EXPECT_EQ(normals->indexArray().at(3), -1) << m.mapping;
        EXPECT_EQ(normals->indexArray().at(-1), -1) << m.mapping;
        const fbx::LayerElementUv* uvs = mesh->layerAt(0)->uvElement();
        ASSERT_NE(uvs, nullptr) << m.mapping;
        EXPECT_EQ(uvs->directArray().at(0).data[0], 0.25) << m.mapping;
        EXPECT_EQ(uvs->directArray().at(0).data[1], 0.5) << m.mapping;
        // Position 2 is past the two UV pairs and reads as 0.
        EXPECT_EQ(uvs->directArray().at(2).data[0], 0.0) << m.mapping;
        EXPECT_EQ(uvs->indexArray().count(), 3) << m.mapping;
        EXPECT_EQ(uvs->indexArray().at(0), 1) << m.mapping;
    }
}

TEST(FbxFixture, LayersComeFromLayerBlocksOrElseFromElementIndices) {
    // normal0 points along z and normal1 along y, so layer 0's normal y tells which element it
    // holds.
    const std::string normal0 = "\t\tLayerElementNormal: 0 {\n\t\t\tNormals: *3 {\n\t\t\t\ta: 0,0,1\n\t\t\t}\n\t\t}\n";
    const std::string normal1 = "\t\tLayerElementNormal: 1 {\n\t\t\tNormals: *3 {\n\t\t\t\ta: 0,1,0\n\t\t\t}\n\t\t}\n";
    const std::string uv0 = "\t\tLayerElementUV: 0 {\n\t\t\tUV: *2 {\n\t\t\t\ta: 0.5,0.5\n\t\t\t}\n\t\t}\n";
    // One Layer block holding one LayerElement reference, given by type and TypedIndex.
    const auto layer = [](int index, const std::string& type, int typedIndex) {
        return "\t\tLayer: " + std::to_string(index) + " {\n\t\t\tLayerElement:  {\n\t\t\t\tType: \"" + type +
               "\"\n\t\t\t\tTypedIndex: " + std::to_string(typedIndex) + "\n\t\t\t}\n\t\t}\n";
    };
    const struct {
        const char* name;
        std::string elements;
        int layers;
        double layer0NormalY;  // -1: no normal element in layer 0
        bool layer0Uv;
    } cases[] = {
        {"Layer 0 names normal 1", normal0 + normal1 + uv0 + layer(0, "LayerElementNormal", 1), 1, 1.0, false},
        {"layers sorted by index", normal0 + normal1 + layer(1, "LayerElementNormal", 0) + layer(0, "LayerElementNormal", 1),
         2, 1.0, false},
        {"no Layer blocks", normal1 + uv0 + normal0, 2, 0.0, true},
        {"Layer names a missing element", normal0 + layer(0, "LayerElementUV", 3), 1, -1.0, false},
        {"two layers share one element", normal0 + layer(0, "LayerElementNormal", 0) + layer(1, "LayerElementNormal", 0), 2,
         0.0, false},
        {"no elements", "", 0, -1.0, false},
    };
    // Where Layer blocks exist, only the elements they name are placed: in the first case uv0 is
    // left out and layer 0 holds normal1. A Layer 1 written before Layer 0 still ends up second. A
    // Layer naming a missing element still counts, and one element may sit in two layers.
    for (const auto& c : cases) {
        Import import;
        ASSERT_TRUE(import.bytes(ascii7(model7(1, "m", "Mesh") + geometry7(2, "g", triangleGeometry7 + c.elements),
                                        connect7(1, 0) + connect7(2, 1))))
            << c.name << ": " << import.error();
        const fbx::Mesh* mesh = import.root()->childAt(0)->meshAttribute();
        // Without Layer blocks each element goes to the layer of its own index. So normal1, uv0,
        // normal0 give two layers, with normal0 and uv0 in layer 0.
        ASSERT_EQ(mesh->layerCount(), c.layers) << c.name;
        if (c.layers == 0) {
            // With no elements there are no layers, and layerAt(0) gives null.
            EXPECT_EQ(mesh->layerAt(0), nullptr) << c.name;
            continue;
        }
        const fbx::Layer* layer0 = mesh->layerAt(0);
        if (c.layer0NormalY < 0) {
            EXPECT_EQ(layer0->normalElement(), nullptr) << c.name;
        } else {
            ASSERT_NE(layer0->normalElement(), nullptr) << c.name;
            EXPECT_EQ(layer0->normalElement()->directArray().at(0).data[1], c.layer0NormalY) << c.name;
        }
        EXPECT_EQ(layer0->uvElement() != nullptr, c.layer0Uv) << c.name;
    }
}

// -- ASCII values as exporters write them

TEST(FbxFixture, NonFiniteNumbersInAnySpellingAreRead) {
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // The "1.#..." forms may carry any leading digits, a sign and trailing digits, and the
    // "nan(...)", "inf" and "infinity" forms may use any letter case. An unclosed "nan(" still
    // reads as NaN.
    const struct {
        const char* text;
        double value;
    } cases[] = {
        {"1.#NAN", nan},          {"1.#INF", inf},          {"-1.#INF", -inf},        {"1.#IND", nan},
        {"-1.#IND", nan},         {"1.#QNAN", nan},         {"1.#INF00", inf},        {"-1.#IND00", nan},
        {"0.#INF", inf},          {"-0.#INF", -inf},        {"+0.#INF", inf},         {"2.#IND12345678", nan},
        {"12.#SNAN0", nan},       {"1.#inf", inf},          {"-3.#Inf7", -inf},       {"1.#qNaN", nan},
        {"nan", nan},             {"-nan", nan},            {"NaN", nan},             {"snan", nan},
        {"nan(ind)", nan},        {"-nan(ind)", nan},       {"NAN(IND)", nan},        {"nan(12345)", nan},
        {"nan()", nan},           {"-nan(something)", nan}, {"nan(", nan},            {"nan(abc", nan},
        {"nan(a_b)", nan},        {"Nan(\"x\")", nan},      {"inf", inf},             {"-inf", -inf},
        {"INF", inf},             {"infinity", inf},        {"-Infinity", -inf},      {"infty", inf},
    };
    for (const auto& c : cases) {
        // In a property, and first, inside and last in an array.
        const std::string property = std::string("\t\t\tP: \"Lcl Translation\", \"Lcl Translation\", \"\", \"A\",") + c.text +
                                     ",1," + c.text + "\n";
        const std::string body = std::string("\t\tVertices: *9 {\n\t\t\ta: ") + c.text + ",0,0,1," + c.text +
                                 ",0,0,1," + c.text + "\n\t\t}\n\t\tPolygonVertexIndex: *3 {\n\t\t\ta: 0,1,-3\n\t\t}\n";
        Import import;
        ASSERT_TRUE(import.bytes(ascii7(model7(1, "m", "Mesh", property) + geometry7(2, "g", body),
                                        connect7(1, 0) + connect7(2, 1))))
            << c.text << ": " << import.error();
        const fbx::Node* node = import.root()->childAt(0);
        fbx::Vector4 t;
        node->localTranslation(t);
        const fbx::Vector4* points = node->meshAttribute()->controlPoints();
        const double read[] = {t.data[0], t.data[2], points[0].data[0], points[1].data[1], points[2].data[2]};
        for (double value : read) {
            // NaN never equals itself, so NaN cases are checked with isnan; neither the sign nor
            // the payload is checked.
            if (std::isnan(c.value)) {
                EXPECT_TRUE(std::isnan(value)) << c.text << " read as " << value;
            } else {
                EXPECT_EQ(value, c.value) << c.text;
            }
        }
        // The plain 1 beside each spelling must come out unchanged, showing that a spelling does
        // not swallow the next value.
        EXPECT_EQ(t.data[1], 1.0) << c.text;
        EXPECT_EQ(points[1].data[0], 1.0) << c.text;
        EXPECT_EQ(points[2].data[1], 1.0) << c.text;
    }
}

// Each bad spelling sits at coordinate 4, inside point 1, and declaredCount keeps the "*n" in line
// with the commas. A leading sign turns "nanx" from "not a number" into a "bad number", and a
// stray ")" is reported as found.
TEST(FbxFixture, SpellingsThatAreNoNumberAreRefused) {
    const struct {
        const char* points;
        const char* message;
    } cases[] = {
        {"0,0,0,1,1.#FOO,0,0,1,0", "bad number \"1.#FOO\""},
        {"0,0,0,1,-1.#INFX,0,0,1,0", "bad number \"-1.#INFX\""},
        {"0,0,0,1,1.#,0,0,1,0", "bad number \"1.#\""},
        {"0,0,0,1,-.#INF,0,0,1,0", "bad number \"-.#INF\""},
        {"0,0,0,1,1.#IND#,0,0,1,0", "bad number \"1.#IND#\""},
        {"0,0,0,1,-nanx,0,0,1,0", "bad number \"-nanx\""},
        {"0,0,0,1,-inf(x),0,0,1,0", "bad number \"-inf(x)\""},
        {"0,0,0,1,nanx,0,0,1,0", "not a number"},
        {"0,0,0,1,nan),0,0,1,0", "found ')'"},
        // "nan(" takes what comes up to the comma; the rest is a number of its own.
        {"0,0,0,1,nan(1,2),0,0,1", "bad number \"2)\""},
    };
    for (const auto& c : cases) {
        const std::string body = "\t\tVertices: " + declaredCount(c.points) + " {\n\t\t\ta: " + c.points +
                                 "\n\t\t}\n\t\tPolygonVertexIndex: *3 {\n\t\t\ta: 0,1,-3\n\t\t}\n";
        const std::string file = ascii7(model7(1, "m", "Mesh") + geometry7(2, "g", body), connect7(1, 0) + connect7(2, 1));
        Import import;
        EXPECT_FALSE(import.bytes(file)) << c.points;
        EXPECT_NE(import.error().find(c.message), std::string::npos) << c.points << ": " << import.error();
    }
}

TEST(FbxFixture, QuotedNamesAreTheSameInAsciiAndBinary) {
    using Builder = fbxwriter::FbxSceneBuilder;
    Builder builder(7400);
    // A Null whose name holds quotes is the parent of a mesh model named by a single quote mark.
    const std::int64_t group = builder.addNull("say \"hi\"", Builder::root, {});
    Builder::Mesh mesh;
    // This name holds "&quot" with no semicolon, so it must come back as written, not as an
    // escape.
    mesh.name = "\"&quot\"";
    mesh.positions = {0, 0, 0, 1, 0, 0, 0, 1, 0};
    mesh.polygons = {{0, 1, 2}};
    builder.addMesh("\"", group, {}, mesh);
    std::string ascii, error;
    ASSERT_TRUE(fbxwriter::writeAscii(builder.build(), {}, ascii, error)) << error;
    // The ASCII writer escapes quotes as "&quot;". The reader must turn that back into quotes in
    // names, while leaving the mesh name's bare "&quot" alone.
    ASSERT_NE(ascii.find("&quot;"), std::string::npos);
    for (const std::string& file : {ascii, binaryBytes(builder.build(), 7400)}) {
        Import import;
        ASSERT_TRUE(import.bytes(file)) << import.error();
        fbx::Node* node = findNode(import.root(), "say \"hi\"");
        // If the node is missing, the message shows what the root's first child is called instead.
        ASSERT_NE(node, nullptr) << childNames(import.root())[0];
        ASSERT_EQ(childNames(node), std::vector<std::string>{"\""});
        EXPECT_STREQ(node->childAt(0)->meshAttribute()->objectName(), "\"&quot\"");
    }
}

// -- Binary files as exporters write them

TEST(FbxFixture, BinaryVariantsOfOneSceneReadAlike) {
    const fbxwriter::FbxNode scene = exporterScene();
    fbxwriter::FbxNode zeroEnds = scene;
    const std::function<void(fbxwriter::FbxNode&)> markLeaves = [&](fbxwriter::FbxNode& node) {
        // zeroEnds is a copy in which every record without a block of children gets an end offset
        // of 0; it must read like the ordinary file.
        node.zeroEndOffset = !node.hasBlock();
        for (fbxwriter::FbxNode& child : node.children) markLeaves(child);
    };
    markLeaves(zeroEnds);
    const struct {
        const char* name;
        const fbxwriter::FbxNode* document;
        fbxwriter::BinaryOptions options;
    } cases[] = {
        {"big-endian 7400", &scene, {7400, 128, true}},
        {"big-endian 7500, every array deflated", &scene, {7500, 1, true}},
        {"end offset 0 on records without children", &zeroEnds, {7400, 128, false}},
        {"end offset 0, big-endian 7500", &zeroEnds, {7500, 128, true}},
    };
    // The reference is the default little-endian binary of the same scene. Each variant must give
    // its model exactly, with closeness 0.
    Import reference;
    ASSERT_TRUE(reference.bytes(binaryBytes(scene, fbxwriter::BinaryOptions{}))) << reference.error();
    ASSERT_NE(findNode(reference.root(), "quadNode"), nullptr);
    for (const auto& c : cases) {
        Import import;
        ASSERT_TRUE(import.bytes(binaryBytes(*c.document, c.options))) << c.name << ": " << import.error();
        expectSameModel(c.name, reference.root(), import.root(), Closeness{0.0});
    }
    // Big-endian but with the version (bytes 23-26) little-endian: read
    // big-endian, 7400 would pass for a version with 64-bit records.
    std::string mixed = binaryBytes(scene, fbxwriter::BinaryOptions{7400, 128, true});
    // Writes 7400 into bytes 23 to 26, least significant byte first, over the big-endian version
    // field.
    for (int i = 0; i < 4; ++i) mixed[23 + i] = static_cast<char>(7400u >> (8 * i));
    Import import;
    ASSERT_TRUE(import.bytes(mixed)) << import.error();
    expectSameModel("big-endian 7400, version little-endian", reference.root(), import.root(), Closeness{0.0});
}

TEST(FbxFixture, OneByteScalarsAndByteArraysAreRead) {
    using P = fbxwriter::FbxProperty;
    // Adds byte arrays and one-byte scalars to the exporter scene, then reads it in both byte
    // orders.
    fbxwriter::FbxNode document = exporterScene();
    // Thumbnails hold their image as bytes.
    document.add("Thumbnail").add("ImageData").with(P::byteArray(std::vector<std::uint8_t>(300, 0x80)));
    fbxwriter::FbxNode& objects = *document.find("Objects");
    for (fbxwriter::FbxNode& object : objects.children) {
        if (object.name == "Geometry") {
            fbxwriter::FbxNode& smoothing = object.add("LayerElementSmoothing").with(P::int32(0));
            // A raw two-byte smoothing array, added to each Geometry.
            smoothing.add("Smoothing").with(P::byteArray({1, 0}, fbxwriter::ArrayEncoding::Raw));
            fbxwriter::FbxNode& uv = *object.find("LayerElementUV");
            // The UV index becomes a zlib byte array. Its 255 must read as 255, so the bytes are
            // taken as unsigned.
            uv.find("UVIndex")->properties = {P::byteArray({3, 2, 1, 0, 255, 1}, fbxwriter::ArrayEncoding::Zlib)};
        }
        // Finds the quadNode model by its name in the second property.
        if (object.name == "Model" && object.properties[1].value == P::string(fbxwriter::objectName("quadNode", "Model")).value) {
            fbxwriter::FbxNode& translation = object.find("Properties70")->children.front();
            // Keeps the first four fields of the first Properties70 entry: name, type, a blank and
            // flags, as the "P:" lines above show. It then gives the entry an int8 -5, a uint8 200
            // and a true, which the reader turns into translation (-5, 200, 1).
            translation.properties.resize(4);
            translation.properties.push_back(P::int8(-5));
            // 200 is above 127, so it shows that a uint8 is not read as signed.
            translation.properties.push_back(P::uint8(200));
            translation.properties.push_back(P::boolean(true));
        }
    }
    // One-byte values have no byte order, but the records and array headers around them do, so
    // both orders are tried.
    for (bool bigEndian : {false, true}) {
        const std::string name = bigEndian ? "big-endian" : "little-endian";
        Import import;
        ASSERT_TRUE(import.bytes(binaryBytes(document, {7400, 128, bigEndian}))) << name << ": " << import.error();
        fbx::Node* node = findNode(import.root(), "quadNode");
        ASSERT_NE(node, nullptr) << name;
        fbx::Vector4 t;
        node->localTranslation(t);
        EXPECT_EQ(t.data[0], -5.0) << name;
        EXPECT_EQ(t.data[1], 200.0) << name;
        EXPECT_EQ(t.data[2], 1.0) << name;
        const fbx::LayerElementUv* uvs = node->meshAttribute()->layerAt(0)->uvElement();
        ASSERT_NE(uvs, nullptr) << name;
        ASSERT_EQ(uvs->indexArray().count(), 6) << name;
        EXPECT_EQ(uvs->indexArray().at(0), 3) << name;
        EXPECT_EQ(uvs->indexArray().at(4), 255) << name;
    }
}

// -- Syntax

TEST(FbxFixture, AsciiSyntaxVariantsAreRead) {
    // 6.x lists run over lines, with comments between; a value may be empty;
    // bare words sit among numbers; Windows line ends.
    const std::string file = header(6100) +
                             "Objects:  {\r\n"
                             "\tModel: \"Model::m\", \"Mesh\" {\r\n"
                             "\t\tVertices: 0,0,0,1,0,0\r\n"
                             "; a comment between continuation lines\r\n"
                             "             ,0,1,0\r\n"
                             "\t\tPolygonVertexIndex: 0,1,-3\r\n"
                             "\t\tShading: T\r\n"
                             "\t\tKey: 1,U,s,0,n\r\n"
                             "\t\tContent: , \"data\"\r\n"
                             "\t}\r\n"
                             "}\r\n"
                             "Connections:  {\r\n"
                             "\tConnect: \"OO\", \"Model::m\", \"Model::Scene\"\r\n"
                             "}\r\n";
    Import import;
    // Vertices continues on the line after a comment, starting with a comma. 0,0,0,1,0,0 and 0,1,0
    // join into three points, the third being (0,1,0). Shading, Key and Content only need to be
    // read without error.
    ASSERT_TRUE(import.bytes(file)) << import.error();
    const fbx::Mesh* mesh = import.root()->childAt(0)->meshAttribute();
    ASSERT_NE(mesh, nullptr);
    EXPECT_EQ(mesh->controlPointCount(), 3);
    EXPECT_EQ(mesh->controlPoints()[2].data[1], 1.0);
    EXPECT_EQ(mesh->polygonCount(), 1);
}

TEST(FbxFixture, MalformedAsciiIsRefusedAtItsLine) {
    // Leaves the Objects block and the model open; each case closes as much as it needs.
    const std::string objects = "Objects:  {\n\tModel: \"Model::m\", \"Null\" {\n";
    std::string deep = header(7400);
    // Opens 70 blocks and closes none, so the depth limit of 64 is hit before the missing ends.
    for (int i = 0; i < 70; ++i) deep += "A: {\n";
    // 5800 is refused as too old and 7800 as too new, while the 6100 and 7400 files elsewhere
    // read. A PNG signature and an empty file are both "not an FBX file".
    const struct {
        const char* name;
        std::string file;
        const char* message;
    } cases[] = {
        {"unclosed block", header(7400) + objects + "\t}\n", "end of file inside"},
        {"stray brace", header(7400) + "}\n", "unmatched \"}\" at line 6"},
        {"unclosed string", header(7400) + objects + "\t\tName: \"abc\n\t}\n}\n", "closing quote at line 8"},
        {"name without colon", header(7400) + "Objects {\n}\n", "expected an element name"},
        {"nesting too deep", deep, "nested deeper than 64"},
        {"array marker without length", header(7400) + "Vertices: * {\n}\n", "without a length at line 6"},
        {"no header", "Objects:  {\n}\n", "no FBXVersion"},
        {"too old", header(5800), "unsupported ASCII FBX version 5800"},
        {"too new", header(7800), "unsupported ASCII FBX version 7800"},
        {"not text", std::string("\x89PNG\r\n\x1a\n", 8), "not an FBX file"},
        {"empty", "", "not an FBX file"},
    };
    for (const auto& c : cases) {
        Import import;
        EXPECT_FALSE(import.bytes(c.file)) << c.name;
        // Every one of these, the empty file included, is expected to fail at the step
        // failedAtOpen reports.
        EXPECT_TRUE(import.failedAtOpen()) << c.name;
        EXPECT_NE(import.error().find(c.message), std::string::npos) << c.name << ": " << import.error();
    }
}

}  // namespace
