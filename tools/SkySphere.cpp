#include "tools/SkySphere.h"

#include "tools/Noise.h"

#include <cmath>

namespace {

const Vec3 sunDirection = normalized({-0.55, 0.24, -0.8});

}  // namespace

Vec3 skyColour(Vec3 direction)
{
    const Vec3 d = normalized(direction);
    const double h = d.y;

    // Cool zenith fading into a warm, hazy horizon.
    const Vec3 zenith{0.27, 0.42, 0.66};
    const Vec3 haze{0.88, 0.79, 0.66};
    Vec3 c = mix(zenith, haze, std::pow(1.0 - std::max(h, 0.0), 3.0));

    if (h > 0) {
        // Clouds on a plane overhead; 3D noise keeps the faces seamless.
        const double k = 1.0 / (h + 0.12);
        const double x = d.x * k * 1.3, z = d.z * k * 1.3;
        const double density = fbm3(x, z, 3.7, 6, 211);
        const double cover = smoothstep(0.47, 0.66, density) * smoothstep(0.0, 0.18, h);
        // Lit from the sun side: sample the density a step towards the sun.
        const double toward = fbm3(x + sunDirection.x * 0.25, z + sunDirection.z * 0.25, 3.7, 4, 211);
        const double lit = clamp01(0.5 + (density - toward) * 4.0);
        const Vec3 cloud = mix(Vec3{0.55, 0.54, 0.58}, Vec3{1.0, 0.92, 0.80}, lit);
        c = mix(c, cloud, cover * 0.9);
    }

    // Low autumn sun: a wide glow that also lights the haze just below the
    // horizon, and a small bright disc.
    const double toSun = std::max(0.0, dot(d, sunDirection));
    const double glow = 0.38 * std::pow(toSun, 10.0) + 0.18 * std::pow(toSun, 3.0);
    c = c + Vec3{1.0, 0.68, 0.36} * (glow * smoothstep(-0.15, 0.0, h));
    c = mix(c, Vec3{1.0, 0.96, 0.84}, smoothstep(0.9993, 0.9997, toSun));

    // Below the horizon: haze over distant, darker land.
    if (h < 0)
        c = mix(c, Vec3{0.42, 0.40, 0.34}, smoothstep(0.0, 0.25, -h));
    return {clamp01(c.x), clamp01(c.y), clamp01(c.z)};
}

Vec3 cubeFaceDirection(int face, double s, double t)
{
    const double sc = 2 * s - 1, tc = 2 * t - 1;
    switch (face) {
    case 0: return {1, -tc, -sc};
    case 1: return {-1, -tc, sc};
    case 2: return {sc, 1, tc};
    case 3: return {sc, -1, -tc};
    case 4: return {sc, -tc, 1};
    default: return {-sc, -tc, -1};
    }
}

Image skyFace(int face, int size)
{
    Image image(size, size, 3);
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x)
            image.set(x, y, skyColour(cubeFaceDirection(face, (x + 0.5) / size, (y + 0.5) / size)));
    return image;
}
