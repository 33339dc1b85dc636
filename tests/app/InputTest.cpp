// Keyboard, mouse and reshape handlers: what they change, what they print and
// what they forward to the active camera. Escape is in ShutdownTest.
#include "app/Callbacks.h"
#include "tests/app/Recording.h"

#include <GL/freeglut.h>
#include <gtest/gtest.h>

#include <list>
#include <sstream>
#include <string>
#include <vector>

namespace {

using Log = std::vector<std::string>;

// The follow camera (active) and the screen camera, in list order.
class InputTest : public ::testing::Test {
protected:
    // The tests rely on the values `resetGlobals` leaves, `renderMode` 1 and `ssaoRadius` 1.5, and
    // assert them without setting them. The order matters: the reset comes first, and the
    // assignments below must follow it or they would be cleared.
    void SetUp() override
    {
        recording::resetGlobals();
        // Both cameras write into the one `log`. Calls to either camera therefore appear in the
        // order they happened, which lets the reshape test check that the follow camera is resized
        // before the screen camera.
        const recording::Sink sink = [this](const std::string& line) { log.push_back(line); };
        follow = new recording::Camera("follow", sink);
        screen = new recording::Camera("screen", sink);
        // The list order, follow then screen, is the order in which `onReshape` is expected to
        // resize the cameras.
        cameraList = new std::list<::Camera*>{follow, screen};
        activeCamera = follow;
        screenCamera = screen;
    }
    // Each recording camera writes "<label> delete" into `log` from its destructor. That works
    // because `log` is a fixture member and is still alive during `TearDown`.
    void TearDown() override
    {
        for (::Camera* camera : *cameraList)
            delete camera;
        delete cameraList;
        // This second reset clears `activeCamera`, `screenCamera` and `cameraList`, so no pointer
        // to the freed cameras carries over into the next test.
        recording::resetGlobals();
    }

