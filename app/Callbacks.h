// GLUT handlers of the viewer and the shutdown that Escape starts. They keep
// no state of their own and act on the application globals.
#pragma once

// glutReshapeFunc; also called by the size options of the command line.
void onReshape(int width, int height);
// glutDisplayFunc: both passes and the swap, only while `running` is set.
void onDisplay();
// glutIdleFunc: updates cameras then scene, then draws the frame.
void onIdle();
// glutKeyboardFunc: Escape, radius, render mode; other keys go to the camera.
void onKeyboard(unsigned char key, int x, int y);
// glutKeyboardUpFunc.
void onKeyboardUp(unsigned char key, int x, int y);
// glutSpecialFunc and glutSpecialUpFunc: special keys are ignored.
void onSpecialKey(int key, int x, int y);
// glutMouseFunc.
void onMouse(int button, int state, int x, int y);
// glutMotionFunc and glutPassiveMotionFunc.
void onMotion(int x, int y);

// Frees the application's objects in a fixed order and exits with status 0.
[[noreturn]] void shutdown();
