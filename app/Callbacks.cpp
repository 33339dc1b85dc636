/*
 * Handles the GLUT events by acting on shared globals. A reshape stores the window size and
 * resizes the cameras, and an idle tick updates cameras then scene before drawing. Drawing fills
 * the G-buffer framebuffer with the scene, then draws the SSAO quad through the screen camera into
 * the window. Input goes to the active camera unless it changes the radius or render mode; Escape
 * runs shutdown, which frees everything and exits.
 */
#include "app/Callbacks.h"

#include "app/PostProQuad.h"
#include "resources/ResourceManager.h"
#include "scene/Camera.h"
#include "scene/Globals.h"
#include "scene/Scene.h"
#include "scene/Timer.h"

#include <GL/glew.h>
#include <GL/freeglut.h>

#include <cstdlib>
#include <iostream>

namespace {

constexpr unsigned char escapeKey = 27;
constexpr float radiusStep = 0.01f;

// Goes through double and back; e.g. 0.50 with step 0.01 gives 0.51, printed so each press can be
// followed.
void changeRadius(float step)
{
    ssaoRadius = static_cast<float>(double(ssaoRadius) + step);
    std::cout << ssaoRadius << std::endl;
}

}  // namespace

void onReshape(int width, int height)
{
    windowWidth = static_cast<float>(width);
    windowHeight = static_cast<float>(height);
    // parseCommandLine calls this before the camera list exists; then only the size is stored, and
    // startViewer uses it as the initial window size.
    if (!cameraList)
        return;
    for (Camera* camera : *cameraList)
        camera->resize(width, height);
}

void onDisplay()
{
    if (!running)
        return;

    glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, gBufferFramebuffer);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    activeCamera->render();
    loadedScene->render();

    glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, 0);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    screenCamera->render();
    postProQuad->render();

    glutSwapBuffers();
}

void onIdle()
{
    if (!running)
        return;
    for (Camera* camera : *cameraList)
        camera->update();
    loadedScene->update();
    onDisplay();
}

void onKeyboard(unsigned char key, int, int)
{
    // Keys '1' to '9' give render modes 1 to 9 and ':', the character after '9', gives 10;
    // unhandled keys reach the camera only if one is active.
    if (key == escapeKey)
        shutdown();
    else if (key == '+')
        changeRadius(radiusStep);
    else if (key == '-')
        changeRadius(-radiusStep);
    else if (key >= '1' && key <= '9')
        renderMode = key - '0';
    else if (key == ':')
        renderMode = 10;
    else if (activeCamera)
        activeCamera->onKeyDown(key);
}

void onKeyboardUp(unsigned char key, int, int)
{
    if (key != 1 && activeCamera)
        activeCamera->onKeyUp(key);
}

void onSpecialKey(int, int, int) {}

void onMouse(int button, int state, int x, int y)
{
    if (!activeCamera)
        return;
    if (state == GLUT_DOWN)
        activeCamera->onMouseDown(button, x, y);
    else
        activeCamera->onMouseUp(button, x, y);
}

void onMotion(int x, int y)
{
    if (activeCamera)
        activeCamera->onMouseMove(x, y);
}

void shutdown()
{
    // Cleared first so that onIdle and onDisplay return at once should GLUT call them again.
    running = false;
    if (fullscreen)
        glutLeaveGameMode();
    if (frameTimer) {
        stopTimer();
        delete frameTimer;
        frameTimer = nullptr;
    }

    screenCamera = nullptr;
    activeCamera = nullptr;
    if (cameraList) {
        while (!cameraList->empty()) {
            Camera* camera = cameraList->front();
            cameraList->pop_front();
            delete camera;
        }
        delete cameraList;
        cameraList = nullptr;
    }

    if (resourceManager) {
        resourceManager->release();
        resourceManager = nullptr;
    }
    delete loadedScene;
    loadedScene = nullptr;
    delete postProQuad;
    postProQuad = nullptr;

    // Ends the process from within glutMainLoop, so runViewer's cleanup after the loop is not
    // reached this way.
    std::exit(0);
}
