// Painted procedurally, pixel by pixel, from (u, v) with v up: what the viewer
// sees at texture coordinate (u, v) once the image is loaded bottom row first.
#include "tools/DemoTextures.h"

#include "tools/Noise.h"
#include "tools/Random.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr double pi = 3.14159265358979323846;

// Alpha defaults to opaque, so painters that only return a colour can write Texel{c}.
struct Texel {
    Vec3 rgb;
    double alpha = 1.0;
};

template <typename F>
Image paint(int width, int height, int channels, F&& texelAt)
{
    // The texel-at function is sampled at each pixel's centre.
    Image image(width, height, channels);
    for (int y = 0; y < height; ++y) {
        // Row 0 is the top of the image and maps to v near 1. For height 4, row 0 gets v = 0.875
        // and row 3 gets v = 0.125.
        const double v = 1.0 - (y + 0.5) / height;
        for (int x = 0; x < width; ++x) {
            const Texel t = texelAt((x + 0.5) / width, v);
            image.set(x, y, t.rgb, t.alpha);
        }
    }
    return image;
}

Vec3 rgb(int r, int g, int b)
{
    // Maps 0..255 channel values into the 0..1 range used everywhere below.
    return {r / 255.0, g / 255.0, b / 255.0};
}

double fract(double x)
{
    // The result lies in [0, 1) for negative inputs too: fract(-0.25) is 0.75.
    return x - std::floor(x);
}

int wrapIndex(int i, int period)
{
    // The C++ % operator keeps the dividend's sign, so negatives are shifted up: wrapIndex(-1, 4)
    // is 3.
    const int m = i % period;
    return m < 0 ? m + period : m;
}

// Distance from (x, y) to the segment a-b.
double segmentDistance(double x, double y, double ax, double ay, double bx, double by)
{
    const double dx = bx - ax, dy = by - ay;
    // t is the point's projection onto the segment, clamped so that beyond either end the distance
    // is measured to that end. For the point (0.5, 1) and segment (0,0)-(1,0), t is 0.5 and the
    // distance is 1.
    const double t = std::clamp(((x - ax) * dx + (y - ay) * dy) / (dx * dx + dy * dy), 0.0, 1.0);
    return std::hypot(x - (ax + t * dx), y - (ay + t * dy));
}

// -- building blocks

// Wood grain along u, tileable; `boards` planks across v, each its own tone.
Vec3 planks(double u, double v, int boards, int lengthPeriods, Vec3 light, Vec3 dark, std::uint32_t seed,
            double gap = 0.02)
{
    const double bv = v * boards;
    // board is the unwrapped plank index, and fy is the position across that plank, 0..1.
    const int board = static_cast<int>(std::floor(bv));
    const double fy = bv - board;
    // Wrapping makes v and v + 1 pick the same plank. With boards = 4, v = 1.1 gives board 4, b =
    // 0 and fy = 0.4, exactly as v = 0.1 does.
    const int b = wrapIndex(board, boards);
    // Board ends: each board is cut at its own place along u.
    const double shift = hashUnit(b, 0, 0, seed);
    // along is the position within one of lengthPeriods runs along u, so each plank has that many
    // end cuts per tile.
    const double along = fract(u * lengthPeriods + shift);
    const double warp = tiledFbm(u * 4, v * 8, 4, 8, 4, seed + 1);
    // About seven grain rings per plank. Over one unit of v the first term advances a whole number
    // of cycles, so the pattern tiles.
    const double rings = 0.5 + 0.5 * std::sin((v * boards * 7 + warp * 9 + b * 1.7) * 2 * pi);
    const double streak = tiledFbm(u * 2, v * 64, 2, 64, 4, seed + 2);
    double tone = 0.35 * rings + 0.65 * streak;
    // A per-plank tone factor of 0.85 plus 0.3 times that plank's hash.
    tone = tone * (0.85 + 0.3 * hashUnit(b, 1, 0, seed));
    Vec3 c = mix(dark, light, clamp01(tone));
    // Shaded gaps between boards and at the board ends.
    const double edge = std::min(fy, 1 - fy);
    // Darkens to 0.55 right at a seam, rising to full brightness over gap * boards * 1.5 + 0.02 of
    // a plank. With 4 planks and gap 0.02 that is 0.14 of each plank.
    c = c * (0.55 + 0.45 * smoothstep(0.0, gap * boards * 1.5 + 0.02, edge));
    // The end distance is turned into u units, so the dark cut is 0.008 wide in u whatever
    // lengthPeriods is.
    const double endDistance = std::min(along, 1 - along) / lengthPeriods;
    if (endDistance < 0.004)
        c = c * 0.45;
    return c;
}

// One cell of a bond of courses (stones, bricks, tiles), wrapped so that the
// pattern tiles: which cell, and where in it (fx, fy in 0..1). Each course is
// shifted by rowShift(row) cells.
struct BondCell {
    int row, column;
    double fx, fy;
};

