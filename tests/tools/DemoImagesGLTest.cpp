// The generated images as the viewer loads them, through its resource manager
// and DevIL into GL: every texture loads the right way up, repeated textures
// have no seams, the sky's faces are square 8-bit RGB and the GL cube map shows
// the sky we painted in every direction, and the noise holds sixteen distinct
// unit rotations.
#include "app/PostProQuad.h"
#include "resources/ResourceManager.h"
#include "scene/Globals.h"
#include "tests/support/GlTestContext.h"
#include "harness/SsaoRig.h"
#include "tools/DemoTextures.h"
#include "tools/SkySphere.h"

#include <gtest/gtest.h>

#include <IL/il.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <set>

using namespace harness;

namespace {

struct Texels {
    int width = 0, height = 0;
    std::vector<unsigned char> rgba;  // bottom row (t = 0) first

    const unsigned char* at(int x, int y) const { return &rgba[(static_cast<std::size_t>(y) * width + x) * 4]; }
};

// The manager binds a texture only when it first loads it.
Texels readTexture(int texture)
{
    Texels t;
    glBindTexture(GL_TEXTURE_2D, GLuint(texture));
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &t.width);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_HEIGHT, &t.height);
    t.rgba.resize(static_cast<std::size_t>(t.width) * t.height * 4);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, t.rgba.data());
    return t;
}

// How much the step across the wrap (last line to first) exceeds the largest
// step between neighbouring lines inside the image. A pattern that repeats has
// no step at the wrap that it does not also have somewhere inside.
double seamExcess(const Texels& t, bool acrossColumns)
{
    const int n = acrossColumns ? t.width : t.height, m = acrossColumns ? t.height : t.width;
    double largestInside = 0, seam = 0;
    for (int i = 0; i < n; ++i) {
        double step = 0;
        for (int j = 0; j < m; ++j) {
            const unsigned char* a = acrossColumns ? t.at(i, j) : t.at(j, i);
            const unsigned char* b = acrossColumns ? t.at((i + 1) % n, j) : t.at(j, (i + 1) % n);
            for (int c = 0; c < 3; ++c)
                step += std::abs(int(a[c]) - int(b[c]));
        }
        if (i == n - 1)
            seam = step;
        else
            largestInside = std::max(largestInside, step);
    }
    return seam / largestInside;
}

class DemoImagesGLTest : public testing_gl::GlTest {
protected:
    void SetUp() override
    {
        GlTest::SetUp();
        rig = std::make_unique<SsaoRig>(4, 4);
        ASSERT_TRUE(rig->complete());
    }
    void TearDown() override { rig.reset(); }

    std::unique_ptr<SsaoRig> rig;
};

}  // namespace

TEST_F(DemoImagesGLTest, EveryMaterialImageLoadsThroughDevIL)
{
    for (const TextureFile& file : materialTextures()) {
        const int texture = resourceManager->loadTexture(file.path);
        ASSERT_GT(texture, 0) << file.path;
        const Texels t = readTexture(texture);
        const Image painted = file.make();
        EXPECT_EQ(t.width, painted.width) << file.path;
        EXPECT_EQ(t.height, painted.height) << file.path;
        // The GL's first row is the picture's bottom row.
        for (int x = 0; x < t.width; x += t.width / 8) {
            const unsigned char* gl = t.at(x, 0);
            const std::uint8_t* bottom = painted.at(x, painted.height - 1);
            ASSERT_EQ(std::vector<int>(gl, gl + 3), std::vector<int>(bottom, bottom + 3))
                << file.path << " column " << x;
        }
        EXPECT_NO_GL_ERROR(file.path);
    }
}

TEST_F(DemoImagesGLTest, CutOutsAreOpaqueOnlyWhereTheyShouldBe)
{
    struct {
        const char* path;
        double u, v;
        bool opaque;
    } cases[] = {
        {"textures/soldknechte_banner.tga", 0.5, 0.02, false},  // the swallowtail notch at the bottom
        {"textures/soldknechte_banner.tga", 0.02, 0.02, true},  // one of the tails
        {"textures/soldknechte_banner.tga", 0.5, 0.6, true},
        {"textures/flora.tga", 0.02, 0.98, false},  // sky above the bush
        {"textures/cobweb4.tga", 0.98, 0.98, false},
        {"textures/turm.tga", 0.5, 0.5, true},
    };
    for (const auto& c : cases) {
        const int texture = resourceManager->loadTexture(c.path);
        ASSERT_GT(texture, 0) << c.path;
        const Texels t = readTexture(texture);
        const unsigned char alpha = t.at(static_cast<int>(c.u * t.width), static_cast<int>(c.v * t.height))[3];
        EXPECT_EQ(alpha >= 128, c.opaque) << c.path << " at " << c.u << ", " << c.v;
    }
}

