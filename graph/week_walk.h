// The graph's weeks, Sunday to Saturday: a record dated d belongs to the week that ends on the
// Saturday d + 7 - DayOfWeek(d). Dates are taken as whole days. The walks move a data set's cursor a
// week at a time and never leave the data set, whatever its dates hold (NULL, repeated, NaN or
// infinite dates included).
#pragma once

namespace qb {

class GraphDataSet;

// The Saturday that ends the week of the day; a value that is no calendar day (NaN, infinite or far
// beyond any calendar) is returned as it is.
double graphWeekEnd(double day);

// From the current record to the first record of the next week, or to the last record with Eof set
// when none follows.
void walkWeekForward(GraphDataSet &data);

// From the current record (dated d) back to the last record of the previous week: the first record
// dated on or before the Saturday before d's week. Ends on the first record, with Bof set, when none
// is.
void walkWeekBack(GraphDataSet &data);

} // namespace qb
