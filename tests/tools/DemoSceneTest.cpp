// The demo scene as the viewer will read it: every mesh a triangle mesh named
// after a material key, with unit normals and texture coordinates per control
// point; a camera path that circles the castle inside the far plane without
// grazing anything; and a scene file that carries all of it.
#include "tests/tools/BinaryFbxDecoder.h"
#include "tools/DemoScene.h"
#include "tools/DemoTextures.h"
#include "tools/FbxWriter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <set>

using fbxwriter::FbxNode;

namespace {

// The keys of the viewer's material table.
const std::set<std::string> materialKeys = {
    "BODEN", "LAGERFEUER", "MAUER_SW", "WEINTURM", "AUSSICHTSTURM", "HAUPTHAUS", "DACH", "gemaelde_marvek",
    "gemaelde_dobel", "gemaelde_lune", "TURM", "CONTAINER", "WAFFENKAMMER", "VORHANG", "WEBS", "STECKBRIEFE",
    "MOBILIAR", "MAUER_SO", "SCHMIEDE", "BANNER", "FLORA", "BAUM", "Fackelhalterung"};

const DemoScene& demo()
{
    static const DemoScene scene = buildDemoScene();
    return scene;
}

// A vertex where its node's own transform puts it.
Vec3 placed(const SceneMesh& m, Vec3 p)
{
    const auto& t = m.transform;
    return rotateY(p, t.rotation[1]) * t.scaling[0] + Vec3{t.translation[0], t.translation[1], t.translation[2]};
}

double distanceToSegment(Vec3 p, Vec3 a, Vec3 b)
{
    const Vec3 ab = b - a;
    const double t = std::clamp(dot(p - a, ab) / dot(ab, ab), 0.0, 1.0);
    return length(p - (a + ab * t));
}

std::string text(const FbxNode& node, std::size_t index)
{
    return std::get<std::string>(node.properties.at(index).value);
}

}  // namespace

TEST(DemoScene, MeshesAreNamedTrianglesWithUnitNormalsPerControlPoint)
{
    std::set<std::string> used;
    for (const SceneMesh& m : demo().meshes) {
        EXPECT_TRUE(materialKeys.count(m.meshName)) << m.nodeName << " uses " << m.meshName;
        EXPECT_NE(m.meshName, "Fackelhalterung") << m.nodeName;
        used.insert(m.meshName);
        // Only a turn about the vertical and a uniform scale: both of the viewer's
        // rotation orders and both scale-rotation orders agree on these.
        EXPECT_EQ(m.transform.rotation[0], 0) << m.nodeName;
        EXPECT_EQ(m.transform.rotation[2], 0) << m.nodeName;
        EXPECT_EQ(m.transform.scaling[0], m.transform.scaling[1]) << m.nodeName;
        EXPECT_EQ(m.transform.scaling[0], m.transform.scaling[2]) << m.nodeName;

        ASSERT_FALSE(m.mesh.empty()) << m.nodeName;
        const auto& vertices = m.mesh.vertices();
        for (const MeshVertex& v : vertices)
            ASSERT_NEAR(length(v.normal), 1.0, 1e-6) << m.nodeName;
        for (const auto& t : m.mesh.triangles()) {
            for (int i : t)
                ASSERT_TRUE(i >= 0 && i < static_cast<int>(vertices.size())) << m.nodeName;
            const Vec3 n = cross(vertices[t[1]].position - vertices[t[0]].position,
                                 vertices[t[2]].position - vertices[t[0]].position);
            ASSERT_GT(length(n), 0) << m.nodeName << ": degenerate triangle";
        }
    }
    // Every key but the torch holder has a mesh, so every image is seen.
    EXPECT_EQ(used.size(), materialKeys.size() - 1);
}

TEST(DemoScene, HardEdgesHaveTheirOwnControlPoints)
{
    // A wall's corners appear once per face, each copy with its face's normal.
    for (const SceneMesh& m : demo().meshes) {
        if (m.meshName != "MAUER_SW")
            continue;
        std::map<std::tuple<double, double, double>, std::set<std::tuple<double, double, double>>> normalsAt;
        for (const MeshVertex& v : m.mesh.vertices())
            normalsAt[{v.position.x, v.position.y, v.position.z}].insert({v.normal.x, v.normal.y, v.normal.z});
        const auto corners = std::count_if(normalsAt.begin(), normalsAt.end(), [](const auto& e) { return e.second.size() == 3; });
        EXPECT_GT(corners, 100);
    }
}