template <typename RowShift>
BondCell bondCell(double u, double v, int rows, int perRow, RowShift rowShift)
{
    const double rv = v * rows;
    const int row = static_cast<int>(std::floor(rv));
    const int wrappedRow = wrapIndex(row, rows);
    // The course shift is added in cell units before the floor, so shifted courses get different
    // cells. It is looked up on the wrapped row, so the shift repeats with the tile.
    const double ru = u * perRow + rowShift(wrappedRow);
    const int column = static_cast<int>(std::floor(ru));
    // The column is wrapped while fx keeps its fraction. With 16 rows, 12 per row and halfBond, v
    // = 0.1 gives row 1, and u = 0 gives column 0 with fx = 0.5.
    return {wrappedRow, wrapIndex(column, perRow), ru - column, rv - row};
}

// Odd courses move half a cell; row is already wrapped to 0 or above, so % gives 0 or 1 here.
double halfBond(int row) { return (row % 2) * 0.5; }

struct AshlarStyle {
    int rows;
    int stones;
    Vec3 base;
    Vec3 tint;  // per-stone colour shift
    Vec3 mortar;
    double mortarWidth;
    std::uint32_t seed;
};

// Dressed stone blocks in courses with mortar joints; tileable.
Vec3 ashlar(double u, double v, const AshlarStyle& s)
{
    // Each course is shifted by its own hashed fraction of a stone, so the vertical joints of
    // neighbouring courses do not line up.
    const auto [r, c, fx, fy] = bondCell(u, v, s.rows, s.stones, [&](int row) { return hashUnit(row, 0, 0, s.seed); });

    // Dividing by the stone and course counts turns the in-cell distances into uv units. That
    // keeps mortarWidth the same measure in both directions: with 4 stones, fx = 0.01 gives
    // 0.0025, which is inside a 0.0045 joint.
    const double dx = std::min(fx, 1 - fx) / s.stones;
    const double dy = std::min(fy, 1 - fy) / s.rows;
    const double edge = std::min(dx, dy);

    const double grain = tiledFbm(u * 16, v * 16, 16, 16, 4, s.seed + 7);
    const double toneShift = hashUnit(c, r, 1, s.seed);
    // Each stone gets its own brightness factor, 0.78 plus 0.4 times a hash, and its own shift
    // along tint around zero.
    Vec3 colour = s.base * (0.78 + 0.4 * hashUnit(c, r, 2, s.seed)) + s.tint * (toneShift - 0.5);
    colour = colour * (0.72 + 0.56 * grain);
    // Chipped, weathered edges: darker towards the joint.
    const double bevel = smoothstep(0.0, s.mortarWidth * 3, edge - s.mortarWidth);
    colour = colour * (0.62 + 0.38 * bevel);
    // Lichen and dirt blotches.
    const double dirt = tiledFbm(u * 6, v * 6, 6, 6, 4, s.seed + 11);
    colour = mix(colour, colour * Vec3{0.75, 0.78, 0.62}, smoothstep(0.55, 0.75, dirt));
    // Hairline cracks.
    const double crack = std::fabs(tiledNoise(u * 24, v * 24, 24, 24, s.seed + 13) - 0.5);
    // Cracks lie where the noise is close to 0.5, but only on stones whose hash is below 0.15.
    if (crack < 0.008 && hashUnit(c, r, 4, s.seed) < 0.15)
        colour = colour * 0.72;

    // The joint line wobbles by up to half a mortar width either way. Mortar is written last, so
    // it covers all the shading above.
    const double jitter = (tiledNoise(u * 96, v * 96, 96, 96, s.seed + 9) - 0.5) * s.mortarWidth;
    if (edge < s.mortarWidth + jitter)
        colour = s.mortar * (0.8 + 0.4 * grain);
    return colour;
}

// Irregular field stones set in mortar (cellular pattern); tileable.
Vec3 rubble(double u, double v, int cells, Vec3 base, Vec3 mortar, std::uint32_t seed)
{
    const WorleyResult w = tiledWorley(u * cells, v * cells, cells, cells, seed);
    // second - nearest is small only near the boundary between two Worley cells, so it measures
    // the distance to the joint between stones.
    const double border = w.second - w.nearest;
    const double grain = tiledFbm(u * 20, v * 20, 20, 20, 4, seed + 3);
    // The stone's tone comes from the low 16 bits of its cell id, scaled to 0..1.
    const double tone = (w.cell & 0xffff) / 65535.0;
    Vec3 c = base * (0.7 + 0.45 * tone) * (0.75 + 0.5 * grain);
    c = c * (0.55 + 0.45 * smoothstep(0.05, 0.35, border));  // rounded stones
    // Below 0.06 the border counts as joint and the stone colour is replaced by mortar.
    if (border < 0.06)
        c = mortar * (0.8 + 0.4 * grain);
    return c;
}

// -- the images

