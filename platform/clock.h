// The injectable clock: every place that reads the date or time asks a Clock, so tests can fix it.
#pragma once

#include <chrono>
#include <cmath>

#include "platform/day_number.h"

namespace qb {

class Clock
{
public:
    virtual ~Clock() = default;
    // Local date and time as a day number.
    virtual DayNumber now() const = 0;
    DayNumber today() const { return std::floor(now()); }
};

// The moment as a day number of the machine's local time.
DayNumber localDayNumber(std::chrono::system_clock::time_point moment);

// The machine's local time.
class SystemClock final : public Clock
{
public:
    DayNumber now() const override;
};

// A clock that stands where it is set.
class FixedClock final : public Clock
{
public:
    explicit FixedClock(DayNumber moment = 0)
        : moment_(moment)
    {}
    DayNumber now() const override { return moment_; }
    void set(DayNumber moment) { moment_ = moment; }
    void advance(double days) { moment_ += days; }

private:
    DayNumber moment_;
};

} // namespace qb
