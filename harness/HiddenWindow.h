// A GL context for programs that draw off-screen: a small hidden GLUT window
// with GLEW loaded. Needs a display (Xvfb in CI).
#pragma once

namespace harness {

// Call it once per process. False without DISPLAY (freeglut would end the
// process) or when GLEW could not load the GL's functions.
[[nodiscard]] bool openHiddenWindow(const char* name);

}  // namespace harness