TEST(DemoScene, CameraPathCirclesTheCastleInsideTheFarPlane)
{
    const DemoScene& scene = demo();
    const double farPlane = 200, nearPlane = 1;
    EXPECT_LT(length(scene.cameraAim), 10) << "the aim is near the castle's centre";
    for (int i = 0; i < 10; ++i) {
        const Vec3 p = scene.cameraPath[i];
        const double radius = std::hypot(p.x, p.z);
        EXPECT_GT(radius, 45) << "camera" << i + 1 << " stays outside the walls";
        EXPECT_LT(radius, 70) << "camera" << i + 1;
        EXPECT_GT(p.y, 20) << "camera" << i + 1 << " looks over walls and towers";
        EXPECT_LT(length(p - scene.cameraAim), farPlane / 2) << "camera" << i + 1;
    }

    double nearest = 1e9;
    for (const SceneMesh& m : scene.meshes) {
        for (const MeshVertex& v : m.mesh.vertices()) {
            const Vec3 p = placed(m, v.position);
            for (int i = 0; i < 10; ++i) {
                const Vec3 eye = scene.cameraPath[i];
                nearest = std::min(nearest, distanceToSegment(p, eye, scene.cameraPath[(i + 1) % 10]));
                // The castle and its props, seen from anywhere on the path, lie well inside the far plane.
                if (m.meshName != "BODEN" && m.meshName != "BAUM") {
                    ASSERT_LT(length(p - eye), 0.6 * farPlane) << m.nodeName;
                }
            }
        }
    }
    EXPECT_GT(nearest, 4 * nearPlane) << "the flight never grazes the scene";
}

TEST(DemoScene, SceneFileHoldsMeshesAndTheCameraRig)
{
    std::vector<std::uint8_t> bytes;
    std::string error;
    ASSERT_TRUE(fbxwriter::writeBinary(demoSceneDocument(demo()), fbxwriter::BinaryOptions{7400}, bytes, error)) << error;
    const auto file = fbxtest::decodeBinaryFbx(bytes);
    EXPECT_EQ(file.version, 7400u);

    const FbxNode* objects = file.root.find("Objects");
    ASSERT_NE(objects, nullptr);
    std::map<std::int64_t, std::string> names;
    std::size_t geometries = 0;
    for (const FbxNode& object : objects->children) {
        const std::string name = text(object, 1);
        names[std::get<std::int64_t>(object.properties[0].value)] = name.substr(0, name.find('\0'));
        if (object.name != "Geometry")
            continue;
        ++geometries;
        // Triangles only, and layer elements by control point ("ByVertice"), direct.
        const auto& indices = std::get<std::vector<std::int32_t>>(object.find("PolygonVertexIndex")->properties[0].value);
        for (std::size_t i = 0; i < indices.size(); ++i)
            ASSERT_EQ(indices[i] < 0, i % 3 == 2) << name;
        for (const char* element : {"LayerElementNormal", "LayerElementUV"}) {
            const FbxNode* layer = object.find(element);
            ASSERT_NE(layer, nullptr) << name;
            EXPECT_EQ(text(*layer->find("MappingInformationType"), 0), "ByVertice") << name;
            EXPECT_EQ(text(*layer->find("ReferenceInformationType"), 0), "Direct") << name;
        }
    }
    EXPECT_EQ(geometries, demo().meshes.size());

    // camera1_group under the root, holding the aim and the ten path points.
    std::map<std::string, std::string> parentOf;
    for (const FbxNode& c : file.root.find("Connections")->children) {
        const auto child = std::get<std::int64_t>(c.properties[1].value);
        const auto parent = std::get<std::int64_t>(c.properties[2].value);
        if (names.count(child))
            parentOf[names[child]] = parent == 0 ? "(root)" : names[parent];
    }
    EXPECT_EQ(parentOf["camera1_group"], "(root)");
    EXPECT_EQ(parentOf["camera1_aim"], "camera1_group");
    for (int i = 1; i <= 10; ++i)
        EXPECT_EQ(parentOf["camera" + std::to_string(i)], "camera1_group") << "camera" << i;
    for (const SceneMesh& m : demo().meshes)
        EXPECT_EQ(parentOf[m.nodeName], "(root)") << m.nodeName;

    // The same scene always gives the same bytes.
    std::vector<std::uint8_t> again;
    ASSERT_TRUE(fbxwriter::writeBinary(demoSceneDocument(buildDemoScene()), fbxwriter::BinaryOptions{7400}, again, error));
    EXPECT_TRUE(again == bytes);
}

TEST(DemoTextures, CoverEveryImageOfTheMaterialTableOnce)
{
    const std::set<std::string> expected = {
        "textures/gras_1.bmp",         "textures/lagerfeuer01.tga", "textures/mauer_sw.tga",  "textures/weinturm.tga",
        "textures/aussichtsturm.tga",  "textures/haupthaus.tga",    "textures/haupthaus_dach.tga",
        "textures/gemaelde.tga",       "textures/turm.tga",         "textures/containers.tga",
        "textures/waffenkammer.tga",   "textures/stoff.tga",        "textures/cobweb4.tga",
        "textures/steckbriefe.tga",    "textures/table.tga",        "textures/mauer_so.tga",
        "textures/schmiede.tga",       "textures/soldknechte_banner.tga", "textures/flora.tga",
        "textures/tree_redbrown.tga"};
    std::set<std::string> made;
    for (const TextureFile& file : materialTextures())
        EXPECT_TRUE(made.insert(file.path).second) << file.path << " twice";
    EXPECT_EQ(made, expected);
}
