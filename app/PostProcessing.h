// Start-up of the second pass: the G-buffer (three colour textures and a depth
// render buffer at the window's size at this moment), the noise texture, the
// orthographic screen camera and the SSAO quad.
#pragma once

void initPostProcessing();
