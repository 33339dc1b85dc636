/*
 * Defines the viewer's globals with their start values; resetGlobals writes those same values
 * back, so any changed default has to be changed in both places.
 */
#include "scene/Globals.h"

float windowWidth = 800.0f;
float windowHeight = 600.0f;
bool fullscreen = false;
std::string gameModeString = "800x600:32";
bool running = false;
ResourceManager* resourceManager = nullptr;
std::list<Camera*>* cameraList = nullptr;
Camera* activeCamera = nullptr;
Camera* screenCamera = nullptr;
Scene* loadedScene = nullptr;
PostProQuad* postProQuad = nullptr;
unsigned int gBufferFramebuffer = 0;
unsigned int depthRenderbuffer = 0;
Timer* frameTimer = nullptr;
// Mode 1 is also the one the follow camera's fifth completed lap returns to.
int renderMode = 1;
float ssaoRadius = 1.5f;

void resetGlobals()
{
    windowWidth = 800.0f;
    windowHeight = 600.0f;
    fullscreen = false;
    gameModeString = "800x600:32";
    running = false;
    resourceManager = nullptr;
    cameraList = nullptr;
    activeCamera = nullptr;
    screenCamera = nullptr;
    loadedScene = nullptr;
    postProQuad = nullptr;
    gBufferFramebuffer = 0;
    depthRenderbuffer = 0;
    frameTimer = nullptr;
    renderMode = 1;
    ssaoRadius = 1.5f;
}
