// Graphs for the tests: a graph with a recording host over a real settings store, and price tables
// made in a temporary directory and loaded as its data sets.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "analysis/stock_price_table.h"

#include "graph/graph.h"
#include "graph/recording_canvas.h"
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

// Rows of a price table with any column values: NULL where no value is given.
class PriceRows
{
public:
    using Row = std::array<std::optional<double>, kStockPriceFieldCount>;
    // A new row with its date and the price columns.
    PriceRows &day(DayNumber date, double open, double low, double high, double close, double volume);
    // One column of the last row.
    PriceRows &with(int field, double value);
    std::vector<Row> rows;
};
void writePriceTable(const std::filesystem::path &file, const PriceRows &rows);

// "column:type" of every trace in list order, e.g. "1:TrCandle 5:TrBar".
std::string traceLayout(const qGraphTraces &traces);

// Counts repaint requests and keeps the scroll bar as the graph last showed it.
class RecordingHost final : public GraphHost
{
public:
    void Repaint() override { ++repaints; }
    void ScrollBarChanged(const GraphScrollBar &changed) override { bar = changed; }
    std::int32_t ScrollBarHeight() const override { return barHeight; }

    int repaints = 0;
    GraphScrollBar bar;
    std::int32_t barHeight = 16;
};

// Keeps what the graph showed on the toolbar's lights: "none", "stored" or the 22 letters.
class RecordingLights final : public GraphLights
{
public:
    void DisplayLights(const SignalLights &letters) override
    {
        shown = std::string(letters.begin(), letters.end());
    }
    void DisplayStockLights() override { shown = "stored"; }

    std::string shown = "none";
};

class GraphFixture : public ::testing::Test
{
protected:
    // The graph's main data set, holding one row per date.
    void load(std::span<const DayNumber> dates);
    void load(const PriceRows &rows);
    // A data set of its own (an overlay) holding the rows.
    void loadInto(GraphDataSet &set, const PriceRows &rows);
    // One paint of a price graph of the size onto a recording canvas: its operations.
    std::vector<std::string> paint(std::int32_t width = 400, std::int32_t height = 300);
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
    RecordingLights lights;
    TqGraph graph{GraphEnvironment{registry, notifier, {}, host, &lights}};
    GraphDataSet data;
    int tables = 0;
    std::vector<GraphMessage> painted; // the messages of the last paint
};

// Whether the lines hold the expected ones as a run, one right after the other.
bool holdsRun(const std::vector<std::string> &lines, const std::vector<std::string> &expected);
// How many lines begin with the prefix.
int countStarting(const std::vector<std::string> &lines, std::string_view prefix);

// A line a paint drew: from (x1, y1) to (x2, y2).
struct Segment
{
    int x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    friend bool operator==(const Segment &, const Segment &) = default;
};
// The moveto-lineto pairs drawn with a pen of the colour, in order.
std::vector<Segment> segmentsIn(const std::vector<std::string> &lines, TColor colour);

} // namespace qb::test
