/*
 * Support code for scene import tests: it builds small FBX inputs, runs the import and inspects
 * the resulting scene and GL buffers. SceneImportFixture sets up GL, a scratch folder holding
 * shader and texture files, a camera list and a ResourceManager. Tests write a document with
 * writeScene, import it with load, then check it with meshObjects and the buffer readers. The
 * fixture deletes the cameras in cameraList, and resetImport clears that state so a later load
 * starts fresh.
 */
#include "tests/resources/SceneImportTestSupport.h"

#include "scene/Camera.h"
#include "scene/Globals.h"
#include "scene/RenderObject.h"
#include "scene/Scene.h"
#include "scene/SkyBox.h"

#include <list>

using namespace resource_test;

namespace scene_import_test {

// Only the translation is set; every other Transform field keeps the Builder defaults.
Builder::Transform at(double x, double y, double z)
{
    Builder::Transform transform;
    transform.translation[0] = x;
    transform.translation[1] = y;
    transform.translation[2] = z;
    return transform;
}

// The unit square in the z = 0 plane is split along the 0–2 diagonal into two triangles. There is
// one +Z normal (12 floats) and one UV (8 floats) per position, so all three arrays cover the same
// four vertices.
Builder::Mesh quadAsTriangles(const std::string& name)
{
    Builder::Mesh mesh;
    mesh.name = name;
    mesh.positions = {0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0};
    mesh.polygons = {{0, 1, 2}, {0, 2, 3}};
    Builder::LayerElement normals;
    normals.values = {0, 0, 1, 0, 0, 1, 0, 0, 1, 0, 0, 1};
    mesh.normals = normals;
    Builder::LayerElement uvs;
    uvs.values = {0, 0, 1, 0, 1, 1, 0, 1};
    mesh.uvs = uvs;
    return mesh;
}

void SceneImportFixture::SetUp()
{
    // GL is set up first, then the scratch folder and the image libraries, before any file is
    // written.
    GlTest::SetUp();
    folder = std::make_unique<ScratchFolder>();
    initImageLibraries();

    writeFile("shaders/vs.glsl", std::string("#version 110\nvoid main() { gl_Position = ftransform(); }\n"));
    writeFile("shaders/fs.glsl", std::string("#version 110\nvoid main() { gl_FragColor = vec4(1.0); }\n"));
    // Each .shader file lists the vertex source path, then the fragment source path, one per line.
    writeFile("shaders/simple.shader", std::string("shaders/vs.glsl\nshaders/fs.glsl"));
    writeFile("shaders/sky.shader", std::string("shaders/vs.glsl\nshaders/fs.glsl"));
    const char* const faces[6] = {"positive_x.png", "negative_x.png", "positive_y.png",
                                  "negative_y.png", "positive_z.png", "negative_z.png"};
    for (const char* face : faces)
        saveRgbImage(std::string("textures/cubemap_autumn/") + face, 2, 2, std::vector<uint8_t>(12, 120));
    saveRgbImage("textures/gras_1.bmp", 2, 2, std::vector<uint8_t>(12, 60));

    cameraList = new std::list<Camera*>();
    activeCamera = nullptr;
    manager = std::make_unique<ResourceManager>();
}

void SceneImportFixture::TearDown()
{
    // The loaded scene and the manager are released before the cameras are deleted, and the
    // scratch folder is removed last.
    loaded.reset();
    manager.reset();
    if (cameraList) {
        for (Camera* camera : *cameraList)
            delete camera;
        delete cameraList;
    }
    cameraList = nullptr;
    activeCamera = nullptr;
    folder.reset();
}

// cameraList is dereferenced here without a check, so this may only run between SetUp and
// TearDown.
void SceneImportFixture::resetImport()
{
    loaded.reset();
    for (Camera* camera : *cameraList)
        delete camera;
    cameraList->clear();
    activeCamera = nullptr;
    manager = std::make_unique<ResourceManager>();
}

void SceneImportFixture::writeScene(const std::string& path, const Builder& builder, fbxwriter::FbxFormat format)
{
    writeScene(path, builder.build(), format);
}

void SceneImportFixture::writeScene(const std::string& path, const fbxwriter::FbxNode& document,
                                    fbxwriter::FbxFormat format)
{
    std::string error;
    // ASSERT_TRUE only leaves this helper on failure, with the writer's error text in the message.
    ASSERT_TRUE(fbxwriter::saveFbx(path, document, format, 7400, error)) << error;
}

Scene* SceneImportFixture::load(const std::string& path)
{
    StdoutCapture capture;
    // loaded owns the scene and replaces any earlier one, so the returned pointer, which may be
    // null, is valid only until the next load, reset or TearDown.
    loaded.reset(manager->loadScene(path));
    output = capture.text();
    return loaded.get();
}

std::vector<RenderObject*> SceneImportFixture::meshObjects(Scene* scene)
{
    std::vector<RenderObject*> objects;
    if (!scene) {
        ADD_FAILURE() << "no scene";
        return objects;
    }
    bool first = true;
    // The first child must be the sky box and is skipped. Every later child must be a RenderObject
    // with no children. Children of the wrong type are reported and left out of the result.
    for (RenderNode* child : scene->children) {
        if (first) {
            EXPECT_NE(dynamic_cast<SkyBox*>(child), nullptr) << "the first child is not the sky box";
            first = false;
            continue;
        }
        auto* object = dynamic_cast<RenderObject*>(child);
        EXPECT_NE(object, nullptr) << "a child after the sky box is not a render object";
        if (object) {
            EXPECT_TRUE(object->children.empty()) << "render objects are all direct children of the scene";
            objects.push_back(object);
        }
    }
    return objects;
}

GLint bufferSize(GLenum target, std::uint32_t buffer)
{
    // The size is in bytes. It stays -1 if the query writes nothing.
    GLint size = -1;
    glBindBuffer(target, buffer);
    glGetBufferParameteriv(target, GL_BUFFER_SIZE, &size);
    glBindBuffer(target, 0);
    return size;
}

namespace {

template <typename T>
std::vector<T> bufferContents(GLenum target, std::uint32_t buffer)
{
    const GLint size = bufferSize(target, buffer);
    // The byte size is divided by sizeof(T), so 48 bytes gives 12 floats. A size of zero or less
    // gives an empty vector and skips the read.
    std::vector<T> values(size > 0 ? size_t(size) / sizeof(T) : 0);
    glBindBuffer(target, buffer);
    if (!values.empty())
        glGetBufferSubData(target, 0, GLsizeiptr(values.size() * sizeof(T)), values.data());
    glBindBuffer(target, 0);
    return values;
}

}  // namespace

std::vector<float> bufferFloats(std::uint32_t buffer)
{
    return bufferContents<float>(GL_ARRAY_BUFFER, buffer);
}

std::vector<std::uint32_t> bufferIndices(std::uint32_t buffer)
{
    return bufferContents<std::uint32_t>(GL_ELEMENT_ARRAY_BUFFER, buffer);
}

}  // namespace scene_import_test
