// Graphs and price tables for the graph tests.
#include "graph/graph_support.h"

#include <algorithm>
#include <cstdio>

#include "analysis/price_file.h"
#include "analysis/stock_price_table.h"
#include "platform/database.h"
#include "platform/table_def.h"

namespace qb::test {

// Five dates a week, Monday to Friday with the weekend skipped: two weeks from day M give M..M+4
// and M+7..M+11.
std::vector<DayNumber> weekdays(DayNumber monday, int weeks)
{
    std::vector<DayNumber> days;
    for (int week = 0; week < weeks; ++week)
        for (int day = 0; day < 5; ++day)
            days.push_back(monday + 7 * week + day);
    return days;
}

// count dates one apart from first, no day skipped.
std::vector<DayNumber> consecutiveDays(DayNumber first, int count)
{
    std::vector<DayNumber> days;
    for (int i = 0; i < count; ++i)
        days.push_back(first + i);
    return days;
}

// Record i (0-based) is priced i + 1 in every price column with volume 100 * (i + 1), so the
// twentieth record costs 20 and trades 2000; every row's symbol is "T".
void writePriceTable(const std::filesystem::path &file, std::span<const DayNumber> dates)
{
    std::vector<PriceFileRow> rows;
    for (std::size_t i = 0; i < dates.size(); ++i) {
        const double n = static_cast<double>(i + 1);
        rows.push_back({"T", dates[i], n, n, n, n, static_cast<std::int32_t>(100 * (i + 1))});
    }
    Database db(file);
    // Synchronous writes are turned off, giving up durability for speed.
    db.exec("PRAGMA synchronous=OFF");
    createTable(db, stockPriceTableDef());
    writePriceRows(db, rows);
}

// Sets date, open, low, high, close and volume and leaves every other column unset; returning
// *this lets calls chain.
PriceRows &PriceRows::day(
    DayNumber date, double open, double low, double high, double close, double volume)
{
    Row row;
    row[spSTKDATE] = date;
    row[spOPEN] = open;
    row[spLOW] = low;
    row[spHIGH] = high;
    row[spCLOSE] = close;
    row[spVOLUME] = volume;
    rows.push_back(row);
    return *this;
}

// Changes the last row only, so day must have been called first.
PriceRows &PriceRows::with(int field, double value)
{
    rows.back()[static_cast<std::size_t>(field)] = value;
    return *this;
}

void writePriceTable(const std::filesystem::path &file, const PriceRows &rows)
{
    Database db(file);
    db.exec("PRAGMA synchronous=OFF");
    createTable(db, stockPriceTableDef());
    // One placeholder per column of the stock price table, bound by position from 1 to
    // kStockPriceFieldCount.
    std::string sql = "INSERT INTO " + quoteName(kFileTableName) + " VALUES (";
    for (int i = 0; i < kStockPriceFieldCount; ++i)
        sql += i == 0 ? "?" : ",?";
    sql += ")";
    Statement insert(db, sql);
    for (const PriceRows::Row &row : rows.rows) {
        // Reset and cleared before each row, so a column this row leaves unset is not bound to a
        // value left over from the previous row.
        insert.reset();
        insert.clearBindings();
        for (int i = 0; i < kStockPriceFieldCount; ++i)
            if (const auto &value = row[static_cast<std::size_t>(i)])
                insert.bindDouble(i + 1, *value);
        insert.run();
    }
}

// Each trace becomes its field index, a colon and its type's name, space-separated in list order.
std::string traceLayout(const qGraphTraces &traces)
{
    std::string text;
    for (int i = 0; i < traces.Count(); ++i) {
        const qTrace &t = *traces.Item(i);
        if (!text.empty())
            text += ' ';
        text += std::to_string(t.FieldIndex);
        text += ':';
        text += traceTypeName(t.TraceType());
    }
    return text;
}

void GraphFixture::load(std::span<const DayNumber> dates)
{
    // Each table gets its own file, numbered by the fixture's counter, so a reload never writes
    // into a file an earlier load read.
    const std::filesystem::path file = dir / ("prices" + std::to_string(++tables) + ".db");
    writePriceTable(file, dates);
    // Reopened once writePriceTable's own database has gone out of scope.
    Database db(file);
    data.loadStockPriceTable(db);
    graph.SetDataSource(&data);
}

void GraphFixture::load(const PriceRows &rows)
{
    loadInto(data, rows);
    graph.SetDataSource(&data);
}

// Unlike load, leaves the graph's data source alone, so overlays can be filled, or the graph's
// table reloaded behind its back.
void GraphFixture::loadInto(GraphDataSet &set, const PriceRows &rows)
{
    const std::filesystem::path file = dir / ("prices" + std::to_string(++tables) + ".db");
    writePriceTable(file, rows);
    Database db(file);
    set.loadStockPriceTable(db);
}

std::vector<std::string> GraphFixture::paint(std::int32_t width, std::int32_t height)
{
    // The XY kind is forced first, so a test that switched to gkPie gets a price graph back at its
    // next paint.
    graph.SetKind(gkXY);
    graph.SetSize(width, height);
    // A fresh canvas per paint, so the returned operations hold this paint only; Paint's own
    // result is kept in painted.
    RecordingCanvas canvas(width, height);
    painted = graph.Paint(canvas);
    return canvas.operations();
}

bool holdsRun(const std::vector<std::string> &lines, const std::vector<std::string> &expected)
{
    // True when the expected lines appear consecutively and in order somewhere in lines.
    return std::search(lines.begin(), lines.end(), expected.begin(), expected.end()) != lines.end();
}

int countStarting(const std::vector<std::string> &lines, std::string_view prefix)
{
    return static_cast<int>(std::count_if(lines.begin(), lines.end(), [&](const std::string &line) {
        return line.starts_with(prefix);
    }));
}

std::vector<Segment> segmentsIn(const std::vector<std::string> &lines, TColor colour)
{
    // The trailing space separates the colour from the pen width that follows it.
    const std::string pen = "pen " + recordedColour(colour) + " ";
    std::vector<Segment> segments;
    bool inColour = false;
    Segment current;
    for (const std::string &line : lines) {
        // A moveto is parsed whatever the pen, a lineto counts only under the wanted pen; each
        // segment starts at the last moveto, so several linetos in a row share one start.
        if (line.starts_with("pen "))
            inColour = line.starts_with(pen);
        else if (std::sscanf(line.c_str(), "moveto %d %d", &current.x1, &current.y1) == 2)
            continue;
        else if (inColour
                 && std::sscanf(line.c_str(), "lineto %d %d", &current.x2, &current.y2) == 2)
            segments.push_back(current);
    }
    return segments;
}

DayNumber GraphFixture::firstVisibleDate()
{
    // 0 when the graph has no first visible record; otherwise the data set's cursor is moved to
    // that record as a side effect.
    const auto bookmark = graph.FirstVisibleBookmark();
    if (!bookmark)
        return 0;
    data.GotoBookmark(*bookmark);
    return data.date();
}

std::vector<std::string> GraphFixture::messages() const
{
    std::vector<std::string> texts;
    // Caption, a colon and the text, the form the tests compare against.
    for (const auto &m : notifier.messages())
        texts.push_back(m.caption + ": " + m.text);
    return texts;
}

} // namespace qb::test
