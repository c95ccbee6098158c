// Painting the price graph through the QPainter canvas, against a plain QPainter loop that draws the
// same candles, bars and lines from arrays, in the same run:
// - the last ten years of BHP (2,520 days, recalculated) with candles, volume bars, moving average 1
//   short with its bands, RSI short and MACD short, every candle in view on 10,240 x 600;
// - the same paint onto a canvas that only counts, which is the core's share;
// - a stock switch at 1,920 x 1,080: the table loaded, the window placed anew, one paint; against a
//   plain "SELECT *" into vectors and the plain loop over the candles in view.
// The history comes from ../shared/data; without it the benchmarks say so and skip.
#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <unistd.h>

#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <algorithm>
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
#include "price_table_support.h"
#include "ui/graph/qpainter_canvas.h"

namespace {

using namespace qb;
using bench::BenchGraph;
using bench::haveHistory;
using bench::PriceTable;

// The benchmark's indicators: a moving average with its bands, RSI and MACD.
void addPaintedIndicators(qGraphTraces &traces)
{
    traces.AddIndicator(Indicator::Ma1Short);
    traces.ToggleBands(Indicator::Ma1Short);
    traces.AddIndicator(Indicator::RsiShort);
    traces.AddIndicator(Indicator::MacdShort);
}

constexpr std::size_t kTenYears = 2520;
constexpr int kWideWidth = 10240, kWideHeight = 600;
constexpr int kScreenWidth = 1920, kScreenHeight = 1080;
constexpr const char *kHistory = "asx/BHP.csv";

QGuiApplication &application()
{
    static int argc = 1;
    static char name[] = "graph_paint_bench";
    static char *argv[] = {name, nullptr};
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static QGuiApplication instance(argc, argv);
    return instance;
}

// Counts the operations and draws nothing: what remains of a paint is the core's own work.
class CountingCanvas final : public Canvas
{
public:
    std::int32_t width() const override { return kWideWidth; }
    std::int32_t height() const override { return kWideHeight; }
    void moveTo(std::int32_t, std::int32_t) override { ++operations; }
    void lineTo(std::int32_t, std::int32_t) override { ++operations; }
    void fillRect(const Rect &) override { ++operations; }
    void rectangle(const Rect &) override { ++operations; }
    void polygon(std::span<const Point>) override { ++operations; }
    void ellipse(const Rect &) override { ++operations; }
    void pie(const Rect &, Point, Point) override { ++operations; }
    void textOut(std::int32_t, std::int32_t, std::string_view) override { ++operations; }
    std::int32_t textWidth(std::string_view text) override
    {
        return 6 * static_cast<int>(text.size());
    }
    std::int32_t textHeight(std::string_view) override { return 13; }
    void takeSnapshot() override {}
    void restoreSnapshot() override {}

