// The command-line scan and the outcome of the scene load at start-up.
#include "app/Startup.h"
#include "tests/app/Recording.h"

#include <gtest/gtest.h>

#include <list>
#include <string>
#include <vector>

namespace {

class StartupTest : public ::testing::Test {
protected:
    void SetUp() override { recording::resetGlobals(); }
    void TearDown() override { freeState(); }

    // Used both between cases and in `TearDown`. It is harmless when nothing was created, since
    // deleting null does nothing and the list is checked first. Listed cameras include any camera
    // `loadScene` pushed. The resource manager is not freed here.
    static void freeState()
    {
        delete loadedScene;
        if (cameraList) {
            for (::Camera* camera : *cameraList)
                delete camera;
            delete cameraList;
        }
        recording::resetGlobals();
    }
};

// Only exact "-f" and exact size options count. Case, extra dashes, trailing characters, a missing
// dash and an appended height all fail to match. Sizes are taken in order, so the last one wins,
// and "-f" works before or after a size. `argv[0]` is skipped, so "-1024" there is ignored while
// "-f" in `argv[1]` still sets fullscreen. The game-mode string is "<width>x<height>:32".
TEST_F(StartupTest, CommandLineTakesOnlyExactOptionsAndTheLastSizeWins)
{
    struct {
        const char* name;
        std::vector<std::string> argv;  // argv[0] included
        bool fullscreen;
        float width;
        float height;
        const char* gameMode;
    } cases[] = {
        {"no arguments", {"viewer"}, false, 800, 600, "800x600:32"},
        {"-f alone", {"viewer", "-f"}, true, 800, 600, "800x600:32"},
        {"-640", {"viewer", "-640"}, false, 640, 480, "640x480:32"},
        {"-800 after -1280", {"viewer", "-1280", "-800"}, false, 800, 600, "800x600:32"},
        {"last size wins", {"viewer", "-1024", "-640"}, false, 640, 480, "640x480:32"},
        {"-f before -1280", {"viewer", "-f", "-1280"}, true, 1280, 1024, "1280x1024:32"},
        {"-f after -1280", {"viewer", "-1280", "-f"}, true, 1280, 1024, "1280x1024:32"},
        {"unknown arguments around a size", {"viewer", "-x", "-1024", "junk"}, false, 1024, 768, "1024x768:32"},
        {"letter case differs", {"viewer", "-F"}, false, 800, 600, "800x600:32"},
        {"second dash", {"viewer", "--640"}, false, 800, 600, "800x600:32"},
        {"trailing digit", {"viewer", "-6400"}, false, 800, 600, "800x600:32"},
        {"trailing blank", {"viewer", "-640 "}, false, 800, 600, "800x600:32"},
        {"one character less", {"viewer", "-64"}, false, 800, 600, "800x600:32"},
        {"height after the width", {"viewer", "-640x480"}, false, 800, 600, "800x600:32"},
        {"no dash", {"viewer", "f", "1024"}, false, 800, 600, "800x600:32"},
        {"empty argument", {"viewer", ""}, false, 800, 600, "800x600:32"},
        {"program name is not scanned", {"-1024", "-f"}, true, 800, 600, "800x600:32"},
    };
    for (const auto& c : cases) {
        // Each case starts from the reset globals, including the 800x600 size the unmatched cases
        // expect, so one case's options cannot carry into the next.
        recording::resetGlobals();
        // `parseCommandLine` takes mutable `char*`, so the strings are copied into `storage`. The
        // pointer list ends with `nullptr`, like a real argv.
        std::vector<std::string> storage = c.argv;
        std::vector<char*> argv;
        for (std::string& argument : storage)
            argv.push_back(argument.data());
        argv.push_back(nullptr);

        testing::internal::CaptureStdout();
        parseCommandLine(int(storage.size()), argv.data());
        EXPECT_EQ(testing::internal::GetCapturedStdout(), "") << c.name << ": options are scanned silently";
        EXPECT_EQ(fullscreen, c.fullscreen) << c.name;
        EXPECT_EQ(windowWidth, c.width) << c.name;
        EXPECT_EQ(windowHeight, c.height) << c.name;
        EXPECT_EQ(gameModeString, c.gameMode) << c.name;
    }
}

enum class Outcome { noScene, sceneWithoutCamera, sceneWithCamera };

// Answers loadScene as told, the way the scene import would.
class ScriptedResources : public ResourceManager {
public:
    explicit ScriptedResources(Outcome outcome) : outcome(outcome) {}
    // Records the requested path for the test to check. Only `sceneWithCamera` adds a camera,
    // pushed into `cameraList` and made active, so `freeState` later deletes it along with the
    // list.
    Scene* loadScene(std::string fileName) override
    {
        requestedPath = fileName;
        if (outcome == Outcome::noScene)
            return nullptr;
        if (outcome == Outcome::sceneWithCamera) {
            auto* camera = new ::Camera(Vector3{0, 0, 10}, Vector3{0, 0, 0}, Vector3{0, 1, 0}, true);
            cameraList->push_back(camera);
            activeCamera = camera;
        }
        return new Scene();
    }
    Outcome outcome;
    std::string requestedPath;
};

TEST_F(StartupTest, InitSceneSucceedsOnlyWithSceneAndActiveCamera)
{
    struct {
        const char* name;
        Outcome outcome;
        bool succeeds;
        bool sceneKept;
        const char* output;
    } cases[] = {
        {"no scene", Outcome::noScene, false, false, "Loading scene models/divazivor/divazivor.fbx failed!\n"},
        {"scene without camera path", Outcome::sceneWithoutCamera, false, true, "No active camera found\n"},
        {"scene with camera path", Outcome::sceneWithCamera, true, true, ""},
    };
    // `freeState` frees the previous case's scene and cameras before each case. A new empty list
    // is then needed, because `loadScene` pushes into it.
    for (const auto& c : cases) {
        freeState();
        cameraList = new std::list<::Camera*>();
        ScriptedResources resources(c.outcome);
        resourceManager = &resources;

        testing::internal::CaptureStdout();
        // Success needs both a scene and an active camera. A scene without a camera is still kept
        // in `loadedScene`, and each failure prints its own line.
        const bool succeeded = initScene();
        EXPECT_EQ(testing::internal::GetCapturedStdout(), c.output) << c.name;
        EXPECT_EQ(succeeded, c.succeeds) << c.name;
        EXPECT_EQ(loadedScene != nullptr, c.sceneKept) << c.name;
        EXPECT_EQ(resources.requestedPath, "models/divazivor/divazivor.fbx") << c.name;
        // `resources` is a stack object that dies at the end of the iteration, so the global is
        // cleared before that happens.
        resourceManager = nullptr;
    }
}

}  // namespace
