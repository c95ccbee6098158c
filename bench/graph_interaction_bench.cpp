// The pointer on the price graph and the Gann lines:
// - one frame of a Stop Loss drag's feedback at 1,920 x 1,080 through the QPainter canvas (the frame
//   restored from the snapshot, the line and its value label), against a plain copy of the frame's
//   pixels into a picture of the same size in the same run;
// - the hint for bars across a graph of the last ten years of BHP (2,520 days, recalculated), daily and
//   weekly;
// - the four kinds of Gann and break-out lines over the longest history of ../shared/data/long, whose
//   break-out columns are filled with swings found on its closes (no calculation fills them).
// The histories come from ../shared/data; without them the benchmarks say so and skip.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <QGuiApplication>
#include <QImage>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "analysis/packed_value.h"
#include "analysis/stock_price_table.h"
#include "graph/graph.h"
#include "graph_support.h"
#include "platform/database.h"
#include "platform/notifier.h"
#include "platform/registry.h"
#include "platform/table_def.h"
#include "price_table_support.h"
#include "ui/graph/qpainter_canvas.h"

namespace {

using namespace qb;
using bench::BenchGraph;
using bench::haveHistory;
using bench::PriceTable;

// A few indicators, as the stock view shows them.
void addViewIndicators(qGraphTraces &traces)
{
    traces.AddIndicator(Indicator::Ma1Short);
    traces.AddIndicator(Indicator::DmShort);
    traces.AddIndicator(Indicator::RsiShort);
}

constexpr std::size_t kTenYears = 2520;
constexpr int kScreenWidth = 1920, kScreenHeight = 1080;
constexpr const char *kHistory = "asx/BHP.csv";
constexpr const char *kLongest = "long/IBM.csv";

QGuiApplication &application()
{
    static int argc = 1;
    static char name[] = "graph_interaction_bench";
    static char *argv[] = {name, nullptr};
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static QGuiApplication instance(argc, argv);
    return instance;
}

// ---- the drag's feedback ------------------------------------------------------------------------

void BM_DragFeedbackFrame(benchmark::State &state)
{
    if (!haveHistory(state, kHistory))
        return;
    application();
    const PriceTable table(kHistory, kTenYears);
    BenchGraph bench(table, kScreenWidth, kScreenHeight, addViewIndicators);
    TqGraph &graph = bench.graph();
    QImage frame(kScreenWidth, kScreenHeight, QImage::Format_RGB32);
    ui::QPainterCanvas canvas(frame);
    graph.Paint(canvas);
    const Rect price = graph.Traces().Item(0)->GetArea();
    if (!graph.SetIfInHorizontalLine(canvas, price.right + 3, price.bottom - 3)) {
        state.SkipWithError("the Stop Loss handle was not hit");
        return;
    }
    std::int32_t y = price.top;
    for (auto _ : state) {
        graph.DragHorizontalLine(canvas, price.left + 200, y);
        y = y < price.bottom ? y + 1 : price.top;
    }
    benchmark::DoNotOptimize(frame.constBits());
}
BENCHMARK(BM_DragFeedbackFrame)->Unit(benchmark::kMicrosecond);

void BM_PlainFrameCopy(benchmark::State &state)
{
    application();
    QImage snapshot(kScreenWidth, kScreenHeight, QImage::Format_RGB32);
    snapshot.fill(Qt::gray);
    QImage frame(kScreenWidth, kScreenHeight, QImage::Format_RGB32);
    for (auto _ : state) {
        std::memcpy(frame.bits(),
                    snapshot.constBits(),
                    static_cast<std::size_t>(frame.sizeInBytes()));
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_PlainFrameCopy)->Unit(benchmark::kMicrosecond);

// ---- the hint -----------------------------------------------------------------------------------

void BM_HintText(benchmark::State &state)
{
    if (!haveHistory(state, kHistory))
        return;
    application();
    const PriceTable table(kHistory, kTenYears);
    BenchGraph bench(table, kScreenWidth, kScreenHeight, addViewIndicators);
    TqGraph &graph = bench.graph();
    graph.SetTimeBase(static_cast<std::int32_t>(state.range(0)));
    QImage frame(kScreenWidth, kScreenHeight, QImage::Format_RGB32);
    ui::QPainterCanvas canvas(frame);
    graph.Paint(canvas);
    const Rect price = graph.Traces().Item(0)->GetArea();
    std::int32_t x = price.left;
    std::string text;
    for (auto _ : state) {
        graph.GetHintText(x, price.top + 50, text);
        benchmark::DoNotOptimize(text.data());
        x = x < price.right ? x + 7 : price.left;
    }
}
BENCHMARK(BM_HintText)->Arg(0)->Arg(1)->ArgName("weekly")->Unit(benchmark::kMicrosecond);

// ---- the Gann lines -----------------------------------------------------------------------------

// A state of both kinds in one column value: the Gann state in the whole part, the break-out state in
// bits 6 to 10.
float bothStates(int state)
{
    const std::uint32_t bits = floatBits(static_cast<float>(state));
    return floatFromBits((bits & ~(31u << 6)) | static_cast<std::uint32_t>(state) << 6);
}

// Swings of the closes (the highest or lowest of seven days) as the break-out columns would mark them:
// the candidate on the swing's day, its confirmation two days later, the directions in turn.
void markSwings(Database &db, GraphDataSet &data)
{
    std::vector<double> dates, closes;
    for (data.First(); !data.Eof(); data.Next()) {
        dates.push_back(data.date());
        closes.push_back(data.asFloat(spCLOSE));
    }
    std::vector<int> states(closes.size(), 0);
    for (std::size_t i = 3; i + 3 < closes.size(); ++i) {
        bool high = true, low = true;
        for (std::size_t j = i - 3; j <= i + 3; ++j) {
            high = high && closes[j] <= closes[i];
            low = low && closes[j] >= closes[i];
        }
        if (high == low || states[i] != 0)
            continue;
        const bool up = i % 2 == 0;
        states[i] = high ? (up ? 8 : 10) : (up ? 3 : 2);
        states[i + 2] = high ? (up ? 13 : 12) : (up ? 5 : 4);
    }
    Transaction transaction(db);
    Statement mark(db,
                   "UPDATE " + quoteName(kFileTableName)
                       + " SET BOSHORT = :state, BOLONG = :state WHERE STKDATE = :day");
    for (std::size_t i = 0; i < states.size(); ++i) {
        if (states[i] == 0)
            continue;
        mark.bind(":state", Value(bothStates(states[i])));
        mark.bind(":day", Value(dates[i]));
        mark.run();
    }
    transaction.commit();
}

void BM_AddGannFourKinds(benchmark::State &state)
{
    if (!haveHistory(state, kLongest))
        return;
    const PriceTable table(kLongest, 0);
    BenchGraph bench(table, kScreenWidth, kScreenHeight, addViewIndicators);
    markSwings(bench.db(), bench.data());
    bench.data().loadStockPriceTable(bench.db());
    TqGraph &graph = bench.graph();
    int lines = 0;
    for (auto _ : state) {
        graph.Traces().DeleteGannLines();
        graph.AddGann(true, true, true, true);
        lines = graph.Traces().Count();
    }
    state.counters["lines"] = lines;
    state.SetItemsProcessed(state.iterations() * table.rows());
}
BENCHMARK(BM_AddGannFourKinds)->Unit(benchmark::kMillisecond);

} // namespace