TEST_F(DemoImagesGLTest, RepeatedTexturesHaveNoSeams)
{
    const char* repeated[] = {"textures/gras_1.bmp",     "textures/mauer_sw.tga",       "textures/mauer_so.tga",
                              "textures/turm.tga",       "textures/weinturm.tga",       "textures/haupthaus.tga",
                              "textures/haupthaus_dach.tga", "textures/schmiede.tga",   "textures/waffenkammer.tga",
                              "textures/table.tga",      "textures/stoff.tga"};
    for (const char* path : repeated) {
        const int texture = resourceManager->loadTexture(path);
        ASSERT_GT(texture, 0) << path;
        const Texels t = readTexture(texture);
        EXPECT_LT(seamExcess(t, true), 1.1) << path << " across its left and right edges";
        EXPECT_LT(seamExcess(t, false), 1.1) << path << " across its top and bottom edges";
    }
}

TEST_F(DemoImagesGLTest, SkyFacesAreSquareEightBitRgbOfOneSize)
{
    ILuint image = 0;
    ilGenImages(1, &image);
    ilBindImage(image);
    for (const char* face : skyFaceNames) {
        const std::string path = dataPath(std::string("textures/cubemap_autumn/") + face);
        ASSERT_TRUE(ilLoadImage(path.c_str())) << face;
        EXPECT_EQ(ilGetInteger(IL_IMAGE_FORMAT), IL_RGB) << face;
        EXPECT_EQ(ilGetInteger(IL_IMAGE_TYPE), IL_UNSIGNED_BYTE) << face;
        EXPECT_EQ(ilGetInteger(IL_IMAGE_WIDTH), 512) << face;
        EXPECT_EQ(ilGetInteger(IL_IMAGE_HEIGHT), 512) << face;
    }
    ilDeleteImages(1, &image);
}

TEST_F(DemoImagesGLTest, CubeMapShowsThePaintedSkyInEveryDirection)
{
    // A fragment shader looks the cube map up along a given direction, as the sky shader does.
    const char* vertexSource = "#version 120\nvoid main() { gl_Position = gl_Vertex; }\n";
    const char* fragmentSource =
        "#version 120\nuniform samplerCube sky;\nuniform vec3 direction;\n"
        "void main() { gl_FragColor = textureCube(sky, direction); }\n";
    const GLuint program = testing_gl::compileProgram(vertexSource, fragmentSource);
    ASSERT_FALSE(HasFailure());

    const int cubeMap = resourceManager->loadCubeMap("textures/cubemap_autumn/");
    rig->bindOutput();
    glUseProgram(program);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_CUBE_MAP, GLuint(cubeMap));
    glUniform1i(glGetUniformLocation(program, "sky"), 0);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();

    int checked = 0;
    for (int i = -2; i <= 2; ++i) {
        for (int j = -2; j <= 2; ++j) {
            for (int k = -2; k <= 2; ++k) {
                if (std::max({std::abs(i), std::abs(j), std::abs(k)}) != 2)
                    continue;  // directions through the cube's surface: faces, edges, corners
                const Vec3 d{i + 0.13, j + 0.07, k - 0.11};
                glUniform3f(glGetUniformLocation(program, "direction"), float(d.x), float(d.y), float(d.z));
                glClear(GL_COLOR_BUFFER_BIT);
                testing_gl::drawClipSpaceQuad();
                const auto pixels = rig->readImage();
                const Vec3 expected = skyColour(d);
                EXPECT_NEAR(pixels[0], expected.x * 255, 6) << "direction " << d.x << ", " << d.y << ", " << d.z;
                EXPECT_NEAR(pixels[1], expected.y * 255, 6) << "direction " << d.x << ", " << d.y << ", " << d.z;
                EXPECT_NEAR(pixels[2], expected.z * 255, 6) << "direction " << d.x << ", " << d.y << ", " << d.z;
                ++checked;
            }
        }
    }
    EXPECT_EQ(checked, 98);
    EXPECT_NO_GL_ERROR("cube map lookups");
}

TEST_F(DemoImagesGLTest, NoiseHoldsSixteenDistinctUnitRotations)
{
    // The noise texture the SSAO quad samples.
    ASSERT_GT(postProQuad->texture3, 0);
    const Texels t = readTexture(postProQuad->texture3);
    ASSERT_EQ(t.width, 4);
    ASSERT_EQ(t.height, 4);
    std::set<int> angles;
    for (int y = 0; y < 4; ++y) {
        for (int x = 0; x < 4; ++x) {
            const double rx = t.at(x, y)[0] / 127.5 - 1, ry = t.at(x, y)[1] / 127.5 - 1;
            EXPECT_NEAR(std::hypot(rx, ry), 1.0, 0.02) << "texel " << x << ", " << y;
            // The angles sit at the middle of sixteenths of the turn.
            angles.insert(static_cast<int>(std::floor(std::atan2(ry, rx) / (2 * 3.14159265358979) * 16 + 16)) % 16);
        }
    }
    EXPECT_EQ(angles.size(), 16u);
}
