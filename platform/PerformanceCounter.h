// High-resolution counter of the host, in the shape the frame timer expects:
// a tick count and its frequency, both of which may be unavailable, and a
// coarse millisecond clock to fall back on.
#pragma once

#include <cstdint>

namespace platform {

// Ticks per second of the high-resolution counter; false when there is none.
[[nodiscard]] bool queryPerformanceFrequency(std::int64_t& ticksPerSecond);

// Current value of the high-resolution counter; false when there is none.
[[nodiscard]] bool queryPerformanceCounter(std::int64_t& ticks);

// Fall-back clock: wall-clock milliseconds (1000 ticks per second) since the program started.
std::int32_t clockMilliseconds();

}  // namespace platform
