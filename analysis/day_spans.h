// The days that replies carried for a stock, as spans of dates: a reply's entry carries its days from
// its first to its last. A day of an earlier reply that comes after later replies' days is added where
// the stock's table lacks it, and never replaces the table's day within a span they carried.
#pragma once

#include <algorithm>
#include <optional>
#include <vector>

namespace qb {

struct DaySpan
{
    float first = 0, last = 0;
};

// The span widened to take the day in (made of it when there is none).
inline void widen(std::optional<DaySpan> &span, float day)
{
    span = span ? DaySpan{std::min(span->first, day), std::max(span->last, day)}
                : DaySpan{day, day};
}

struct DaySpans
{
    std::vector<DaySpan> spans;

    bool carry(double day) const
    {
        return std::any_of(spans.begin(), spans.end(), [&](const DaySpan &span) {
            return span.first <= day && day <= span.last;
        });
    }
};

} // namespace qb
