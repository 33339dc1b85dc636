// Shutdown through Escape: the order in which the application's objects are
// freed and the exit status. Each case runs in a child process (death test);
// the stand-ins report their destruction, with the globals at that moment,
// on standard error.
#include "app/Callbacks.h"
#include "scene/Timer.h"
#include "tests/app/Recording.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <list>
#include <string>

namespace {

int set(const void* pointer) { return pointer ? 1 : 0; }

// Writes "<label> delete: <globals>" to stderr; `listed` says whether a camera
// of that label is still in the camera list.
void report(const std::string& line)
{
    const std::string label = line.substr(0, line.find(' '));
    const bool listed = cameraList && std::any_of(cameraList->begin(), cameraList->end(), [&](::Camera* camera) {
                            auto* recorded = dynamic_cast<recording::Camera*>(camera);
                            return recorded && recorded->label == label;
                        });
    std::fprintf(stderr, "%s: running %d timer %d active %d screen %d cameras %d listed %d resources %d scene %d quad %d\n",
                 line.c_str(), running ? 1 : 0, set(frameTimer), set(activeCamera), set(screenCamera), set(cameraList),
                 listed ? 1 : 0, set(resourceManager), set(loadedScene), set(postProQuad));
}

void createCommonState()
{
    recording::resetGlobals();
    frameTimer = new Timer();
    resourceManager = new recording::Resources(report);
    cameraList = new std::list<::Camera*>();
    postProQuad = new recording::Quad(report);
}

void createLoadedRun()
{
    createCommonState();
    auto* follow = new recording::Camera("follow", report);
    auto* screen = new recording::Camera("screen", report);
    cameraList->push_back(follow);
    cameraList->push_back(screen);
    activeCamera = follow;
    screenCamera = screen;
    loadedScene = new recording::Scene(report);
    running = true;
}

// The scene failed to load: only the screen camera, no scene, frames stopped.
void createFailedRun()
{
    createCommonState();
    screenCamera = new recording::Camera("screen", report);
    cameraList->push_back(screenCamera);
}

TEST(ShutdownTest, EscapeFreesEverythingInOrderAndExitsWithZero)
{
    struct {
        const char* name;
        void (*create)();
        const char* expectedStderr;
    } cases[] = {
        {"scene loaded", createLoadedRun,
         "follow delete: running 0 timer 0 active 0 screen 0 cameras 1 listed 0 resources 1 scene 1 quad 1\n"
         "screen delete: running 0 timer 0 active 0 screen 0 cameras 1 listed 0 resources 1 scene 1 quad 1\n"
         "resources delete: running 0 timer 0 active 0 screen 0 cameras 0 listed 0 resources 1 scene 1 quad 1\n"
         "scene delete: running 0 timer 0 active 0 screen 0 cameras 0 listed 0 resources 0 scene 1 quad 1\n"
         "quad delete: running 0 timer 0 active 0 screen 0 cameras 0 listed 0 resources 0 scene 0 quad 1\n"},
        {"scene failed to load", createFailedRun,
         "screen delete: running 0 timer 0 active 0 screen 0 cameras 1 listed 0 resources 1 scene 0 quad 1\n"
         "resources delete: running 0 timer 0 active 0 screen 0 cameras 0 listed 0 resources 1 scene 0 quad 1\n"
         "quad delete: running 0 timer 0 active 0 screen 0 cameras 0 listed 0 resources 0 scene 0 quad 1\n"},
        {"nothing created", recording::resetGlobals, "^$"},
    };
    for (const auto& c : cases) {
        EXPECT_EXIT(
            {
                c.create();
                onKeyboard(27, 0, 0);
            },
            testing::ExitedWithCode(0), c.expectedStderr)
            << c.name;
    }
}

}  // namespace
