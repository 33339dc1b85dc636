// Real OpenGL for tests: one hidden GLUT window per test process, with GLEW
// loaded. Needs a display (Xvfb in CI).
#pragma once

#include <GL/glew.h>
#include <gtest/gtest.h>

namespace testing_gl {

// Creates the window and its context on the first call; false when that
// failed (no display). Later calls give the first call's answer.
[[nodiscard]] bool ensureContext();

// Fails the current test with the pending GL error, if any, naming `step`.
#define EXPECT_NO_GL_ERROR(step) EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR)) << "after " << (step)

// Fixture base for tests that need a context.
class GlTest : public ::testing::Test {
protected:
    void SetUp() override;
};

// A program of the two stages, linked; a failed compile or link fails the
// current test, with the driver's logs.
GLuint compileProgram(const char* vertexSource, const char* fragmentSource);

// A quad from (-1, -1) to (1, 1): the whole viewport when the matrices are
// identities or the vertex stage passes gl_Vertex through.
void drawClipSpaceQuad();

}  // namespace testing_gl
