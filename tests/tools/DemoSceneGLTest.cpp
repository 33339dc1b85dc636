// The demo scene as the viewer shows it: imported from the generated file by
// the resource manager with its textures and the shipped shaders, and drawn
// through the viewer's two passes. From points of the scene's camera path the
// sky fills the top, textured ruins the bottom, and the occlusion view shows
// dark creases. Each view is also saved as demo_camera<N>_mode<M>.png beside the test.
#include "resources/ResourceManager.h"
#include "scene/FollowCamera.h"
#include "scene/Globals.h"
#include "scene/RenderObject.h"
#include "scene/Scene.h"
#include "tests/support/GlTestContext.h"
#include "harness/SsaoRig.h"

#include <gtest/gtest.h>

#include <memory>

using namespace harness;

namespace {

Vec3 toVec3(const Vector3& v)
{
    return {v.x, v.y, v.z};
}

class DemoSceneGLTest : public testing_gl::GlTest {
protected:
    static constexpr int width = 480, height = 360;

    void SetUp() override
    {
        GlTest::SetUp();
        rig = std::make_unique<SsaoRig>(width, height);
        ASSERT_TRUE(rig->complete());
        Scene* scene = rig->loadScene("models/divazivor/divazivor.fbx");
        ASSERT_NE(scene, nullptr);
        for (const char* shader : {"shaders/simple.shader", "shaders/sky.shader", "shaders/ssao.shader"})
            ASSERT_EQ(programProblems(resourceManager->loadShader(shader)), "") << shader;
        int objects = 0;
        for (RenderNode* child : scene->children) {
            if (auto* object = dynamic_cast<RenderObject*>(child)) {
                EXPECT_GT(object->texture, 0) << "render object " << objects << " has no image";
                ++objects;
            }
        }
        ASSERT_GT(objects, 0);
        path = dynamic_cast<FollowCamera*>(activeCamera);
        ASSERT_NE(path, nullptr) << "the scene's camera path";
    }

    void TearDown() override { rig.reset(); }

    std::unique_ptr<SsaoRig> rig;
    FollowCamera* path = nullptr;
};

}  // namespace

TEST_F(DemoSceneGLTest, SkyAboveRuinsBelowAndOcclusionInTheCreases)
{
    for (int point : {0, 3, 6}) {
        rig->look({toVec3(path->pathPoints[point]), toVec3(path->target)});
        rig->renderGeometry();
        EXPECT_NO_GL_ERROR("geometry pass");

        // G-buffer alpha: 0 for sky, 1 for geometry.
        const auto normals = rig->readAttachment(2);
        auto skyShare = [&](int fromRow, int toRow) {
            int skyPixels = 0;
            for (int y = fromRow; y < toRow; ++y)
                for (int x = 0; x < width; ++x)
                    skyPixels += normals[(static_cast<std::size_t>(y) * width + x) * 4 + 3] == 0.0f;
            return double(skyPixels) / ((toRow - fromRow) * width);
        };
        const std::string where = "camera" + std::to_string(point + 1);
        EXPECT_GT(skyShare(height * 9 / 10, height), 0.6) << where << ": sky at the top";
        EXPECT_LT(skyShare(0, height / 2), 0.02) << where << ": ground and ruins below";

        for (int mode = 1; mode <= 10; ++mode) {
            rig->resolve(mode, 1.5f);
            rig->saveImage("demo_" + where + "_mode" + std::to_string(mode) + ".png");
        }

        rig->resolve(6, 1.5f);
        const auto occlusion = rig->readImage();
        int dark = 0, bright = 0, geometry = 0;
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                const std::size_t i = static_cast<std::size_t>(y) * width + x;
                if (normals[i * 4 + 3] == 0.0f)
                    continue;
                ++geometry;
                dark += occlusion[i * 3] < 150;
                bright += occlusion[i * 3] > 245;
            }
        }
        EXPECT_GT(double(dark) / geometry, 0.01) << where << ": creases are darkened";
        EXPECT_GT(double(bright) / geometry, 0.5) << where << ": open surfaces stay light";
    }
}
