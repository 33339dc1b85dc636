/*
 * Opens a hidden 64-by-64 double-buffered GLUT window with depth, whose GL context becomes
 * current, then loads the GL functions through GLEW.
 */
#include "harness/HiddenWindow.h"

#include <GL/glew.h>
#include <GL/freeglut.h>

#include <cstdlib>

namespace harness {

bool openHiddenWindow(const char* name)
{
    if (!std::getenv("DISPLAY"))
        return false;
    int argc = 1;
    char* argv[] = {const_cast<char*>(name), nullptr};
    glutInit(&argc, argv);
    glutInitDisplayMode(GLUT_RGB | GLUT_DOUBLE | GLUT_DEPTH);
    glutInitWindowSize(64, 64);
    glutCreateWindow(name);
    glutHideWindow();
    glewExperimental = GL_TRUE;
    return glewInit() == GLEW_OK;
}

}  // namespace harness
