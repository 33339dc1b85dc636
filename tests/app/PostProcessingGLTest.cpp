// The G-buffer set-up and the SSAO quad on a real context: attachment formats
// and sampling read back from GL, the messages for missing data, and what the
// quad hands its shader (slots, units, uniforms) read back from the program.
#include "app/PostProcessing.h"
#include "app/PostProQuad.h"
#include "tests/app/Recording.h"
#include "tests/resources/ResourceTestSupport.h"
#include "tests/support/GlTestContext.h"

#include <gtest/gtest.h>

#include <list>
#include <string>

using namespace resource_test;

namespace {

// Reports every uniform of the SSAO interface through the colour it writes,
// so that the program keeps them all.
const char* const vertexSource =
    "#version 120\n"
    "void main() { gl_TexCoord[0] = gl_MultiTexCoord0; gl_Position = ftransform(); }\n";
// The 1e-6 factor keeps the non-sampler uniforms in the colour sum with almost no effect on the
// result, so the linker cannot drop them.
const char* const fragmentSource =
    "#version 120\n"
    "uniform sampler2D texture0, texture1, texture2, texture3;\n"
    "uniform vec2 viewPort; uniform vec4 viewFrustum; uniform float radius; uniform int renderMode;\n"
    "void main() {\n"
    "  vec2 t = gl_TexCoord[0].st;\n"
    "  gl_FragColor = texture2D(texture0, t) + texture2D(texture1, t) + texture2D(texture2, t)\n"
    "      + texture2D(texture3, t) + (vec4(viewPort, radius, float(renderMode)) + viewFrustum) * 1e-6;\n"
    "}\n";

// One row per G-buffer colour attachment, in attachment order. `mipmapped` says whether mip level
// 1 must exist.
struct AttachmentCase {
    const char* name;
    GLenum attachment;
    GLint internalFormat;
    GLint minFilter;
    GLint magFilter;
    bool mipmapped;
} attachmentCases[] = {
    {"colour", GL_COLOR_ATTACHMENT0_EXT, GL_RGBA8, GL_LINEAR_MIPMAP_LINEAR, GL_LINEAR, true},
    {"position", GL_COLOR_ATTACHMENT1_EXT, GL_RGB32F_ARB, GL_NEAREST, GL_NEAREST, false},
    {"normal", GL_COLOR_ATTACHMENT2_EXT, GL_RGBA8, GL_LINEAR_MIPMAP_LINEAR, GL_LINEAR, true},
};

// If the query fails, GL leaves the output untouched, so the result is 0.
GLint integer(GLenum name)
{
    GLint value = 0;
    glGetIntegerv(name, &value);
    return value;
}

// The compile status is not checked here. The test's link-status `ASSERT` stops the test if either
// stage failed.
GLuint compile(GLenum type, const char* source)
{
    const GLuint stage = glCreateShader(type);
    glShaderSource(stage, 1, &source, nullptr);
    glCompileShader(stage);
    return stage;
}

class PostProcessingGLTest : public testing_gl::GlTest {
protected:
    // The GL context from `GlTest::SetUp` must exist before any GL call. `initPostProcessing`
    // appends the screen camera to `cameraList`, so a fresh empty list is needed first.
    void SetUp() override
    {
        GlTest::SetUp();
        initImageLibraries();
        recording::resetGlobals();
        cameraList = new std::list<Camera*>();
        resourceManager = new ResourceManager();
    }

    // Unbinding the framebuffer, resetting the active unit to 0 and clearing the program leave the
    // context neutral for the next test. This happens before the quad and the cameras are freed.
    void TearDown() override
    {
        glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, 0);
        glActiveTexture(GL_TEXTURE0);
        glUseProgram(0);
        delete postProQuad;
        for (Camera* camera : *cameraList)
            delete camera;
        delete cameraList;
        resourceManager->release();
        recording::resetGlobals();
    }

    ScratchFolder folder;  // empty: no noise image, no SSAO shader
};