Image grass()
{
    return paint(512, 512, 3, [](double u, double v) {
        const double patches = tiledFbm(u * 4, v * 4, 4, 4, 4, 11);
        const double blades = tiledFbm(u * 96, v * 24, 96, 24, 2, 12);
        const double fine = tiledNoise(u * 160, v * 160, 160, 160, 13);
        // Large patches blend green into a dry yellow-brown.
        Vec3 c = mix(rgb(74, 92, 38), rgb(138, 124, 58), smoothstep(0.35, 0.7, patches));
        c = c * (0.72 + 0.4 * blades) * (0.9 + 0.2 * fine);
        // Bare earth showing through in places.
        const double earth = tiledFbm(u * 3 + 0.37, v * 3, 3, 3, 4, 14);
        c = mix(c, rgb(96, 78, 52) * (0.8 + 0.4 * fine), smoothstep(0.62, 0.72, earth) * 0.8);
        // Fallen leaves.
        const WorleyResult leaf = tiledWorley(u * 40, v * 40, 40, 40, 15);
        // Leaves appear only near a cell's feature point, and only in cells whose id has its two
        // low bits clear. Bits 4 and up pick one of the three autumn colours.
        if (leaf.nearest < 0.16 && (leaf.cell & 3u) == 0) {
            const Vec3 colours[] = {rgb(178, 74, 28), rgb(204, 140, 40), rgb(140, 52, 30)};
            c = colours[(leaf.cell >> 4) % 3] * (0.8 + 0.3 * fine);
        }
        return Texel{c};
    });
}

Image campfire()
{
    return paint(256, 256, 3, [](double u, double v) {
        // The left half is stones and the right half is logs. Each half rescales u to 0..1, so its
        // pattern tiles across that half on its own.
        if (u < 0.5) {
            // Stones, tileable across the half so a ring of them can wrap.
            return Texel{rubble(u * 2, v, 3, rgb(128, 124, 118), rgb(40, 36, 32), 21) * 0.9};
        }
        // Charred logs: wood grain burnt black, glowing cracks.
        const double uu = (u - 0.5) * 2;
        const double grain = tiledFbm(uu * 3, v * 40, 3, 40, 3, 22);
        Vec3 c = mix(rgb(24, 18, 14), rgb(92, 64, 40), smoothstep(0.3, 0.8, grain));
        // Charring grows with v, so the upper part of the log region is burnt darker.
        const double char_ = smoothstep(0.45, 0.75, v + 0.2 * tiledFbm(uu * 4, v * 4, 4, 4, 3, 23));
        c = mix(c, rgb(20, 16, 14), char_);
        const double ember = tiledWorley(uu * 8, v * 8, 8, 8, 24).second - tiledWorley(uu * 8, v * 8, 8, 8, 24).nearest;
        // Embers glow along Worley cell borders in the upper half, yellowest right on the border
        // and orange at 0.08. For example, ember = 0.04 is halfway between the two colours.
        if (ember < 0.08 && v > 0.45)
            c = mix(rgb(255, 120, 30), rgb(255, 210, 90), 1 - ember / 0.08);
        return Texel{c};
    });
}

Image limestoneWall()
{
    // Eight courses of four stones, with a 0.0045 joint.
    const AshlarStyle style{8, 4, rgb(176, 164, 140), rgb(30, 22, 10), rgb(92, 86, 76), 0.0045, 31};
    return paint(512, 512, 3, [&](double u, double v) { return Texel{ashlar(u, v, style)}; });
}

Image sandstoneWall()
{
    const AshlarStyle style{7, 3, rgb(170, 128, 100), rgb(40, 18, 8), rgb(86, 72, 62), 0.005, 41};
    return paint(512, 512, 3, [&](double u, double v) { return Texel{ashlar(u, v, style)}; });
}

Image wineTower()
{
    return paint(512, 512, 3, [](double u, double v) {
        Vec3 c = rubble(u, v, 9, rgb(160, 146, 124), rgb(70, 64, 56), 51);
        // Patches of grapevine, red and green leaves. No gradient in v: the
        // tower repeats the image upwards.
        const double vine = tiledFbm(u * 5, v * 5, 5, 5, 5, 52);
        if (vine > 0.56) {
            const WorleyResult leaf = tiledWorley(u * 48, v * 48, 48, 48, 53);
            const Vec3 leafColour = (leaf.cell & 1u) ? rgb(86, 112, 40) : rgb(150, 46, 36);
            const double shade = 0.6 + 0.5 * smoothstep(0.0, 0.5, leaf.second - leaf.nearest);
            c = mix(c, leafColour * shade, smoothstep(0.56, 0.6, vine));
        }
        return Texel{c};
    });
}

Image lookoutTower()
{
    const AshlarStyle stone{4, 3, rgb(120, 118, 116), rgb(12, 12, 18), rgb(60, 58, 56), 0.006, 61};
    return paint(512, 512, 3, [&](double u, double v) {
        // The lower half holds four courses of stone, with v doubled so that they fill it.
        if (v < 0.5)
            return Texel{ashlar(u, v * 2, stone)};
        // Weathered vertical boards with a cross beam.
        const double w = (v - 0.5) * 2;
        // Swapping u and v in planks turns the grain upright, giving 12 vertical boards across the
        // width.
        Vec3 c = planks(w, u, 12, 1, rgb(122, 94, 64), rgb(62, 44, 30), 62);
        // A horizontal beam at the middle and at both ends of the upper half, with its grain
        // running along u.
        if (std::fabs(w - 0.5) < 0.05 || w < 0.05 || w > 0.95)
            c = planks(u, w, 1, 2, rgb(90, 66, 44), rgb(44, 30, 20), 63) * 0.9;
        return Texel{c};
    });
}

