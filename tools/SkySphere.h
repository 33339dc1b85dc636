// The autumn sky of the demo: a colour for every direction, baked into the
// six faces of a cube map. Faces follow the OpenGL cube-map convention, with
// each image's top row as the face's first row (t = 0).
#pragma once

#include "tools/Image.h"
#include "tools/Vec3.h"

// File names in the order of the OpenGL face targets, +X first.
inline constexpr const char* skyFaceNames[6] = {"positive_x.png", "negative_x.png", "positive_y.png",
                                                "negative_y.png", "positive_z.png", "negative_z.png"};

// Colour (0..1) seen looking along `direction` (need not be unit length).
Vec3 skyColour(Vec3 direction);

// The direction that cube-map face `face` (0..5, +X -X +Y -Y +Z -Z) samples at
// texture coordinates s, t in 0..1.
Vec3 cubeFaceDirection(int face, double s, double t);

// One square RGB face; pixel (x, y) from the top holds s = (x + 0.5) / size, t = (y + 0.5) / size.
Image skyFace(int face, int size);
