// Cube maps built face by face through DevIL and GLU, on a real GL context,
// with face images written by hand in several pixel layouts and sizes. Faces
// are read back from GL to show what went up, and sampled through a shader to
// show that GL finds the cube map complete; the faces that are not 8-bit RGB,
// and the faces that do not load, are the cases the sanitizer build watches.
#include "tests/resources/LoaderGLTest.h"

#include <filesystem>
#include <utility>
#include <vector>

using namespace resource_test;

namespace {

// The order +X, -X, +Y, -Y, +Z, -Z matches GL's cube-map face targets. Because of that, readFace
// can address a face as POSITIVE_X + index.
const char* const faceFiles[6] = {"positive_x.png", "negative_x.png", "positive_y.png",
                                  "negative_y.png", "positive_z.png", "negative_z.png"};

// A 2x2 RGB face, different in every pixel and every face. Its rows of six
// bytes also show that no row padding is assumed.
std::vector<uint8_t> facePixels(int face)
{
    // Every byte stays in range. The largest is face 5, pixel 3: (230, 105, 247). Face 1, pixel 2
    // is (60, 101, 248).
    std::vector<uint8_t> rgb;
    for (int pixel = 0; pixel < 4; ++pixel)
        rgb.insert(rgb.end(), {uint8_t(40 * face + 10 * pixel), uint8_t(100 + face), uint8_t(250 - pixel)});
    return rgb;
}

// The folder is joined to the file names as it is, so it must end with a slash.
void writeFaces(const std::string& folder)
{
    for (int face = 0; face < 6; ++face)
        writeFile(folder + faceFiles[face], encodePng(2, 2, PngColour::rgb, 8, facePixels(face)));
}

// The size and tightly packed RGB bytes of one face level, as read back from GL.
struct FaceImage {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> rgb;
};

// Level 0 of one face of the bound cube map.
FaceImage readFace(int face)
{
    // Relies on the six face targets being consecutive enum values.
    const GLenum target = GL_TEXTURE_CUBE_MAP_POSITIVE_X + face;
    FaceImage image;
    glGetTexLevelParameteriv(target, 0, GL_TEXTURE_WIDTH, &image.width);
    glGetTexLevelParameteriv(target, 0, GL_TEXTURE_HEIGHT, &image.height);
    // Pre-filling with 0xee makes any byte GL did not write stand out in a comparison.
    image.rgb.assign(size_t(image.width) * size_t(image.height) * 3, 0xee);
    // Alignment 1 keeps GL from padding each 6-byte row to 8 bytes on readback.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glGetTexImage(target, 0, GL_RGB, GL_UNSIGNED_BYTE, image.rgb.data());
    return image;
}

// The outward axis through the middle of each face, in table order.
const GLfloat faceAxes[6][3] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};