Image halfTimbered()
{
    return paint(512, 512, 3, [](double u, double v) {
        const double noise = tiledFbm(u * 12, v * 12, 12, 12, 4, 71);
        Vec3 c = rgb(222, 210, 184) * (0.86 + 0.22 * noise);
        // Water stains run down from the beams.
        const double stain = tiledFbm(u * 8, v * 2, 8, 2, 3, 72);
        c = mix(c, rgb(160, 146, 118), smoothstep(0.6, 0.8, stain) * 0.5);
        // Timber frame of one storey: sill and top plate, two posts, a brace.
        const double beam = 0.055;
        // d is the signed distance to the nearest beam edge, negative inside a beam. Beams at v =
        // 0 and v = 1 are each half a beam wide, so across the tile seam they join into one.
        double d = std::min({std::fabs(v - 0.0), std::fabs(v - 1.0), std::fabs(v - 0.5)}) - beam * 0.5;
        d = std::min(d, std::min({std::fabs(u - 0.0), std::fabs(u - 1.0), std::fabs(u - 0.5)}) - beam * 0.5);
        // The two braces run corner to corner in opposite quarters and are slightly thinner than
        // the posts.
        d = std::min(d, segmentDistance(u, v, 0.5, 0.0, 1.0, 0.5) - beam * 0.45);
        d = std::min(d, segmentDistance(u, v, 0.0, 0.5, 0.5, 1.0) - beam * 0.45);
        if (d < 0) {
            const double grain = tiledFbm(u * 3, v * 30, 3, 30, 3, 73);
            c = mix(rgb(48, 32, 22), rgb(96, 64, 40), grain);
        } else if (d < 0.01) {
            // The shadow runs from 0.6 at the beam up to 1.0 at d = 0.01 (0.6 + 40 * 0.01), so it
            // meets the plain plaster without a step.
            c = c * (0.6 + 40 * d);  // the plaster's shadowed edge next to the beam
        }
        return Texel{c};
    });
}

Image roofTiles()
{
    return paint(512, 512, 3, [](double u, double v) {
        const int rows = 16, perRow = 12;
        // Sixteen courses of 12 tiles in half bond.
        const auto [r, c, fx, fy] = bondCell(u, v, rows, perRow, halfBond);
        // Each tile is rounded across and its lower edge scalloped.
        const double across = std::sin(fx * pi);
        // across is 0 at a tile's sides and 1 at its middle. The shadow band at the tile's bottom
        // (small fy, since v is up) is 0.12 tall at the sides and vanishes in the middle, which
        // gives the scalloped edge.
        const double lowerEdge = 0.12 * (1 - across);
        const double tone = hashUnit(c, r, 0, 81);
        Vec3 colour = mix(rgb(150, 62, 40), rgb(186, 100, 58), tone);
        colour = colour * (0.55 + 0.5 * across) * (0.7 + 0.3 * smoothstep(0.0, 0.5, fy));
        if (fy < lowerEdge)
            colour = rgb(46, 24, 18);  // shadow under the tile above
        const double grain = tiledFbm(u * 24, v * 24, 24, 24, 3, 82);
        colour = colour * (0.8 + 0.35 * grain);
        const double moss = tiledFbm(u * 4, v * 4, 4, 4, 4, 83);
        colour = mix(colour, rgb(92, 100, 52) * (0.7 + 0.5 * grain), smoothstep(0.6, 0.72, moss) * 0.85);
        return Texel{colour};
    });
}

