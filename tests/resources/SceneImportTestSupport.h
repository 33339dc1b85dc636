// Shared ground for the scene import tests: a scratch working folder holding
// the viewer's data (both shaders, the sky faces, the "BODEN" image), fresh
// camera globals, FBX fixtures written with the tools' writer, and read-back
// of GL buffers.
#pragma once

#include "resources/ResourceManager.h"
#include "tests/resources/ResourceTestSupport.h"
#include "tests/support/GlTestContext.h"
#include "tools/FbxSceneBuilder.h"
#include "tools/FbxWriter.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class RenderObject;
class Scene;

namespace scene_import_test {

using Builder = fbxwriter::FbxSceneBuilder;

Builder::Transform at(double x, double y, double z);

// Four points in the z = 0 plane, two triangles (0, 1, 2) and (0, 2, 3).
Builder::Mesh quadAsTriangles(const std::string& name);

class SceneImportFixture : public testing_gl::GlTest {
protected:
    void SetUp() override;
    void TearDown() override;
    // A fresh manager and camera list for the next case of a table.
    void resetImport();

    // Writes the builder's scene; ASCII 7400 unless told.
    void writeScene(const std::string& path, const Builder& builder,
                    fbxwriter::FbxFormat format = fbxwriter::FbxFormat::Ascii);
    void writeScene(const std::string& path, const fbxwriter::FbxNode& document,
                    fbxwriter::FbxFormat format = fbxwriter::FbxFormat::Ascii);

    // loadScene with its console output kept in `output`; the scene is
    // owned by the fixture.
    Scene* load(const std::string& path);
    // The render objects after the sky box, in order; fails if any child
    // after the first is not one, or the first is not the sky box.
    std::vector<RenderObject*> meshObjects(Scene* scene);

    std::unique_ptr<resource_test::ScratchFolder> folder;
    std::unique_ptr<ResourceManager> manager;
    std::unique_ptr<Scene> loaded;
    std::string output;
};

GLint bufferSize(GLenum target, std::uint32_t buffer);
std::vector<float> bufferFloats(std::uint32_t buffer);
std::vector<std::uint32_t> bufferIndices(std::uint32_t buffer);

}  // namespace scene_import_test
