// Scene import through loadScene on a real GL context: the failure paths with
// their messages and what stays with the reader's owner object, the reader
// chosen by extension, the walk (order, nesting, the camera group's name), and
// on corpus files and small fixtures the meshes' buffers read back from GL.
#include "tests/resources/SceneImportTestSupport.h"
#include "tests/support/FbxCorpus.h"

#include "fbx/Manager.h"
#include "scene/Camera.h"
#include "scene/Globals.h"
#include "scene/RenderObject.h"
#include "scene/Scene.h"
#include "scene/SkyBox.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>

using namespace resource_test;
using namespace scene_import_test;
using fbxwriter::FbxFormat;

namespace {

// Triangles that the OBJ twin of a corpus file draws: n - 2 per face of n vertices.
int objTriangleCount(const std::string& path)
{
    // Only lines starting with "f " are faces; every blank-separated word after that is one
    // corner, so "f 1 2 3 4" adds 2 triangles. A file that cannot be opened gives 0.
    std::ifstream file(path);
    int triangles = 0;
    for (std::string line; std::getline(file, line);) {
        if (line.rfind("f ", 0) != 0)
            continue;
        std::istringstream words(line.substr(2));
        int corners = 0;
        for (std::string word; words >> word;)
            ++corners;
        triangles += corners - 2;
    }
    return triangles;
}

class SceneImportGLTest : public SceneImportFixture {};

}  // namespace

// -- Failures

