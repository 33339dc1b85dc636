// Linux backing of the counter: CLOCK_MONOTONIC in nanoseconds, so the
// frequency is fixed and the counter never jumps with wall-clock changes.
// The fall-back is the real-time clock, a different source.
#include "platform/PerformanceCounter.h"

#include <chrono>
#include <ctime>

namespace platform {

namespace {
constexpr std::int64_t nanosecondsPerSecond = 1000000000;
// Taken before main runs: the fall-back clock's zero.
const auto programStart = std::chrono::system_clock::now();
}

bool queryPerformanceFrequency(std::int64_t& ticksPerSecond)
{
    timespec resolution{};
    if (clock_getres(CLOCK_MONOTONIC, &resolution) != 0)
        return false;
    ticksPerSecond = nanosecondsPerSecond;
    return true;
}

bool queryPerformanceCounter(std::int64_t& ticks)
{
    timespec now{};
    if (clock_gettime(CLOCK_MONOTONIC, &now) != 0)
        return false;
    ticks = static_cast<std::int64_t>(now.tv_sec) * nanosecondsPerSecond + now.tv_nsec;
    return true;
}

std::int32_t clockMilliseconds()
{
    // NOTE: not std::clock, which on Linux counts the process's processor time
    // and stands still while the viewer waits. Wraps after 24.8 days.
    const auto elapsed = std::chrono::system_clock::now() - programStart;
    return static_cast<std::int32_t>(std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count());
}

}  // namespace platform
