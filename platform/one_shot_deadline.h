// The data module's one-shot deadline: armed with a span of time, then polled until it has passed.
// One deadline serves every caller, so only one wait can be armed at a time. It runs on a monotonic
// clock, so a change of the local time neither stretches nor cuts a wait.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>

#include "platform/monotonic_clock.h"

namespace qb {

class OneShotDeadline
{
public:
    explicit OneShotDeadline(MonotonicClock &clock)
        : clock_(clock)
    {}

    // With a non-zero argument: arms the deadline at now + seconds + milliseconds (any values, also
    // a minute or more) and returns false. With (0, 0): true when now is later than the deadline.
    bool check(std::int64_t seconds, std::int64_t milliseconds);

    // Arms the deadline with the span and rests until it has passed, in slices of at most 100 ms with
    // pump() after each; a span of 0 or less returns at once.
    void pause(std::chrono::milliseconds span, const std::function<void()> &pump);

    // The time left until the deadline passes (0 once it has).
    std::chrono::nanoseconds remaining() const;
    // Rests one slice of the wait for the armed deadline: at most 100 ms, at least 1 ms.
    void restSlice();

    MonotonicClock &clock() { return clock_; }

private:
    MonotonicClock &clock_;
    MonotonicClock::TimePoint deadline_{};
};

} // namespace qb
