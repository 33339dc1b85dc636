/*
 * Backs the resource tests' helpers: a working folder swapped in and out, byte-exact file writes
 * and reads, a small PNG encoder over zlib, image saving through DevIL, a once-only start of the
 * image libraries, and capture of standard output through googletest. encodePng lays out the
 * signature, then the IHDR, optional PLTE, IDAT and IEND chunks, each closed by appendChunk with
 * its length and CRC. A StdoutCapture ends either through text() or in its destructor.
 */
#include "tests/resources/ResourceTestSupport.h"

#include "resources/ImageLibraries.h"

#include <gtest/gtest.h>
#include <unistd.h>
#include <zlib.h>

#include <IL/il.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace fs = std::filesystem;

namespace resource_test {

// folder is declared before previous, so the temporary folder exists when the body switches into
// it, and previous holds the working directory from before the switch.
ScratchFolder::ScratchFolder() : previous(fs::current_path().string())
{
    fs::current_path(folder.path());
}

// Out of the folder before the member removes it.
ScratchFolder::~ScratchFolder()
{
    std::error_code ignored;
    // The error_code overload keeps a failed restore from throwing out of the destructor.
    fs::current_path(previous, ignored);
}

void writeFile(const std::string& path, const std::string& bytes)
{
    writeFile(path, std::vector<uint8_t>(bytes.begin(), bytes.end()));
}

void writeFile(const std::string& path, const std::vector<uint8_t>& bytes)
{
    const fs::path parent = fs::path(path).parent_path();
    if (!parent.empty())
        fs::create_directories(parent);
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    // A failed open or short write shows in the stream state and is turned into an exception.
    if (!out)
        throw std::runtime_error("cannot write " + path);
}

std::vector<uint8_t> readBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    // A path that cannot be opened gives an empty vector.
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// -- PNG writer: signature, then chunks of (length, type, data, CRC of type and data).

namespace {

void appendBigEndian(std::vector<uint8_t>& out, uint32_t value)
{
    // Most significant byte first, as PNG stores integers: 13 becomes 0, 0, 0, 13.
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back(static_cast<uint8_t>(value >> shift));
}

void appendChunk(std::vector<uint8_t>& out, const char* type, const std::vector<uint8_t>& data)
{
    appendBigEndian(out, static_cast<uint32_t>(data.size()));
    // The CRC covers type and data but not the length, so it starts at typeStart, after the length
    // bytes.
    const size_t typeStart = out.size();
    out.insert(out.end(), type, type + 4);
    out.insert(out.end(), data.begin(), data.end());
    const uLong crc = crc32(0L, out.data() + typeStart, static_cast<uInt>(out.size() - typeStart));
    appendBigEndian(out, static_cast<uint32_t>(crc));
}

int samplesPerPixel(PngColour colour)
{
    switch (colour) {
    case PngColour::grey:
    case PngColour::palette:
        return 1;
    case PngColour::greyAlpha:
        return 2;
    case PngColour::rgb:
        return 3;
    case PngColour::rgba:
        return 4;
    }
    return 1;
}

}  // namespace

std::vector<uint8_t> encodePng(int width, int height, PngColour colour, int bitDepth,
                               const std::vector<uint8_t>& samples, const std::vector<uint8_t>& palette)
{
    // Bytes per row without the filter byte: width 2 in rgb at depth 8 gives 2 * 3 * 1 = 6.
    const size_t rowBytes = size_t(width) * samplesPerPixel(colour) * (bitDepth / 8);
    if (samples.size() != rowBytes * height)
        throw std::invalid_argument("sample count does not match the image size");

    std::vector<uint8_t> out = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    std::vector<uint8_t> header;
    appendBigEndian(header, static_cast<uint32_t>(width));
    appendBigEndian(header, static_cast<uint32_t>(height));
    header.push_back(static_cast<uint8_t>(bitDepth));
    header.push_back(static_cast<uint8_t>(colour));
    header.insert(header.end(), {0, 0, 0});  // deflate, adaptive filtering, no interlace
    appendChunk(out, "IHDR", header);
    if (colour == PngColour::palette)
        appendChunk(out, "PLTE", palette);

    // Filter type 0 (none) in front of every row.
    std::vector<uint8_t> raw;
    for (int row = 0; row < height; ++row) {
        // Each row gains one filter byte, so a 2-by-2 rgb image at depth 8 gives 2 * (1 + 6) = 14
        // raw bytes.
        raw.push_back(0);
        raw.insert(raw.end(), samples.begin() + row * rowBytes, samples.begin() + (row + 1) * rowBytes);
    }
    // compressBound is the most deflate can need; compress writes the size it used back into
    // packedSize, and the resize trims the buffer to it.
    uLongf packedSize = compressBound(static_cast<uLong>(raw.size()));
    std::vector<uint8_t> packed(packedSize);
    if (compress(packed.data(), &packedSize, raw.data(), static_cast<uLong>(raw.size())) != Z_OK)
        throw std::runtime_error("deflate failed");
    packed.resize(packedSize);
    appendChunk(out, "IDAT", packed);
    appendChunk(out, "IEND", {});
    return out;
}

void saveRgbImage(const std::string& path, int width, int height, const std::vector<uint8_t>& rgb)
{
    const fs::path parent = fs::path(path).parent_path();
    if (!parent.empty())
        fs::create_directories(parent);
    // A copy, since ilTexImage takes a non-const pointer.
    std::vector<uint8_t> pixels = rgb;
    ILuint image = 0;
    ilGenImages(1, &image);
    ilBindImage(image);
    const bool made = ilTexImage(width, height, 1, 3, IL_RGB, IL_UNSIGNED_BYTE, pixels.data());
    // Lets ilSaveImage replace a file already at the path.
    ilEnable(IL_FILE_OVERWRITE);
    const bool saved = made && ilSaveImage(path.c_str());
    // The image is deleted before any throw, whether or not the save worked.
    ilDeleteImages(1, &image);
    if (!saved)
        throw std::runtime_error("DevIL could not save " + path);
}

void initImageLibraries()
{
    // A function-local static, so the libraries are started once per process and every later call
    // reuses the first result, a failure included.
    static const bool started = startImageLibraries();
    ASSERT_TRUE(started);
}

StdoutCapture::StdoutCapture()
{
    // Flushing first keeps text printed before the capture out of it.
    std::fflush(stdout);
    testing::internal::CaptureStdout();
}

StdoutCapture::~StdoutCapture()
{
    // Ends a capture that text() never collected.
    if (active)
        text();
}

std::string StdoutCapture::text()
{
    if (!active)
        return std::string();
    std::fflush(stdout);
    // text() collects once; later calls return an empty string.
    active = false;
    return testing::internal::GetCapturedStdout();
}

}  // namespace resource_test
