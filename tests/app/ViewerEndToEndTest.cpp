// The real viewer, run as a user runs it: a process on its own X server,
// looked at through screenshots of its window and driven by key presses.
#include "tests/app/ViewerProcess.h"

#include <gtest/gtest.h>

#include <chrono>
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <utility>

#include <unistd.h>

namespace {

using testing_viewer::Image;
using testing_viewer::ViewerProcess;

const char* const viewerPath = VIEWER_PATH;

void pause(double seconds)
{
    std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
}

struct RegionStats {
    double brightness = 0;  // mean of (r + g + b) / 3
    double detail = 0;      // mean absolute difference to the right-hand neighbour
    double greyness = 0;    // mean of max(r, g, b) - min(r, g, b); 0 for grey pixels
    double darkShare = 0;   // share of pixels darker than 150
    double brightShare = 0; // share of pixels brighter than 190
    double shadedShare = 0; // share of pixels darker than 230
};

// Statistics over the rows [top, bottom) and the columns [0, right), given as
// fractions of the height and the width.
RegionStats stats(const Image& image, double top, double bottom, double right = 1.0)
{
    RegionStats result;
    const int y0 = int(top * image.height);
    const int y1 = int(bottom * image.height);
    const int x1 = std::min(int(right * image.width), image.width - 1);
    double count = 0;
    for (int y = y0; y < y1; ++y) {
        for (int x = 0; x < x1; ++x) {
            const unsigned char* p = image.pixel(x, y);
            const unsigned char* q = image.pixel(x + 1, y);
            const double value = (p[0] + p[1] + p[2]) / 3.0;
            result.brightness += value;
            result.detail += std::abs(value - (q[0] + q[1] + q[2]) / 3.0);
            result.greyness += std::max({p[0], p[1], p[2]}) - std::min({p[0], p[1], p[2]});
            result.darkShare += value < 150;
            result.brightShare += value > 190;
            result.shadedShare += value < 230;
            ++count;
        }
    }
    for (double* field : {&result.brightness, &result.detail, &result.greyness, &result.darkShare,
                          &result.brightShare, &result.shadedShare})
        *field /= count;
    return result;
}

// Share of pixels equal to the pixel `period` places to their right.
double repeatShare(const Image& image, int period)
{
    double same = 0, count = 0;
    for (int y = 0; y < image.height; y += 3) {
        for (int x = 0; x + period < image.width; x += 3) {
            same += std::equal(image.pixel(x, y), image.pixel(x, y) + 3, image.pixel(x + period, y));
            ++count;
        }
    }
    return same / count;
}

// Frames may come slowly (llvmpipe, sanitizers, a busy machine), and a
// capture can catch a frame half copied to the window: polls until the
// picture looks as `looksRight` expects, or gives up after 30 seconds.
template <typename Predicate>
Image waitForPicture(const ViewerProcess& viewer, Predicate looksRight)
{
    Image current = viewer.capture();
    for (int attempt = 0; attempt < 300 && !looksRight(current); ++attempt) {
        pause(0.1);
        current = viewer.capture();
    }
    return current;
}

bool isGrey(const Image& image) { return stats(image, 0.0, 1.0).greyness < 2; }
// Grey, mostly bright, with some dark creases.
bool looksLikeOcclusion(const RegionStats& region)
{
    return region.greyness < 2 && region.brightShare > 0.5 && region.darkShare > 0.01;
}
bool isOcclusion(const Image& image) { return looksLikeOcclusion(stats(image, 0.0, 1.0)); }
// The off-screen buffers keep the start-up size of 800 x 600, so a smaller
// window shows the view in its lower-left part only, beside an empty border
// that says nothing about the occlusion.
struct ViewArea {
    double top, middle, right;
};
ViewArea viewArea(const Image& image)
{
    const double top = 1.0 - std::min(1.0, image.height / 600.0);
    return {top, (top + 1.0) / 2, std::min(1.0, image.width / 800.0)};
}
// Shading in both halves of the view: samples projected to the wrong place leave the upper half white.
bool isOcclusionThroughout(const Image& image)
{
    const ViewArea area = viewArea(image);
    return looksLikeOcclusion(stats(image, area.top, 1.0, area.right)) &&
           stats(image, area.top, area.middle, area.right).shadedShare > 0.02 &&
           stats(image, area.middle, 1.0, area.right).shadedShare > 0.02;
}
bool isTiledNoise(const Image& image) { return repeatShare(image, 64) > 0.95; }
bool isColourful(const Image& image) { return stats(image, 0.5, 1.0).greyness > 20 && !isTiledNoise(image); }

// Lines that a clean run must not print.
void expectCleanOutput(const std::string& output)
{
    EXPECT_EQ(output.find("Error:"), std::string::npos) << output;
    EXPECT_EQ(output.find("not found"), std::string::npos) << output;
    EXPECT_EQ(output.find("could not be loaded"), std::string::npos) << output;
}

TEST(ViewerEndToEndTest, EmptyFolderReportsMissingDataDrawsNothingAndEndsOnEscape)
{
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("ssao-viewer-empty-" + std::to_string(getpid()));
    std::filesystem::create_directories(folder);
    ViewerProcess viewer(viewerPath, folder.string());
    ASSERT_TRUE(viewer.waitForWindow(30));

    const auto [x, y, width, height] = viewer.geometry();
    EXPECT_EQ(x, 0);
    EXPECT_EQ(y, 0);
    EXPECT_EQ(width, 800);
    EXPECT_EQ(height, 600);

    // The reader's own reason comes first. Every line reaches the log file
    // while the viewer still runs.
    const std::string expected =
        "Initialization failed! Error: cannot open \"models/divazivor/divazivor.fbx\": No such file or directory\n"
        "Loading scene models/divazivor/divazivor.fbx failed!\n"
        "file textures/noise.png not found\n"
        "file shaders/ssao.shader not found\n";
    for (int attempt = 0; attempt < 100 && viewer.output() != expected; ++attempt)
        pause(0.1);
    EXPECT_EQ(viewer.output(), expected) << "before exit";

    viewer.pressKey("Escape");
    EXPECT_EQ(viewer.waitForExit(30), 0);
    EXPECT_EQ(viewer.output(), expected);
    std::filesystem::remove_all(folder);
}

TEST(ViewerEndToEndTest, DemoSceneShowsTheCastleUnderTheSkyWithOcclusion)
{
    ViewerProcess viewer(viewerPath, SOURCE_DIR "/data");
    ASSERT_TRUE(viewer.waitForWindow(30));

    // Mode 1, the final image, seen from the path (a display event may show the
    // view from the camera's start first): a smooth, bright sky above textured ground.
    auto isCastleUnderSky = [](const Image& image) {
        const RegionStats sky = stats(image, 0.0, 0.1);
        const RegionStats ground = stats(image, 0.6, 1.0);
        return sky.brightness > 120 && sky.detail < 4 && ground.brightness > 50 &&
               ground.detail > 2 * sky.detail + 3 && ground.greyness > 20;
    };
    const Image final = waitForPicture(viewer, isCastleUnderSky);
    ASSERT_EQ(final.width, 800);
    EXPECT_TRUE(isCastleUnderSky(final)) << "sky brightness " << stats(final, 0.0, 0.1).brightness
                                         << ", ground detail " << stats(final, 0.6, 1.0).detail;

    // Each key gives its own picture. The order alternates grey and coloured
    // modes, so that no picture is mistaken for the one before it.
    const struct {
        const char* key;
        const char* look;
        bool (*looksRight)(const Image&);
    } steps[] = {
        {"8", "the 4 x 4 noise magnified 16 times, tiled", isTiledNoise},
        {"3", "surface colour", isColourful},
        {"4", "grey depth, the far sky white",
         [](const Image& image) { return isGrey(image) && stats(image, 0.0, 0.1).brightness > 230; }},
        {"9", "view-space positions in colour", isColourful},
        {"6", "grey occlusion: open surfaces bright, creases dark", isOcclusion},
        {"5", "normals in colour, the sky black",
         [](const Image& image) { return isColourful(image) && stats(image, 0.0, 0.1).brightness < 15; }},
        {"colon", "grey occlusion without the noise", isGrey},
        {"2", "colour beside the final image", isColourful},
        {"7", "grey occlusion without the range check", isGrey},
        {"1", "the final image again", isColourful},
    };
    for (const auto& step : steps) {
        viewer.pressKey(step.key);
        const Image picture = waitForPicture(viewer, step.looksRight);
        const RegionStats all = stats(picture, 0.0, 1.0);
        EXPECT_TRUE(step.looksRight(picture))
            << "key " << step.key << " should show " << step.look << "; brightness " << all.brightness
            << ", greyness " << all.greyness << ", sky brightness " << stats(picture, 0.0, 0.1).brightness;
    }

    // The G-buffer keeps its start-up size while the window is resized: the
    // occlusion must still be found where the geometry pass drew it.
    for (const auto& [width, height] : {std::pair{1024, 768}, std::pair{640, 480}}) {
        ASSERT_TRUE(viewer.resize(width, height));
        // Pressed again while waiting: the camera's lap may switch modes.
        const Image occlusion = waitForPicture(viewer, [&](const Image& image) {
            viewer.pressKey("6");
            return image.width == width && image.height == height && isOcclusionThroughout(image);
        });
        const ViewArea area = viewArea(occlusion);
        const RegionStats view = stats(occlusion, area.top, 1.0, area.right);
        EXPECT_EQ(occlusion.width, width);
        EXPECT_TRUE(isOcclusionThroughout(occlusion))
            << width << " x " << height << ": dark share " << view.darkShare << ", bright share " << view.brightShare
            << ", shaded share above " << stats(occlusion, area.top, area.middle, area.right).shadedShare
            << ", below " << stats(occlusion, area.middle, 1.0, area.right).shadedShare;
    }

    viewer.pressKey("Escape");
    EXPECT_EQ(viewer.waitForExit(30), 0);
    expectCleanOutput(viewer.output());
}

}  // namespace
