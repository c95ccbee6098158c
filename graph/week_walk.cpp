// Week ends and week walks of the graph.
#include "graph/week_walk.h"

#include <cmath>

#include "graph/graph_data_set.h"
#include "platform/day_number.h"

namespace qb {
namespace {

// Day numbers beyond this are no calendar day (year 2.7 million); the calendar arithmetic stays exact
// well within it.
constexpr double kLastCalendarDay = 1e9;

double wholeDay(double day)
{
    return std::floor(day);
}

} // namespace

double graphWeekEnd(double day)
{
    if (!(std::fabs(day) <= kLastCalendarDay))
        return day;
    return weekEnd(day);
}

void walkWeekForward(GraphDataSet &data)
{
    const double end = graphWeekEnd(data.date());
    data.Next(); // the current record is in its own week, whatever its date holds
    while (!data.Eof() && !(wholeDay(data.date()) > end))
        data.Next();
}

void walkWeekBack(GraphDataSet &data)
{
    const double saturdayBefore = graphWeekEnd(data.date()) - 7;
    data.Prior(); // the current record is in its own week, whatever its date holds
    while (!data.Bof() && !(wholeDay(data.date()) <= saturdayBefore))
        data.Prior();
}

} // namespace qb