// Looks the cube map bound to unit 0 up along a direction in a shader, as the
// sky's shader does, and draws the texel into a one-pixel framebuffer.
class SkySampler {
public:
    // Compiles the sampling program and attaches a 1x1 RGBA8 renderbuffer to a new framebuffer.
    // Both stay bound for the sampler's whole life. The sampler uniform is set to unit 0, and unit
    // 0 is made active, so a later glBindTexture binds the cube map that the shader reads.
    SkySampler()
    {
        const char* vertexSource = "#version 120\nvoid main() { gl_Position = gl_Vertex; }\n";
        const char* fragmentSource = "#version 120\nuniform samplerCube sky;\nuniform vec3 direction;\n"
                                     "void main() { gl_FragColor = textureCube(sky, direction); }\n";
        program = testing_gl::compileProgram(vertexSource, fragmentSource);

        glGenRenderbuffersEXT(1, &colour);
        glBindRenderbufferEXT(GL_RENDERBUFFER_EXT, colour);
        glRenderbufferStorageEXT(GL_RENDERBUFFER_EXT, GL_RGBA8, 1, 1);
        glGenFramebuffersEXT(1, &framebuffer);
        glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, framebuffer);
        glFramebufferRenderbufferEXT(GL_FRAMEBUFFER_EXT, GL_COLOR_ATTACHMENT0_EXT, GL_RENDERBUFFER_EXT, colour);
        // A framebuffer that is not complete would make every read from it meaningless.
        EXPECT_EQ(glCheckFramebufferStatusEXT(GL_FRAMEBUFFER_EXT), GLenum(GL_FRAMEBUFFER_COMPLETE_EXT));
        glViewport(0, 0, 1, 1);
        glUseProgram(program);
        glUniform1i(glGetUniformLocation(program, "sky"), 0);
        glActiveTexture(GL_TEXTURE0);
    }
    // Rebinds the default program and framebuffer before deleting, so later GL calls in the test
    // are not left drawing into a deleted object.
    ~SkySampler()
    {
        glUseProgram(0);
        glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, 0);
        glDeleteFramebuffersEXT(1, &framebuffer);
        glDeleteRenderbuffersEXT(1, &colour);
        glDeleteProgram(program);
    }
    SkySampler(const SkySampler&) = delete;
    SkySampler& operator=(const SkySampler&) = delete;

    std::vector<uint8_t> colourAlong(const GLfloat direction[3])
    {
        glUniform3fv(glGetUniformLocation(program, "direction"), 1, direction);
        // Clearing to mid-grey first means a draw that wrote nothing reads back as 128, not as
        // black.
        glClearColor(0.5f, 0.5f, 0.5f, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        testing_gl::drawClipSpaceQuad();
        std::vector<uint8_t> rgb(3, 0xee);
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        // Reads the single drawn pixel, tightly packed as RGB.
        glReadPixels(0, 0, 1, 1, GL_RGB, GL_UNSIGNED_BYTE, rgb.data());
        return rgb;
    }

private:
    GLuint program = 0;
    GLuint colour = 0;
    GLuint framebuffer = 0;
};

// The name of the cube map bound on the active texture unit, or 0 when none is bound.
GLint boundCubeMap()
{
    GLint name = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_CUBE_MAP, &name);
    return name;
}

}  // namespace

using CubeMapGLTest = LoaderGLTest;

TEST_F(CubeMapGLTest, SixFacesGoUpUnchangedInTableOrder)
{
    writeFaces("textures/cubemap_autumn/");
    // ILUT leaves an alignment of 1 behind; the loader must not rely on it.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    StdoutCapture output;
    // Returns the GL name of the new cube map, which is left bound.
    const int cubeMap = manager.loadCubeMap("textures/cubemap_autumn/");
    EXPECT_EQ(output.text(), "");
    ASSERT_GT(cubeMap, 0);
    EXPECT_EQ(boundCubeMap(), cubeMap);
    // The cache is keyed by the folder string exactly as it was passed in.
    EXPECT_EQ(manager.textureCache.at("textures/cubemap_autumn/"), cubeMap);

    const struct {
        GLenum name;
        GLint expected;
    } parameters[] = {
        {GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE},         {GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE},
        {GL_TEXTURE_WRAP_R, GL_CLAMP_TO_EDGE},         {GL_TEXTURE_MAG_FILTER, GL_LINEAR},
        {GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR},
    };
    // Prints a parameter's enum in hex when its value is wrong.
    for (const auto& p : parameters) {
        GLint value = 0;
        glGetTexParameteriv(GL_TEXTURE_CUBE_MAP, p.name, &value);
        EXPECT_EQ(value, p.expected) << "parameter 0x" << std::hex << p.name;
    }
    // Each face must be 2 wide, hold exactly the pixels written for it and have a level 1 that is
    // 1 wide. Halving 2 gives 1, so a full mipmap chain exists.
    for (int face = 0; face < 6; ++face) {
        const FaceImage image = readFace(face);
        EXPECT_EQ(image.width, 2) << faceFiles[face];
        EXPECT_EQ(image.rgb, facePixels(face)) << faceFiles[face];
        GLint mipWidth = 0;
        glGetTexLevelParameteriv(GL_TEXTURE_CUBE_MAP_POSITIVE_X + face, 1, GL_TEXTURE_WIDTH, &mipWidth);
        EXPECT_EQ(mipWidth, 1) << faceFiles[face] << " has its mip-map chain";
    }
    GLint alignment = 0;
    glGetIntegerv(GL_UNPACK_ALIGNMENT, &alignment);
    EXPECT_EQ(alignment, 4) << "the caller's unpack alignment is left as it was";
    EXPECT_NO_GL_ERROR("loading the cube map");

    // A second request reads no file and binds nothing.
    std::filesystem::remove_all("textures/cubemap_autumn");
    glBindTexture(GL_TEXTURE_CUBE_MAP, 0);
    StdoutCapture again;
    EXPECT_EQ(manager.loadCubeMap("textures/cubemap_autumn/"), cubeMap);
    EXPECT_EQ(again.text(), "");
    EXPECT_EQ(boundCubeMap(), 0);
}

