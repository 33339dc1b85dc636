/*
 * Starts the viewer in a fixed order. Command-line options come first, since the size options set
 * the globals glutInitWindowSize reads. The window follows, whose GL context GLEW and every later
 * GL call need. Then come fixed GL state, the image libraries, the resource manager and camera
 * list, the scene, the G-buffer and the handlers. runViewer runs this and hands control to GLUT's
 * main loop.
 */
#include "app/Startup.h"

#include "app/Callbacks.h"
#include "app/PostProcessing.h"
#include "resources/ImageLibraries.h"
#include "resources/ResourceManager.h"
#include "scene/Camera.h"
#include "scene/Globals.h"
#include "scene/Scene.h"
#include "scene/Timer.h"

#include <GL/glew.h>
#include <GL/freeglut.h>

#include <cstdio>
#include <cstring>

namespace {

const char* const windowCaption = "Tavrel - Orvin Kalst 3318840";
const char* const scenePath = "models/divazivor/divazivor.fbx";

// A size option: the flag, the window size it sets, and the game-mode string used when -f is also
// given.
struct SizeOption {
    const char* argument;
    int width;
    int height;
    const char* gameMode;
};

const SizeOption sizeOptions[] = {
    {"-640", 640, 480, "640x480:32"},
    {"-800", 800, 600, "800x600:32"},
    {"-1024", 1024, 768, "1024x768:32"},
    {"-1280", 1280, 1024, "1280x1024:32"},
};

void reportError(GLenum code)
{
    std::printf("Error: %s\n", reinterpret_cast<const char*>(glewGetErrorString(code)));
}

}  // namespace

void parseCommandLine(int argc, char** argv)
{
    // Later size options override earlier ones; -f may come before or after them, since game mode
    // is entered only in startViewer.
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "-f") == 0) {
            fullscreen = true;
            continue;
        }
        for (const SizeOption& option : sizeOptions) {
            if (std::strcmp(argv[i], option.argument) == 0) {
                onReshape(option.width, option.height);
                gameModeString = option.gameMode;
                break;
            }
        }
    }
}

void setFixedGlState()
{
    const GLfloat diffuse[4] = {0.9f, 0.9f, 0.9f, 1.0f};
    const GLfloat ambient[4] = {0.1f, 0.1f, 0.1f, 1.0f};
    // A w of 0 makes light 0 a directional light coming from the +z direction.
    const GLfloat position[4] = {0.0f, 0.0f, 1.0f, 0.0f};

    glEnable(GL_DEPTH_TEST);
    glEnable(GL_TEXTURE_2D);
    glEnable(GL_TEXTURE_CUBE_MAP);
    glEnable(GL_NORMALIZE);
    glDepthFunc(GL_LEQUAL);
    glHint(GL_PERSPECTIVE_CORRECTION_HINT, GL_NICEST);
    glLightfv(GL_LIGHT0, GL_DIFFUSE, diffuse);
    glLightfv(GL_LIGHT0, GL_AMBIENT, ambient);
    glLightfv(GL_LIGHT0, GL_POSITION, position);
    glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
}

bool initScene()
{
    const std::string path = scenePath;
    loadedScene = resourceManager->loadScene(path);
    if (!loadedScene) {
        std::printf("Loading scene %s failed!\n", path.c_str());
        return false;
    }
    // Without an active camera, onDisplay and PostProQuad::render have none to use, so this counts
    // as failure.
    if (!activeCamera) {
        std::printf("No active camera found\n");
        return false;
    }
    return true;
}

void registerCallbacks()
{
    glutReshapeFunc(onReshape);
    glutDisplayFunc(onDisplay);
    glutIdleFunc(onIdle);
    glutKeyboardFunc(onKeyboard);
    glutKeyboardUpFunc(onKeyboardUp);
    glutSpecialFunc(onSpecialKey);
    glutSpecialUpFunc(onSpecialKey);
    glutMouseFunc(onMouse);
    glutPassiveMotionFunc(onMotion);
    glutMotionFunc(onMotion);
}

bool startViewer(int argc, char** argv)
{
    // A pipe or log file would otherwise get the messages only at exit, or
    // never after a crash.
    std::setvbuf(stdout, nullptr, _IOLBF, BUFSIZ);
    // glutInit removes the options GLUT knows from argv, so parseCommandLine sees only the rest.
    glutInit(&argc, argv);
    parseCommandLine(argc, argv);

    glutInitDisplayMode(GLUT_RGB | GLUT_DOUBLE | GLUT_DEPTH);
    glutInitWindowPosition(0, 0);
    glutInitWindowSize(static_cast<int>(windowWidth), static_cast<int>(windowHeight));
    glutCreateWindow(windowCaption);

    const GLenum glewResult = glewInit();
    if (glewResult != GLEW_OK)
        reportError(glewResult);
    if (!glewIsSupported("GL_VERSION_2_1"))
        std::printf("OpenGL 2.1 not supported\n");

    if (fullscreen) {
        glutGameModeString(gameModeString.c_str());
        glutEnterGameMode();
    }

    setFixedGlState();

    if (!startImageLibraries())
        std::printf("ILut failed to initialize\n");

    resourceManager = new ResourceManager();
    cameraList = new std::list<Camera*>();
    const bool sceneLoaded = initScene();
    // Runs even when the scene failed, so the window and handlers exist and Escape can still shut
    // down.
    initPostProcessing();
    registerCallbacks();

    if (const GLenum pending = glGetError(); pending != GL_NO_ERROR)
        reportError(pending);

    // With running false, onDisplay and onIdle return at once and the window stays idle until
    // Escape.
    running = sceneLoaded;
    frameTimer = new Timer();
    return running;
}

int runViewer(int argc, char** argv)
{
    // Its result is not checked; the main loop runs either way.
    startViewer(argc, argv);
    glutMainLoop();

    glDeleteFramebuffersEXT(1, &gBufferFramebuffer);
    glDeleteRenderbuffersEXT(1, &depthRenderbuffer);
    return 0;
}
