// The procedural images of the demo scene: one per texture path of the
// viewer's material table, and the SSAO noise texture. Images that the scene
// repeats tile seamlessly; atlas images keep their parts apart by rectangle.
#pragma once

#include "tools/Image.h"

#include <functional>
#include <string>
#include <vector>

struct TextureFile {
    std::string path;  // relative to the data folder, e.g. "textures/turm.tga"
    std::function<Image()> make;
};

// Every image path that the material table names, in table order, each once.
std::vector<TextureFile> materialTextures();

// Texture-atlas rectangles (u0, v0, u1, v1 with v up) shared with the scene.
namespace atlas {
inline constexpr double campfireStones[4] = {0.0, 0.0, 0.5, 1.0};
inline constexpr double campfireLogs[4] = {0.5, 0.0, 1.0, 1.0};
inline constexpr double treeBark[4] = {0.0, 0.0, 0.5, 1.0};
inline constexpr double treeLeaves[4] = {0.5, 0.0, 1.0, 1.0};
inline constexpr double lookoutStone[4] = {0.0, 0.0, 1.0, 0.5};
inline constexpr double lookoutWood[4] = {0.0, 0.5, 1.0, 1.0};
// The three paintings of "textures/gemaelde.tga", side by side.
inline constexpr double paintingMarvek[4] = {0.0, 0.0, 1.0 / 3, 1.0};
inline constexpr double paintingDobel[4] = {1.0 / 3, 0.0, 2.0 / 3, 1.0};
inline constexpr double paintingLune[4] = {2.0 / 3, 0.0, 1.0, 1.0};
}  // namespace atlas

// 4 x 4 rotation vectors for the SSAO pass: (cos a, sin a) * 0.5 + 0.5 in red
// and green, blue 0, with the 16 angles spread evenly over the full turn.
Image ssaoNoiseTexture();