TEST_F(CubeMapGLTest, FacesInOtherLayoutsAreConvertedToRgb8)
{
    // Each case writes the first face in another PNG layout, and the expected bytes are its RGB8
    // form. Alpha bytes (the 9s and 0s) are dropped. Grey is copied into all three channels.
    // 16-bit samples keep their high byte, so 1, 0xff becomes 1. Palette indices {0, 1, 1, 0} pick
    // (200, 0, 0) and (0, 0, 100).
    const struct {
        const char* name;
        PngColour colour;
        int bitDepth;
        std::vector<uint8_t> samples;
        std::vector<uint8_t> palette;
        std::vector<uint8_t> expected;
    } cases[] = {
        {"RGBA", PngColour::rgba, 8, {1, 2, 3, 9, 4, 5, 6, 9, 7, 8, 9, 9, 10, 11, 12, 9}, {},
         {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}},
        {"grey", PngColour::grey, 8, {10, 20, 30, 40}, {}, {10, 10, 10, 20, 20, 20, 30, 30, 30, 40, 40, 40}},
        {"grey with alpha", PngColour::greyAlpha, 8, {10, 0, 20, 0, 30, 0, 40, 0}, {},
         {10, 10, 10, 20, 20, 20, 30, 30, 30, 40, 40, 40}},
        {"16-bit RGB", PngColour::rgb, 16,
         {1, 0xff, 2, 0xff, 3, 0xff, 4, 0, 5, 0, 6, 0, 7, 0, 8, 0, 9, 0, 10, 0, 11, 0, 12, 0}, {},
         {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}},
        {"palette", PngColour::palette, 8, {0, 1, 1, 0}, {200, 0, 0, 0, 0, 100},
         {200, 0, 0, 0, 0, 100, 0, 0, 100, 200, 0, 0}},
    };
    for (const auto& c : cases) {
        const std::string cube = std::string("cube ") + c.name + "/";
        // Starts from six ordinary faces, then writes the case's layout over the first face only.
        writeFaces(cube);
        writeFile(cube + "positive_x.png", encodePng(2, 2, c.colour, c.bitDepth, c.samples, c.palette));

        StdoutCapture output;
        // Every case has its own folder, so the cache never returns the cube map of an earlier
        // case.
        const int cubeMap = manager.loadCubeMap(cube);
        EXPECT_EQ(output.text(), "") << c.name;
        ASSERT_GT(cubeMap, 0) << c.name;
        const FaceImage converted = readFace(0);
        EXPECT_EQ(converted.width, 2) << c.name;
        EXPECT_EQ(converted.rgb, c.expected) << c.name;
        // The neighbouring face must be unaffected by converting face 0.
        EXPECT_EQ(readFace(1).rgb, facePixels(1)) << c.name;
        EXPECT_NO_GL_ERROR(c.name);
    }
}

