// Linux backing of the counter: CLOCK_MONOTONIC in nanoseconds, so the
// frequency is fixed and the counter never jumps with wall-clock changes.
#include "platform/PerformanceCounter.h"

#include <ctime>

namespace platform {

namespace {
constexpr std::int64_t nanosecondsPerSecond = 1000000000;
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
    return static_cast<std::int32_t>(std::clock() / (CLOCKS_PER_SEC / 1000));
}

}  // namespace platform
