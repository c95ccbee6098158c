// The one-shot deadline.
#include "platform/one_shot_deadline.h"

#include <algorithm>

namespace qb {
namespace {

// Rests on the clock for one slice of a wait that ends at `end`: at most 100 ms, at least 1 ms.
void restUntil(MonotonicClock &clock, MonotonicClock::TimePoint end)
{
    using namespace std::chrono_literals;
    // One nanosecond past the end, since a deadline passes only once the clock is later than it.
    const std::chrono::nanoseconds left = end - clock.now() + 1ns;
    clock.sleepFor(std::clamp<std::chrono::nanoseconds>(left, 1ms, 100ms));
}

} // namespace

bool OneShotDeadline::check(std::int64_t seconds, std::int64_t milliseconds)
{
    if (seconds != 0 || milliseconds != 0) {
        deadline_ = clock_.now() + std::chrono::seconds(seconds)
                    + std::chrono::milliseconds(milliseconds);
        return false;
    }
    return clock_.now() > deadline_;
}

void OneShotDeadline::pause(std::chrono::milliseconds span, const std::function<void()> &pump)
{
    if (span.count() <= 0)
        return;
    check(0, span.count());
    while (!check(0, 0)) {
        restUntil(clock_, deadline_);
        if (pump)
            pump();
    }
}

std::chrono::nanoseconds OneShotDeadline::remaining() const
{
    return std::max<std::chrono::nanoseconds>(deadline_ - clock_.now(), std::chrono::nanoseconds(0));
}

void OneShotDeadline::restSlice()
{
    restUntil(clock_, deadline_);
}

} // namespace qb
