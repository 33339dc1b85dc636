// Procedural noise for the demo textures and sky: integer hashing, value and
// gradient noise (2D tileable with a lattice period, 3D plain), fractal sums
// and cellular (Worley) noise. Deterministic; results roughly in [0, 1].
#pragma once

#include <cstdint>

std::uint32_t hashCell(int x, int y, int z, std::uint32_t seed);
// Uniform in [0, 1) for a lattice cell.
double hashUnit(int x, int y, int z, std::uint32_t seed);

// Gradient noise that repeats every `periodX` lattice units in x and `periodY` in y.
double tiledNoise(double x, double y, int periodX, int periodY, std::uint32_t seed);
// Fractal sum of tiledNoise; stays tileable because each octave doubles the periods.
double tiledFbm(double x, double y, int periodX, int periodY, int octaves, std::uint32_t seed);

// Distances to the nearest and second-nearest feature points of a tileable
// cell pattern; `cell` receives a hash of the nearest point's cell.
struct WorleyResult {
    double nearest;
    double second;
    std::uint32_t cell;
};
WorleyResult tiledWorley(double x, double y, int periodX, int periodY, std::uint32_t seed);

// 3D gradient noise and its fractal sum (not tiled), for the sky.
double noise3(double x, double y, double z, std::uint32_t seed);
double fbm3(double x, double y, double z, int octaves, std::uint32_t seed);