    std::int64_t operations = 0;

protected:
    void penChanged() override { ++operations; }
    void brushChanged() override { ++operations; }
};

// ---- the yardstick --------------------------------------------------------------------------

// Every column of every row, straight from SQLite.
std::vector<std::vector<double>> selectAll(Database &db)
{
    std::vector<std::vector<double>> columns(kStockPriceFieldCount);
    sqlite3_stmt *select = nullptr;
    sqlite3_prepare_v2(db.handle(), "SELECT * FROM data ORDER BY STKDATE", -1, &select, nullptr);
    while (sqlite3_step(select) == SQLITE_ROW)
        for (int i = 0; i < kStockPriceFieldCount; ++i)
            columns[static_cast<std::size_t>(i)].push_back(sqlite3_column_double(select, i));
    sqlite3_finalize(select);
    return columns;
}

// The values the plain loop draws, decoded, for the last `count` rows.
struct Series
{
    std::vector<float> open, low, high, close, volume, average, band, rsi, macd, signal;
    std::vector<int> rsiState;
};

Series seriesOf(const std::vector<std::vector<double>> &columns, std::size_t count)
{
    Series s;
    const std::size_t rows = columns[spCLOSE].size();
    for (std::size_t i = rows - std::min(count, rows); i < rows; ++i) {
        const auto at = [&](int field) { return static_cast<float>(columns[field][i]); };
        s.open.push_back(at(spOPEN));
        s.low.push_back(at(spLOW));
        s.high.push_back(at(spHIGH));
        s.close.push_back(at(spCLOSE));
        s.volume.push_back(at(spVOLUME));
        float a = 0, b = 0;
        UnpackValuePair(at(spMA1SHORT), a, b);
        s.average.push_back(a);
        s.band.push_back(b);
        s.rsi.push_back(StripRsiState(at(spRSISHORT)));
        s.rsiState.push_back(static_cast<int>(floatBits(at(spRSISHORT)) & 7u));
        UnpackValuePair(at(spCDSHORT), a, b);
        s.macd.push_back(a);
        s.signal.push_back(b);
    }
    return s;
}

// A value's row in an area, by a straight proportion.
struct Mapping
{
    float min, max;
    int top, bottom;
    int operator()(float v) const
    {
        return top + static_cast<int>((max - v) / (max - min) * static_cast<float>(bottom - top));
    }
};

// Candles 4 pixels apart, their volume bars, the average and its bands, RSI and MACD with its
// histogram, on a background with a grid: what the paint draws, without the graph.
void plainLoop(QImage &image, const Series &s)
{
    QPainter p(&image);
    const int width = image.width(), height = image.height();
    const int left = 11, right = width - 44, top = 17, bottom = height - 34;
    const int priceBottom = top + 3 * (bottom - top) / 4;
    p.fillRect(QRect(0, 0, width, height), QColor(240, 240, 240));
    p.setPen(Qt::white);
    for (int i = 0; i <= 4; ++i) {
        p.drawLine(left,
                   top + i * (priceBottom - top) / 4,
                   right,
                   top + i * (priceBottom - top) / 4);
        p.drawLine(left,
                   priceBottom + i * (bottom - priceBottom) / 4,
                   right,
                   priceBottom + i * (bottom - priceBottom) / 4);
    }
    for (int i = 0; i <= 5; ++i)
        p.drawLine(left + i * (right - left) / 5, top, left + i * (right - left) / 5, bottom);
    const auto [lowest, highest] = std::minmax_element(s.low.begin(), s.low.end());
    const Mapping price{*lowest, *std::max_element(s.high.begin(), s.high.end()), top, priceBottom};
    const Mapping volume{0,
                         *std::max_element(s.volume.begin(), s.volume.end()),
                         priceBottom,
                         bottom};
    const Mapping percent{0, 100, priceBottom, bottom};
    const Mapping macd{-2, 2, priceBottom, priceBottom + (bottom - priceBottom) / 2};
    const QColor rising(0, 128, 0), falling(255, 0, 0);
    for (std::size_t i = 0; i < s.close.size(); ++i) {
        const int x = left + 1 + 4 * static_cast<int>(i);
        const QColor &colour = s.close[i] < s.open[i] ? falling : rising;
        p.setPen(colour);
        p.drawLine(x + 1, price(s.low[i]), x + 1, price(s.high[i]));
        p.setBrush(colour);
        p.drawRect(QRect(QPoint(x, price(s.open[i])), QPoint(x + 2, price(s.close[i]))));
        p.setPen(Qt::gray);
        p.drawLine(x + 2, bottom, x + 2, volume(s.volume[i]));
        if (i == 0)
            continue;
        const int x0 = x - 2, x1 = x + 2;
        p.setPen(QColor(128, 0, 0));
        p.drawLine(x0, price(s.average[i - 1]), x1, price(s.average[i]));
        p.drawLine(x0, price(s.average[i - 1] + s.band[i - 1]), x1, price(s.average[i] + s.band[i]));
        p.drawLine(x0, price(s.average[i - 1] - s.band[i - 1]), x1, price(s.average[i] - s.band[i]));
        p.setPen(s.rsiState[i] == 3 ? Qt::green : s.rsiState[i] == 6 ? Qt::red : Qt::blue);
        p.drawLine(x0, percent(s.rsi[i - 1]), x1, percent(s.rsi[i]));
        p.setPen(Qt::blue);
        p.drawLine(x0, macd(s.macd[i - 1]), x1, macd(s.macd[i]));
        p.setPen(Qt::red);
        p.drawLine(x0, macd(s.signal[i - 1]), x1, macd(s.signal[i]));
        p.setPen(Qt::darkBlue);
        p.drawLine(x + 2, macd(0), x + 2, macd(s.macd[i] - s.signal[i]));
    }
}

// ---- the benchmarks ---------------------------------------------------------------------------

void BM_PaintTenYearsOfCandles(benchmark::State &state)
{
    if (!haveHistory(state, kHistory))
        return;
    application();
    const PriceTable table(kHistory, kTenYears);
    BenchGraph bench(table, kWideWidth, kWideHeight, addPaintedIndicators);
    QImage image(kWideWidth, kWideHeight, QImage::Format_RGB32);
    for (auto _ : state) {
        ui::QPainterCanvas canvas(image);
        benchmark::DoNotOptimize(bench.graph().Paint(canvas));
    }
    state.SetItemsProcessed(state.iterations() * table.rows());
}
BENCHMARK(BM_PaintTenYearsOfCandles)->Unit(benchmark::kMillisecond);

void BM_PlainLoopTenYearsOfCandles(benchmark::State &state)
{
    if (!haveHistory(state, kHistory))
        return;
    application();
    const PriceTable table(kHistory, kTenYears);
    Database db(table.file());
    const Series series = seriesOf(selectAll(db), kTenYears);
    QImage image(kWideWidth, kWideHeight, QImage::Format_RGB32);
    for (auto _ : state)
        plainLoop(image, series);
    state.SetItemsProcessed(state.iterations() * table.rows());
}
BENCHMARK(BM_PlainLoopTenYearsOfCandles)->Unit(benchmark::kMillisecond);

void BM_PaintTenYearsOfCandlesCoreShare(benchmark::State &state)
{
    if (!haveHistory(state, kHistory))
        return;
    const PriceTable table(kHistory, kTenYears);
    BenchGraph bench(table, kWideWidth, kWideHeight, addPaintedIndicators);
    std::int64_t operations = 0;
    for (auto _ : state) {
        CountingCanvas canvas;
        benchmark::DoNotOptimize(bench.graph().Paint(canvas));
        operations = canvas.operations;
    }
    state.counters["operations"] = static_cast<double>(operations);
    state.SetItemsProcessed(state.iterations() * table.rows());
}
BENCHMARK(BM_PaintTenYearsOfCandlesCoreShare)->Unit(benchmark::kMillisecond);

void BM_StockSwitch(benchmark::State &state)
{
    if (!haveHistory(state, kHistory))
        return;
    application();
    const PriceTable table(kHistory, kTenYears);
    BenchGraph bench(table, kScreenWidth, kScreenHeight, addPaintedIndicators);
    QImage image(kScreenWidth, kScreenHeight, QImage::Format_RGB32);
    for (auto _ : state) {
        bench.data().loadStockPriceTable(bench.db());
        bench.graph().Rescale();
        ui::QPainterCanvas canvas(image);
        benchmark::DoNotOptimize(bench.graph().Paint(canvas));
    }
}
BENCHMARK(BM_StockSwitch)->Unit(benchmark::kMillisecond);

void BM_PlainSelectAndLoopAtScreenSize(benchmark::State &state)
{
    if (!haveHistory(state, kHistory))
        return;
    application();
    const PriceTable table(kHistory, kTenYears);
    Database db(table.file());
    const std::size_t inView = (kScreenWidth - 55) / 4;
    QImage image(kScreenWidth, kScreenHeight, QImage::Format_RGB32);
    for (auto _ : state)
        plainLoop(image, seriesOf(selectAll(db), inView));
}
BENCHMARK(BM_PlainSelectAndLoopAtScreenSize)->Unit(benchmark::kMillisecond);

} // namespace
