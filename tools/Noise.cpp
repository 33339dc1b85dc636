/*
 * Deterministic noise built on hashCell: each lattice point's pseudo-random value comes from
 * hashing its integer coordinates with a seed, so no tables or state are kept between calls.
 * tiledNoise and noise3 blend hashed corner gradients with a quintic fade. The tiled variants wrap
 * the corner coordinates by a period, so the pattern repeats. tiledFbm and fbm3 sum octaves of
 * these, and tiledWorley searches neighbouring cells for the nearest feature points.
 */
#include "tools/Noise.h"

#include <cmath>

namespace {

// This is 6t^5 - 15t^4 + 10t^3. It rises from 0 to 1, and its derivative 30t²(t - 1)² is zero at
// both ends, so neighbouring cells meet without creases.
double fade(double t) { return t * t * t * (t * (t * 6 - 15) + 10); }
double lerp(double a, double b, double t) { return a + (b - a) * t; }

int wrap(int i, int period)
{
    // C++ % keeps the sign of i, so a negative result is shifted up: wrap(-1, 4) gives -1 % 4 =
    // -1, then 3.
    const int m = i % period;
    return m < 0 ? m + period : m;
}

// Gradient of a 2D lattice corner: one of 8 unit-ish directions.
double grad2(std::uint32_t h, double x, double y)
{
    // The low three bits of the hash pick a gradient. Each case returns that gradient's dot
    // product with the offset (x, y) from its corner.
    switch (h & 7u) {
    case 0: return x + y;
    case 1: return x - y;
    case 2: return -x + y;
    case 3: return -x - y;
    case 4: return x;
    case 5: return -x;
    case 6: return y;
    default: return -y;
    }
}

double grad3(std::uint32_t h, double x, double y, double z)
{
    // Twelve gradients along the cube's edge directions, picked by the hash modulo 12.
    switch (h % 12u) {
    case 0: return x + y;
    case 1: return -x + y;
    case 2: return x - y;
    case 3: return -x - y;
    case 4: return x + z;
    case 5: return -x + z;
    case 6: return x - z;
    case 7: return -x - z;
    case 8: return y + z;
    case 9: return -y + z;
    case 10: return y - z;
    default: return -y - z;
    }
}

}  // namespace

std::uint32_t hashCell(int x, int y, int z, std::uint32_t seed)
{
    // Each coordinate is multiplied in, with the word rotated between steps. Final xor-shift and
    // multiply rounds then mix the bits, so neighbouring cells get unrelated-looking values.
    std::uint32_t h = seed * 0x9E3779B9u;
    h ^= static_cast<std::uint32_t>(x) * 0x85EBCA6Bu;
    h = (h << 13) | (h >> 19);
    h ^= static_cast<std::uint32_t>(y) * 0xC2B2AE35u;
    h = (h << 17) | (h >> 15);
    h ^= static_cast<std::uint32_t>(z) * 0x27D4EB2Fu;
    h ^= h >> 16;
    h *= 0x7FEB352Du;
    h ^= h >> 15;
    h *= 0x846CA68Bu;
    h ^= h >> 16;
    return h;
}

double hashUnit(int x, int y, int z, std::uint32_t seed)
{
    // Divides by 2^32, so the result lies in [0, 1); a hash of 2^31 gives 0.5.
    return hashCell(x, y, z, seed) * (1.0 / 4294967296.0);
}

double tiledNoise(double x, double y, int periodX, int periodY, std::uint32_t seed)
{
    const int xi = static_cast<int>(std::floor(x));
    const int yi = static_cast<int>(std::floor(y));
    const double xf = x - xi, yf = y - yi;
    // Only the hashed corner indices wrap, while the offsets xf and yf come from the unwrapped
    // position. With period 4, x = 3.25 blends corners 3 and 0, so lattice column 4 reproduces
    // column 0.
    const int x0 = wrap(xi, periodX), x1 = wrap(xi + 1, periodX);
    const int y0 = wrap(yi, periodY), y1 = wrap(yi + 1, periodY);
    const double n00 = grad2(hashCell(x0, y0, 0, seed), xf, yf);
    const double n10 = grad2(hashCell(x1, y0, 0, seed), xf - 1, yf);
    const double n01 = grad2(hashCell(x0, y1, 0, seed), xf, yf - 1);
    const double n11 = grad2(hashCell(x1, y1, 0, seed), xf - 1, yf - 1);
    const double u = fade(xf), v = fade(yf);
    // At lattice points every corner term is 0, so the result there is exactly 0.5. The 0.5 + 0.5
    // * ... step moves the signed blend toward [0, 1].
    return 0.5 + 0.5 * lerp(lerp(n00, n10, u), lerp(n01, n11, u), v) * 0.7071;
}

