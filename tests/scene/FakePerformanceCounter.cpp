// Stands in for platform/PerformanceCounter.cpp: the static library's object
// is not pulled in once these definitions resolve its symbols.
#include "tests/scene/FakePerformanceCounter.h"

#include "platform/PerformanceCounter.h"

namespace fake_counter {

State& state()
{
    static State instance;
    return instance;
}

}  // namespace fake_counter

namespace platform {

bool queryPerformanceFrequency(std::int64_t& ticksPerSecond)
{
    auto& fake = fake_counter::state();
    ++fake.frequencyQueries;
    if (!fake.available)
        return false;
    ticksPerSecond = fake.frequency;
    return true;
}

bool queryPerformanceCounter(std::int64_t& ticks)
{
    auto& fake = fake_counter::state();
    if (!fake.available || fake.failNextCounterRead) {
        fake.failNextCounterRead = false;
        return false;
    }
    ticks = fake.ticks;
    return true;
}

std::int32_t clockMilliseconds() { return fake_counter::state().clockMilliseconds; }

}  // namespace platform
