// The follow camera's path and its lap-driven render modes, driven by a
// stopped frame timer whose elapsed time the test sets directly.
#include "scene/FollowCamera.h"
#include "scene/Globals.h"
#include "scene/Timer.h"

#include <gtest/gtest.h>

namespace {

// Every case builds its camera with this target and up, and expects both to come back unchanged.
const Vector3 target{0, 0, 10};
const Vector3 up{0, 1, 0};

// Distinct points, exact in float under the interpolation weights used here.
Vector3 point(int k) { return {float(k + 1), float(10 * k), -4.0f * float(k)}; }

// Exact float equality for each component. name tells which case failed.
void expectSame(const Vector3& actual, const Vector3& expected, const std::string& name)
{
    EXPECT_EQ(actual.x, expected.x) << name;
    EXPECT_EQ(actual.y, expected.y) << name;
    EXPECT_EQ(actual.z, expected.z) << name;
}

class FollowCameraTest : public ::testing::Test {
protected:
    // The timer is stopped, so its elapsed time is stopTime minus startTime, which setElapsed
    // sets.
    void SetUp() override
    {
        renderMode = 1;
        frameTimer = new Timer();
        frameTimer->isRunning = false;
        frameTimer->startTime = 1000.0;
        setElapsed(0);
    }
    void TearDown() override
    {
        delete frameTimer;
        frameTimer = nullptr;
        renderMode = 1;
    }

    static void setElapsed(double seconds) { frameTimer->stopTime = frameTimer->startTime + seconds; }

    // As the camera path import leaves it: all ten points filled.
    static FollowCamera* makeCamera()
    {
        // The eye given here is overwritten as point 0 when all path points are filled.
        auto* camera = new FollowCamera(target, Vector3{0, 0, 0}, up);
        for (int k = 0; k < FollowCamera::maxPathPoints; ++k)
            camera->pathPoints[k] = point(k);
        return camera;
    }
};

// Each segment takes 4 seconds and a lap of ten segments takes 40. Elapsed 6 gives parameter 1.5,
// halfway between (2, 10, -4) and (3, 20, -8), which is (2.5, 15, -6). Elapsed 39 gives 9.75,
// three quarters of the way from point 9 (10, 90, -36) to point 0. That is 10 - 0.75 × 9 = 3.25 on
// x.
TEST_F(FollowCameraTest, EyeFollowsThePathByElapsedTime)
{
    struct {
        const char* name;
        double elapsed;
        float pathParameter;
        int lapCount;
        Vector3 eye;
    } cases[] = {
        {"start", 0, 0, 0, point(0)},
        {"half way from point 1 to 2", 6, 1.5f, 0, {2.5f, 15, -6}},
        {"exactly on point 5", 20, 5, 0, point(5)},
        {"last segment runs from point 9 back to 0", 39, 9.75f, 0, {3.25f, 22.5f, -9}},
        {"one lap wraps to point 0", 40, 0, 1, point(0)},
        {"second lap, quarter way to point 1", 41, 0.25f, 1, {1.25f, 2.5f, -1}},
        {"lap 25 wraps to point 0", 1000, 0, 25, point(0)},
        // Parameter 1000000064: subtracting 10 in float leaves it as it is, and
        // the lap is its float quotient by 10.
        {"parameter beyond float steps of one lap", 4000000256.0, 4, 100000008, point(4)},
        {"a second before the start is on the last segment", -1, 9.75f, 0, {3.25f, 22.5f, -9}},
        {"eleven segments before the start", -44, 9, -1, point(9)},
        {"a sliver before the start rounds to point 0", -4e-7, 0, 0, point(0)},
    };
    for (const auto& c : cases) {
        FollowCamera* camera = makeCamera();
        setElapsed(c.elapsed);
        camera->update();
        EXPECT_EQ(camera->pathParameter, c.pathParameter) << c.name;
        EXPECT_EQ(camera->lapCount, c.lapCount) << c.name;
        expectSame(camera->eye, c.eye, c.name);
        expectSame(camera->target, target, std::string(c.name) + ", target");
        expectSame(camera->up, up, std::string(c.name) + ", up");
        // update also rebuilds viewMatrix from the new eye toward the fixed target.
        const Matrix4 view = lookAtMatrix(c.eye, target, up);
        for (int i = 0; i < 16; ++i)
            EXPECT_EQ(camera->viewMatrix[i], view[i]) << c.name << ", view index " << i;
        delete camera;
    }
}

// Frames run in order on one camera. Laps 1 to 4 set modes 3 to 6 and lap 5 sets 1, each once, so
// a key pressed later in that lap holds. From lap 6 the mode is left alone.
TEST_F(FollowCameraTest, FirstFiveLapsEachSetTheRenderModeOnce)
{
    // One camera through an unattended run; a key may pick a mode in between.
    struct {
        const char* name;
        double elapsed;
        int keyMode;  // 0: no key pressed before this frame
        int expectedMode;
        int expectedLap;
    } frames[] = {
        {"start", 0, 0, 1, 0},
        {"just before the first lap", 39.9, 0, 1, 0},
        {"first lap", 40, 0, 3, 1},
        {"key mode holds for the rest of lap 1", 41, 7, 7, 1},
        {"second lap", 80, 0, 4, 2},
        {"third lap", 120, 0, 5, 3},
        {"fourth lap", 160, 0, 6, 4},
        {"key mode before the fifth lap", 199, 9, 9, 4},
        {"fifth lap returns to 1", 200, 0, 1, 5},
        {"sixth lap leaves the mode", 240, 8, 8, 6},
        {"lap 25 leaves the mode", 1000, 0, 8, 25},
    };
    FollowCamera* camera = makeCamera();
    for (const auto& f : frames) {
        if (f.keyMode)
            renderMode = f.keyMode;
        setElapsed(f.elapsed);
        camera->update();
        EXPECT_EQ(renderMode, f.expectedMode) << f.name;
        EXPECT_EQ(camera->lapCount, f.expectedLap) << f.name;
    }
    delete camera;
}

// Without a timer, update stays at parameter 0 and puts the eye back on point 0, the constructor's
// eye, not (50, 50, 50). The render mode is not touched.
TEST_F(FollowCameraTest, WithoutFrameTimerStaysOnTheFirstPoint)
{
    delete frameTimer;
    frameTimer = nullptr;
    renderMode = 7;

    FollowCamera camera(target, Vector3{1, 2, 3}, up);
    EXPECT_EQ(camera.pointCount, 10);
    EXPECT_TRUE(camera.isPerspective);
    expectSame(camera.pathPoints[0], {1, 2, 3}, "constructor's eye is the first point");

    // Point 1 differs from point 0, so any movement along the path would show in the eye.
    camera.pathPoints[1] = point(1);
    camera.eye = {50, 50, 50};  // as the path import may leave it
    camera.update();
    EXPECT_EQ(camera.pathParameter, 0.0f);
    EXPECT_EQ(camera.lapCount, 0);
    expectSame(camera.eye, {1, 2, 3}, "eye after update");
    EXPECT_EQ(renderMode, 7);
}

}  // namespace
