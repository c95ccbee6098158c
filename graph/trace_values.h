// Reading what a trace shows from the graph's data sets: a column of the current record as the
// single-precision value the graph works in, whole-day date comparisons, and dates as label text.
#pragma once

#include <cmath>
#include <string>

#include "graph/graph_data_set.h"
#include "platform/locale_format.h"

namespace qb {

inline float fieldValue(const GraphDataSet &data, int field)
{
    return static_cast<float>(data.asFloat(field));
}

// A value the graph can range and draw: a number, and finite as a float.
inline bool drawable(float value)
{
    return std::isfinite(value);
}

inline bool sameDay(double a, double b)
{
    return std::floor(a) == std::floor(b);
}

// The date as the locale writes it, or "****" for a value that is no calendar day.
std::string dateLabel(double day, const LocaleFormat &locale);

} // namespace qb