// One painting in panel coordinates x, y in 0..1 (y up), frame included.
Vec3 painting(int which, double x, double y)
{
    // A panel is a third of 512 pixels wide but all 256 tall, so a unit of y covers 1.5 times as
    // many pixels as a unit of x. Scaling y by 1.5 makes the frame equally thick on all four
    // sides, about 13.7 pixels.
    const double border = std::min({x, 1 - x, y * 1.5, (1 - y) * 1.5});
    const double brush = tiledFbm(x * 24, y * 36, 24, 36, 3, 90 + which);
    if (border < 0.08) {
        // Carved gilt frame.
        const double ridge = 0.5 + 0.5 * std::sin(border / 0.08 * pi * 3);
        return mix(rgb(110, 78, 30), rgb(222, 182, 92), ridge) * (0.8 + 0.3 * brush);
    }
    Vec3 c;
    if (which == 0) {
        // Landscape: hills under a warm sky with a castle on the ridge.
        c = mix(rgb(236, 200, 140), rgb(110, 150, 196), smoothstep(0.5, 0.95, y));
        // The 1.5 factor keeps the sun round in pixels.
        const double sun = std::hypot(x - 0.7, (y - 0.72) * 1.5);
        c = mix(c, rgb(255, 236, 170), smoothstep(0.09, 0.06, sun));
        const double far = 0.52 + 0.06 * std::sin(x * 9 + 1) + 0.03 * std::sin(x * 23);
        const double near = 0.34 + 0.08 * std::sin(x * 5 + 2.5);
        if (y < far)
            c = rgb(104, 120, 112);
        // The castle sits on the far ridge between x 0.26 and 0.36. Above far + 0.08 only
        // alternate sixtieths of x are filled, which draws the merlons.
        if (x > 0.26 && x < 0.36 && y < far + 0.1 && y > far - 0.02) {
            const bool merlon = y > far + 0.08 && fract(x * 60) < 0.5;
            if (y < far + 0.08 || merlon)
                c = rgb(84, 84, 92);
        }
        if (y < near)
            c = mix(rgb(70, 104, 46), rgb(160, 136, 60), smoothstep(0.0, near, y));
    } else if (which == 1) {
        // Portrait: a figure in red before a dark ground.
        c = mix(rgb(30, 24, 18), rgb(78, 60, 40), smoothstep(0.0, 0.9, y) * (1 - std::fabs(x - 0.5)));
        // body is negative inside a shape that widens towards the bottom, used below y = 0.42.
        const double body = std::fabs(x - 0.5) - (0.28 - 0.3 * (y - 0.1));
        if (y < 0.42 && body < 0)
            c = mix(rgb(110, 24, 22), rgb(170, 48, 40), smoothstep(0.0, 0.42, y));
        const double head = std::hypot((x - 0.5) / 0.15, (y - 0.58) / 0.2);
        if (head < 1) {
            c = mix(rgb(232, 190, 150), rgb(170, 120, 90), smoothstep(0.2, 1.0, head + 0.2 * (x - 0.5)));
            // Two small ellipses for the eyes; the thin bar below them is the mouth.
            if (std::hypot((x - 0.45) / 0.02, (y - 0.61) / 0.015) < 1 || std::hypot((x - 0.55) / 0.02, (y - 0.61) / 0.015) < 1)
                c = rgb(40, 30, 24);
            if (std::fabs(x - 0.5) < 0.04 && std::fabs(y - 0.5) < 0.008)
                c = rgb(140, 60, 50);
        }
        const double hair = std::hypot((x - 0.5) / 0.17, (y - 0.63) / 0.2);
        // Hair fills a slightly larger ellipse than the head, but only outside the head and above
        // y = 0.5.
        if (hair < 1 && head >= 1 && y > 0.5)
            c = rgb(52, 34, 20);
    } else {
        // Moonlit night over a lake and a tower.
        c = mix(rgb(26, 40, 76), rgb(8, 12, 34), smoothstep(0.4, 1.0, y));
        // Stars appear as hashed cells about one pixel in size, in roughly 1.2 percent of the sky
        // above 0.45.
        if (hashUnit(static_cast<int>(x * 170), static_cast<int>(y * 256), 0, 93) < 0.012 && y > 0.45)
            c = rgb(230, 230, 210);
        const double moon = std::hypot(x - 0.62, (y - 0.74) * 1.5);
        // A soft halo around the moon, drawn before the solid disc.
        c = mix(c, rgb(140, 150, 190), smoothstep(0.2, 0.08, moon) * 0.5);
        if (moon < 0.08)
            c = rgb(242, 238, 214);
        const double hill = 0.42 + 0.05 * std::sin(x * 7);
        if (y < hill && y > 0.3)
            c = rgb(14, 18, 26);
        if (x > 0.2 && x < 0.3 && y < 0.66 && y > 0.3)
            c = rgb(10, 12, 20);
        if (y <= 0.3) {
            c = mix(rgb(14, 24, 48), rgb(30, 44, 80), y / 0.3);
            // The moon's reflection on the lake is striped by fract(y * 40). Its half-width
            // shrinks from 0.05 at the shore (y = 0.3) to 0.035 at the bottom.
            if (std::fabs(x - 0.62) < 0.05 * (1 - (0.3 - y)) && fract(y * 40) < 0.5)
                c = rgb(200, 200, 180);
        }
    }
    // Brushwork and aged varnish.
    c = c * (0.86 + 0.24 * brush);
    // Blends 25 percent towards a yellowed copy, standing for old varnish.
    c = mix(c, c * Vec3{1.0, 0.9, 0.7}, 0.25);
    return c;
}

Image paintings()
{
    return paint(512, 256, 3, [](double u, double v) {
        // Splits u into thirds, and each panel gets its own local x of 0..1.
        const int panel = std::min(2, static_cast<int>(u * 3));
        return Texel{painting(panel, u * 3 - panel, v)};
    });
}

Image tower()
{
    // Ten courses of three stones, with the thinnest joint of the ashlar styles.
    const AshlarStyle style{10, 3, rgb(140, 140, 136), rgb(14, 12, 20), rgb(76, 74, 70), 0.004, 101};
    return paint(512, 512, 3, [&](double u, double v) { return Texel{ashlar(u, v, style)}; });
}

Image crates()
{
    return paint(256, 256, 3, [](double u, double v) {
        // Four horizontal planks make the crate face.
        Vec3 c = planks(u, v, 4, 1, rgb(196, 160, 110), rgb(120, 88, 56), 111, 0.03);
        // Frame boards around the face and one diagonal brace.
        const double frame = std::min({u, 1 - u, v, 1 - v});
        const double brace = segmentDistance(u, v, 0.1, 0.1, 0.9, 0.9);
        if (frame < 0.1 || brace < 0.06) {
            // Side strips of the frame, and the diagonal brace, get upright grain; the top and
            // bottom strips keep horizontal grain.
            const bool vertical = frame >= 0.1 || std::min(u, 1 - u) < std::min(v, 1 - v);
            c = vertical ? planks(v, u, 1, 1, rgb(176, 136, 90), rgb(104, 74, 46), 112)
                         : planks(u, v, 1, 1, rgb(176, 136, 90), rgb(104, 74, 46), 113);
            // A dark line along the inner edge of the frame boards.
            if (frame < 0.1 && frame > 0.09)
                c = c * 0.6;
        }
        // Nail heads in the corners.
        for (double nx : {0.05, 0.95})
            for (double ny : {0.05, 0.95})
                if (std::hypot(u - nx, v - ny) < 0.012)
                    c = rgb(50, 50, 54);
        return Texel{c};
    });
}

