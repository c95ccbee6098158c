// The twenty indicator calculators of one stock, built with the default technique parameters and fed
// a real price history day by day (the long-term ones by weeks of five days: Add, then ReplaceLast),
// as the full recalculation feeds them. Items are day rows.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <optional>
#include <vector>

#include "analysis/directional_movement.h"
#include "analysis/exp_moving_average.h"
#include "analysis/macd.h"
#include "analysis/moving_average.h"
#include "analysis/parabolic.h"
#include "analysis/relative_strength_index.h"
#include "analysis/volatility_system.h"
#include "shared_data_support.h"

namespace {

// Prices are held as float, the type the calculators take.
struct Bar
{
    float low, high, close, volume;
};

// Narrows each row's doubles to float once, outside the timed loop.
std::vector<Bar> barsOf(const std::vector<qb::PriceFileRow> &rows)
{
    std::vector<Bar> bars;
    for (const qb::PriceFileRow &row : rows)
        bars.push_back({static_cast<float>(row.low),
                        static_cast<float>(row.high),
                        static_cast<float>(row.close),
                        static_cast<float>(row.volume)});
    return bars;
}

// Ten calculators, so the short-term and long-term sets together make the twenty; the sets differ
// only in the lengths and bands passed in, and share the EMA, MACD, parabolic and volatility
// settings.
struct Term
{
    Term(std::uint32_t ma1, float band1, std::uint32_t ma2, float band2, std::uint32_t period)
        : ma1(ma1, band1, 1)
        , ma2(ma2, band2, 0)
        , ema1(12.0f, 0.0f, 1)
        , ema2(26.0f, 0.0f, 0)
        , macd(9.0f)
        , rsi(period)
        , dm(period)
        , volume(period, 0.0f, 0)
        , parabolic(0.02f, 0.2f)
        , volatility(7, 3.0f)
    {}

    // The eight CalcTrend calculators reset through the base pointer; the parabolic and the
    // volatility system get their own calls, and VolatilitySystem::Reset also restores its period
    // and factor.
    void reset()
    {
        for (qb::CalcTrend *calc : std::initializer_list<qb::CalcTrend *>{
                 &ma1, &ma2, &ema1, &ema2, &macd, &rsi, &dm, &volume})
            calc->Reset();
        parabolic.Reset();
        volatility.Reset();
    }

    // One row: the first of a series starts, a later day of the same week replaces, any other adds.
    float feed(
        const Bar &bar, bool first, bool sameWeek, float weekLow, float weekHigh, float weekVolume)
    {
        float sum = 0;
        if (first) {
            // Volume is fed the week's volume rather than the bar's, so in the long-term set it
            // averages weekly totals.
            sum += ma1.Start(bar.close) + ma2.Start(bar.close) + ema1.Start(bar.close)
                   + ema2.Start(bar.close) + rsi.Start(bar.close) + volume.Start(weekVolume);
            // MACD is fed after both EMAs so that it reads the values they have just taken in;
            // feeding it earlier would give it the previous row's averages.
            sum += macd.Add2(ema1.ema(), ema2.ema());
            // The range calculators take the week's low and high so far, with the day's close
            // standing as the week's close.
            sum += parabolic.Add2(weekLow, weekHigh) + volatility.Add3(weekLow, weekHigh, bar.close)
                   + dm.Add3(weekLow, weekHigh, bar.close);
        } else if (sameWeek) {
            // Every calculator corrects its last value instead of adding one, so a week of five
            // rows yields one added bar and four corrections.
            sum += ma1.ReplaceLast(bar.close) + ma2.ReplaceLast(bar.close)
                   + ema1.ReplaceLast(bar.close) + ema2.ReplaceLast(bar.close)
                   + rsi.ReplaceLast(bar.close) + volume.ReplaceLast(weekVolume);
            sum += macd.ReplaceLast(ema1.ema(), ema2.ema());
            sum += parabolic.ReplaceLast(weekLow, weekHigh)
                   + volatility.ReplaceLast(weekLow, weekHigh, bar.close)
                   + dm.ReplaceLast(weekLow, weekHigh, bar.close);
        } else {
            sum += ma1.Add(bar.close) + ma2.Add(bar.close) + ema1.Add(bar.close)
                   + ema2.Add(bar.close) + rsi.Add(bar.close) + volume.Add(weekVolume);
            sum += macd.Add2(ema1.ema(), ema2.ema());
            sum += parabolic.Add2(weekLow, weekHigh) + volatility.Add3(weekLow, weekHigh, bar.close)
                   + dm.Add3(weekLow, weekHigh, bar.close);
        }
        // The sum is returned and accumulated only so that the compiler keeps every call; warm-up
        // values such as the volatility system's -1 count like any other.
        return sum;
    }

    qb::MovingAverage ma1, ma2;
    qb::ExpMovingAverage ema1, ema2;
    qb::Macd macd;
    qb::RelativeStrengthIndex rsi;
    qb::DirectionalMovement dm;
    qb::MovingAverage volume;
    qb::Parabolic parabolic;
    qb::VolatilitySystem volatility;
};

void BM_TwentyCalculatorsPerRow(benchmark::State &state)
{
    const std::optional<std::vector<qb::PriceFileRow>> history
        = qb::bench::sharedHistory(state, "asx/BHP.csv");
    if (!history)
        return;
    const std::vector<Bar> bars = barsOf(*history);
    Term shortTerm(14, 1.5f, 45, 2.0f, 14), longTerm(7, 1.5f, 13, 2.0f, 11);
    float sink = 0;
    for (auto _ : state) {
        shortTerm.reset();
        longTerm.reset();
        float weekLow = 0, weekHigh = 0, weekVolume = 0;
        for (std::size_t i = 0; i < bars.size(); ++i) {
            const Bar &bar = bars[i];
            // Rows 0-4 form one week and rows 5-9 the next, by position rather than by date.
            const bool newWeek = i % 5 == 0;
            weekLow = newWeek ? bar.low : std::min(weekLow, bar.low);
            weekHigh = newWeek ? bar.high : std::max(weekHigh, bar.high);
            weekVolume = newWeek ? bar.volume : weekVolume + bar.volume;
            // The short-term set sees each day as its own bar and never replaces one.
            sink += shortTerm.feed(bar, i == 0, false, bar.low, bar.high, bar.volume);
            // The long-term set adds on the first row of a week and replaces on the other four,
            // each time with the running week low, high and volume.
            sink += longTerm.feed(bar, i == 0, !newWeek, weekLow, weekHigh, weekVolume);
        }
    }
    benchmark::DoNotOptimize(sink);
    // Items are day rows, one per bar, however many calculator calls each row makes.
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(bars.size()));
}
BENCHMARK(BM_TwentyCalculatorsPerRow);

} // namespace
