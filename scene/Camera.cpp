/*
 * Builds a camera's view matrix once from eye, target and up, rebuilds its projection on every
 * resize, and loads both into the fixed-function matrix stacks when rendered.
 */
#include "scene/Camera.h"

#include "scene/Globals.h"

#include <GL/glew.h>

// A perspective camera gets a 60 degree field of view over depths 1 to 200; an orthographic one
// keeps fov 0 and depths -1 to 1.
Camera::Camera(const Vector3& target, const Vector3& eye, const Vector3& up, bool isPerspective)
    : isPerspective(isPerspective), eye(eye), target(target), up(up),
      fov(isPerspective ? 60.0f : 0.0f),
      nearPlane(isPerspective ? 1.0f : -1.0f),
      farPlane(isPerspective ? 200.0f : 1.0f)
{
    viewMatrix = lookAtMatrix(this->eye, this->target, this->up);
    // The first projection uses the global window size; the defaults 800 and 600 give aspect
    // 1.333.
    resize(static_cast<int>(windowWidth), static_cast<int>(windowHeight));
}

void Camera::resize(int newWidth, int newHeight)
{
    if (newHeight <= 0)
        newHeight = 1;
    width = newWidth;
    height = newHeight;
    if (isPerspective) {
        const float aspect = static_cast<float>(double(width) / double(height));
        projectionMatrix = perspectiveMatrix(fov, aspect, nearPlane, farPlane);
    } else {
        projectionMatrix = orthoMatrix(0.0f, 1.0f, 0.0f, 1.0f, nearPlane, farPlane);
    }
}

void Camera::render()
{
    glViewport(0, 0, width, height);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glMultMatrixf(projectionMatrix.m);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    // An orthographic camera draws under an identity model-view, so its view matrix goes unused.
    if (isPerspective)
        glMultMatrixf(viewMatrix.m);
}

void Camera::onKeyDown(unsigned char) {}
void Camera::onKeyUp(unsigned char) {}
void Camera::onMouseDown(int, int, int) {}
void Camera::onMouseUp(int, int, int) {}
void Camera::onMouseMove(int, int) {}
