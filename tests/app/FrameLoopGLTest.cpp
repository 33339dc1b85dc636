// The idle and display handlers on a real context: what runs in which order,
// into which frame buffer, after which clears; and nothing at all while frames
// are stopped.
#include "app/Callbacks.h"
#include "tests/app/Recording.h"
#include "tests/support/GlTestContext.h"

#include <gtest/gtest.h>

#include <list>
#include <string>
#include <vector>

namespace {

using Log = std::vector<std::string>;

// Width and height in pixels of every render buffer, and of the viewport SetUp sets.
constexpr int side = 8;

GLint boundFramebuffer()
{
    // Starts at -1 so a query that wrote nothing cannot pass for the default frame buffer 0.
    GLint name = -1;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING_EXT, &name);
    return name;
}

// Describes the bound frame buffer at pixel (0, 0): its name, and whether
// colour and depth there hold this test's clear values.
std::string frameState()
{
    float rgba[4] = {};
    float depth = -1;
    glReadPixels(0, 0, 1, 1, GL_RGBA, GL_FLOAT, rgba);
    glReadPixels(0, 0, 1, 1, GL_DEPTH_COMPONENT, GL_FLOAT, &depth);
    // The tests' clear values are opaque blue and depth 1, while SetUp leaves red and depth 0.5 in
    // every frame buffer, so each value tells whether a clear ran since SetUp.
    const bool colourCleared = rgba[0] == 0 && rgba[1] == 0 && rgba[2] == 1 && rgba[3] == 1;
    return "fb " + std::to_string(boundFramebuffer()) + (colourCleared ? " colour cleared" : " colour kept") +
           (depth == 1.0f ? " depth cleared" : " depth kept");
}

class FrameLoopGLTest : public testing_gl::GlTest {
protected:
    void SetUp() override
    {
        GlTest::SetUp();
        // Globals are reset before being filled, so nothing left by an earlier test leaks in.
        recording::resetGlobals();
        gBufferFramebuffer = makeFramebuffer();
        otherFramebuffer = makeFramebuffer();

        // Each recording object gets this sink, which appends to log, and frameState, whose result
        // the expected render lines carry.
        const recording::Sink sink = [this](const std::string& line) { log.push_back(line); };
        auto* follow = new recording::Camera("follow", sink, frameState);
        auto* screen = new recording::Camera("screen", sink, frameState);
        // Follow camera first and screen camera behind it, as the globals header describes the
        // list.
        cameraList = new std::list<::Camera*>{follow, screen};
        activeCamera = follow;
        screenCamera = screen;
        loadedScene = new recording::Scene(sink, frameState);
        postProQuad = new recording::Quad(sink, frameState);

        // Leave colour and depth in both frame buffers that a clear would change.
        for (const GLuint framebuffer : {gBufferFramebuffer, otherFramebuffer, 0u}) {
            glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, framebuffer);
            glClearColor(1, 0, 0, 1);
            glClearDepth(0.5);
            glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        }
        // Left current so that any clear the handlers run writes blue and depth 1, which
        // frameState recognises.
        glClearColor(0, 0, 1, 1);
        glClearDepth(1.0);
        glViewport(0, 0, side, side);
    }
    void TearDown() override
    {
        for (::Camera* camera : *cameraList)
            delete camera;
        delete cameraList;
        delete loadedScene;
        delete postProQuad;
        glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, 0);
        for (GLuint framebuffer : {gBufferFramebuffer, otherFramebuffer})
            glDeleteFramebuffersEXT(1, &framebuffer);
        // Frees the colour and depth render buffers of both frame buffers, as makeFramebuffer
        // collected them.
        glDeleteRenderbuffersEXT(GLsizei(renderbuffers.size()), renderbuffers.data());
        recording::resetGlobals();
    }

    // Makes an 8 by 8 frame buffer with RGBA8 colour and 24-bit depth, leaves it bound, and
    // records its two render buffers for TearDown.
    GLuint makeFramebuffer()
    {
        GLuint framebuffer = 0, colour = 0, depth = 0;
        glGenFramebuffersEXT(1, &framebuffer);
        glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, framebuffer);
        glGenRenderbuffersEXT(1, &colour);
        glBindRenderbufferEXT(GL_RENDERBUFFER_EXT, colour);
        glRenderbufferStorageEXT(GL_RENDERBUFFER_EXT, GL_RGBA8, side, side);
        glFramebufferRenderbufferEXT(GL_FRAMEBUFFER_EXT, GL_COLOR_ATTACHMENT0_EXT, GL_RENDERBUFFER_EXT, colour);
        glGenRenderbuffersEXT(1, &depth);
        glBindRenderbufferEXT(GL_RENDERBUFFER_EXT, depth);
        glRenderbufferStorageEXT(GL_RENDERBUFFER_EXT, GL_DEPTH_COMPONENT24, side, side);
        glFramebufferRenderbufferEXT(GL_FRAMEBUFFER_EXT, GL_DEPTH_ATTACHMENT_EXT, GL_RENDERBUFFER_EXT, depth);
        EXPECT_EQ(glCheckFramebufferStatusEXT(GL_FRAMEBUFFER_EXT), GLenum(GL_FRAMEBUFFER_COMPLETE_EXT));
        renderbuffers.push_back(colour);
        renderbuffers.push_back(depth);
        return framebuffer;
    }

    Log log;
    GLuint otherFramebuffer = 0;
    std::vector<GLuint> renderbuffers;
};