Image armoury()
{
    return paint(512, 512, 3, [](double u, double v) {
        // Ten upright boards.
        Vec3 c = planks(v, u, 10, 1, rgb(112, 82, 56), rgb(52, 36, 24), 121);
        // Iron bands with rivets.
        for (double band : {0.22, 0.78}) {
            if (std::fabs(v - band) < 0.03) {
                const double rust = tiledFbm(u * 16, v * 16, 16, 16, 3, 122);
                c = mix(rgb(46, 46, 50), rgb(120, 62, 34), smoothstep(0.5, 0.8, rust));
                // A rivet every tenth of u along each iron band.
                if (std::hypot(fract(u * 10) - 0.5, (v - band) * 10) < 0.12)
                    c = rgb(90, 90, 96);
            }
        }
        return Texel{c};
    });
}

Image cloth()
{
    return paint(256, 256, 3, [](double u, double v) {
        // A fine checker, 64 cycles per unit in both directions, for the weave.
        const double weave = 0.5 + 0.25 * std::sin(u * 2 * pi * 64) * std::sin(v * 2 * pi * 64);
        // Six vertical folds, wavered by low-frequency noise.
        const double folds = 0.5 + 0.5 * std::sin((u * 6 + 0.3 * tiledFbm(u * 2, v * 2, 2, 2, 3, 131)) * 2 * pi);
        Vec3 c = rgb(140, 26, 34) * (0.65 + 0.35 * folds) * (0.85 + 0.3 * weave);
        // A gold border woven near the hem.
        if (std::fabs(fract(v) - 0.08) < 0.025)
            c = rgb(200, 160, 60) * (0.75 + 0.3 * weave);
        return Texel{c};
    });
}

Image cobweb()
{
    // A web spun into a corner: its anchor near the bottom-left, threads fanning out.
    return paint(256, 256, 4, [](double u, double v) {
        const double cx = 0.5, cy = 0.35;
        const double dx = u - cx, dy = v - cy;
        const double radius = std::hypot(dx, dy);
        const double angle = std::atan2(dy, dx);
        const int spokes = 14;
        // The angle to the nearest of 14 spokes is turned into arc length by multiplying by 2pi *
        // radius / spokes. That keeps spoke threads the same width near the hub and at the rim.
        const double spoke = std::fabs(fract(angle / (2 * pi) * spokes + 0.5) - 0.5) / spokes * 2 * pi * radius;
        // Rings are 1/18 apart and wave slightly with the spoke angle.
        const double ring = std::fabs(fract(radius * 18 + 0.15 * std::sin(angle * spokes)) - 0.5) / 18;
        const double thread = std::min(spoke, ring);
        const double width = 1.6 / 256;
        // Alpha is 1 within half the thread width of a thread and fades to 0 at 1.5 widths, about
        // 1.6 texels.
        double a = smoothstep(width * 1.5, width * 0.5, thread);
        a *= smoothstep(0.62, 0.5, radius);  // frayed outer edge
        // Hashed angular and radial cells mark short stretches of thread as broken, making them
        // mostly transparent.
        if (hashUnit(static_cast<int>(angle * 40), static_cast<int>(radius * 60), 0, 141) < 0.15)
            a *= 0.3;  // broken strands
        return Texel{rgb(226, 226, 220), a};
    });
}