TEST_F(SceneImportGLTest, FailuresPrintTheirMessageAndLeaveTheirObjectsToTheOwner)
{
    writeFile("text.fbx", std::string("this is no FBX file\n"));
    Builder cube;
    cube.addMesh("mesh", Builder::root, at(0, 0, 0), quadAsTriangles("BODEN"));
    // cube.obj holds binary FBX under an OBJ name, which the reader picked by extension turns
    // away; its bytes also serve for the truncated file below.
    writeScene("cube.obj", cube, FbxFormat::Binary);
    std::vector<uint8_t> truncated = readBytes("cube.obj");
    // Half the binary file is kept, so it ends inside its records.
    truncated.resize(truncated.size() / 2);
    writeFile("truncated.fbx", truncated);
    Builder::Mesh broken = quadAsTriangles("BODEN");
    // Dropping one coordinate leaves a position count that is not a multiple of three: the file
    // opens but its import fails.
    broken.positions.pop_back();
    Builder brokenScene;
    brokenScene.addMesh("mesh", Builder::root, at(0, 0, 0), broken);
    writeScene("broken.fbx", brokenScene);

    // The reader parses the file when it opens it and builds the scene when it imports.
    const struct {
        const char* name;
        const char* file;
        const char* messageStart;  // the reader's own reason follows it
        // How many objects the owner still holds afterwards: 1 for each failure at opening, 3 for
        // the failure at import.
        int objectsLeft;
    } cases[] = {
        {"missing file", "missing.fbx", "Initialization failed! Error: ", 1},
        {"missing file of another format", "missing.dae", "Initialization failed! Error: ", 1},
        {"FBX content under an OBJ name", "cube.obj", "No FBX Format\n", 1},
        {"text that is no FBX", "text.fbx", "Initialization failed! Error: ", 1},
        {"truncated binary file", "truncated.fbx", "Initialization failed! Error: ", 1},
        {"coordinates not in threes", "broken.fbx", "Import failed! ", 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Every case starts from resetImport, so the output and camera state checked below come
        // from this case's load.
        resetImport();
        EXPECT_EQ(load(c.file), nullptr) << c.name;
        // rfind with position 0 only matches at the start, so this checks that the output begins
        // with the message.
        EXPECT_EQ(output.rfind(c.messageStart, 0), 0u) << c.name << ": " << output;
        // The only line feed is the last character, so exactly one line was printed.
        EXPECT_EQ(output.find('\n'), output.size() - 1) << c.name << ": one message only: " << output;
        EXPECT_EQ(manager->fbxSdkManager->objectCount(), c.objectsLeft) << c.name;
        EXPECT_TRUE(cameraList->empty()) << c.name;
        EXPECT_EQ(activeCamera, nullptr) << c.name;
        // No shader is cached, so every failure comes before the scene's own shaders are loaded.
        EXPECT_TRUE(manager->shaderCache.empty()) << c.name << ": nothing of the system's own was made";
    }
}

TEST_F(SceneImportGLTest, WithoutTheReaderOwnerObjectNothingIsImported)
{
    Builder builder;
    builder.addMesh("Ground", Builder::root, at(0, 0, 0), quadAsTriangles("BODEN"));
    writeScene("scene.fbx", builder);
    manager->fbxSdkManager->destroy();
    // The owner is gone before loading, so load must refuse with this one message and cache
    // nothing.
    manager->fbxSdkManager = nullptr;

    EXPECT_EQ(load("scene.fbx"), nullptr);
    EXPECT_EQ(output, "Importer failed: fbxSdkManager is missing\n");
    EXPECT_TRUE(manager->shaderCache.empty());
    EXPECT_TRUE(cameraList->empty());
}

// -- Reader choice and the walk

TEST_F(SceneImportGLTest, FbxContentLoadsUnderAnyNameThatNamesNoOtherReader)
{
    Builder builder;
    builder.addMesh("Ground", Builder::root, at(0, 0, 0), quadAsTriangles("BODEN"));
    // Upper- and mixed-case extensions, no extension, an unknown one and a folder whose name ends
    // in .obj: only the file's own extension could pick another reader, and none of these does.
    const char* const names[] = {"models/divazivor/divazivor.fbx", "SCENE.FBX", "scene.Fbx", "scene", "scene.xyz",
                                 "dir.obj/scene"};
    for (const char* name : names) {
        SCOPED_TRACE(name);
        // Folders in the name are made first so writeScene can create the file.
        if (const auto parent = std::filesystem::path(name).parent_path(); !parent.empty())
            std::filesystem::create_directories(parent);
        writeScene(name, builder);
        resetImport();
        Scene* scene = load(name);
        ASSERT_NE(scene, nullptr) << name << ": " << output;
        EXPECT_EQ(output, "") << name;
        EXPECT_EQ(meshObjects(scene).size(), 1u) << name;
        // Importer, options and the reader's scene are all gone again.
        EXPECT_EQ(manager->fbxSdkManager->objectCount(), 0) << name;
    }
}

TEST_F(SceneImportGLTest, SceneHoldsTheSkyBoxThenEveryMeshInDepthFirstOrder)
{
    // Each mesh is told apart by its x translation, which is also its place in the walk.
    Builder builder;
    // addMesh returns the node's id, used as the parent of later nodes.
    const auto first = builder.addMesh("first", Builder::root, at(1, 0, 0), quadAsTriangles("BODEN"));
    builder.addMesh("second", first, at(2, 0, 0), quadAsTriangles("BODEN"));
    // Null nodes make no object but their children are still walked, so third and fourth come out
    // between second and fifth.
    const auto light = builder.addNull("light", Builder::root, at(50, 50, 50));
    const auto inner = builder.addNull("inner", light, at(60, 0, 0));
    builder.addMesh("third", inner, at(3, 0, 0), quadAsTriangles("BODEN"));
    builder.addMesh("fourth", light, at(4, 0, 0), quadAsTriangles("BODEN"));
    builder.addMesh("fifth", Builder::root, at(5, 0, 0), quadAsTriangles("BODEN"));
    writeScene("scene.fbx", builder);

    Scene* scene = load("scene.fbx");
    ASSERT_NE(scene, nullptr) << output;
    EXPECT_EQ(output, "");

    // The sky box comes first, ahead of the meshes.
    auto* skyBox = dynamic_cast<SkyBox*>(scene->children.front());
    ASSERT_NE(skyBox, nullptr);
    // Its program and cube map are the ids cached under these keys.
    EXPECT_EQ(skyBox->program, manager->shaderCache.at("shaders/sky.shader"));
    EXPECT_EQ(skyBox->cubeMap, manager->textureCache.at("textures/cubemap_autumn/"));

    const std::vector<RenderObject*> objects = meshObjects(scene);
    ASSERT_EQ(objects.size(), 5u);
    for (size_t i = 0; i < objects.size(); ++i) {
        // Only the node's own translation: parents at 1, 50 and 60 add nothing.
        EXPECT_EQ(objects[i]->translation[12], float(i + 1)) << "object " << i;
        // Elements 12 and 13 are the x and y of the translation matrix; x equals the mesh's place
        // in the walk, which shows both the order and that nothing from the parents is added.
        EXPECT_EQ(objects[i]->translation[13], 0.0f) << "object " << i;
    }
    // Without a node named camera1_group no camera is made.
    EXPECT_EQ(activeCamera, nullptr);
    EXPECT_TRUE(cameraList->empty());
}

TEST_F(SceneImportGLTest, OnlyTheWholeNameCamera1GroupMakesACamera)
{
    // Only the exact, case-sensitive name counts: a changed capital, an extra or missing letter, a
    // trailing blank or a leading character all make no camera.
    const struct {
        const char* name;
        bool isGroup;
    } cases[] = {
        {"camera1_group", true},  {"Camera1_group", false}, {"camera1_groupx", false},
        {"camera1_grou", false},  {"camera1_group ", false}, {"xcamera1_group", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Builder builder;
        const auto group = builder.addNull(c.name, Builder::root, at(0, 0, 0));
        builder.addNull("camera1", group, at(7, 8, 9));
        writeScene("scene.fbx", builder);
        resetImport();
        ASSERT_NE(load("scene.fbx"), nullptr) << c.name << ": " << output;
        EXPECT_EQ(cameraList->size(), c.isGroup ? 1u : 0u) << c.name;
        // A camera, when made, also becomes the active one.
        EXPECT_EQ(activeCamera != nullptr, c.isGroup) << c.name;
    }
}

TEST_F(SceneImportGLTest, MeshNamedCamera1GroupIsBothAndItsChildrenAreWalked)
{
    Builder builder;
    // A mesh with the group's name is converted as a mesh and also handled as the camera group.
    const auto group = builder.addMesh("camera1_group", Builder::root, at(1, 0, 0), quadAsTriangles("BODEN"));
    builder.addNull("camera1", group, at(7, 8, 9));
    // A mesh inside the group is still walked and converted, after its parent.
    builder.addMesh("camera2", group, at(2, 0, 0), quadAsTriangles("BODEN"));
    writeScene("scene.fbx", builder);

    Scene* scene = load("scene.fbx");
    ASSERT_NE(scene, nullptr) << output;
    const std::vector<RenderObject*> objects = meshObjects(scene);
    ASSERT_EQ(objects.size(), 2u);
    EXPECT_EQ(objects[0]->translation[12], 1.0f);
    EXPECT_EQ(objects[1]->translation[12], 2.0f);
    ASSERT_EQ(cameraList->size(), 1u);
    EXPECT_EQ(activeCamera, cameraList->front());
    // The eye takes camera1's x translation of 7.
    EXPECT_EQ(activeCamera->eye.x, 7.0f);
}

TEST_F(SceneImportGLTest, EmptySceneGivesTheSkyBoxAlone)
{
    writeScene("scene.fbx", Builder());
    Scene* scene = load("scene.fbx");
    ASSERT_NE(scene, nullptr) << output;
    EXPECT_EQ(output, "");
    // With no nodes the scene still gets its sky box and nothing else.
    ASSERT_EQ(scene->children.size(), 1u);
    EXPECT_NE(dynamic_cast<SkyBox*>(scene->children.front()), nullptr);
    EXPECT_EQ(activeCamera, nullptr);
}

// -- Real files

TEST_F(SceneImportGLTest, CorpusFilesGiveConsistentBuffersInBothFormats)
{
    // Skips the test when the corpus files are not present.
    SKIP_WITHOUT_FBX_CORPUS();
    const struct {
        const char* name;
        const char* file;
        const char* obj;  // same geometry, or null
        // Expected mesh count, with 0 meaning the count is not checked; at least one object is
        // required either way.
        size_t meshes;
    } cases[] = {
        {"maya cube 6.1 ascii", "maya_cube_6100_ascii.fbx", "maya_cube.obj", 1},
        {"maya cube 6.1 binary", "maya_cube_6100_binary.fbx", "maya_cube.obj", 1},
        {"maya cube 7.1 ascii", "maya_cube_7100_ascii.fbx", "maya_cube.obj", 1},
        {"maya cube 7.1 binary", "maya_cube_7100_binary.fbx", "maya_cube.obj", 1},
        {"maya cube 7.4 ascii", "maya_cube_7400_ascii.fbx", "maya_cube.obj", 1},
        {"maya cube 7.4 binary", "maya_cube_7400_binary.fbx", "maya_cube.obj", 1},
        {"maya cube 7.5 ascii", "maya_cube_7500_ascii.fbx", "maya_cube.obj", 1},
        {"maya cube 7.5 binary", "maya_cube_7500_binary.fbx", "maya_cube.obj", 1},
        {"blender default 6.1 ascii", "blender_279_default_6100_ascii.fbx", "blender_279_default.obj", 1},
        {"blender default 7.4 binary", "blender_279_default_7400_binary.fbx", "blender_279_default.obj", 1},
        {"max blob 6.1 ascii", "max2009_blob_6100_ascii.fbx", "max2009_blob.obj", 0},
        {"max blob 6.1 binary", "max2009_blob_6100_binary.fbx", "max2009_blob.obj", 0},
        {"max textured cube 6.1 ascii", "max2009_cube_texture_6100_ascii.fbx", nullptr, 1},
        {"max textured cube 6.1 binary", "max2009_cube_texture_6100_binary.fbx", nullptr, 1},
        {"max quote 6.1 binary", "max_quote_6100_binary.fbx", nullptr, 0},
        {"max quote 7.5 binary", "max_quote_7500_binary.fbx", nullptr, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        resetImport();
        Scene* scene = load(fbx_corpus::path(c.file));
        ASSERT_NE(scene, nullptr) << c.name << ": " << output;
        const std::vector<RenderObject*> objects = meshObjects(scene);
        if (c.meshes) {
            EXPECT_EQ(objects.size(), c.meshes) << c.name;
        }
        EXPECT_FALSE(objects.empty()) << c.name;

        int triangles = 0;
        for (size_t o = 0; o < objects.size(); ++o) {
            const RenderObject& object = *objects[o];
            const GLint vertexBytes = bufferSize(GL_ARRAY_BUFFER, object.vertexBuffer);
            ASSERT_EQ(vertexBytes % 12, 0) << c.name << " object " << o;
            // Positions take three floats, 12 bytes, per point; normals match that, texture
            // coordinates take two floats, 8 bytes, per point, and each index is 4 bytes.
            const GLint points = vertexBytes / 12;
            EXPECT_EQ(bufferSize(GL_ARRAY_BUFFER, object.normalBuffer), 12 * points) << c.name << " object " << o;
            EXPECT_EQ(bufferSize(GL_ARRAY_BUFFER, object.texCoordBuffer), 8 * points) << c.name << " object " << o;
            EXPECT_EQ(bufferSize(GL_ELEMENT_ARRAY_BUFFER, object.indexBuffer), 4 * object.indexCount)
                << c.name << " object " << o;
            // Triangles only: the count is a multiple of three and each three indices add one
            // triangle.
            EXPECT_EQ(object.indexCount % 3, 0) << c.name << " object " << o;
            triangles += object.indexCount / 3;
            // Every index must name one of the buffer's points.
            for (std::uint32_t index : bufferIndices(object.indexBuffer))
                ASSERT_LT(index, std::uint32_t(points)) << c.name << " object " << o;
            // Every exporter here writes unit normals; the gathered ones are unit too.
            const std::vector<float> normals = bufferFloats(object.normalBuffer);
            // k + 2 < size stops before a trailing partial triple.
            for (size_t k = 0; k + 2 < normals.size(); k += 3) {
                const float length = std::sqrt(normals[k] * normals[k] + normals[k + 1] * normals[k + 1] +
                                               normals[k + 2] * normals[k + 2]);
                ASSERT_NEAR(length, 1.0f, 1e-4f) << c.name << " object " << o << " point " << k / 3;
            }
        }
        if (c.obj) {
            // The triangle total over all objects must equal what the OBJ twin describes at n - 2
            // per face.
            EXPECT_EQ(triangles, objTriangleCount(fbx_corpus::path(c.obj))) << c.name;
        }
        EXPECT_EQ(activeCamera, nullptr) << c.name;
        EXPECT_NO_GL_ERROR(c.name);
    }
}

TEST_F(SceneImportGLTest, NormalsOfExportedCubesPointOutward)
{
    SKIP_WITHOUT_FBX_CORPUS();
    // Every exporter here writes normals per polygon vertex: read as stored
    // they would be the first eight of the face normals, not the corners'.
    const struct {
        const char* file;
        bool quads;  // each corner then touches one polygon per face
    } cases[] = {
        {"maya_cube_7400_ascii.fbx", true},
        {"maya_cube_6100_binary.fbx", true},
        {"blender_279_default_7400_binary.fbx", true},
        {"max2009_cube_texture_6100_binary.fbx", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        resetImport();
        const std::vector<RenderObject*> objects = meshObjects(load(fbx_corpus::path(c.file)));
        ASSERT_EQ(objects.size(), 1u) << c.file << ": " << output;
        const std::vector<float> positions = bufferFloats(objects[0]->vertexBuffer);
        const std::vector<float> normals = bufferFloats(objects[0]->normalBuffer);
        // A cube: eight points with one normal each, three floats apiece.
        ASSERT_EQ(positions.size(), 24u) << c.file;
        ASSERT_EQ(normals.size(), 24u) << c.file;
        float centre[3] = {};
        for (size_t k = 0; k < 24; ++k)
            centre[k % 3] += positions[k] / 8.0f;
        for (size_t point = 0; point < 8; ++point) {
            float outward[3];
            float length = 0.0f;
            for (size_t i = 0; i < 3; ++i) {
                // The direction from the centre to this corner, normalised below, is what the
                // normal should follow.
                outward[i] = positions[3 * point + i] - centre[i];
                length += outward[i] * outward[i];
            }
            length = std::sqrt(length);
            // The cosine against the outward direction must exceed 0.9, within about 26 degrees,
            // which the triangle cube has to meet as well.
            float cosine = 0.0f;
            for (size_t i = 0; i < 3; ++i) {
                outward[i] /= length;
                cosine += outward[i] * normals[3 * point + i];
                // Quads: the mean of the corner's three face normals lies on the diagonal.
                if (c.quads) {
                    // For quads the gathered normal must equal that direction to 1e-4.
                    EXPECT_NEAR(normals[3 * point + i], outward[i], 1e-4f) << c.file << " point " << point;
                }
            }
            // Triangles weigh a face by how many of its triangles meet at the corner.
            EXPECT_GT(cosine, 0.9f) << c.file << " point " << point;
        }
    }
}

// -- Meshes from fixtures

TEST_F(SceneImportGLTest, TriangleMeshBuffersFollowThePointsAndPolygons)
{
    Builder::Mesh mesh = quadAsTriangles("BODEN");
    mesh.normals->values = {0, 0, 1, 0, 0, 2, 0, 0, 1};  // short: the fourth point gets (0, 0, 0)
    Builder builder;
    builder.addMesh("Ground", Builder::root, at(0, 0, 0), mesh);
    builder.addMesh("Meadow", Builder::root, at(0, 0, 0), quadAsTriangles("BODEN"));
    writeScene("scene.fbx", builder, FbxFormat::Binary);

    const std::vector<RenderObject*> objects = meshObjects(load("scene.fbx"));
    ASSERT_EQ(objects.size(), 2u) << output;
    EXPECT_EQ(output, "");
    const RenderObject& object = *objects[0];

    // The last buffers stay bound.
    GLint arrayBinding = 0;
    // After both meshes are loaded, the array binding is the second mesh's texture coordinate
    // buffer and the element binding its index buffer, the last of each kind uploaded.
    GLint elementBinding = 0;
    glGetIntegerv(GL_ARRAY_BUFFER_BINDING, &arrayBinding);
    glGetIntegerv(GL_ELEMENT_ARRAY_BUFFER_BINDING, &elementBinding);
    EXPECT_EQ(GLuint(arrayBinding), objects[1]->texCoordBuffer);
    EXPECT_EQ(GLuint(elementBinding), objects[1]->indexBuffer);

    // Four points give 4 * 12 = 48 bytes of positions and normals and 4 * 8 = 32 of texture
    // coordinates; six indices give 6 * 4 = 24.
    EXPECT_EQ(bufferSize(GL_ARRAY_BUFFER, object.vertexBuffer), 48);
    EXPECT_EQ(bufferSize(GL_ARRAY_BUFFER, object.normalBuffer), 48);
    EXPECT_EQ(bufferSize(GL_ARRAY_BUFFER, object.texCoordBuffer), 32);
    EXPECT_EQ(bufferSize(GL_ELEMENT_ARRAY_BUFFER, object.indexBuffer), 24);
    EXPECT_EQ(object.indexCount, 6);
    EXPECT_EQ(bufferFloats(object.vertexBuffer), (std::vector<float>{0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0}));
    // Direct by control point: taken as stored, not normalised.
    EXPECT_EQ(bufferFloats(object.normalBuffer), (std::vector<float>{0, 0, 1, 0, 0, 2, 0, 0, 1, 0, 0, 0}));
    EXPECT_EQ(bufferFloats(object.texCoordBuffer), (std::vector<float>{0, 0, 1, 0, 1, 1, 0, 1}));
    // The two triangles (0, 1, 2) and (0, 2, 3) as stored.
    EXPECT_EQ(bufferIndices(object.indexBuffer), (std::vector<std::uint32_t>{0, 1, 2, 0, 2, 3}));

    // Texture by the mesh's own name, one cached image for both; one program for all.
    const int boden = manager->textureCache.at("textures/gras_1.bmp");
    EXPECT_EQ(object.texture, boden);
    EXPECT_EQ(objects[1]->texture, boden);
    EXPECT_EQ(object.program, manager->shaderCache.at("shaders/simple.shader"));
    EXPECT_EQ(objects[1]->program, object.program);
    EXPECT_NO_GL_ERROR("loading");
}

TEST_F(SceneImportGLTest, MeshNamedAfterNoImageReportsItAndKeepsMinusOne)
{
    Builder builder;
    // The node is named BODEN, a material row, while its mesh is named rock, which is no row.
    builder.addMesh("BODEN", Builder::root, at(0, 0, 0), quadAsTriangles("rock"));
    writeScene("scene.fbx", builder);
    const std::vector<RenderObject*> objects = meshObjects(load("scene.fbx"));
    ASSERT_EQ(objects.size(), 1u);
    // The node's name would have found an image; the mesh's does not.
    EXPECT_EQ(output, "file rock not found\n");
    // Without an image the texture id stays -1.
    EXPECT_EQ(objects[0]->texture, -1);
}

TEST_F(SceneImportGLTest, TransformIsTranslationScaleAndRotationXYZ)
{
    const auto rx = rotationMatrix('x', 90.0f * degreesToRadians);
    const auto ry = rotationMatrix('y', 90.0f * degreesToRadians);
    Matrix4 rxRy = rx;
    // Both products of the two quarter turns are built so the check below can tell which order the
    // import uses.
    multiplyMatrix(ry, rxRy);
    Matrix4 ryRx = ry;
    multiplyMatrix(rx, ryRx);

    Builder::Transform moved = at(1, 2, 3);
    // Translation (1, 2, 3) and uniform scale 2, so each lands in its own matrix.
    moved.scaling[0] = moved.scaling[1] = moved.scaling[2] = 2;
    Builder::Transform turned;
    // 90 degrees about x and about y, where the order of the turns changes the result.
    turned.rotation[0] = turned.rotation[1] = 90;

    Builder builder;
    builder.addMesh("moved", Builder::root, moved, quadAsTriangles("BODEN"));
    builder.addMesh("turned", Builder::root, turned, quadAsTriangles("BODEN"));
    writeScene("scene.fbx", builder);
    const std::vector<RenderObject*> objects = meshObjects(load("scene.fbx"));
    ASSERT_EQ(objects.size(), 2u) << output;

    const RenderObject& first = *objects[0];
    for (int i = 0; i < 16; ++i) {
        // i % 5 == 0 picks the diagonal elements 0, 5, 10 and 15 of the 4 by 4 matrix.
        const float identity = (i % 5 == 0) ? 1.0f : 0.0f;
        // Translation is the identity with 1, 2 and 3 at elements 12 to 14.
        const float translation = i == 12 ? 1.0f : i == 13 ? 2.0f : i == 14 ? 3.0f : identity;
        // Scale puts 2 on the first three diagonal elements and leaves element 15 at 1.
        const float scale = (i % 5 == 0 && i != 15) ? 2.0f : identity;
        EXPECT_EQ(first.translation[i], translation) << "translation element " << i;
        EXPECT_EQ(first.scale[i], scale) << "scale element " << i;
        // With no rotation given, the rotation matrix is the identity.
        EXPECT_EQ(first.rotation[i], identity) << "rotation element " << i;
    }

    const RenderObject& second = *objects[1];
    bool differsFromYX = false;
    for (int i = 0; i < 16; ++i) {
        EXPECT_EQ(second.rotation[i], rxRy[i]) << "rotation element " << i;
        // Some element must differ from the other order by more than 0.5, so a match with rxRy
        // could not also be a match with ryRx.
        differsFromYX |= std::fabs(second.rotation[i] - ryRx[i]) > 0.5f;
    }
    EXPECT_TRUE(differsFromYX);
    // A vertex turns about y first: (0, 0, 1) -> (1, 0, 0) -> Rx keeps it.
    EXPECT_NEAR(second.rotation[8], 1.0f, 1e-6f);
}

TEST_F(SceneImportGLTest, PolygonsBecomeFansAndShortOnesArePassedOver)
{
    Builder::Mesh mesh;
    mesh.name = "BODEN";
    // Six points; the last, (5, 5, 5), is used only by the two-vertex polygon.
    mesh.positions = {0, 0, 0, 1, 0, 0, 2, 1, 0, 1, 2, 0, 0, 1, 0, 5, 5, 5};
    // Each polygon becomes a fan from its first vertex: the quad gives 2 triangles, {4, 5} has too
    // few vertices and gives none, the pentagon gives (0, 1, 2), (0, 2, 3), (0, 3, 4), and the
    // triangle stays itself, 6 triangles in all, 18 indices, 72 bytes.
    mesh.polygons = {{0, 1, 2, 3}, {4, 5}, {0, 1, 2, 3, 4}, {2, 1, 0}};
    Builder::LayerElement normals;
    // Eighteen zeros, one normal per control point.
    normals.values.assign(18, 0.0);
    mesh.normals = normals;
    Builder builder;
    builder.addMesh("fans", Builder::root, at(0, 0, 0), mesh);
    writeScene("scene.fbx", builder);

    const std::vector<RenderObject*> objects = meshObjects(load("scene.fbx"));
    ASSERT_EQ(objects.size(), 1u) << output;
    EXPECT_EQ(objects[0]->indexCount, 18);
    EXPECT_EQ(bufferSize(GL_ELEMENT_ARRAY_BUFFER, objects[0]->indexBuffer), 72);
    EXPECT_EQ(bufferIndices(objects[0]->indexBuffer),
              (std::vector<std::uint32_t>{0, 1, 2, 0, 2, 3, 0, 1, 2, 0, 2, 3, 0, 3, 4, 2, 1, 0}));
}

TEST_F(SceneImportGLTest, NormalsAndTexCoordsAreReadByTheirMappingAndReference)
{
    // Quad (0, 1, 2), (0, 2, 3): polygon vertices 0..5 reach points 0, 1, 2, 0, 2, 3.
    const struct {
        const char* name;
        const char* mapping;
        const char* reference;
        std::vector<double> normals;
        // Index to direct: each index picks a stored value; by control point, indices {1, 0, 1, 0}
        // give points 0 to 3 the normals (0, 1, 0), (1, 0, 0), (0, 1, 0), (1, 0, 0).
        std::vector<std::int32_t> normalIndices;
        // A point that several polygon vertices reach gets their normals summed and normalised: by
        // polygon vertex, direct, point 0 is reached by vertex 0 with (1, 0, 0) and vertex 3 with
        // (0, 1, 0), giving (0.70710677, 0.70710677, 0).
        std::vector<float> expectedNormals;
        std::vector<double> uvs;
        std::vector<std::int32_t> uvIndices;
        // A texture coordinate keeps the value of the first polygon vertex to reach its point: by
        // polygon vertex, direct, vertex 3's (0.25, 0.25) gives way to vertex 0's (0, 0) at point
        // 0.
        std::vector<float> expectedUvs;
        // Only mapping by edge prints the message, and then normals and texture coordinates both
        // stay zero.
        bool message;
    } cases[] = {
        {"by vertice, direct: what exporters write per control point", "ByVertice", "Direct",
         {0, 0, 1, 0, 1, 0, 1, 0, 0, 0, 0, -1}, {},
         {0, 0, 1, 0, 1, 0, 1, 0, 0, 0, 0, -1},
         {0, 0, 1, 0, 1, 1, 0, 1}, {},
         {0, 0, 1, 0, 1, 1, 0, 1}, false},
        {"by control point (the same, as older files name it), index to direct", "ByControlPoint", "IndexToDirect",
         {1, 0, 0, 0, 1, 0}, {1, 0, 1, 0},
         {0, 1, 0, 1, 0, 0, 0, 1, 0, 1, 0, 0},
         {0.5, 0.5, 1, 1}, {1, 1, 0, 0},
         {1, 1, 1, 1, 0.5f, 0.5f, 0.5f, 0.5f}, false},
        {"by polygon vertex, direct", "ByPolygonVertex", "Direct",
         {1, 0, 0, 0, 0, 1, 0, 0, 1, 0, 1, 0, 0, 0, 1, 0, 0, 1},
         {},
         {0.70710677f, 0.70710677f, 0, 0, 0, 1, 0, 0, 1, 0, 0, 1},
         {0, 0, 1, 0, 1, 1, 0.25, 0.25, 1, 1, 0, 1},
         {},
         {0, 0, 1, 0, 1, 1, 0, 1}, false},
        {"by polygon vertex, index to direct", "ByPolygonVertex", "IndexToDirect",
         {0, 0, -1, 0, 0, 1}, {1, 1, 1, 1, 1, 0},
         {0, 0, 1, 0, 0, 1, 0, 0, 1, 0, 0, -1},
         {0, 0, 1, 0, 1, 1, 0, 1}, {0, 1, 2, 0, 2, 3},
         {0, 0, 1, 0, 1, 1, 0, 1}, false},
        {"by polygon vertex, index (the older name of index to direct)", "ByPolygonVertex", "Index",
         {0, 0, -1, 0, 0, 1}, {1, 1, 1, 1, 1, 0},
         {0, 0, 1, 0, 0, 1, 0, 0, 1, 0, 0, -1},
         {0, 0, 1, 0, 1, 1, 0, 1}, {0, 1, 2, 0, 2, 3},
         {0, 0, 1, 0, 1, 1, 0, 1}, false},
        {"by polygon", "ByPolygon", "Direct",
         {0, 0, 1, 1, 0, 0},
         {},
         {0.70710677f, 0, 0.70710677f, 0, 0, 1, 0.70710677f, 0, 0.70710677f, 1, 0, 0},
         {0.5, 0.5, 0.75, 0.75},
         {},
         {0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.75f, 0.75f}, false},
        {"all same", "AllSame", "Direct",
         {0, 1, 0},
         {},
         {0, 1, 0, 0, 1, 0, 0, 1, 0, 0, 1, 0},
         {0.25, 0.75},
         {},
         {0.25f, 0.75f, 0.25f, 0.75f, 0.25f, 0.75f, 0.25f, 0.75f}, false},
        {"no mapping named: by control point", "", "Direct",
         {1, 0, 0, 0, 1, 0, 0, 0, 1, 1, 0, 0},
         {},
         {1, 0, 0, 0, 1, 0, 0, 0, 1, 1, 0, 0},
         {0, 0, 1, 0, 1, 1, 0, 1},
         {},
         {0, 0, 1, 0, 1, 1, 0, 1}, false},
        {"by edge", "ByEdge", "Direct",
         {0, 1, 0, 0, 1, 0, 0, 1, 0, 0, 1, 0, 0, 1, 0},
         {},
         {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
         {1, 1, 1, 1, 1, 1, 1, 1, 1, 1},
         {},
         {0, 0, 0, 0, 0, 0, 0, 0}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Builder::Mesh mesh = quadAsTriangles("BODEN");
        mesh.normals = Builder::LayerElement{c.mapping, c.reference, c.normals, c.normalIndices};
        // Normals and texture coordinates use the same mapping and reference in each case.
        mesh.uvs = Builder::LayerElement{c.mapping, c.reference, c.uvs, c.uvIndices};
        Builder builder;
        builder.addMesh("mesh", Builder::root, at(0, 0, 0), mesh);
        writeScene("scene.fbx", builder);
        resetImport();

        const std::vector<RenderObject*> objects = meshObjects(load("scene.fbx"));
        ASSERT_EQ(objects.size(), 1u) << c.name << ": " << output;
        EXPECT_EQ(output, c.message ? "Other normal reference mode found!\n" : "") << c.name;
        const std::vector<float> normals = bufferFloats(objects[0]->normalBuffer);
        const std::vector<float> uvs = bufferFloats(objects[0]->texCoordBuffer);
        ASSERT_EQ(normals.size(), c.expectedNormals.size()) << c.name;
        ASSERT_EQ(uvs.size(), c.expectedUvs.size()) << c.name;
        // Normals are compared within 1e-6 because they pass through normalisation; texture
        // coordinates must match exactly.
        for (size_t i = 0; i < normals.size(); ++i)
            EXPECT_NEAR(normals[i], c.expectedNormals[i], 1e-6f) << c.name << " normal float " << i;
        for (size_t i = 0; i < uvs.size(); ++i)
            EXPECT_EQ(uvs[i], c.expectedUvs[i]) << c.name << " uv float " << i;
    }
}

TEST_F(SceneImportGLTest, ElementsWithoutMappingReadByControlPointAndWithoutValuesAreAbsent)
{
    const std::vector<float> normalsByPoint = {0, 0, 1, 0, 0, 1, 0, 0, 1, 0, 0, 1};
    const std::vector<float> uvsByPoint = {0, 0, 1, 0, 1, 1, 0, 1};
    const struct {
        const char* name;
        const char* dropped;  // record taken out of both layer elements
        std::vector<float> normals;
        std::vector<float> uvs;
        // Without MappingInformationType both elements are read by control point and nothing is
        // printed; without the Normals array the normals are zero and the message is printed;
        // without the UV array the coordinates are zero and nothing is printed.
        const char* output;
    } cases[] = {
        {"no MappingInformationType", "MappingInformationType", normalsByPoint, uvsByPoint, ""},
        {"no values array", "Normals", std::vector<float>(12, 0.0f), uvsByPoint, "Other normal reference mode found!\n"},
        {"no UV array", "UV", normalsByPoint, std::vector<float>(8, 0.0f), ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Builder builder;
        builder.addMesh("mesh", Builder::root, at(0, 0, 0), quadAsTriangles("BODEN"));
        fbxwriter::FbxNode document = builder.build();
        // Every child of the Geometry record is a candidate element, and each loses its own
        // records named after dropped.
        for (auto& element : document.find("Objects")->find("Geometry")->children) {
            auto& records = element.children;
            records.erase(std::remove_if(records.begin(), records.end(),
                                         [&](const fbxwriter::FbxNode& n) { return n.name == c.dropped; }),
                          records.end());
        }
        // writeScene also takes an edited document instead of a Builder.
        writeScene("scene.fbx", document);
        resetImport();

        const std::vector<RenderObject*> objects = meshObjects(load("scene.fbx"));
        ASSERT_EQ(objects.size(), 1u) << c.name << ": " << output;
        EXPECT_EQ(output, c.output) << c.name;
        EXPECT_EQ(bufferFloats(objects[0]->normalBuffer), c.normals) << c.name;
        EXPECT_EQ(bufferFloats(objects[0]->texCoordBuffer), c.uvs) << c.name;
    }
}

TEST_F(SceneImportGLTest, PolygonNamingNoControlPointIsDroppedAndTheRestDrawn)
{
    const struct {
        const char* name;
        // Control points are 0 to 3, so 4 and above name none; a polygon using one is dropped
        // whole, even at the int maximum, and the rest keep their order.
        std::vector<std::vector<std::int32_t>> polygons;
        std::vector<std::uint32_t> indices;  // of the mesh with the bad polygon
    } cases[] = {
        {"index one past the points", {{0, 1, 2}, {0, 2, 4}, {0, 2, 3}}, {0, 1, 2, 0, 2, 3}},
        {"largest index", {{0, 2147483647, 2}, {0, 2, 3}}, {0, 2, 3}},
        {"every polygon bad", {{4, 5, 6}}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Builder::Mesh bad = quadAsTriangles("BODEN");
        bad.polygons = c.polygons;
        bad.normals.reset();
        bad.uvs.reset();
        Builder builder;
        const std::int64_t first = builder.addMesh("bad", Builder::root, at(0, 0, 0), bad);
        // The good mesh is a child of the bad one, so conversion must carry on past the dropped
        // polygons to the next node.
        builder.addMesh("good", first, at(1, 0, 0), quadAsTriangles("BODEN"));
        // Both file formats must drop the same polygons.
        for (FbxFormat format : {FbxFormat::Ascii, FbxFormat::Binary}) {
            writeScene("scene.fbx", builder, format);
            resetImport();
            const std::vector<RenderObject*> objects = meshObjects(load("scene.fbx"));
            // The bad mesh still gives an object, even when every polygon is dropped and it has no
            // indices.
            ASSERT_EQ(objects.size(), 2u) << c.name << ": " << output;
            EXPECT_EQ(objects[0]->indexCount, int(c.indices.size())) << c.name;
            EXPECT_EQ(bufferIndices(objects[0]->indexBuffer), c.indices) << c.name;
            EXPECT_EQ(objects[1]->indexCount, 6) << c.name;
            EXPECT_EQ(bufferIndices(objects[1]->indexBuffer), (std::vector<std::uint32_t>{0, 1, 2, 0, 2, 3})) << c.name;
            EXPECT_NO_GL_ERROR(c.name);
        }
    }
}

TEST_F(SceneImportGLTest, MeshesWithoutDataStillGetSizedBuffers)
{
    Builder::Mesh noNormals = quadAsTriangles("BODEN");
    noNormals.normals.reset();
    Builder::Mesh bare = quadAsTriangles("BODEN");
    bare.normals.reset();
    bare.uvs.reset();
    Builder::Mesh empty;
    empty.name = "BODEN";

    const struct {
        const char* name;
        const Builder::Mesh* mesh;
        bool dropLayer;  // the Geometry loses its "Layer" record
        GLint points;
        // Buffers are sized from the point and index counts even with no normals, no elements or
        // no layer; the empty mesh gets zero-sized buffers.
        int indexCount;
    } cases[] = {
        {"no normal element", &noNormals, false, 4, 6},
        {"no elements at all", &bare, false, 4, 6},
        {"no layer", &bare, true, 4, 6},
        {"no points, no polygons", &empty, false, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Builder builder;
        builder.addMesh("mesh", Builder::root, at(0, 0, 0), *c.mesh);
        fbxwriter::FbxNode document = builder.build();
        if (c.dropLayer) {
            auto& geometry = *document.find("Objects")->find("Geometry");
            auto& records = geometry.children;
            records.erase(std::remove_if(records.begin(), records.end(),
                                         [](const fbxwriter::FbxNode& n) { return n.name == "Layer"; }),
                          records.end());
        }
        writeScene("scene.fbx", document);
        resetImport();

        const std::vector<RenderObject*> objects = meshObjects(load("scene.fbx"));
        ASSERT_EQ(objects.size(), 1u) << c.name << ": " << output;
        // No case has a normal element, so each prints the normal message.
        EXPECT_EQ(output, "Other normal reference mode found!\n") << c.name;
        const RenderObject& object = *objects[0];
        EXPECT_EQ(bufferSize(GL_ARRAY_BUFFER, object.vertexBuffer), 12 * c.points) << c.name;
        EXPECT_EQ(bufferSize(GL_ARRAY_BUFFER, object.normalBuffer), 12 * c.points) << c.name;
        EXPECT_EQ(bufferSize(GL_ARRAY_BUFFER, object.texCoordBuffer), 8 * c.points) << c.name;
        EXPECT_EQ(bufferSize(GL_ELEMENT_ARRAY_BUFFER, object.indexBuffer), 4 * c.indexCount) << c.name;
        EXPECT_EQ(object.indexCount, c.indexCount) << c.name;
        // The normal buffer holds only zeros in every case.
        for (float value : bufferFloats(object.normalBuffer))
            EXPECT_EQ(value, 0.0f) << c.name;
        EXPECT_NO_GL_ERROR(c.name);
    }
}
