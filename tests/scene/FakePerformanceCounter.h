// A counter the tests set by hand, linked in place of the host's counter in
// platform/PerformanceCounter.cpp. Nothing here runs by itself.
#pragma once

#include <cstdint>

namespace fake_counter {

struct State {
    bool available = true;          // frequency and counter present
    bool failNextCounterRead = false;
    std::int64_t frequency = 1000000;
    std::int64_t ticks = 0;
    std::int32_t clockMilliseconds = 0;
    int frequencyQueries = 0;
};

// The one instance the fake platform functions read.
State& state();

}  // namespace fake_counter