Image wantedPosters()
{
    // Posters: centre, half size, tilt, seed. Drawn over a plank board.
    struct Poster {
        // Centre (x, y) and half sizes w, h in uv, tilt in radians.
        double x, y, w, h, tilt;
        std::uint32_t seed;
    };
    const Poster posters[] = {{0.25, 0.7, 0.17, 0.22, -0.05, 1},
                              {0.7, 0.72, 0.17, 0.22, 0.04, 2},
                              {0.3, 0.26, 0.16, 0.2, 0.06, 3},
                              {0.74, 0.27, 0.15, 0.19, -0.03, 4}};
    return paint(512, 512, 3, [&](double u, double v) {
        Vec3 c = planks(u, v, 6, 1, rgb(120, 92, 62), rgb(62, 44, 30), 151);
        for (const Poster& p : posters) {
            const double cs = std::cos(p.tilt), sn = std::sin(p.tilt);
            // Rotates into the poster's own frame and divides by its half sizes, so the poster
            // covers -1..1 in both lx and ly. With no tilt, poster 1's edge lies at u = 0.25 +
            // 0.17 = 0.42.
            const double lx = (cs * (u - p.x) + sn * (v - p.y)) / p.w;
            const double ly = (-sn * (u - p.x) + cs * (v - p.y)) / p.h;
            if (std::fabs(lx) > 1 || std::fabs(ly) > 1)
                continue;
            const double paper = tiledFbm(u * 20, v * 20, 20, 20, 3, 152);
            // Later posters paint over earlier ones where they overlap. The paper darkens by up to
            // a quarter towards its edges.
            c = rgb(222, 202, 160) * (0.82 + 0.25 * paper) * (1 - 0.25 * smoothstep(0.7, 1.0, std::max(std::fabs(lx), std::fabs(ly))));
            const Vec3 ink = rgb(54, 40, 30);
            // Heading, portrait, lines of writing and a red seal.
            if (ly > 0.62 && ly < 0.86 && std::fabs(lx) < 0.8 && fract(lx * 5 + 0.1) < 0.78)
                c = ink;
            const double face = std::hypot(lx / 0.38, (ly - 0.2) / 0.3);
            if (face < 1 && face > 0.82)
                c = ink;
            if (std::fabs(face - 0.45) < 0.06 && ly < 0.15)
                c = ink;
            // Lines of writing in the lower part, with hashed gaps that drop some words.
            if (ly < -0.3 && ly > -0.85 && std::fabs(lx) < 0.8 && fract(ly * 6) < 0.35 &&
                hashUnit(static_cast<int>((lx + 1) * 12), static_cast<int>(ly * 6 - 1), static_cast<int>(p.seed), 153) < 0.8)
                c = ink * 1.3;
            if (std::hypot(lx - 0.6, ly + 0.2) < 0.14)
                c = rgb(150, 30, 28);
            if (std::hypot(lx, ly - 0.92) < 0.05)
                c = rgb(60, 60, 64);  // the nail
        }
        return Texel{c};
    });
}

Image tableWood()
{
    return paint(256, 256, 3, [](double u, double v) {
        // Three planks per tile.
        return Texel{planks(u, v, 3, 1, rgb(176, 128, 78), rgb(104, 66, 36), 161)};
    });
}

Image smithy()
{
    return paint(512, 512, 3, [](double u, double v) {
        const int rows = 20, perRow = 6;
        // Bricks: 20 courses of six in half bond.
        const auto [r, c, fx, fy] = bondCell(u, v, rows, perRow, halfBond);
        const double edge = std::min(std::min(fx, 1 - fx) / perRow, std::min(fy, 1 - fy) / rows);
        const double grain = tiledFbm(u * 32, v * 32, 32, 32, 3, 171);
        Vec3 colour = mix(rgb(120, 54, 40), rgb(160, 84, 58), hashUnit(c, r, 0, 172)) * (0.78 + 0.4 * grain);
        if (edge < 0.0035)
            colour = rgb(88, 82, 74) * (0.8 + 0.3 * grain);
        // Soot: heavier higher up, in drifting patches.
        const double soot = tiledFbm(u * 3, v * 3, 3, 3, 4, 173) * 0.8 + v * 0.3;
        colour = mix(colour, rgb(26, 22, 20), smoothstep(0.5, 0.85, soot) * 0.9);
        return Texel{colour};
    });
}

Image banner()
{
    return paint(256, 512, 4, [](double u, double v) {
        // Swallowtail: a notch cut up into the lower edge.
        const double notch = 0.16 * (1 - std::fabs(u - 0.5) / 0.5);
        if (v < notch)
            return Texel{{}, 0.0};
        const double weave = 0.9 + 0.1 * std::sin(u * 2 * pi * 80) * std::sin(v * 2 * pi * 160);
        Vec3 c = v > 0.36 ? rgb(150, 28, 30) : rgb(30, 30, 34);
        // Gold chevrons on the dark lower field.
        if (v <= 0.36 && fract((v - std::fabs(u - 0.5) * 0.6) * 8) < 0.35)
            c = rgb(206, 164, 60);
        // Crossed swords in gold on the red field.
        const double x = u - 0.5, y = v - 0.66;
        // Two blades cross at (0.5, 0.66), with short guards near their lower ends.
        const double blade1 = segmentDistance(x, y, -0.22, -0.2, 0.22, 0.2);
        const double blade2 = segmentDistance(x, y, 0.22, -0.2, -0.22, 0.2);
        const double guard1 = segmentDistance(x, y, -0.19, -0.09, -0.09, -0.21);
        const double guard2 = segmentDistance(x, y, 0.19, -0.09, 0.09, -0.21);
        if (std::min(blade1, blade2) < 0.018 || std::min(guard1, guard2) < 0.014)
            c = rgb(226, 188, 84);
        // Fringe at the top where the banner hangs from its pole.
        if (v > 0.95)
            c = fract(u * 24) < 0.6 ? rgb(206, 164, 60) : rgb(120, 90, 30);
        return Texel{c * weave};
    });
}

