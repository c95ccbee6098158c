// The copies between the common price table "Stock" and the stocks' own price tables, and the last
// day of every stock worked out from both.
#pragma once

#include <string>
#include <vector>

#include "platform/day_number.h"

namespace qb {

class ProgressSink;
class TQuillbarrowDataModule;

// What a copy did: rows appended or rewritten, and rows already equal, which are left alone.
struct CopyCounts
{
    int written = 0;
    int unchanged = 0;
};

// Copies every row of "Stock" into its stock's own table, made when missing, one transaction per stock,
// with a line "Loading <ABBREVPFO>" per stock in `list`. A stock that gained or changed a day is marked
// for recalculation. The background worker is held off meanwhile. A stock that fails ends the copy
// after its box ("CopyAllStockData 1 Error"), its rows as they were.
CopyCounts CopyAllStockData(TQuillbarrowDataModule &dm, ProgressSink &list);

// Copies the days after `startDay` of every stock's own table (brought up to date first) into "Stock",
// writing only rows that are new or differ, one transaction per stock. A stock that fails is shown
// ("CopyFromMultipleToSingle 1 Error") and left as it was; the next one follows. The end day plays no
// part.
CopyCounts CopyFromMultipleToSingle(TQuillbarrowDataModule &dm,
                                    ProgressSink &list,
                                    DayNumber startDay,
                                    DayNumber endDay);

// A stock's last day as GetLastDaysData set it.
struct StockLastDay
{
    std::string abbrevPfo;
    DayNumber day = 0;
};

// Sets RECDATE and DAY1 of every stock to its latest day in "Stock" or in its own table (day 0 when it
// has none), in one transaction, and tells each stock's day. False after the box "GetLastDaysData
// Error", nothing changed then.
bool GetLastDaysData(TQuillbarrowDataModule &dm, std::vector<StockLastDay> *days = nullptr);

} // namespace qb
