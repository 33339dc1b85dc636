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
};

// Statistics over the rows [top, bottom) given as fractions of the height.
RegionStats stats(const Image& image, double top, double bottom)
{
    RegionStats result;
    const int y0 = int(top * image.height);
    const int y1 = int(bottom * image.height);
    double count = 0;
    for (int y = y0; y < y1; ++y) {
        for (int x = 0; x + 1 < image.width; ++x) {
            const unsigned char* p = image.pixel(x, y);
            const unsigned char* q = image.pixel(x + 1, y);
            const double value = (p[0] + p[1] + p[2]) / 3.0;
            result.brightness += value;
            result.detail += std::abs(value - (q[0] + q[1] + q[2]) / 3.0);
            result.greyness += std::max({p[0], p[1], p[2]}) - std::min({p[0], p[1], p[2]});
            result.darkShare += value < 150;
            result.brightShare += value > 190;
            ++count;
        }
    }
    for (double* field : {&result.brightness, &result.detail, &result.greyness, &result.darkShare,
                          &result.brightShare})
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

double meanDifference(const Image& a, const Image& b)
{
    double sum = 0;
    for (size_t i = 0; i < a.rgb.size(); ++i)
        sum += std::abs(int(a.rgb[i]) - int(b.rgb[i]));
    return sum / double(a.rgb.size());
}

// Frames may come slowly (llvmpipe, sanitizers, a busy machine). The camera
// moves every frame, so a picture that differs from `last` is a new frame.
Image nextFrame(const ViewerProcess& viewer, const Image& last)
{
    Image current = viewer.capture();
    for (int attempt = 0; attempt < 150 && meanDifference(last, current) < 0.05; ++attempt) {
        pause(0.1);
        current = viewer.capture();
    }
    return current;
}

// The picture two frames after a key press, when the key has surely been handled.
Image pictureAfterKey(const ViewerProcess& viewer, const char* key)
{
    const Image before = viewer.capture();
    viewer.pressKey(key);
    return nextFrame(viewer, nextFrame(viewer, before));
}

// Lines that a clean run must not print.
void expectCleanOutput(const std::string& output)
{
    EXPECT_EQ(output.find("Error:"), std::string::npos) << output;
    EXPECT_EQ(output.find("not found"), std::string::npos) << output;
    EXPECT_EQ(output.find("could not be loaded"), std::string::npos) << output;
}

TEST(ViewerEndToEndTest, EmptyFolderReportsMissingDataDrawsNothingAndEndsOnEscape)
{
    const std::filesystem::path folder = std::filesystem::temp_directory_path() / "ssao-viewer-empty";
    std::filesystem::create_directories(folder);
    ViewerProcess viewer(viewerPath, folder.string());
    ASSERT_TRUE(viewer.waitForWindow(30));

    const auto [x, y, width, height] = viewer.geometry();
    EXPECT_EQ(x, 0);
    EXPECT_EQ(y, 0);
    EXPECT_EQ(width, 800);
    EXPECT_EQ(height, 600);

    viewer.pressKey("Escape");
    EXPECT_EQ(viewer.waitForExit(30), 0);
    // The reader's own reason comes first.
    EXPECT_EQ(viewer.output(),
              "Initialization failed! Error: cannot open \"models/divazivor/divazivor.fbx\": No such file or directory\n"
              "Loading scene models/divazivor/divazivor.fbx failed!\n"
              "file textures/noise.png not found\n"
              "file shaders/ssao.shader not found\n");
    std::filesystem::remove_all(folder);
}

TEST(ViewerEndToEndTest, DemoSceneShowsTheCastleUnderTheSkyWithOcclusion)
{
    ViewerProcess viewer(viewerPath, SOURCE_DIR "/data");
    ASSERT_TRUE(viewer.waitForWindow(30));
    pause(4);  // the first frames, with the camera under way

    // Mode 1, the final image: a smooth, bright sky above textured ground.
    const Image final = viewer.capture();
    ASSERT_EQ(final.width, 800);
    const RegionStats sky = stats(final, 0.0, 0.1);
    const RegionStats ground = stats(final, 0.6, 1.0);
    EXPECT_GT(sky.brightness, 120) << "sky";
    EXPECT_LT(sky.detail, 4) << "sky";
    EXPECT_GT(ground.brightness, 50) << "ground";
    EXPECT_GT(ground.detail, 2 * sky.detail + 3) << "ground";
    EXPECT_GT(ground.greyness, 20) << "ground is textured in colour";

    // Each key gives its own picture. The order alternates grey and coloured
    // modes so that every step differs far more than the camera moves meanwhile;
    // modes with a telling look are checked for it.
    const struct {
        const char* key;
        void (*check)(const Image&);
    } steps[] = {
        {"8", [](const Image& noise) {  // the 4 x 4 noise magnified 16 times, tiled
             EXPECT_GT(repeatShare(noise, 64), 0.95) << "noise";
             EXPECT_GT(stats(noise, 0.0, 1.0).greyness, 50) << "noise";
         }},
        {"3", nullptr},
        {"4", [](const Image& depth) {  // grey, the far sky white
             EXPECT_LT(stats(depth, 0.0, 1.0).greyness, 2) << "depth";
             EXPECT_GT(stats(depth, 0.0, 0.1).brightness, 230) << "depth";
         }},
        {"9", nullptr},
        {"6", [](const Image& occlusion) {  // grey, open surfaces bright, creases dark
             const RegionStats all = stats(occlusion, 0.0, 1.0);
             EXPECT_LT(all.greyness, 2) << "occlusion";
             EXPECT_GT(all.brightShare, 0.5) << "occlusion";
             EXPECT_GT(all.darkShare, 0.01) << "occlusion";
         }},
        {"5", [](const Image& normals) {  // coloured normals, the sky black
             EXPECT_LT(stats(normals, 0.0, 0.1).brightness, 15) << "normals";
             EXPECT_GT(stats(normals, 0.5, 1.0).greyness, 30) << "normals";
         }},
        {"colon", nullptr},
        {"2", nullptr},
        {"7", nullptr},
        {"1", [](const Image& again) {
             EXPECT_GT(stats(again, 0.6, 1.0).greyness, 20) << "final image again";
         }},
    };
    Image previous = final;
    for (const auto& step : steps) {
        SCOPED_TRACE(std::string("key ") + step.key);
        const Image current = pictureAfterKey(viewer, step.key);
        EXPECT_GT(meanDifference(previous, current), 10.0);
        if (step.check)
            step.check(current);
        previous = current;
    }

    viewer.pressKey("Escape");
    EXPECT_EQ(viewer.waitForExit(30), 0);
    expectCleanOutput(viewer.output());
}

}  // namespace