    Log log;
    recording::Camera* follow = nullptr;
    recording::Camera* screen = nullptr;
};

// Splits captured output into lines on '\n'. A final newline adds no empty element, and empty text
// gives an empty vector.
std::vector<std::string> lines(const std::string& text)
{
    std::vector<std::string> result;
    std::istringstream stream(text);
    for (std::string line; std::getline(stream, line);)
        result.push_back(line);
    return result;
}

// From 1.5, each '+' adds 0.01 and each '-' subtracts it, and every press prints the new value.
// One plus gives 1.51 and ten give 1.6. After 150 minus presses, float rounding leaves 1.14739e-06
// rather than 0. A 151st press goes below zero, to -0.00999885, because nothing stops the radius
// at zero.
TEST_F(InputTest, PlusAndMinusStepTheRadiusAndPrintEveryValue)
{
    struct {
        const char* name;
        unsigned char key;
        int presses;
        const char* lastLine;
    } cases[] = {
        {"one plus", '+', 1, "1.51"},
        {"ten plus", '+', 10, "1.6"},
        {"one minus", '-', 1, "1.49"},
        {"150 minus leave single-precision residue", '-', 150, "1.14739e-06"},
        {"151 minus go negative", '-', 151, "-0.00999885"},
    };
    for (const auto& c : cases) {
        // Presses accumulate on the global radius, so each case restarts from 1.5.
        ssaoRadius = 1.5f;
        log.clear();
        testing::internal::CaptureStdout();
        for (int i = 0; i < c.presses; ++i)
            onKeyboard(c.key, 10, 20);
        const std::vector<std::string> printed = lines(testing::internal::GetCapturedStdout());
        // `ASSERT` ends the test here on a count mismatch, so `printed.back()` is never reached on
        // an empty vector.
        ASSERT_EQ(int(printed.size()), c.presses) << c.name << ": one line per press";
        EXPECT_EQ(printed.back(), c.lastLine) << c.name;
        EXPECT_EQ(renderMode, 1) << c.name;
        EXPECT_EQ(log, Log{}) << c.name << ": radius keys are not forwarded";
    }
}

// Each key maps to the mode key minus '0': '1' gives 1, '9' gives 9, and ':' (code 58) gives 58 -
// 48 = 10.
TEST_F(InputTest, DigitsAndColonSelectRenderModesSilently)
{
    struct {
        const char* name;
        unsigned char key;
        int mode;
    } cases[] = {{"1", '1', 1}, {"5", '5', 5}, {"9", '9', 9}, {"colon", ':', 10}};
    for (const auto& c : cases) {
        // Starting from 4, which no case expects, means a key that left the mode untouched fails
        // the check.
        renderMode = 4;
        testing::internal::CaptureStdout();
        onKeyboard(c.key, 0, 0);
        EXPECT_EQ(testing::internal::GetCapturedStdout(), "") << c.name;
        EXPECT_EQ(renderMode, c.mode) << c.name;
        EXPECT_EQ(ssaoRadius, 1.5f) << c.name;
        EXPECT_EQ(log, Log{}) << c.name << ": mode keys are not forwarded";
    }
}

// '/' and '0' sit just below the mode range '1'..':', and ';' sits just above it, so all three
// reach the camera. Codes 1 and 255 are the extremes. Keys are logged as decimal codes. On
// release, only code 1 is dropped: it is forwarded on press, and every other release shown is
// forwarded, including '+', Escape and '5'.
TEST_F(InputTest, OtherKeysAndReleasesGoToTheActiveCamera)
{
    struct {
        const char* name;
        void (*handler)(unsigned char, int, int);
        unsigned char key;
        Log expected;
    } cases[] = {
        {"press 0", onKeyboard, '0', {"follow keyDown 48"}},
        {"press a", onKeyboard, 'a', {"follow keyDown 97"}},
        {"press semicolon, next to colon", onKeyboard, ';', {"follow keyDown 59"}},
        {"press slash, next to 0", onKeyboard, '/', {"follow keyDown 47"}},
        {"press code 1", onKeyboard, 1, {"follow keyDown 1"}},
        {"press code 255", onKeyboard, 255, {"follow keyDown 255"}},
        {"release plus", onKeyboardUp, '+', {"follow keyUp 43"}},
        {"release Escape", onKeyboardUp, 27, {"follow keyUp 27"}},
        {"release 5", onKeyboardUp, '5', {"follow keyUp 53"}},
        {"release code 2", onKeyboardUp, 2, {"follow keyUp 2"}},
        {"release code 1 is dropped", onKeyboardUp, 1, {}},
    };
    // The log is cleared per case, so each expectation covers only that case's single call.
    for (const auto& c : cases) {
        log.clear();
        testing::internal::CaptureStdout();
        c.handler(c.key, 3, 4);
        EXPECT_EQ(testing::internal::GetCapturedStdout(), "") << c.name;
        EXPECT_EQ(log, c.expected) << c.name;
        EXPECT_EQ(renderMode, 1) << c.name;
        EXPECT_EQ(ssaoRadius, 1.5f) << c.name;
    }
}

// Buttons are logged by their GLUT numbers: left 0, middle 1, right 2. A state of 5 is logged as
// mouseUp, so any state other than GLUT_DOWN is treated as a release.
TEST_F(InputTest, MouseAndMotionGoToTheActiveCamera)
{
    struct {
        const char* name;
        int button;
        int state;  // -1: motion instead of a button
        Log expected;
    } cases[] = {
        {"left press", GLUT_LEFT_BUTTON, GLUT_DOWN, {"follow mouseDown 0 7 9"}},
        {"right release", GLUT_RIGHT_BUTTON, GLUT_UP, {"follow mouseUp 2 7 9"}},
        {"unknown state counts as release", GLUT_MIDDLE_BUTTON, 5, {"follow mouseUp 1 7 9"}},
        {"motion", 0, -1, {"follow move 7 9"}},
    };
    for (const auto& c : cases) {
        log.clear();
        // A negative `state` marks the motion case, which calls `onMotion` instead of `onMouse`.
        if (c.state < 0)
            onMotion(7, 9);
        else
            onMouse(c.button, c.state, 7, 9);
        EXPECT_EQ(log, c.expected) << c.name;
    }
}

// The list includes 27, 43, 49 and 1, the codes of Escape, '+', '1' and code 1 on the ordinary
// keyboard. Through `onSpecialKey` these must not quit, change the radius or mode, or reach the
// camera.
TEST_F(InputTest, SpecialKeysDoNothing)
{
    testing::internal::CaptureStdout();
    for (const int key : {GLUT_KEY_F1, GLUT_KEY_LEFT, GLUT_KEY_UP, 27, 43, 49, 1})
        onSpecialKey(key, 0, 0);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(log, Log{});
    EXPECT_EQ(renderMode, 1);
    EXPECT_EQ(ssaoRadius, 1.5f);
}

// With no active camera, key, release, mouse and motion events go nowhere. This holds even for
// codes 0, 1 and 255 and for out-of-window coordinates, and nothing crashes.
TEST_F(InputTest, WithoutActiveCameraInputReachesNoCamera)
{
    activeCamera = nullptr;
    for (const int key : {0, int('0'), int('a'), 1, 255}) {
        onKeyboard(static_cast<unsigned char>(key), 0, 0);
        onKeyboardUp(static_cast<unsigned char>(key), 0, 0);
    }
    onMouse(GLUT_LEFT_BUTTON, GLUT_DOWN, 0, 0);
    onMouse(GLUT_LEFT_BUTTON, GLUT_UP, -1, -1);
    onMotion(-5, 100000);
    EXPECT_EQ(log, Log{});

    // Mode keys still work while no camera is active.
    onKeyboard('7', 0, 0);
    EXPECT_EQ(renderMode, 7);
}

// `windowWidth` and `windowHeight` store the raw size, and each camera's `resize` is called with
// it: "800 0" is logged for height 0. The base `resize` then keeps a camera height of at least 1,
// so 0 and -5 become 1.
TEST_F(InputTest, ReshapeStoresTheSizeAndResizesEveryCameraFrontToBack)
{
    struct {
        const char* name;
        int width;
        int height;
        int cameraHeight;
    } cases[] = {
        {"larger window", 1024, 768, 768},
        {"height 0", 800, 0, 1},
        {"negative height", 640, -5, 1},
        {"zero size", 0, 0, 1},
    };
    for (const auto& c : cases) {
        log.clear();
        onReshape(c.width, c.height);
        EXPECT_EQ(windowWidth, float(c.width)) << c.name;
        EXPECT_EQ(windowHeight, float(c.height)) << c.name;
        const std::string size = std::to_string(c.width) + " " + std::to_string(c.height);
        EXPECT_EQ(log, (Log{"follow resize " + size, "screen resize " + size})) << c.name;
        for (const recording::Camera* camera : {follow, screen}) {
            EXPECT_EQ(camera->width, c.width) << c.name << ", " << camera->label;
            EXPECT_EQ(camera->height, c.cameraHeight) << c.name << ", " << camera->label;
        }
    }
}

// With no camera list, `onReshape` only records the size. A height of -1 is stored unchanged.
TEST_F(InputTest, ReshapeBeforeTheCameraListExistsOnlyStoresTheSize)
{
    // The list is saved and put back at the end so that `TearDown` still deletes the two cameras.
    std::list<::Camera*>* list = cameraList;
    cameraList = nullptr;
    activeCamera = nullptr;
    onReshape(1280, -1);
    EXPECT_EQ(windowWidth, 1280.0f);
    EXPECT_EQ(windowHeight, -1.0f);
    EXPECT_EQ(log, Log{});
    cameraList = list;
}

}  // namespace
