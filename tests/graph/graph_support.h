// Graphs for the tests: a graph with a recording host over a real settings store, and price tables
// made in a temporary directory and loaded as its data sets.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <span>
#include <string>
#include <vector>

#include "graph/graph.h"
#include "platform/day_number.h"
#include "platform/notifier.h"
#include "platform/registry.h"
#include "temp_dir.h"

namespace qb::test {

// Monday 1 January 2024.
inline const DayNumber kMonday = dayNumberFromDate(2024, 1, 1);

// Monday to Friday of `weeks` weeks from the Monday.
std::vector<DayNumber> weekdays(DayNumber monday, int weeks);
// `count` days in a row from `first`.
std::vector<DayNumber> consecutiveDays(DayNumber first, int count);

// A price-table file with one row per date (open, low, high and close the row's number, volume 100
// times it), made anew.
void writePriceTable(const std::filesystem::path &file, std::span<const DayNumber> dates);

// "column:type" of every trace in list order, e.g. "1:TrCandle 5:TrBar".
std::string traceLayout(const qGraphTraces &traces);

// Counts repaint requests and keeps the scroll bar as the graph last showed it.
class RecordingHost final : public GraphHost
{
public:
    void Repaint() override { ++repaints; }
    void ScrollBarChanged(const GraphScrollBar &changed) override { bar = changed; }

    int repaints = 0;
    GraphScrollBar bar;
};

class GraphFixture : public ::testing::Test
{
protected:
    // The graph's main data set, holding one row per date.
    void load(std::span<const DayNumber> dates);
    // The date of the first visible record (0 when there is none).
    DayNumber firstVisibleDate();
    // The record number of the main data set's current record.
    int recNo() const { return data.RecNo(); }
    // "caption: text" of each message shown.
    std::vector<std::string> messages() const;

    TempDir dir;
    Registry registry{dir / "registry.db"};
    RecordingNotifier notifier;
    RecordingHost host;
    TqGraph graph{GraphEnvironment{registry, notifier, {}, host}};
    GraphDataSet data;
    int tables = 0;
};

} // namespace qb::test