Image flora()
{
    // Leaves and grass blades sprayed up from the ground line; alpha marks them.
    Image image(256, 256, 4);
    Random random(181);
    const Vec3 colours[] = {rgb(96, 120, 44), rgb(140, 138, 52), rgb(188, 120, 40), rgb(160, 60, 34), rgb(70, 96, 40)};
    // Every draw comes from Random(181) in a fixed order, so the 420 strokes are identical on each
    // run.
    for (int i = 0; i < 420; ++i) {
        const double baseX = random.range(0.15, 0.85);
        const double height = random.range(0.3, 0.95);
        const double lean = random.range(-0.25, 0.25);
        const double tipX = baseX + lean, tipY = height;
        const Vec3 colour = colours[random.next() % 5] * random.range(0.75, 1.1);
        const double width = random.range(0.012, 0.03);
        // Each leaf: a tapered stroke from the ground to its tip.
        const int x0 = std::max(0, static_cast<int>((std::min(baseX, tipX) - 0.05) * 256));
        const int x1 = std::min(255, static_cast<int>((std::max(baseX, tipX) + 0.05) * 256));
        const int yTop = std::max(0, static_cast<int>((1 - tipY - 0.02) * 256));
        for (int y = yTop; y < 256; ++y) {
            for (int x = x0; x <= x1; ++x) {
                const double u = (x + 0.5) / 256, v = 1 - (y + 0.5) / 256;
                // t is the fraction of the stroke's height. The centre curves quadratically
                // towards the lean, so the stroke bends more near its tip.
                const double t = std::clamp(v / tipY, 0.0, 1.0);
                const double centre = baseX + lean * t * t;
                // The width is half of width at the base, widest at t = 0.5 (0.75 of width) and
                // zero at the tip.
                const double w = width * (1 - t) * (0.5 + std::sin(t * pi));
                if (v <= tipY && std::fabs(u - centre) < w) {
                    // Shading runs from 0.6 at the ground to 1.0 at the tip.
                    const double shade = 0.6 + 0.4 * t;
                    image.set(x, y, colour * shade, 1.0);
                }
            }
        }
    }
    return image;
}

Image tree()
{
    return paint(512, 512, 3, [](double u, double v) {
        if (u < 0.5) {
            // Bark: furrows running up the trunk, tileable across the half.
            const double x = u * 2;
            // Bark furrows run along v, with 8 across and 2 up the half-texture.
            const double furrow = tiledFbm(x * 8, v * 2, 8, 2, 4, 191);
            const double fine = tiledNoise(x * 48, v * 12, 48, 12, 192);
            Vec3 c = mix(rgb(50, 40, 34), rgb(118, 104, 90), smoothstep(0.35, 0.7, furrow));
            return Texel{c * (0.8 + 0.35 * fine)};
        }
        // Foliage: overlapping leaf clusters in autumn red-browns.
        const double x = (u - 0.5) * 2;
        const WorleyResult leaf = tiledWorley(x * 28, v * 28, 28, 28, 193);
        // Leaves are darker at cell borders, so each Worley cell reads as a separate leaf.
        const double body = smoothstep(0.0, 0.45, leaf.second - leaf.nearest);
        const Vec3 colours[] = {rgb(150, 52, 30), rgb(184, 92, 36), rgb(120, 44, 28), rgb(196, 132, 52), rgb(104, 70, 40)};
        Vec3 c = colours[leaf.cell % 5] * (0.45 + 0.65 * body);
        const double clusters = tiledFbm(x * 4, v * 4, 4, 4, 4, 194);
        c = c * (0.7 + 0.5 * clusters);
        return Texel{c};
    });
}

}  // namespace

std::vector<TextureFile> materialTextures()
{
    // Each entry pairs an output path with the function that paints that image; the image is made
    // only when that function is called.
    return {
        {"textures/gras_1.bmp", grass},
        {"textures/lagerfeuer01.tga", campfire},
        {"textures/mauer_sw.tga", limestoneWall},
        {"textures/weinturm.tga", wineTower},
        {"textures/aussichtsturm.tga", lookoutTower},
        {"textures/haupthaus.tga", halfTimbered},
        {"textures/haupthaus_dach.tga", roofTiles},
        {"textures/gemaelde.tga", paintings},
        {"textures/turm.tga", tower},
        {"textures/containers.tga", crates},
        {"textures/waffenkammer.tga", armoury},
        {"textures/stoff.tga", cloth},
        {"textures/cobweb4.tga", cobweb},
        {"textures/steckbriefe.tga", wantedPosters},
        {"textures/table.tga", tableWood},
        {"textures/mauer_so.tga", sandstoneWall},
        {"textures/schmiede.tga", smithy},
        {"textures/soldknechte_banner.tga", banner},
        {"textures/flora.tga", flora},
        {"textures/tree_redbrown.tga", tree},
    };
}

Image ssaoNoiseTexture()
{
    Image image(4, 4, 3);
    // A fixed shuffle of 0..15 so that neighbouring pixels turn far apart.
    const int order[16] = {0, 8, 2, 10, 12, 4, 14, 6, 3, 11, 1, 9, 15, 7, 13, 5};
    for (int i = 0; i < 16; ++i) {
        // Each pixel holds a unit direction in xy packed into 0..1, with blue zero. For example,
        // order value 0 gives angle pi/16. Pixels are written row by row, with i % 4 as the
        // column.
        const double angle = (order[i] + 0.5) / 16.0 * 2 * pi;
        image.set(i % 4, i / 4, {0.5 + 0.5 * std::cos(angle), 0.5 + 0.5 * std::sin(angle), 0.0});
    }
    return image;
}