TEST_F(CubeMapGLTest, FaceThatDoesNotLoadIsReportedOnceAndGoesUpBlack)
{
    enum class Damage { missing, empty, corrupt, truncated, folder };
    const struct {
        const char* name;
        int face;
        Damage damage;
    } cases[] = {
        {"missing face", 3, Damage::missing},
        {"missing first face", 0, Damage::missing},
        {"empty face", 5, Damage::empty},
        {"corrupt face", 2, Damage::corrupt},
        {"truncated face", 1, Damage::truncated},
        {"face path is a folder", 4, Damage::folder},
    };
    for (const auto& c : cases) {
        const std::string cube = std::string("cube ") + c.name + "/";
        writeFaces(cube);
        // The bytes of the good face are read before it is removed, so that the truncated case can
        // be cut from them.
        const std::string broken = cube + faceFiles[c.face];
        const std::vector<uint8_t> whole = readBytes(broken);
        std::filesystem::remove(broken);
        switch (c.damage) {
        case Damage::missing:
            break;
        case Damage::empty:
            writeFile(broken, std::string());
            break;
        case Damage::corrupt:
            writeFile(broken, std::string("\x89PNG this is no image"));
            break;
        case Damage::truncated:
            // Drops the last 20 bytes of a valid PNG.
            writeFile(broken, std::vector<uint8_t>(whole.begin(), whole.end() - 20));
            break;
        case Damage::folder:
            std::filesystem::create_directories(broken);
            break;
        }

        StdoutCapture output;
        const int cubeMap = manager.loadCubeMap(cube);
        // The broken face is reported in exactly one line, and nothing else is printed.
        EXPECT_EQ(output.text(), "File " + broken + " could not be loaded!\n") << c.name;
        ASSERT_GT(cubeMap, 0) << c.name;
        EXPECT_EQ(manager.textureCache.at(cube), cubeMap) << c.name;
        for (int face = 0; face < 6; ++face) {
            const FaceImage image = readFace(face);
            EXPECT_EQ(image.width, 2) << c.name << ", " << faceFiles[face];
            EXPECT_EQ(image.height, 2) << c.name << ", " << faceFiles[face];
            // The broken face takes the 2x2 size of the others and is all black: 12 zero bytes.
            const std::vector<uint8_t> expected = face == c.face ? std::vector<uint8_t>(12, 0) : facePixels(face);
            EXPECT_EQ(image.rgb, expected) << c.name << ", " << faceFiles[face];
        }
        EXPECT_NO_GL_ERROR(c.name);
    }
}

