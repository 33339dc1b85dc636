/*
 * Reads the platform counter in seconds, with the tick length fixed once by the first Timer made;
 * elapsedSeconds and stopTimer act on the global frameTimer, which must exist before either is
 * called.
 */
#include "scene/Timer.h"

#include "platform/PerformanceCounter.h"
#include "scene/Globals.h"

#include <cstdint>

double Timer::secondsPerTick = 0.0;

namespace {

double reading()
{
    std::int64_t ticks = 0;
    if (platform::queryPerformanceCounter(ticks))
        return double(ticks) * Timer::secondsPerTick;
    return double(platform::clockMilliseconds()) * Timer::secondsPerTick;
}

}  // namespace

Timer::Timer()
{
    // Without a usable frequency, one tick is taken as 0.001 seconds.
    if (secondsPerTick <= 0.0) {
        std::int64_t frequency = 0;
        secondsPerTick = platform::queryPerformanceFrequency(frequency) && frequency > 0 ? 1.0 / double(frequency)
                                                                                         : 0.001;
    }
    isRunning = true;
    startTime = reading();
    stopTime = startTime;
}

float elapsedSeconds()
{
    // Once stopped, the timer reports up to its stop time and no longer grows.
    const double end = frameTimer->isRunning ? reading() : frameTimer->stopTime;
    return static_cast<float>(end - frameTimer->startTime);
}

void stopTimer()
{
    if (!frameTimer->isRunning)
        return;
    frameTimer->stopTime = reading();
    frameTimer->isRunning = false;
}
