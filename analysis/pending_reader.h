// The plain pending-list reader of the full recalculation: writes the day records a stock's pending
// list points to into its price table, prices only (a day appended holds 0 in its indicator columns,
// twenty of which the recalculation that follows fills).
#pragma once

#include <cstddef>
#include <filesystem>
#include <limits>
#include <optional>
#include <string>

#include "analysis/day_spans.h"
#include "analysis/stock_key.h"

namespace qb {

class BinaryReader;
class Notifier;
class Table;

struct PendingDaysApplied
{
    float lastDate = 0;                // the last date in the table as far as the reader knows it
    bool complete = false;             // every entry was followed to its end
    std::size_t skipped = 0;           // entries whose received days could not be had
    std::optional<float> leftOutAfter; // damaged records left out: PendingListRead's
    bool written = false;              // a day was appended or corrected
    bool writeFailed = false;          // a day could not be written: the reading stopped there
    std::optional<DaySpan> carried;    // the first and last of the days read (none: none was)
    // Of the days read (infinite when none was): for the stop-loss and start-gain alerts.
    float lowestLow = std::numeric_limits<float>::infinity();
    float highestHigh = -std::numeric_limits<float>::infinity();
};

// The open table left on its last row, and that row's date (0 for an empty table): the lastDate that
// applyPendingDays takes.
float lastTableDate(Table &stock);

// tdf stands at the first entry of the pending list; days dated on or after dateLimit are left out;
// lastDate is the table's last date: later days are appended, others looked up and corrected, except
// those that later replies carried (laterReplies), which the table keeps as they are. The list
// is followed by followPendingList (entries without their received days skipped and counted, damaged
// records left out; a block of another stock stops the reading). Failures are reported through the notifier
// with the texts and captions of this reader; the days written before stay written.
PendingDaysApplied applyPendingDays(Table &stock,
                                    Notifier &notifier,
                                    const std::filesystem::path &dataDirectory,
                                    BinaryReader &tdf,
                                    float dateLimit,
                                    float lastDate,
                                    const std::string &abbrevPfo,
                                    const StockList &list,
                                    const DaySpans &laterReplies = {});

} // namespace qb