TEST_F(PostProcessingGLTest, GBufferHasThreeAttachmentsOfTheWindowSizeAndReportsMissingData)
{
    windowWidth = 320.9f;  // truncated to 320
    windowHeight = 200.0f;
    StdoutCapture output;
    initPostProcessing();
    // The two load messages come in this order, the noise image and then the shader, one line
    // each.
    EXPECT_EQ(output.text(), "file textures/noise.png not found\nfile shaders/ssao.shader not found\n");

    // Because the G-buffer stays bound, later draws go into its attachments rather than the
    // window.
    EXPECT_EQ(GLuint(integer(GL_FRAMEBUFFER_BINDING_EXT)), gBufferFramebuffer) << "the G-buffer stays bound";
    EXPECT_EQ(glCheckFramebufferStatusEXT(GL_FRAMEBUFFER_EXT), GLenum(GL_FRAMEBUFFER_COMPLETE_EXT));
    // Draw buffers 0 to 2 map to colour attachments 0 to 2 in order, so fragment output i lands in
    // attachment i.
    EXPECT_EQ(integer(GL_DRAW_BUFFER0), GL_COLOR_ATTACHMENT0_EXT);
    EXPECT_EQ(integer(GL_DRAW_BUFFER1), GL_COLOR_ATTACHMENT1_EXT);
    EXPECT_EQ(integer(GL_DRAW_BUFFER2), GL_COLOR_ATTACHMENT2_EXT);

    GLint depthType = 0;
    glGetFramebufferAttachmentParameterivEXT(GL_FRAMEBUFFER_EXT, GL_DEPTH_ATTACHMENT_EXT,
                                             GL_FRAMEBUFFER_ATTACHMENT_OBJECT_TYPE_EXT, &depthType);
    EXPECT_EQ(depthType, GL_RENDERBUFFER_EXT);
    // Depth comes from a renderbuffer, and `initPostProcessing` leaves that renderbuffer bound.
    EXPECT_EQ(GLuint(integer(GL_RENDERBUFFER_BINDING_EXT)), depthRenderbuffer);

    // The quad's first three texture slots hold the colour, position and normal textures, in the
    // same order as `attachmentCases`.
    const GLint slots[3] = {postProQuad->texture, postProQuad->texture1, postProQuad->texture2};
    for (int i = 0; i < 3; ++i) {
        const AttachmentCase& expected = attachmentCases[i];
        SCOPED_TRACE(expected.name);
        GLint attached = 0;
        glGetFramebufferAttachmentParameterivEXT(GL_FRAMEBUFFER_EXT, expected.attachment,
                                                 GL_FRAMEBUFFER_ATTACHMENT_OBJECT_NAME_EXT, &attached);
        EXPECT_EQ(attached, slots[i]) << "slot " << i << " holds the attachment's texture";

        glBindTexture(GL_TEXTURE_2D, GLuint(attached));
        GLint value = 0;
        glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_INTERNAL_FORMAT, &value);
        EXPECT_EQ(value, expected.internalFormat);
        glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &value);
        EXPECT_EQ(value, 320);
        glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_HEIGHT, &value);
        EXPECT_EQ(value, 200);
        glGetTexLevelParameteriv(GL_TEXTURE_2D, 1, GL_TEXTURE_WIDTH, &value);
        // Width 320 halves to 160 at level 1. An attachment without mipmaps has no level 1, and
        // its width reads as 0.
        EXPECT_EQ(value, expected.mipmapped ? 160 : 0) << "mip level 1";
        glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, &value);
        EXPECT_EQ(value, expected.minFilter);
        glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, &value);
        EXPECT_EQ(value, expected.magFilter);
        glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, &value);
        EXPECT_EQ(value, GL_CLAMP_TO_EDGE);
        glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, &value);
        EXPECT_EQ(value, GL_CLAMP_TO_EDGE);
    }

    // Failed loads are kept as -1, which is not "none".
    EXPECT_EQ(postProQuad->texture3, -1);
    EXPECT_EQ(postProQuad->program, -1);

    // The only listed camera is the screen camera `initPostProcessing` adds: orthographic, and
    // sized 320 by 200 to the truncated window.
    ASSERT_EQ(cameraList->size(), 1u);
    EXPECT_EQ(cameraList->back(), screenCamera);
    EXPECT_FALSE(screenCamera->isPerspective);
    EXPECT_EQ(screenCamera->width, 320);
    EXPECT_EQ(screenCamera->height, 200);
}

