// The monotonic clock of waits, time-outs and deadlines: time that only moves forward, whatever the
// local time does. Injectable, so that tests can pass over long pauses at once.
#pragma once

#include <chrono>

namespace qb {

class MonotonicClock
{
public:
    using TimePoint = std::chrono::steady_clock::time_point;
    virtual ~MonotonicClock() = default;
    virtual TimePoint now() const = 0;
    // Lets the calling thread rest for the span.
    virtual void sleepFor(std::chrono::nanoseconds span) = 0;
};

// The machine's steady clock; sleeping sleeps.
class SteadyClock final : public MonotonicClock
{
public:
    TimePoint now() const override { return std::chrono::steady_clock::now(); }
    void sleepFor(std::chrono::nanoseconds span) override;
};

// One steady clock for every user that is given none.
SteadyClock &steadyClock();

// A clock that moves only when told to; sleeping moves it on by the span at once.
class ManualMonotonicClock final : public MonotonicClock
{
public:
    TimePoint now() const override { return now_; }
    void sleepFor(std::chrono::nanoseconds span) override { advance(span); }
    void advance(std::chrono::nanoseconds span) { now_ += span; }

private:
    TimePoint now_ = TimePoint{} + std::chrono::hours(1);
};

} // namespace qb
