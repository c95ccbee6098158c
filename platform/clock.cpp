// The system clock in local time.
#include "platform/clock.h"

#include <chrono>
#include <ctime>

namespace qb {

DayNumber localDayNumber(std::chrono::system_clock::time_point point)
{
    // to_time_t drops the fraction of a second, so the milliseconds are taken separately from the
    // time since the epoch.
    const std::time_t seconds = std::chrono::system_clock::to_time_t(point);
    std::tm local{};
    localtime_r(&seconds, &local);
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(point.time_since_epoch())
                        .count()
                    % 1000;
    // tm_year counts from 1900 and tm_mon from 0, hence the +1900 and +1.
    return dayNumberFromDateTime({local.tm_year + 1900, local.tm_mon + 1, local.tm_mday},
                                 {local.tm_hour, local.tm_min, local.tm_sec, static_cast<int>(ms)});
}

DayNumber SystemClock::now() const
{
    // Clock::today() floors this value to midnight.
    return localDayNumber(std::chrono::system_clock::now());
}

} // namespace qb
