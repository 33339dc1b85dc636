// The three shader programs of data/shaders on the real GL, loaded by the
// viewer's resource manager and drawn by its own objects: they compile and
// link, fill the G-buffer as the SSAO pass expects, and the SSAO pass darkens
// creases, leaves open ground and sky alone and shows ten different views.
#include "resources/ResourceManager.h"
#include "scene/Camera.h"
#include "scene/Globals.h"
#include "scene/RenderObject.h"
#include "scene/Scene.h"
#include "tests/support/GlTestContext.h"
#include "harness/SsaoRig.h"
#include "tools/FbxWriter.h"
#include "tools/MeshBuilder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <set>

using namespace harness;

namespace {

GLuint solidTexture(unsigned char r, unsigned char g, unsigned char b)
{
    GLuint texture = 0;
    const unsigned char texel[4] = {r, g, b, 255};
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, texel);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    return texture;
}

// Screen pixel of a world point (y from the bottom).
struct Pixel {
    int x, y;
};

// A floor, a long wall standing on it, a pillar close to the camera, a tower
// off to the left, and a far block beyond the sky cube's faces but inside the
// far plane, written as a scene file and imported as the viewer imports its
// scene.
class SsaoScene : public testing_gl::GlTest {
protected:
    static constexpr int width = 320, height = 240;

    void SetUp() override
    {
        GlTest::SetUp();
        MeshBuilder floor, wall, pillar, tower, farBlock;
        floor.addBox({-30, -1, -30}, {30, 0, 30}, UvMapping::tiled(4));
        wall.addBox({-12, 0, -2}, {12, 4, -1}, UvMapping::tiled(4));
        pillar.addBox({2.5, 0, 3}, {3.5, 6, 4}, UvMapping::tiled(4));
        tower.addBox({-12, 0, 2}, {-10, 5, 8}, UvMapping::tiled(4));
        farBlock.addBox({-20, 0, -160}, {20, 30, -150}, UvMapping::tiled(4));
        fbxwriter::FbxSceneBuilder builder;
        int part = 0;
        for (const MeshBuilder* mesh : {&floor, &wall, &pillar, &tower, &farBlock})
            builder.addMesh("part" + std::to_string(++part), fbxwriter::FbxSceneBuilder::root, {},
                            mesh->toFbxMesh("BODEN"));
        // One file per test: ctest runs the tests of this fixture side by side.
        const std::string file = (std::filesystem::current_path() /
                                  (std::string("ssao_scene_") +
                                   testing::UnitTest::GetInstance()->current_test_info()->name() + ".fbx"))
                                     .string();
        std::string error;
        ASSERT_TRUE(fbxwriter::saveFbx(file, builder.build(), fbxwriter::FbxFormat::Binary, 7400, error)) << error;

        rig = std::make_unique<SsaoRig>(width, height);
        ASSERT_TRUE(rig->complete());
        Scene* scene = rig->loadScene(file);
        std::filesystem::remove(file);
        ASSERT_NE(scene, nullptr);
        for (const char* shader : {"shaders/simple.shader", "shaders/sky.shader", "shaders/ssao.shader"})
            ASSERT_EQ(programProblems(resourceManager->loadShader(shader)), "") << shader;
        // One flat colour instead of the material's image, so that colours read back exactly.
        colour = solidTexture(200, 100, 50);
        int objects = 0;
        for (RenderNode* child : scene->children) {
            if (auto* object = dynamic_cast<RenderObject*>(child)) {
                object->texture = static_cast<std::int32_t>(colour);
                ++objects;
            }
        }
        ASSERT_EQ(objects, 5);
    }

    void TearDown() override
    {
        rig.reset();
        glDeleteTextures(1, &colour);
    }

    std::vector<unsigned char> render(int mode, float radius = 1.5f)
    {
        rig->look(view);
        rig->renderGeometry();
        rig->resolve(mode, radius);
        EXPECT_NO_GL_ERROR("rendering mode " + std::to_string(mode));
        return rig->readImage();
    }

    Pixel project(Vec3 p) const
    {
        const Vec3 forward = normalized(view.target - view.eye);
        const Vec3 right = normalized(cross(forward, {0, 1, 0}));
        const Vec3 up = cross(right, forward);
        const Vec3 d = p - view.eye;
        const double depth = dot(d, forward);
        const double f = 1.0 / std::tan(rig->camera().fov * 3.14159265358979 / 360.0);
        const double x = dot(d, right) * f * height / width / depth, y = dot(d, up) * f / depth;
        return {static_cast<int>((x * 0.5 + 0.5) * width), static_cast<int>((y * 0.5 + 0.5) * height)};
    }

