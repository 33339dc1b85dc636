// Start-up of the viewer, step by step as `runViewer` performs them; the
// steps are separate so that each can be exercised on its own.
#pragma once

// Applies the exact, case-sensitive options "-f", "-640", "-800", "-1024" and
// "-1280" from argv[1] on; anything else is ignored without a message.
void parseCommandLine(int argc, char** argv);

// The fixed GL state, set once: depth test, texturing, normalisation, light 0.
void setFixedGlState();

// Loads the scene; false when it failed or left no active camera.
bool initScene();

// Registers the GLUT handlers in their fixed order.
void registerCallbacks();

// Start-up up to GLUT's main loop: window, GL state, image libraries,
// resource manager, scene, G-buffer, handlers, frame timer. True when frames
// will run (`running`).
bool startViewer(int argc, char** argv);

// The whole program: start-up, then GLUT's main loop. Returns 0 should the
// main loop ever return; Escape ends the process from inside the loop instead.
int runViewer(int argc, char** argv);
