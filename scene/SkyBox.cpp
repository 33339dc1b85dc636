#include "scene/SkyBox.h"

#include "scene/Camera.h"
#include "scene/Globals.h"

#include <GL/glew.h>
#include <GL/freeglut.h>

namespace {

// NOTE: deliberately not sqrt(3)/2: far plane 200 gives a side of 230.94155.
constexpr double halfDiagonalFactor = 0.86602;

}  // namespace

SkyBox::SkyBox() : transform(identityMatrix())
{
}

void SkyBox::update()
{
    if (!activeCamera)
        return;
    // Only the position follows the camera; the sky never turns with it.
    transform = translationMatrix(activeCamera->eye.x, activeCamera->eye.y, activeCamera->eye.z);
}

void SkyBox::render()
{
    glPushMatrix();
    glMultMatrixf(transform.m);

    glUseProgram(static_cast<GLuint>(program));
    if (program != 0)
        glUniform2f(glGetUniformLocation(static_cast<GLuint>(program), "cameraRange"), activeCamera->nearPlane,
                    activeCamera->farPlane);
    // No unit is selected: the sky shader reads unit 0, where the cube map was bound at load.
    glBindTexture(GL_TEXTURE_CUBE_MAP, static_cast<GLuint>(cubeMap));
    // NOTE: the GLUT cube draws from client memory; a buffer object still bound
    // (mesh loading leaves two) would turn its pointers into offsets into that buffer.
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    glutSolidCube(static_cast<double>(activeCamera->farPlane) / halfDiagonalFactor);

    glPopMatrix();
}
