// An 8-bit RGB or RGBA picture held top row first, as it is seen; the file
// encoders store the rows in whatever order their format wants.
#pragma once

#include "tools/Vec3.h"

#include <cstdint>
#include <vector>

struct Image {
    int width = 0;
    int height = 0;
    int channels = 3;  // 3 RGB, 4 RGBA
    std::vector<std::uint8_t> pixels;

    Image() = default;
    Image(int w, int h, int c) : width(w), height(h), channels(c), pixels(static_cast<std::size_t>(w) * h * c, 0) {}

    std::uint8_t* at(int x, int y) { return pixels.data() + (static_cast<std::size_t>(y) * width + x) * channels; }
    const std::uint8_t* at(int x, int y) const
    {
        return pixels.data() + (static_cast<std::size_t>(y) * width + x) * channels;
    }

    // Colour components in 0..1, clamped and rounded.
    void set(int x, int y, Vec3 rgb, double alpha = 1.0)
    {
        std::uint8_t* p = at(x, y);
        p[0] = toByte(rgb.x);
        p[1] = toByte(rgb.y);
        p[2] = toByte(rgb.z);
        if (channels == 4)
            p[3] = toByte(alpha);
    }

    static std::uint8_t toByte(double v) { return static_cast<std::uint8_t>(clamp01(v) * 255.0 + 0.5); }
};
