// The frame timer over a counter the test sets by hand: tick length, the
// clock fall-back and stopping, with exact readings.
#include "scene/Globals.h"
#include "scene/Timer.h"
#include "tests/scene/FakePerformanceCounter.h"

#include <gtest/gtest.h>

namespace {

class TimerFakeCounterTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        fake_counter::state() = {};
        Timer::secondsPerTick = 0.0;  // as at program start
        frameTimer = nullptr;
    }
    void TearDown() override
    {
        delete frameTimer;
        frameTimer = nullptr;
        Timer::secondsPerTick = 0.0;
    }
};

TEST_F(TimerFakeCounterTest, WithoutCounterClockMillisecondsAreTheTicks)
{
    auto& fake = fake_counter::state();
    fake.available = false;
    fake.clockMilliseconds = 1000;
    frameTimer = new Timer();
    EXPECT_EQ(Timer::secondsPerTick, 0.001);
    EXPECT_TRUE(frameTimer->isRunning);

    fake.clockMilliseconds = 2500;
    EXPECT_EQ(elapsedSeconds(), 1.5f);
}

TEST_F(TimerFakeCounterTest, FirstTimerFixesTheTickLengthForAllLaterTimers)
{
    auto& fake = fake_counter::state();
    fake.frequency = 1000000;
    fake.ticks = 5000000;
    Timer first;
    EXPECT_EQ(Timer::secondsPerTick, 1e-6);
    EXPECT_EQ(first.startTime, 5.0);
    EXPECT_EQ(first.stopTime, first.startTime);

    fake.frequency = 10;  // must not be asked for again
    fake.ticks = 8000000;
    frameTimer = new Timer();
    EXPECT_EQ(fake.frequencyQueries, 1);
    EXPECT_EQ(Timer::secondsPerTick, 1e-6);
    EXPECT_EQ(frameTimer->startTime, 8.0);

    fake.ticks = 11000000;
    EXPECT_EQ(elapsedSeconds(), 3.0f);
}

TEST_F(TimerFakeCounterTest, DifferenceIsTakenInDoubleDaysFromTheCounterOrigin)
{
    // About 11.6 days of a nanosecond counter: readings near 1e6 seconds, where
    // a float resolves only 1/16 of a second.
    auto& fake = fake_counter::state();
    fake.frequency = 1000000000;
    fake.ticks = 1000000000000000;
    frameTimer = new Timer();

    fake.ticks += 1234567891;
    EXPECT_FLOAT_EQ(elapsedSeconds(), 1.234567891f);
}

TEST_F(TimerFakeCounterTest, FailedCounterReadUsesTheClockForThatReadingOnly)
{
    auto& fake = fake_counter::state();
    fake.frequency = 1000;  // counter and clock then share the tick length
    fake.ticks = 4000;
    frameTimer = new Timer();

    fake.failNextCounterRead = true;
    fake.clockMilliseconds = 7000;
    EXPECT_EQ(elapsedSeconds(), 3.0f);
    fake.ticks = 4500;
    EXPECT_EQ(elapsedSeconds(), 0.5f);
}

TEST_F(TimerFakeCounterTest, StopFreezesElapsedTimeAtTheFirstStop)
{
    auto& fake = fake_counter::state();
    fake.frequency = 1000;
    fake.ticks = 1000;
    frameTimer = new Timer();

    fake.ticks = 3000;
    stopTimer();
    EXPECT_FALSE(frameTimer->isRunning);
    EXPECT_EQ(frameTimer->stopTime, 3.0);

    fake.ticks = 9000;
    EXPECT_EQ(elapsedSeconds(), 2.0f);
    stopTimer();
    EXPECT_EQ(frameTimer->stopTime, 3.0) << "a second stop keeps the first stop time";
    EXPECT_EQ(elapsedSeconds(), 2.0f);
}

}  // namespace