    static int red(const std::vector<unsigned char>& image, Pixel p) { return image[(p.y * width + p.x) * 3]; }

    // Mean red value over a square of side 2r + 1 around p.
    static double meanRed(const std::vector<unsigned char>& image, Pixel p, int r)
    {
        double sum = 0;
        int count = 0;
        for (int y = p.y - r; y <= p.y + r; ++y)
            for (int x = p.x - r; x <= p.x + r; ++x, ++count)
                sum += image[(y * width + x) * 3];
        return sum / count;
    }

    View view{{0, 4.5, 11}, {0, 0.5, -1}};
    GLuint colour = 0;
    std::unique_ptr<SsaoRig> rig;
};

}  // namespace

TEST(ShaderFiles, DescribeTwoStagesWithoutTrailingLineFeed)
{
    struct {
        const char* name;
        const char* file;
    } cases[] = {{"scene", "shaders/simple.shader"}, {"sky", "shaders/sky.shader"}, {"ssao", "shaders/ssao.shader"}};
    for (const auto& c : cases) {
        std::ifstream in(dataPath(c.file), std::ios::binary);
        const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
        const std::size_t lineFeed = text.find('\n');
        ASSERT_NE(lineFeed, std::string::npos) << c.name;
        EXPECT_EQ(text.find('\n', lineFeed + 1), std::string::npos) << c.name << ": the fragment path ends the file";
        EXPECT_EQ(text.find('\r'), std::string::npos) << c.name;
        for (const std::string& stage : {text.substr(0, lineFeed), text.substr(lineFeed + 1)}) {
            std::ifstream source(dataPath(stage));
            std::string firstLine;
            std::getline(source, firstLine);
            EXPECT_EQ(firstLine, "#version 120") << c.name << ": " << stage;
        }
    }
}

class ShadersGLTest : public testing_gl::GlTest {
protected:
    void SetUp() override
    {
        GlTest::SetUp();
        rig = std::make_unique<SsaoRig>(8, 8);
    }
    void TearDown() override { rig.reset(); }

    std::unique_ptr<SsaoRig> rig;
};

TEST_F(ShadersGLTest, EveryProgramCompilesAndLinks)
{
    struct {
        const char* name;
        const char* file;
        std::vector<const char*> uniforms;
    } cases[] = {
        {"scene", "shaders/simple.shader", {}},
        {"sky", "shaders/sky.shader", {"cameraRange"}},
        {"ssao", "shaders/ssao.shader",
         {"texture0", "texture1", "texture2", "texture3", "viewPort", "viewFrustum", "radius", "renderMode"}},
    };
    for (const auto& c : cases) {
        const int program = resourceManager->loadShader(c.file);
        ASSERT_EQ(programProblems(program), "") << c.name;
        for (const char* uniform : c.uniforms)
            EXPECT_GE(glGetUniformLocation(GLuint(program), uniform), 0) << c.name << " uses " << uniform;
        EXPECT_NO_GL_ERROR(c.name);
    }
}

TEST_F(SsaoScene, GeometryPassWritesColourPositionNormalAndMarksTheSky)
{
    render(1);
    const auto colourBuffer = rig->readAttachment(0);
    const auto positions = rig->readAttachment(1);
    const auto normals = rig->readAttachment(2);

    const Pixel open = project({-3, 0, 5});
    const std::size_t at = (static_cast<std::size_t>(open.y) * width + open.x) * 4;
    EXPECT_NEAR(colourBuffer[at], 200 / 255.0, 0.01);
    // View space: the floor point lies in front of the eye at about its true distance.
    const double distance = length(Vec3{-3, 0, 5} - view.eye);
    EXPECT_NEAR(std::sqrt(positions[at] * positions[at] + positions[at + 1] * positions[at + 1] +
                          positions[at + 2] * positions[at + 2]),
                distance, 0.5);
    EXPECT_LT(positions[at + 2], 0.0f);
    // The floor's normal is the view's up, tilted towards the eye; alpha marks geometry.
    const Vec3 n{normals[at] * 2 - 1.0, normals[at + 1] * 2 - 1.0, normals[at + 2] * 2 - 1.0};
    EXPECT_NEAR(length(n), 1.0, 0.02);
    EXPECT_GT(n.y, 0.8);
    EXPECT_GT(n.z, 0.0);
    EXPECT_EQ(normals[at + 3], 1.0f);

    // The top row is sky: alpha 0, and its position lies far behind the far plane.
    const std::size_t top = (static_cast<std::size_t>(height - 1) * width + width / 2) * 4;
    EXPECT_EQ(normals[top + 3], 0.0f);
    EXPECT_NEAR(positions[top + 2], -2 * rig->camera().farPlane, 0.5);
}

