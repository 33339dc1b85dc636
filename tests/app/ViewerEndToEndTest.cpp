// The real viewer, run as a user runs it: a process on its own X server,
// looked at through screenshots of its window and driven by key presses.
#include "tests/app/ViewerProcess.h"

#include <gtest/gtest.h>

#include <chrono>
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

double meanDifference(const Image& a, const Image& b)
{
    double sum = 0;
    for (size_t i = 0; i < a.rgb.size(); ++i)
        sum += std::abs(int(a.rgb[i]) - int(b.rgb[i]));
    return sum / double(a.rgb.size());
}

// Frames may come slowly (llvmpipe, sanitizers, a busy machine): polls until
// the picture differs from `before` by more than `threshold`, or gives up.
Image waitForChange(const ViewerProcess& viewer, const Image& before, double threshold)
{
    Image current = viewer.capture();
    for (int attempt = 0; attempt < 50 && meanDifference(before, current) <= threshold; ++attempt) {
        pause(0.2);
        current = viewer.capture();
    }
    return current;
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

    // Mode 6, the occlusion alone: grey, bright open ground with dark creases.
    viewer.pressKey("6");
    const RegionStats occlusion = stats(waitForChange(viewer, final, 3.0), 0.0, 1.0);
    EXPECT_LT(occlusion.greyness, 2) << "occlusion is grey";
    EXPECT_GT(occlusion.brightShare, 0.5) << "open surfaces stay bright";
    EXPECT_GT(occlusion.darkShare, 0.01) << "creases are dark";

    // Every mode key changes the picture.
    const char* const modeKeys[] = {"1", "2", "3", "4", "5", "6", "7", "8", "9", "colon"};
    Image previous = viewer.capture();
    for (const char* key : modeKeys) {
        viewer.pressKey(key);
        const Image current = waitForChange(viewer, previous, 3.0);
        EXPECT_GT(meanDifference(previous, current), 3.0) << "after key " << key;
        previous = current;
    }

    viewer.pressKey("Escape");
    EXPECT_EQ(viewer.waitForExit(30), 0);
    expectCleanOutput(viewer.output());
}

}  // namespace
