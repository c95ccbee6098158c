// Date labels.
#include "graph/trace_values.h"

namespace qb {

std::string dateLabel(double day, const LocaleFormat &locale)
{
    // Days outside this range, and NaN, which fails both comparisons, give "****" instead of
    // reaching formatDate.
    constexpr double kFirstDay = -693593, kLastDay = 2958465; // 0001-01-01 .. 9999-12-31
    if (!(day >= kFirstDay && day < kLastDay + 1))
        return "****";
    return formatDate(day, locale);
}

} // namespace qb
