// Encoders for the image formats the viewer loads: uncompressed TGA (24/32
// bit, bottom-up), BMP (24 bit, bottom-up) and PNG (8-bit RGB/RGBA, zlib).
// Writing only; no colour management, no palettes.
#pragma once

#include "tools/Image.h"

#include <cstdint>
#include <string>
#include <vector>

std::vector<std::uint8_t> encodeTga(const Image& image);
// RGB only: an alpha channel is dropped.
std::vector<std::uint8_t> encodeBmp(const Image& image);
std::vector<std::uint8_t> encodePng(const Image& image);

// Picks the encoder from the path's extension (.tga, .bmp, .png); empty for others.
std::vector<std::uint8_t> encodeForPath(const std::string& path, const Image& image);