TEST_F(PostProcessingGLTest, QuadHandsItsShaderTheSlotsAndTheCameraOfTheFrame)
{
    // `initPostProcessing` supplies the G-buffer textures in the quad's slots. The program is
    // built afterwards and replaces the -1 left by the failed shader load.
    initPostProcessing();
    // The follow camera's values, as the first frame sees them.
    Camera follow(Vector3{0, 0, 10}, Vector3{0, 0, 0}, Vector3{0, 1, 0}, true);
    activeCamera = &follow;
    renderMode = 10;
    ssaoRadius = 1.25f;

    const GLuint program = glCreateProgram();
    glAttachShader(program, compile(GL_VERTEX_SHADER, vertexSource));
    glAttachShader(program, compile(GL_FRAGMENT_SHADER, fragmentSource));
    glLinkProgram(program);
    GLint linked = 0;
    glGetProgramiv(program, GL_LINK_STATUS, &linked);
    ASSERT_TRUE(linked);
    postProQuad->program = GLint(program);
    postProQuad->texture3 = postProQuad->texture;  // stands in for the missing noise image
    // Setting slot 1 to 0 makes `render` skip it. The real texture is kept so it can be bound to
    // unit 1 by hand.
    const GLint skipped = postProQuad->texture1;
    postProQuad->texture1 = 0;

    // Unit 1 holds something of its own, which a skipped slot must leave alone.
    glActiveTexture(GL_TEXTURE1);
    glBindTexture(GL_TEXTURE_2D, GLuint(skipped));
    // The default framebuffer is bound so the quad draws to the window, not into the G-buffer.
    glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, 0);
    // The screen camera is applied first, as in a frame, so the saved stack depth already includes
    // whatever it set up.
    screenCamera->render();
    const GLint stackDepth = integer(GL_MODELVIEW_STACK_DEPTH);
    postProQuad->render();
    EXPECT_NO_GL_ERROR("render");

    EXPECT_EQ(GLuint(integer(GL_CURRENT_PROGRAM)), program);
    EXPECT_EQ(integer(GL_ACTIVE_TEXTURE), GL_TEXTURE3) << "the last unit used stays active";
    // Equal depth before and after shows that `render` pops every modelview matrix it pushes.
    EXPECT_EQ(integer(GL_MODELVIEW_STACK_DEPTH), stackDepth);
    // Unit 1 must still hold the texture bound by hand. The other units hold their slots'
    // textures.
    const GLint expectedOnUnit[4] = {postProQuad->texture, skipped, postProQuad->texture2, postProQuad->texture3};
    for (int unit = 0; unit < 4; ++unit) {
        glActiveTexture(GL_TEXTURE0 + unit);
        EXPECT_EQ(integer(GL_TEXTURE_BINDING_2D), expectedOnUnit[unit]) << "unit " << unit;
    }

    // Starting at -1 makes a read that wrote nothing distinguishable from a sampler set to 0.
    GLint sampler = -1;
    glGetUniformiv(program, glGetUniformLocation(program, "texture1"), &sampler);
    // A linked program's samplers start at 0. Reading 0 here, rather than 1, shows that a slot
    // holding 0 gets no sampler assignment.
    EXPECT_EQ(sampler, 0) << "slot 1 held 0: its sampler is not set";
    const char* const setSamplers[] = {"texture0", "texture2", "texture3"};
    const GLint setUnits[] = {0, 2, 3};
    for (int i = 0; i < 3; ++i) {
        glGetUniformiv(program, glGetUniformLocation(program, setSamplers[i]), &sampler);
        EXPECT_EQ(sampler, setUnits[i]) << setSamplers[i];
    }

    float viewPort[2] = {};
    glGetUniformfv(program, glGetUniformLocation(program, "viewPort"), viewPort);
    EXPECT_EQ(viewPort[0], 800.0f);
    EXPECT_EQ(viewPort[1], 600.0f);
    float frustum[4] = {};
    glGetUniformfv(program, glGetUniformLocation(program, "viewFrustum"), frustum);
    // The frustum values are compared exactly, so they must match the follow camera's values bit
    // for bit.
    EXPECT_EQ(frustum[0], 1.0471976f);
    EXPECT_EQ(frustum[1], 0.75f);
    EXPECT_EQ(frustum[2], 1.0f);
    EXPECT_EQ(frustum[3], 200.0f);
    float radius = 0;
    glGetUniformfv(program, glGetUniformLocation(program, "radius"), &radius);
    EXPECT_EQ(radius, 1.25f);
    GLint mode = 0;
    glGetUniformiv(program, glGetUniformLocation(program, "renderMode"), &mode);
    EXPECT_EQ(mode, 10);

    // `follow` lives on this stack frame, so the global is cleared before `follow` goes out of
    // scope. `TearDown` frees only listed cameras, and `follow` is not listed.
    activeCamera = nullptr;
}

}  // namespace
