// The steady clock.
#include "platform/monotonic_clock.h"

#include <thread>

namespace qb {

void SteadyClock::sleepFor(std::chrono::nanoseconds span)
{
    std::this_thread::sleep_for(span);
}

SteadyClock &steadyClock()
{
    // This function-local static is built on the first call, with thread-safe initialization, and
    // is shared by every caller.
    static SteadyClock clock;
    return clock;
}

} // namespace qb
