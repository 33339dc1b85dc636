// The frame timer on the host's real counter: it measures wall-clock time.
#include "platform/PerformanceCounter.h"
#include "scene/Globals.h"
#include "scene/Timer.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace {

TEST(TimerTest, ElapsedStartsNearZeroAndFollowsRealTime)
{
    // Elapsed time is read through the global frameTimer, which this test creates and must delete
    // itself.
    frameTimer = new Timer();
    EXPECT_GT(Timer::secondsPerTick, 0.0);

    const float atStart = elapsedSeconds();
    EXPECT_GE(atStart, 0.0f);
    EXPECT_LT(atStart, 1.0f);

    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    // The 1e-6 margin allows float rounding of a reading that is exactly 30 ms.
    EXPECT_GE(elapsedSeconds(), 0.03f - 1e-6f) << "a sleep of 30 ms must show";

    delete frameTimer;
    frameTimer = nullptr;
}

TEST(TimerTest, FallBackClockCountsWallTimeSinceTheStart)
{
    const std::int32_t before = platform::clockMilliseconds();
    EXPECT_GE(before, 0);
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    // The fall-back clock counts wall time, so a sleep using no processor time must still advance
    // it by at least 100 ms.
    EXPECT_GE(platform::clockMilliseconds() - before, 100) << "a sleep takes no processor time but must show";
}

}  // namespace
