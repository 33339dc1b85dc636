// Helpers for the resource tests: a scratch working folder, files and images
// written on the spot (PNG encoded by hand so any colour layout can be made),
// the image libraries started once, and captured console output.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tests/support/TempFolder.h"

namespace resource_test {

// A fresh folder under the system's temporary folder, made the working
// directory for the object's life and removed with everything in it afterwards.
class ScratchFolder {
public:
    ScratchFolder();
    ~ScratchFolder();
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    const std::string& path() const { return folder.path(); }

private:
    test_support::TempFolder folder{"resource-test"};
    std::string previous;
};

// Writes the bytes as given (no line-end conversion), making parent folders.
void writeFile(const std::string& path, const std::string& bytes);
void writeFile(const std::string& path, const std::vector<uint8_t>& bytes);
std::vector<uint8_t> readBytes(const std::string& path);

// PNG colour types.
enum class PngColour : uint8_t { grey = 0, rgb = 2, palette = 3, greyAlpha = 4, rgba = 6 };

// A PNG file's bytes. `samples` holds the rows top to bottom, tightly packed,
// 16-bit samples big-endian as PNG stores them; `palette` is RGB triples.
std::vector<uint8_t> encodePng(int width, int height, PngColour colour, int bitDepth,
                               const std::vector<uint8_t>& samples, const std::vector<uint8_t>& palette = {});

// An 8-bit RGB image saved through DevIL; the extension picks the format.
void saveRgbImage(const std::string& path, int width, int height, const std::vector<uint8_t>& rgb);

// ilInit, iluInit and the OpenGL renderer of ILUT; needs a current GL context.
void initImageLibraries();

// Collects what is printed on standard output between construction and text().
class StdoutCapture {
public:
    StdoutCapture();
    ~StdoutCapture();
    std::string text();

private:
    bool active = true;
};

}  // namespace resource_test
