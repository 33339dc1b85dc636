// DevIL, ILU and ILUT's OpenGL renderer, started as the viewer starts them.
#pragma once

// Needs a current GL context. False when ILUT could not take OpenGL as its
// renderer.
bool startImageLibraries();
