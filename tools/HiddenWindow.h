// A GL context for programs that draw off-screen: a small hidden GLUT window
// with GLEW loaded. Needs a display (Xvfb in CI); freeglut ends the process
// when it cannot open one, so callers check DISPLAY first.
#pragma once

// Call it once per process. False when GLEW could not load the GL's functions.
[[nodiscard]] bool openHiddenWindow(const char* name);