double tiledFbm(double x, double y, int periodX, int periodY, int octaves, std::uint32_t seed)
{
    double sum = 0, amplitude = 0.5, total = 0;
    for (int i = 0; i < octaves; ++i) {
        // Each octave gets its own seed, 101 apart, so the octaves do not share one lattice's
        // gradients.
        sum += amplitude * tiledNoise(x, y, periodX, periodY, seed + 101u * i);
        total += amplitude;
        x *= 2;
        y *= 2;
        // Doubling the period along with the frequency keeps every octave repeating over the same
        // span of the original x and y.
        periodX *= 2;
        periodY *= 2;
        amplitude *= 0.5;
    }
    // Dividing by the summed weights keeps the result in the range of a single octave; 3 octaves
    // weigh 0.5 + 0.25 + 0.125 = 0.875.
    return sum / total;
}

WorleyResult tiledWorley(double x, double y, int periodX, int periodY, std::uint32_t seed)
{
    const int xi = static_cast<int>(std::floor(x));
    const int yi = static_cast<int>(std::floor(y));
    // 1e9 marks "nothing found yet" for both distances.
    WorleyResult result{1e9, 1e9, 0};
    for (int dy = -1; dy <= 1; ++dy) {
        for (int dx = -1; dx <= 1; ++dx) {
            const int cx = wrap(xi + dx, periodX), cy = wrap(yi + dy, periodY);
            // Each cell has one feature point at a hashed offset in [0, 1). The hash takes the
            // wrapped cell so the pattern tiles, and the position takes the unwrapped one so
            // distances are measured where the sample is. The z arguments 1, 2 and 3 keep x, y and
            // the cell id independent.
            const double px = xi + dx + hashUnit(cx, cy, 1, seed);
            const double py = yi + dy + hashUnit(cx, cy, 2, seed);
            const double d = std::hypot(px - x, py - y);
            // A new nearest point pushes the old nearest into second place, which keeps second ≥
            // nearest.
            if (d < result.nearest) {
                result.second = result.nearest;
                result.nearest = d;
                result.cell = hashCell(cx, cy, 3, seed);
            } else if (d < result.second) {
                result.second = d;
            }
        }
    }
    return result;
}

double noise3(double x, double y, double z, std::uint32_t seed)
{
    const int xi = static_cast<int>(std::floor(x));
    const int yi = static_cast<int>(std::floor(y));
    const int zi = static_cast<int>(std::floor(z));
    const double xf = x - xi, yf = y - yi, zf = z - zi;
    const double u = fade(xf), v = fade(yf), w = fade(zf);
    double corners[2][2][2];
    for (int k = 0; k < 2; ++k)
        for (int j = 0; j < 2; ++j)
            for (int i = 0; i < 2; ++i)
                corners[k][j][i] = grad3(hashCell(xi + i, yi + j, zi + k, seed), xf - i, yf - j, zf - k);
    const double a = lerp(lerp(corners[0][0][0], corners[0][0][1], u), lerp(corners[0][1][0], corners[0][1][1], u), v);
    const double b = lerp(lerp(corners[1][0][0], corners[1][0][1], u), lerp(corners[1][1][0], corners[1][1][1], u), v);
    return 0.5 + 0.5 * lerp(a, b, w) * 0.7071;
}

double fbm3(double x, double y, double z, int octaves, std::uint32_t seed)
{
    double sum = 0, amplitude = 0.5, total = 0;
    for (int i = 0; i < octaves; ++i) {
        sum += amplitude * noise3(x, y, z, seed + 131u * i);
        total += amplitude;
        // The factor is 2.03 rather than 2, so most integer lattice points of one octave no longer
        // land on lattice points of the next, where all octaves would give 0.5 together.
        x *= 2.03;
        y *= 2.03;
        z *= 2.03;
        amplitude *= 0.5;
    }
    return sum / total;
}
