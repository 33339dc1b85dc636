#include "tests/support/GlTestContext.h"

#include "harness/HiddenWindow.h"
#include "resources/ShaderLog.h"

#include <cstdio>
#include <cstdlib>
#include <utility>

namespace testing_gl {

bool ensureContext()
{
    static const bool created = harness::openHiddenWindow("gl-test");
    return created;
}

void GlTest::SetUp()
{
    // Without a context no GL test can run: fail the whole run loudly rather
    // than let fixtures go on to call into no context.
    if (!ensureContext()) {
        std::fprintf(stderr, "GL tests need a display with OpenGL 2.1: run them under Xvfb\n");
        std::exit(1);
    }
    // GLEW may leave a harmless error behind while probing, and tests start clean.
    while (glGetError() != GL_NO_ERROR) {
    }
}

GLuint compileProgram(const char* vertexSource, const char* fragmentSource)
{
    const GLuint program = glCreateProgram();
    for (const auto& [type, source] : {std::pair{GL_VERTEX_SHADER, vertexSource},
                                       std::pair{GL_FRAGMENT_SHADER, fragmentSource}}) {
        const GLuint shader = glCreateShader(type);
        glShaderSource(shader, 1, &source, nullptr);
        glCompileShader(shader);
        GLint compiled = GL_FALSE;
        glGetShaderiv(shader, GL_COMPILE_STATUS, &compiled);
        EXPECT_EQ(compiled, GL_TRUE) << shaderLog(shader);
        glAttachShader(program, shader);
        glDeleteShader(shader);
    }
    glLinkProgram(program);
    GLint linked = GL_FALSE;
    glGetProgramiv(program, GL_LINK_STATUS, &linked);
    EXPECT_EQ(linked, GL_TRUE) << programLog(program);
    return program;
}

void drawClipSpaceQuad()
{
    glBegin(GL_QUADS);
    glVertex2f(-1, -1);
    glVertex2f(1, -1);
    glVertex2f(1, 1);
    glVertex2f(-1, 1);
    glEnd();
}

}  // namespace testing_gl
