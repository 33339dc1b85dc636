// The application globals shared by the three layers of the viewer. They are
// set up by the application shell; the scene graph reads the window size, the
// active camera and the frame timer, and the follow camera writes the render mode.
#pragma once

#include <list>
#include <string>

class Camera;
class PostProQuad;
class ResourceManager;
class Scene;
class Timer;

extern float windowWidth;
extern float windowHeight;
extern bool fullscreen;
extern std::string gameModeString;
extern bool running;
extern ResourceManager* resourceManager;
// Owns every camera in it: the follow camera first, the screen camera behind it.
extern std::list<Camera*>* cameraList;
extern Camera* activeCamera;
extern Camera* screenCamera;
extern Scene* loadedScene;
extern PostProQuad* postProQuad;
extern unsigned int gBufferFramebuffer;
extern unsigned int depthRenderbuffer;
extern Timer* frameTimer;
extern int renderMode;
extern float ssaoRadius;

// Back to the values above, which the globals hold before `main`; frees
// nothing. For hosts that start the viewer's layers more than once.
void resetGlobals();
