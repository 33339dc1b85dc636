// The demo scene through the viewer's two passes, with the generated textures
// and the shipped shaders: from points of the camera path the sky fills the
// top, textured ruins the bottom, and the occlusion view shows dark creases.
// Each view is also saved as demo_camera<N>_mode<M>.png beside the test.
#include "tests/support/GlTestContext.h"
#include "tests/tools/SsaoRig.h"
#include "tools/DemoScene.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>

using namespace ssaotest;

namespace {

// The viewer's material table (mesh name to image), as far as the scene uses it.
const std::map<std::string, std::string> materials = {
    {"BODEN", "textures/gras_1.bmp"},           {"LAGERFEUER", "textures/lagerfeuer01.tga"},
    {"MAUER_SW", "textures/mauer_sw.tga"},      {"WEINTURM", "textures/weinturm.tga"},
    {"AUSSICHTSTURM", "textures/aussichtsturm.tga"}, {"HAUPTHAUS", "textures/haupthaus.tga"},
    {"DACH", "textures/haupthaus_dach.tga"},    {"gemaelde_marvek", "textures/gemaelde.tga"},
    {"gemaelde_dobel", "textures/gemaelde.tga"}, {"gemaelde_lune", "textures/gemaelde.tga"},
    {"TURM", "textures/turm.tga"},              {"CONTAINER", "textures/containers.tga"},
    {"WAFFENKAMMER", "textures/waffenkammer.tga"}, {"VORHANG", "textures/stoff.tga"},
    {"WEBS", "textures/cobweb4.tga"},           {"STECKBRIEFE", "textures/steckbriefe.tga"},
    {"MOBILIAR", "textures/table.tga"},         {"MAUER_SO", "textures/mauer_so.tga"},
    {"SCHMIEDE", "textures/schmiede.tga"},      {"BANNER", "textures/soldknechte_banner.tga"},
    {"FLORA", "textures/flora.tga"},            {"BAUM", "textures/tree_redbrown.tga"},
};

class DemoSceneGLTest : public testing_gl::GlTest {
protected:
    static constexpr int width = 480, height = 360;

    static void SetUpTestSuite()
    {
        GlTest::SetUpTestSuite();
        demo = new DemoScene(buildDemoScene());
    }
    static void TearDownTestSuite()
    {
        delete demo;
        demo = nullptr;
    }

    void SetUp() override
    {
        GlTest::SetUp();
        std::string log;
        scene = buildProgram("shaders/simple.shader", log);
        sky = buildProgram("shaders/sky.shader", log);
        ssao = buildProgram("shaders/ssao.shader", log);
        ASSERT_TRUE(scene && sky && ssao) << log;
        cubeMap = loadCubeMap("textures/cubemap_autumn/");
        for (const auto& [name, path] : materials) {
            const int texture = loadTexture(path);
            ASSERT_GT(texture, 0) << path;
            textures[name] = static_cast<GLuint>(texture);
        }
        const int loaded = loadTexture("textures/noise.png");
        ASSERT_GT(loaded, 0);
        noise = static_cast<GLuint>(loaded);
        rig = std::make_unique<SsaoRig>(width, height);
        ASSERT_TRUE(rig->complete());
    }

    void TearDown() override { rig.reset(); }

    void drawScene(const View& view)
    {
        rig->beginGeometry(view);
        rig->drawSky(sky, cubeMap);
        for (const SceneMesh& m : demo->meshes) {
            const auto& t = m.transform;
            rig->drawMesh(m.mesh, scene, textures.at(m.meshName), {t.translation[0], t.translation[1], t.translation[2]},
                          t.rotation[1], t.scaling[0]);
        }
        EXPECT_NO_GL_ERROR("geometry pass");
    }

    static DemoScene* demo;
    GLuint scene = 0, sky = 0, ssao = 0, cubeMap = 0, noise = 0;
    std::map<std::string, GLuint> textures;
    std::unique_ptr<SsaoRig> rig;
};

DemoScene* DemoSceneGLTest::demo = nullptr;

}  // namespace

TEST_F(DemoSceneGLTest, SkyAboveRuinsBelowAndOcclusionInTheCreases)
{
    for (int point : {0, 3, 6}) {
        const View view{demo->cameraPath[point], demo->cameraAim};
        drawScene(view);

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
            rig->resolve(ssao, noise, mode, 1.5f);
            savePng("demo_" + where + "_mode" + std::to_string(mode) + ".png", rig->readImage(), width, height);
        }

        rig->resolve(ssao, noise, 6, 1.5f);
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