TEST_F(SsaoScene, GeometryBeyondTheSkyCubeStaysInFrontOfTheSky)
{
    // The far block stands 160 away: behind the sky cube's faces (about 115) yet
    // inside the far plane, so it must be drawn, not hidden by the sky.
    view = {{0, 20, 0}, {0, 15, -150}};
    render(3);
    const auto normals = rig->readAttachment(2);
    const Pixel block = project({0, 15, -150});
    EXPECT_EQ(normals[(static_cast<std::size_t>(block.y) * width + block.x) * 4 + 3], 1.0f);
}

TEST_F(SsaoScene, OcclusionDarkensCreasesNotOpenGroundOrSky)
{
    const auto occlusion = render(6);
    const double crease = meanRed(occlusion, project({-3, 0.1, -0.9}), 1);
    const double open = meanRed(occlusion, project({-3, 0, 5}), 2);
    EXPECT_LT(crease, 0.8 * 255) << "ground against the wall";
    EXPECT_GT(open, 0.97 * 255) << "open floor";
    EXPECT_EQ(red(occlusion, {width / 2, height - 1}), 255) << "sky";

    // No acne: a patch of open floor is evenly lit, pixel by pixel.
    const Pixel centre = project({-2.5, 0, 4.5});
    int dark = 0;
    for (int y = centre.y - 6; y <= centre.y + 6; ++y)
        for (int x = centre.x - 6; x <= centre.x + 6; ++x)
            dark += red(occlusion, {x, y}) < 0.92 * 255;
    EXPECT_EQ(dark, 0);
}

TEST_F(SsaoScene, RangeCheckKeepsTheForegroundFromDarkeningTheBackground)
{
    // The wall face just beside the pillar's silhouette: the pillar stands four
    // units in front of it, far outside the radius.
    const Pixel beside = project({3.6, 2.5, -1});
    const double checked = meanRed(render(6), beside, 1);
    const double unchecked = meanRed(render(7), beside, 1);
    EXPECT_GT(checked, 0.9 * 255);
    EXPECT_LT(unchecked, checked - 20);
}

TEST_F(SsaoScene, FloorBesideAFaceSeenNearlyEdgeOnIsShadedAsWhenTheFaceIsSeen)
{
    // Looking along the tower's side, the face is a few pixels wide, and most
    // steps that enter the tower meet its front face, several radii nearer the
    // camera, just as steps behind a foreground object would. Without a look
    // between the steps the floor there came out 40 levels lighter than with
    // the face in plain view.
    const Vec3 floor{-9.6, 0, 4};
    view = {{-5, 6, 16}, {-10, 0, 2}};
    const double faceSeen = meanRed(render(6), project(floor), 2);
    view = {{-8.8, 7, 16}, {-10, 0, 2}};
    const double edgeOn = meanRed(render(6), project(floor), 2);
    EXPECT_LT(faceSeen, 0.8 * 255);
    EXPECT_LT(edgeOn, faceSeen + 28);
}

TEST_F(SsaoScene, FinalImageIsColourTimesOcclusion)
{
    const auto colourOnly = render(3);
    const auto occlusion = render(6);
    const auto final = render(1);
    const Pixel probes[] = {project({-3, 0.1, -0.9}), project({-3, 0, 5}),
                            project({0, 2, -1})};
    for (const Pixel& p : probes) {
        for (int channel = 0; channel < 3; ++channel) {
            const std::size_t i = (static_cast<std::size_t>(p.y) * width + p.x) * 3 + channel;
            EXPECT_NEAR(final[i], colourOnly[i] * occlusion[(p.y * width + p.x) * 3] / 255.0, 2.0)
                << "pixel " << p.x << "," << p.y << " channel " << channel;
        }
    }
}

TEST_F(SsaoScene, EveryRenderModeShowsSomethingElse)
{
    std::set<std::vector<unsigned char>> images;
    for (int mode = 1; mode <= 10; ++mode) {
        const auto image = render(mode);
        rig->saveImage("ssao_scene_mode" + std::to_string(mode) + ".png");
        EXPECT_TRUE(images.insert(image).second) << "mode " << mode << " repeats an earlier mode";
    }
}

TEST_F(SsaoScene, RadiusWidensTheDarkenedBand)
{
    // 0.8 in front of the wall: untouched at a small radius, shaded at a large one.
    const Pixel p = project({-3, 0, -0.2});
    const double small = meanRed(render(6, 0.5f), p, 1);
    const double large = meanRed(render(6, 3.0f), p, 1);
    EXPECT_GT(small, 0.97 * 255);
    EXPECT_LT(large, small - 15);
}
