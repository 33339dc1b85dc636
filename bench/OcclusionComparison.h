// Comparing an occlusion image with a ray-traced reference: the reference's
// sample directions, the blur both images get, and the figures of the
// comparison. Images are one float per pixel, rows in either order, with a
// mask of the pixels that hold geometry; the rest take no part.
#pragma once

#include "tools/Random.h"
#include "tools/Vec3.h"

#include <cstdint>
#include <vector>

namespace occlusion {

// strata x strata cosine-weighted directions around +z, one jittered point in
// each cell of the unit square, mapped through the unit disk (r = sqrt(u)).
std::vector<Vec3> cosineDirections(int strata, Random& random);

// A unit normal's tangent frame: `direction` (around +z) turned to lie around `normal`.
Vec3 aroundNormal(Vec3 direction, Vec3 normal);

// Each geometry pixel becomes the mean of the geometry pixels in the size x
// size box from size / 2 before it to size / 2 - 1 after it, clipped at the
// borders; other pixels become 0.
std::vector<float> boxBlur(const std::vector<float>& image, const std::vector<std::uint8_t>& geometry, int width,
                           int height, int size);

struct Figures {
    double meanAbsoluteError = 0;
    double correlation = 0;  // Pearson's; 0 when either image is flat
    double meanOurs = 0;
    double meanReference = 0;
    std::size_t pixels = 0;
};

// Over the geometry pixels only.
Figures compare(const std::vector<float>& ours, const std::vector<float>& reference,
                const std::vector<std::uint8_t>& geometry);

}  // namespace occlusion
