// Graphs and price tables for the graph tests.
#include "graph/graph_support.h"

#include "analysis/price_file.h"
#include "analysis/stock_price_table.h"
#include "platform/database.h"
#include "platform/table_def.h"

namespace qb::test {

std::vector<DayNumber> weekdays(DayNumber monday, int weeks)
{
    std::vector<DayNumber> days;
    for (int week = 0; week < weeks; ++week)
        for (int day = 0; day < 5; ++day)
            days.push_back(monday + 7 * week + day);
    return days;
}

std::vector<DayNumber> consecutiveDays(DayNumber first, int count)
{
    std::vector<DayNumber> days;
    for (int i = 0; i < count; ++i)
        days.push_back(first + i);
    return days;
}

void writePriceTable(const std::filesystem::path &file, std::span<const DayNumber> dates)
{
    std::vector<PriceFileRow> rows;
    for (std::size_t i = 0; i < dates.size(); ++i) {
        const double n = static_cast<double>(i + 1);
        rows.push_back({"T", dates[i], n, n, n, n, static_cast<std::int32_t>(100 * (i + 1))});
    }
    Database db(file);
    db.exec("PRAGMA synchronous=OFF");
    createTable(db, stockPriceTableDef());
    writePriceRows(db, rows);
}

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
    const std::filesystem::path file = dir / ("prices" + std::to_string(++tables) + ".db");
    writePriceTable(file, dates);
    Database db(file);
    data.loadStockPriceTable(db);
    graph.SetDataSource(&data);
}

DayNumber GraphFixture::firstVisibleDate()
{
    const auto bookmark = graph.FirstVisibleBookmark();
    if (!bookmark)
        return 0;
    data.GotoBookmark(*bookmark);
    return data.date();
}

std::vector<std::string> GraphFixture::messages() const
{
    std::vector<std::string> texts;
    for (const auto &m : notifier.messages())
        texts.push_back(m.caption + ": " + m.text);
    return texts;
}

} // namespace qb::test
