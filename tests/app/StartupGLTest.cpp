// The fixed GL state that start-up sets once, read back from the context.
#include "app/Startup.h"
#include "tests/support/GlTestContext.h"

#include <gtest/gtest.h>

#include <array>

namespace {

using Four = std::array<float, 4>;

// Returns all four components of a `GL_LIGHT0` parameter as set in the context.
Four light(GLenum parameter)
{
    Four value{};
    glGetLightfv(GL_LIGHT0, parameter, value.data());
    return value;
}

class StartupGLTest : public testing_gl::GlTest {};

// Each value set before the call differs from what is expected afterwards, so every check proves
// that `setFixedGlState` wrote it.
TEST_F(StartupGLTest, FixedStateIsSetWithLightingLeftOff)
{
    // Defaults that every call below must change.
    glClearColor(0.5f, 0.5f, 0.5f, 0.5f);
    glDepthFunc(GL_LESS);
    glHint(GL_PERSPECTIVE_CORRECTION_HINT, GL_FASTEST);
    // GL stores a light position transformed by the current modelview matrix. An identity matrix
    // makes the read-back equal the value passed in.
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();

    setFixedGlState();
    EXPECT_NO_GL_ERROR("setFixedGlState");

    struct {
        const char* name;
        GLenum capability;
        bool enabled;
    } capabilities[] = {
        {"depth test", GL_DEPTH_TEST, true},     {"2D texturing", GL_TEXTURE_2D, true},
        {"cube maps", GL_TEXTURE_CUBE_MAP, true}, {"normalisation", GL_NORMALIZE, true},
        {"lighting", GL_LIGHTING, false},         {"light 0", GL_LIGHT0, false},
    };
    for (const auto& c : capabilities)
        EXPECT_EQ(glIsEnabled(c.capability) == GL_TRUE, c.enabled) << c.name;

    GLint value = 0;
    glGetIntegerv(GL_DEPTH_FUNC, &value);
    EXPECT_EQ(value, GL_LEQUAL);
    glGetIntegerv(GL_PERSPECTIVE_CORRECTION_HINT, &value);
    EXPECT_EQ(value, GL_NICEST);

    EXPECT_EQ(light(GL_DIFFUSE), (Four{0.9f, 0.9f, 0.9f, 1.0f}));
    EXPECT_EQ(light(GL_AMBIENT), (Four{0.1f, 0.1f, 0.1f, 1.0f}));
    // A w of 0 makes the light directional, and the stored vector is (0, 0, 1, 0).
    EXPECT_EQ(light(GL_POSITION), (Four{0, 0, 1, 0})) << "directional, along +z";

    Four clear{};
    glGetFloatv(GL_COLOR_CLEAR_VALUE, clear.data());
    EXPECT_EQ(clear, (Four{0, 0, 0, 1}));
}

}  // namespace
