#include "tests/support/GlTestContext.h"

#include <GL/freeglut.h>

#include <cstdlib>

namespace testing_gl {

void ensureContext()
{
    static bool created = false;
    if (created)
        return;
    created = true;
    if (!std::getenv("DISPLAY"))
        FAIL() << "GL tests need a display: run them under Xvfb";
    int argc = 1;
    char name[] = "gl-test";
    char* argv[] = {name, nullptr};
    glutInit(&argc, argv);
    glutInitDisplayMode(GLUT_RGB | GLUT_DOUBLE | GLUT_DEPTH);
    glutInitWindowSize(64, 64);
    glutCreateWindow("gl-test");
    glutHideWindow();
    glewExperimental = GL_TRUE;
    ASSERT_EQ(glewInit(), GLenum(GLEW_OK));
    // GLEW may leave a harmless error behind while probing.
    while (glGetError() != GL_NO_ERROR) {
    }
}

void GlTest::SetUp()
{
    ensureContext();
    while (glGetError() != GL_NO_ERROR) {
    }
}

}  // namespace testing_gl