TEST_F(FrameLoopGLTest, NothingHappensWhileFramesAreStopped)
{
    // With frames stopped, neither handler may log, bind a frame buffer or clear anything.
    running = false;
    glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, otherFramebuffer);

    onIdle();
    onDisplay();
    EXPECT_NO_GL_ERROR("stopped frames");

    EXPECT_EQ(log, Log{});
    EXPECT_EQ(boundFramebuffer(), GLint(otherFramebuffer)) << "no frame buffer may be bound";
    EXPECT_EQ(frameState(), "fb " + std::to_string(otherFramebuffer) + " colour kept depth kept");
    // The G-buffer is checked too, so a clear done there and then unbound would still be caught.
    glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, gBufferFramebuffer);
    EXPECT_EQ(frameState(), "fb " + std::to_string(gBufferFramebuffer) + " colour kept depth kept");
}

TEST_F(FrameLoopGLTest, EachFrameUpdatesCamerasThenSceneThenDrawsBothPasses)
{
    // Every pass must see freshly cleared colour and depth: the first two in the G-buffer, the
    // last two in the window.
    const std::string gBuffer = "fb " + std::to_string(gBufferFramebuffer) + " colour cleared depth cleared";
    const std::string window = "fb 0 colour cleared depth cleared";
    const Log passes = {"follow render " + gBuffer, "scene render " + gBuffer, "screen render " + window,
                        "quad render " + window};
    struct {
        const char* name;
        void (*handler)();
        Log expected;
    } cases[] = {
        {"idle", onIdle, {"follow update", "screen update", "scene update"}},
        {"display event: no update", onDisplay, {}},
    };
    // Both handlers must log the same four render lines; only idle updates first, cameras in list
    // order and then the scene.
    running = true;
    for (auto& c : cases) {
        log.clear();
        // A third frame buffer is bound first, so the handler has to bind the G-buffer itself and
        // end with the window bound.
        glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, otherFramebuffer);
        c.handler();
        EXPECT_NO_GL_ERROR(c.name);
        // Appends to the case's own list in place, so each case can be run only once.
        c.expected.insert(c.expected.end(), passes.begin(), passes.end());
        EXPECT_EQ(log, c.expected) << c.name;
        EXPECT_EQ(boundFramebuffer(), 0) << c.name;
    }
}

}  // namespace