TEST_F(CubeMapGLTest, EveryFaceBecomesASquareAsWideAsTheFirstLoadedFace)
{
    // Solid faces, so that a scaled face keeps its colour in every texel.
    const auto solid = [](int face, int pixels) {
        std::vector<uint8_t> rgb;
        for (int p = 0; p < pixels; ++p)
            rgb.insert(rgb.end(), {uint8_t(40 * face + 10), uint8_t(100 + face), uint8_t(200 - face)});
        return rgb;
    };
    const struct {
        const char* name;
        // Width and height for each face in table order.
        int sizes[6][2];  // 0 x 0: the face file is missing
        // The expected side is the width of the first face that loads. For example, 64x32 gives
        // 64, 16x64 gives 16, and a missing first face followed by 8x2 gives 8.
        int side;
    } cases[] = {
        {"first face square", {{4, 4}, {2, 2}, {8, 8}, {4, 2}, {4, 4}, {3, 5}}, 4},
        {"first face wider than tall", {{64, 32}, {16, 16}, {32, 64}, {128, 8}, {64, 64}, {20, 12}}, 64},
        {"first face taller than wide", {{16, 64}, {64, 64}, {16, 64}, {8, 8}, {32, 16}, {16, 16}}, 16},
        {"first face missing, the second sets it", {{0, 0}, {8, 2}, {4, 4}, {4, 4}, {8, 8}, {2, 8}}, 8},
    };
    for (const auto& c : cases) {
        const std::string cube = std::string("cube ") + c.name + "/";
        std::string expectedOutput;
        for (int face = 0; face < 6; ++face) {
            const auto [width, height] = c.sizes[face];
            if (width > 0)
                writeFile(cube + faceFiles[face],
                          encodePng(width, height, PngColour::rgb, 8, solid(face, width * height)));
            else
                expectedOutput += "File " + cube + faceFiles[face] + " could not be loaded!\n";
        }

        StdoutCapture output;
        const int cubeMap = manager.loadCubeMap(cube);
        EXPECT_EQ(output.text(), expectedOutput) << c.name;
        for (int face = 0; face < 6; ++face) {
            const FaceImage image = readFace(face);
            EXPECT_EQ(image.width, c.side) << c.name << ", " << faceFiles[face];
            EXPECT_EQ(image.height, c.side) << c.name << ", " << faceFiles[face];
            // A face that loaded is scaled to side x side, and being solid it keeps its colour
            // everywhere. A missing face is side x side black.
            const std::vector<uint8_t> expected =
                c.sizes[face][0] > 0 ? solid(face, c.side * c.side) : std::vector<uint8_t>(3 * c.side * c.side, 0);
            EXPECT_EQ(image.rgb, expected) << c.name << ", " << faceFiles[face];
        }

        // An incomplete cube map samples as black in every direction.
        SkySampler sky;
        // The sampler has just made unit 0 active, so this binds the cube map that the shader
        // reads.
        glBindTexture(GL_TEXTURE_CUBE_MAP, GLuint(cubeMap));
        for (int face = 0; face < 6; ++face) {
            // Along each face's axis, the sampled texel is that face's solid colour, or black when
            // its file was missing.
            const std::vector<uint8_t> expected = c.sizes[face][0] > 0 ? solid(face, 1) : std::vector<uint8_t>(3, 0);
            EXPECT_EQ(sky.colourAlong(faceAxes[face]), expected) << c.name << ", " << faceFiles[face];
        }
        EXPECT_NO_GL_ERROR(c.name);
    }
}

TEST_F(CubeMapGLTest, FolderWithoutFacesStillGivesACachedCubeMap)
{
    writeFaces("cube/");
    StdoutCapture output;
    // Without a trailing slash, the face paths become "cubepositive_x.png" and so on, so none of
    // the six files is found.
    const int cubeMap = manager.loadCubeMap("cube");
    std::string expected;
    for (const char* face : faceFiles)
        expected += std::string("File cube") + face + " could not be loaded!\n";
    EXPECT_EQ(output.text(), expected);
    ASSERT_GT(cubeMap, 0);
    EXPECT_EQ(manager.textureCache.at("cube"), cubeMap);
    for (int face = 0; face < 6; ++face) {
        const FaceImage image = readFace(face);
        // With no face loaded, each face goes up as a single black texel.
        EXPECT_EQ(image.width, 1) << faceFiles[face];
        EXPECT_EQ(image.rgb, std::vector<uint8_t>(3, 0)) << faceFiles[face];
    }
    // "cube/" is a different cache key from "cube", so it loads a new cube map.
    EXPECT_NE(manager.loadCubeMap("cube/"), cubeMap) << "the folder with its slash is another key";
}

TEST_F(CubeMapGLTest, TextureRequestForACubeFolderGivesTheCubeMap)
{
    writeFaces("cube/");
    const int cubeMap = manager.loadCubeMap("cube/");
    StdoutCapture output;
    // A texture request for a folder that is already cached as a cube map returns that cube map
    // and prints nothing.
    EXPECT_EQ(manager.loadTexture("cube/"), cubeMap);
    EXPECT_EQ(output.text(), "");
}
