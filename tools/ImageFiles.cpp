/*
 * Encodes an Image into a TGA, BMP or PNG byte buffer in memory; encodeForPath picks the format
 * from the file's extension. Image rows are stored top first, so the TGA and BMP writers walk the
 * rows from the bottom and write each pixel as B, G, R. PNG keeps the rows top-down and deflates
 * them with zlib. Header fields go through small little-endian helpers (TGA, BMP) and a big-endian
 * helper (PNG). An empty result means that no encoder matched or that compression failed.
 */
#include "tools/ImageFiles.h"

#include <zlib.h>

namespace {

void put16(std::vector<std::uint8_t>& out, unsigned v)
{
    // Little-endian: the low byte goes first, so put16(out, 0x0102) appends 0x02 and then 0x01,
    // and only the low 16 bits of v are kept.
    out.push_back(static_cast<std::uint8_t>(v));
    out.push_back(static_cast<std::uint8_t>(v >> 8));
}

void put32(std::vector<std::uint8_t>& out, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

void put32BigEndian(std::vector<std::uint8_t>& out, std::uint32_t v)
{
    // Big-endian, as PNG needs for chunk lengths, image sizes and CRCs.
    for (int i = 3; i >= 0; --i)
        out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

bool endsWith(const std::string& text, const char* suffix)
{
    const std::string s(suffix);
    // The match is case-sensitive, so "sky.PNG" does not match ".png" and encodeForPath returns an
    // empty buffer for it.
    return text.size() >= s.size() && text.compare(text.size() - s.size(), s.size(), s) == 0;
}

void putPngChunk(std::vector<std::uint8_t>& out, const char* type, const std::vector<std::uint8_t>& data)
{
    put32BigEndian(out, static_cast<std::uint32_t>(data.size()));
    // The CRC covers the type and the data but not the length, so the type's start is recorded
    // first. Storing an index rather than a pointer keeps it valid when insert reallocates.
    const std::size_t typeAt = out.size();
    out.insert(out.end(), type, type + 4);
    out.insert(out.end(), data.begin(), data.end());
    const uLong crc = crc32(0L, out.data() + typeAt, static_cast<uInt>(out.size() - typeAt));
    put32BigEndian(out, static_cast<std::uint32_t>(crc));
}

}  // namespace

std::vector<std::uint8_t> encodeTga(const Image& image)
{
    std::vector<std::uint8_t> out;
    out.push_back(0);  // no id field
    out.push_back(0);  // no colour map
    out.push_back(2);  // uncompressed true colour
    // Five bytes of colour-map specification, unused without a colour map, followed by the x and y
    // origin.
    out.insert(out.end(), 5, std::uint8_t{0});
    put16(out, 0);
    put16(out, 0);
    put16(out, static_cast<unsigned>(image.width));
    put16(out, static_cast<unsigned>(image.height));
    out.push_back(static_cast<std::uint8_t>(image.channels * 8));
    // Origin bit (5) clear: rows run bottom-up. Low bits: alpha depth.
    out.push_back(image.channels == 4 ? 8 : 0);
    // The bottom row comes first to match the clear origin bit, and bytes go out as B, G, R and
    // then A.
    for (int y = image.height - 1; y >= 0; --y) {
        for (int x = 0; x < image.width; ++x) {
            const std::uint8_t* p = image.at(x, y);
            out.push_back(p[2]);
            out.push_back(p[1]);
            out.push_back(p[0]);
            if (image.channels == 4)
                out.push_back(p[3]);
        }
    }
    return out;
}

std::vector<std::uint8_t> encodeBmp(const Image& image)
{
    // Each BMP row is padded to a multiple of 4 bytes: width 5 gives 15 bytes, and (15 + 3) & ~3 =
    // 16.
    const std::uint32_t rowBytes = (static_cast<std::uint32_t>(image.width) * 3 + 3) & ~3u;
    const std::uint32_t dataBytes = rowBytes * static_cast<std::uint32_t>(image.height);
    std::vector<std::uint8_t> out;
    out.push_back('B');
    out.push_back('M');
    // 54 is the 14-byte file header plus the 40-byte info header written below, so the pixel data
    // starts right after them.
    put32(out, 54 + dataBytes);
    put32(out, 0);
    put32(out, 54);
    put32(out, 40);
    put32(out, static_cast<std::uint32_t>(image.width));
    put32(out, static_cast<std::uint32_t>(image.height));  // positive: bottom-up rows
    put16(out, 1);
    put16(out, 24);
    put32(out, 0);  // BI_RGB
    put32(out, dataBytes);
    put32(out, 2835);
    put32(out, 2835);
    put32(out, 0);
    put32(out, 0);
    for (int y = image.height - 1; y >= 0; --y) {
        const std::size_t rowStart = out.size();
        for (int x = 0; x < image.width; ++x) {
            const std::uint8_t* p = image.at(x, y);
            out.push_back(p[2]);
            out.push_back(p[1]);
            out.push_back(p[0]);
        }
        // Fills the rest of the row with zero bytes up to the padded width.
        out.resize(rowStart + rowBytes, 0);
    }
    return out;
}

std::vector<std::uint8_t> encodePng(const Image& image)
{
    std::vector<std::uint8_t> out = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};

    std::vector<std::uint8_t> header;
    put32BigEndian(header, static_cast<std::uint32_t>(image.width));
    put32BigEndian(header, static_cast<std::uint32_t>(image.height));
    header.push_back(8);                             // bits per channel
    header.push_back(image.channels == 4 ? 6 : 2);  // RGBA or RGB
    // Compression, filter and interlace methods, all 0.
    header.push_back(0);
    header.push_back(0);
    header.push_back(0);
    putPngChunk(out, "IHDR", header);

    // Rows top-down, each behind filter byte 0 (none).
    const std::size_t rowBytes = static_cast<std::size_t>(image.width) * image.channels;
    std::vector<std::uint8_t> raw;
    raw.reserve((rowBytes + 1) * image.height);
    for (int y = 0; y < image.height; ++y) {
        raw.push_back(0);
        raw.insert(raw.end(), image.at(0, y), image.at(0, y) + rowBytes);
    }
    // compressBound gives the largest size deflate can produce. compress2 then lowers packedSize
    // to the bytes it actually wrote at level 9, and the resize below trims to that.
    uLongf packedSize = compressBound(static_cast<uLong>(raw.size()));
    std::vector<std::uint8_t> packed(packedSize);
    if (compress2(packed.data(), &packedSize, raw.data(), static_cast<uLong>(raw.size()), 9) != Z_OK)
        return {};
    packed.resize(packedSize);
    putPngChunk(out, "IDAT", packed);
    putPngChunk(out, "IEND", {});
    return out;
}

std::vector<std::uint8_t> encodeForPath(const std::string& path, const Image& image)
{
    if (endsWith(path, ".tga"))
        return encodeTga(image);
    if (endsWith(path, ".bmp"))
        return encodeBmp(image);
    if (endsWith(path, ".png"))
        return encodePng(image);
    return {};
}
