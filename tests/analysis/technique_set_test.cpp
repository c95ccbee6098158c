// The technique set: each column and summary value comes from the right calculator fed the right way
// (days: Start then Add; weeks Sunday to Saturday: a new week adds, a later day of it replaces), the
// weekly bar, the state block in its order (write, read, skip), and the settings comparison.
#include "analysis/technique_set.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "analysis/full_recalculation.h"
#include "analysis/packed_value.h"
#include "analysis/price_file.h"
#include "platform/binary_io.h"
#include "platform/day_number.h"
#include "price_series_support.h"

namespace qb {
namespace {

// Turns each row that test::realHistory gives for the file and day count into a PriceRow through
// toPriceRow, keeping their order, so the tests feed real prices in the form TechniqueSet reads.
std::vector<PriceRow> history(const std::string &file, std::size_t days)
{
    std::vector<PriceRow> rows;
    for (const PriceFileRow &row : test::realHistory(file, days))
        rows.push_back(toPriceRow(row));
    return rows;
}

// The position of a table column among the twenty results.
std::size_t at(int column)
{
    // A linear search of kIndicatorColumns. The index it returns picks the value out of an
    // IndicatorRow, so a column id such as spMA1LONG maps to its slot among the results.
    for (std::size_t i = 0; i < kIndicatorColumns.size(); ++i)
        if (kIndicatorColumns[i] == column)
            return i;
    // A missing column is reported as a non-fatal failure. Returning 0 keeps the caller's indexing
    // inside the row, so the test goes on and shows its other mismatches.
    ADD_FAILURE() << "no indicator column " << column;
    return 0;
}

// The index of a signal field name in kSummarySignalFields. The daily test checks that the same
// index also selects the value in TechniqueSummary::values and the matching name in
// kSummaryValueFields.
std::size_t summaryAt(std::string_view signalField)
{
    for (std::size_t i = 0; i < kSummarySignalFields.size(); ++i)
        if (signalField == kSummarySignalFields[i])
            return i;
    ADD_FAILURE() << "no summary field " << signalField;
    return 0;
}

TechniqueParameters dailyParameters()
{
    // The per-term units come from test::dailyUnits(); only the long-term settings are changed
    // below.
    TechniqueParameters p = test::dailyUnits();
    // Every calculator of a kind different from its twin, so that a swap shows.
    p.movingAverage1[kLongTerm] = {30, kUnitDays, 2.0f, false};
    p.exponentialAverage1[kLongTerm].period = 20.0f;
    p.exponentialAverage2[kLongTerm].period = 40.0f;
    p.parabolic[kLongTerm] = {0.03f, 0.25f, kUnitDays};
    // The constant comes first, then the period: the long-term Volatility System gets constant 2.5
    // and period 10, counted in days.
    p.volatility[kLongTerm] = {2.5f, 10, kUnitDays};
    p.macdSignalPeriod[kLongTerm] = 6.0f;
    return p;
}

std::vector<std::uint8_t> statesOf(const TechniqueSet &set)
{
    // Serialises the set's whole state block and returns its bytes. The tests compare these blocks
    // directly and also feed them to ReadStates and SkipStates.
    BufferWriter out;
    set.WriteStates(out);
    return out.take();
}

// Every calculator built by hand from the parameters and fed day by day with Start and Add.
struct DirectTerm
{
    // Builds one term's calculators straight from the parameters, with t as kShortTerm or
    // kLongTerm. The exponential averages get 0 as their second argument. No unit is passed, so
    // days or weeks are chosen only by how the test feeds them.
    DirectTerm(const TechniqueParameters &p, std::size_t t)
        : ma1(p.movingAverage1[t].period,
              p.movingAverage1[t].bandWidth,
              p.movingAverage1[t].useBands)
        , ma2(p.movingAverage2[t].period,
              p.movingAverage2[t].bandWidth,
              p.movingAverage2[t].useBands)
        , va(p.volumeAverage[t].period, p.volumeAverage[t].bandWidth, p.volumeAverage[t].useBands)
        , ema1(p.exponentialAverage1[t].period, 0, p.exponentialAverage1[t].useBands)
        , ema2(p.exponentialAverage2[t].period, 0, p.exponentialAverage2[t].useBands)
        , macd(p.macdSignalPeriod[t])
        , rsi(p.relativeStrength[t].period)
        , ps(p.parabolic[t].step, p.parabolic[t].maximumStep)
        , vs(p.volatility[t].period, p.volatility[t].factor)
        , dm(p.directionalMovement[t].period)
    {
        // Resets the eight calculators reached through CalcTrend before their first Start or Add.
        // Parabolic and VolatilitySystem begin from their constructed state.
        for (CalcTrend *c :
             std::initializer_list<CalcTrend *>{&ma1, &ma2, &va, &ema1, &ema2, &macd, &rsi, &dm})
            c->Reset();
    }
    // ma1 and ma2 average closes, while va averages the daily volume cast to float.
    MovingAverage ma1, ma2, va;
    ExpMovingAverage ema1, ema2;
    Macd macd;
    RelativeStrengthIndex rsi;
    Parabolic ps;
    VolatilitySystem vs;
    DirectionalMovement dm;
};

TEST(TechniqueSet, DailyColumnsAndSummaryComeFromTheirCalculators)
{
    const TechniqueParameters p = dailyParameters();
    const std::vector<PriceRow> days = history("asx/BHP.csv", 500);
    TechniqueSet set(p);
    // Index 0 is the short term and index 1 the long term, matching termName and the rows of
    // columns.
    DirectTerm terms[] = {DirectTerm(p, kShortTerm), DirectTerm(p, kLongTerm)};
    const char *const termName[] = {"SHORT", "LONG"};
    // Each row lists the columns in the same order as expected[] below, so position i pairs a
    // table column with the calculator that must produce it.
    const int columns[2][10] = {{spMA1SHORT,
                                 spMA2SHORT,
                                 spEMA1SHORT,
                                 spEMA2SHORT,
                                 spCDSHORT,
                                 spRSISHORT,
                                 spPSSHORT,
                                 spVSSHORT,
                                 spDMSHORT,
                                 spVASHORT},
                                {spMA1LONG,
                                 spMA2LONG,
                                 spEMA1LONG,
                                 spEMA2LONG,
                                 spCDLONG,
                                 spRSILONG,
                                 spPSLONG,
                                 spVSLONG,
                                 spDMLONG,
                                 spVALONG}};
    std::size_t day = 0;
    feedDays(set, days, [&](const PriceRow &row, const IndicatorRow &results) {
        // day is increased before the checks run, so the failure messages count days from 1.
        const bool first = day++ == 0;
        const DayPrices &d = row.prices;
        for (std::size_t t = 0; t < 2; ++t) {
            DirectTerm &c = terms[t];
            // The elements of a braced list are evaluated in order. This means ema1 and ema2 have
            // already taken today's close when Macd::Add2 reads their ema(), which is the order
            // the set must follow too. Only the averages and RSI need Start on the first day.
            const float expected[10] = {first ? c.ma1.Start(d.close) : c.ma1.Add(d.close),
                                        first ? c.ma2.Start(d.close) : c.ma2.Add(d.close),
                                        first ? c.ema1.Start(d.close) : c.ema1.Add(d.close),
                                        first ? c.ema2.Start(d.close) : c.ema2.Add(d.close),
                                        c.macd.Add2(c.ema1.ema(), c.ema2.ema()),
                                        first ? c.rsi.Start(d.close) : c.rsi.Add(d.close),
                                        c.ps.Add2(d.low, d.high),
                                        c.vs.Add3(d.low, d.high, d.close),
                                        c.dm.Add3(d.low, d.high, d.close),
                                        first ? c.va.Start(static_cast<float>(d.volume))
                                              : c.va.Add(static_cast<float>(d.volume))};
            // Comparing bit patterns asks for identical floats, not just close ones, and it also
            // treats two equal NaNs as a match.
            for (int i = 0; i < 10; ++i)
                ASSERT_EQ(floatBits(results[at(columns[t][i])]), floatBits(expected[i]))
                    << "day " << day << " column " << columns[t][i] << " " << termName[t];
        }
    });

    // The summary is taken once, after the last day, and is checked against the state the direct
    // calculators reached.
    const TechniqueSummary summary = set.Summary();
    for (std::size_t t = 0; t < 2; ++t) {
        const DirectTerm &c = terms[t];
        const std::string term = t == 0 ? "Short" : "Long";
        // The summary value differs by kind: RSI and DM give their packed value, the parabolic and
        // volatility systems their stop, and the averages and MACD their last result.
        struct Expected
        {
            std::string field;
            std::int32_t signal;
            float value;
        } expected[] = {
            {"iRsi", c.rsi.GetSignal(), c.rsi.GetPackedValue()},
            {"iVa", c.va.GetSignal(), c.va.lastResult()},
            {"iPs", c.ps.GetSignal(), c.ps.stop()},
            {"iVs", c.vs.GetSignal(), c.vs.lastStop()},
            {"iDm", c.dm.GetSignal(), c.dm.GetPackedValue()},
            {"iMa1", c.ma1.GetSignal(), c.ma1.lastResult()},
            {"iMa2", c.ma2.GetSignal(), c.ma2.lastResult()},
            {"iEMa1", c.ema1.GetSignal(), c.ema1.lastResult()},
            {"iEMa2", c.ema2.GetSignal(), c.ema2.lastResult()},
            {"iMacd", c.macd.GetSignal(), c.macd.lastResult()},
        };
        for (const Expected &e : expected) {
            // The field name is the kind plus the term, for example "iRsi" plus "Short" gives
            // "iRsiShort".
            const std::size_t i = summaryAt(e.field + term);
            EXPECT_EQ(summary.signalCodes[i], e.signal) << e.field << term;
            EXPECT_EQ(floatBits(summary.values[i]), floatBits(e.value)) << e.field << term;
            std::string valueField = e.field + term;
            // The value field shares the index and swaps the leading i for f, so "iRsiShort"
            // becomes "fRsiShort".
            valueField[0] = 'f';
            EXPECT_EQ(kSummaryValueFields[i], valueField);
        }
    }
}

TEST(TechniqueSet, WeeklyBarRunsFromSundayToSaturday)
{
    // 2024-03-08 is a Friday.
    const DayNumber friday = dayNumberFromDate(2024, 3, 8);
    // Each case is one day's input followed by the week's expected low, high and volume after
    // adding it. continuing is false when the day opens a new week.
    struct Case
    {
        DayNumber date;
        float low, high;
        std::int32_t volume;
        bool continuing;
        float weekLow, weekHigh;
        std::int64_t weekVolume;
    } cases[] = {
        {friday, 5, 6, 2'000'000'000, false, 5, 6, 2'000'000'000},
        {friday + 1,
         4,
         5.5f,
         2'000'000'000,
         true,
         4,
         6,
         4'000'000'000},                         // Saturday closes the week, past 32 bits
        {friday + 2, 7, 8, 10, false, 7, 8, 10}, // Sunday opens the next
        {friday + 3, 6.5f, 9, 20, true, 6.5f, 9, 30},
        {friday + 11, 3, 4, 5, false, 3, 4, 5}, // a week without trading in between
    };
    WeeklyBar week;
    for (const Case &c : cases) {
        // Only the low, the high and the volume matter to the week here, so the third price is 0.
        week.add(c.date, {c.low, c.high, 0, c.volume});
        SCOPED_TRACE(yyyymmdd(c.date));
        EXPECT_EQ(week.continuing, c.continuing);
        EXPECT_EQ(week.low, c.weekLow);
        EXPECT_EQ(week.high, c.weekHigh);
        EXPECT_EQ(week.volume, c.weekVolume);
        // dayOfWeek counts Sunday as 1 (as the weekly test below relies on), so 7 means every week
        // ends on a Saturday, even the lone Tuesday eleven days after the Friday.
        EXPECT_EQ(dayOfWeek(week.weekEnd), 7);
    }
}

TEST(TechniqueSet, WeeklyTechniquesAddANewWeekAndReplaceItsLaterDays)
{
    // Real prices on a calendar of every day of the week, so that Saturdays and Sundays trade.
    std::vector<PriceRow> days = history("asx/ANZ.csv", 120);
    const DayNumber start = dayNumberFromDate(2024, 1, 4); // a Thursday
    // Gives the real prices consecutive dates from a Thursday, so every weekday and weekend day
    // appears. Weeks then open on Sundays, after one, two or three earlier days.
    for (std::size_t i = 0; i < days.size(); ++i)
        days[i].date = start + static_cast<double>(i);
    // The test relies on the default long term being weekly; the assertion stops it if that
    // default changes.
    const TechniqueParameters p; // the long term runs in weeks
    ASSERT_EQ(p.movingAverage1[kLongTerm].unit, kUnitWeeks);
    TechniqueSet set(p);
    DirectTerm direct(p, kLongTerm);
    WeeklyBar week;
    std::size_t i = 0;
    feedDays(set, days, [&](const PriceRow &row, const IndicatorRow &results) {
        const bool first = i++ == 0;
        const bool sunday = dayOfWeek(row.date) == 1;
        week.add(row.date, row.prices);
        // A week continues on every day except the very first and each Sunday.
        ASSERT_EQ(week.continuing, !first && !sunday) << yyyymmdd(row.date);
        const float close = row.prices.close;
        // The volume average takes the week's running volume so far, not the day's own volume.
        const float volume = static_cast<float>(week.volume);
        // A later day of the same week replaces the week's last value instead of adding a period.
        // With the Thursday start, Thursday calls Start, Friday and Saturday call ReplaceLast, and
        // the Sunday after them calls Add.
        const bool replace = week.continuing;
        const float ma = first     ? direct.ma1.Start(close)
                         : replace ? direct.ma1.ReplaceLast(close)
                                   : direct.ma1.Add(close);
        const float va = first     ? direct.va.Start(volume)
                         : replace ? direct.va.ReplaceLast(volume)
                                   : direct.va.Add(volume);
        // The parabolic and DM calculators receive the week's low and high so far with this day's
        // close. They have no Start, so the first day goes through Add2 or Add3.
        const float ps = replace ? direct.ps.ReplaceLast(week.low, week.high)
                                 : direct.ps.Add2(week.low, week.high);
        const float dm = replace ? direct.dm.ReplaceLast(week.low, week.high, close)
                                 : direct.dm.Add3(week.low, week.high, close);
        // Both exponential averages are stepped the same way before MACD reads their ema(),
        // following the order of the daily test.
        for (ExpMovingAverage *ema : {&direct.ema1, &direct.ema2}) {
            if (first)
                ema->Start(close);
            else if (replace)
                ema->ReplaceLast(close);
            else
                ema->Add(close);
        }
        const float cd = replace ? direct.macd.ReplaceLast(direct.ema1.ema(), direct.ema2.ema())
                                 : direct.macd.Add2(direct.ema1.ema(), direct.ema2.ema());
        // Only these five long-term columns are compared here; the daily test covers the rest.
        EXPECT_EQ(floatBits(results[at(spMA1LONG)]), floatBits(ma)) << yyyymmdd(row.date);
        EXPECT_EQ(floatBits(results[at(spVALONG)]), floatBits(va)) << yyyymmdd(row.date);
        EXPECT_EQ(floatBits(results[at(spPSLONG)]), floatBits(ps)) << yyyymmdd(row.date);
        EXPECT_EQ(floatBits(results[at(spDMLONG)]), floatBits(dm)) << yyyymmdd(row.date);
        EXPECT_EQ(floatBits(results[at(spCDLONG)]), floatBits(cd)) << yyyymmdd(row.date);
    });
}

// Feeds days[from, to) after the days before them, continuing the set and the week given.
void feedRange(TechniqueSet &set,
               WeeklyBar &week,
               const std::vector<PriceRow> &days,
               std::size_t from,
               std::size_t to,
               std::vector<IndicatorRow> &out)
{
    // The first-day flag is true only at index 0 of the whole history, so a run resumed at a cut
    // continues rather than restarts.
    for (std::size_t i = from; i < to; ++i) {
        // The week is updated before CalcTechniques, which reads its low, high, volume and
        // continuing flag for the weekly terms.
        week.add(days[i].date, days[i].prices);
        set.CalcTechniques(i == 0, days[i].prices, week, out[i]);
    }
}

TEST(TechniqueSet, StatesWrittenAndReadGoOnAsAnUninterruptedRun)
{
    const std::vector<PriceRow> days = history("asx/RIO.csv", 700);
    TechniqueParameters p;
    // With a 30-day short MA2 beside the default periods, the block holds calculators of several
    // window lengths.
    p.movingAverage2[kShortTerm].period = 30; // rings of several lengths in the block
    std::vector<IndicatorRow> whole(days.size());
    TechniqueSet reference(p);
    reference.ResetTechniques();
    WeeklyBar referenceWeek;
    // The reference is one uninterrupted run over all 700 days; each cut below must reproduce it.
    feedRange(reference, referenceWeek, days, 0, days.size(), whole);

    for (std::size_t cut : {1u, 2u, 9u, 50u, 51u, 52u, 53u, 54u, 333u, 699u}) {
        SCOPED_TRACE(testing::Message()
                     << "cut after " << cut << " days, " << yyyymmdd(days[cut - 1].date));
        std::vector<IndicatorRow> part(days.size());
        TechniqueSet before(p);
        before.ResetTechniques();
        // The weekly bar is not part of the state block. The same WeeklyBar object therefore
        // carries on into the second half, fed from where the first half stopped.
        WeeklyBar week;
        feedRange(before, week, days, 0, cut, part);
        const std::vector<std::uint8_t> block = statesOf(before);

        TechniqueSet after(p);
        BufferReader in(block);
        // The set built from the same parameters must read the block and consume it exactly,
        // leaving no bytes behind.
        ASSERT_TRUE(after.ReadStates(in, 5));
        EXPECT_EQ(in.remaining(), 0u);
        feedRange(after, week, days, cut, days.size(), part);
        // Every result of every day after the cut must equal the uninterrupted run bit for bit.
        for (std::size_t i = cut; i < days.size(); ++i)
            for (std::size_t c = 0; c < kTechniqueCount; ++c)
                ASSERT_EQ(floatBits(part[i][c]), floatBits(whole[i][c]))
                    << "day " << i << " result " << c;
        // Writing the states again after the remaining days must give the same bytes as the
        // reference's final block.
        EXPECT_EQ(statesOf(after), statesOf(reference));
    }
}

TEST(TechniqueSet, StatesReadBackKnowTheResultsOfTheirLastDay)
{
    // The state records do not keep every result of the last day: the averages' are worked out from
    // them. Read back, the states give the summary of the run that wrote them and recognise the last
    // day's row, and no other.
    const std::vector<PriceRow> days = history("asx/JBH.csv", 400);
    // These settings vary the band options: windows over the last N days, bands over every day, a
    // banded volume average and bands on an exponential average.
    TechniqueParameters bands;
    bands.movingAverage1[kShortTerm].bandWidth = 2.0f; // over the last N days
    bands.movingAverage2[kShortTerm].bandWidth = -1.0f;
    bands.movingAverage1[kLongTerm].useBands = true; // over every day, as a band state
    bands.volumeAverage[kShortTerm] = {10, kUnitDays, 1.5f, true};
    bands.exponentialAverage1[kShortTerm].useBands = true;
    const struct
    {
        const char *name;
        TechniqueParameters parameters;
    } sets[] = {{"defaults", TechniqueParameters{}}, {"daily", dailyParameters()}, {"bands", bands}};
    for (const auto &set : sets) {
        for (std::size_t cut : {1u, 2u, 3u, 9u, 53u, 333u}) {
            SCOPED_TRACE(testing::Message() << set.name << ", " << cut << " days");
            std::vector<IndicatorRow> results(days.size());
            TechniqueSet fed(set.parameters);
            WeeklyBar week;
            feedRange(fed, week, days, 0, cut, results);
            const std::vector<std::uint8_t> block = statesOf(fed);
            TechniqueSet read(set.parameters);
            BufferReader in(block);
            ASSERT_TRUE(read.ReadStates(in, 5));

            // Every one of the kTechniqueCount signal codes and values must match, including those
            // the read set works out from the states alone.
            const TechniqueSummary expected = fed.Summary(), summary = read.Summary();
            for (std::size_t i = 0; i < kTechniqueCount; ++i) {
                EXPECT_EQ(summary.signalCodes[i], expected.signalCodes[i]) << kSummarySignalFields[i];
                EXPECT_EQ(floatBits(summary.values[i]), floatBits(expected.values[i]))
                    << kSummaryValueFields[i];
            }
            const IndicatorRow &last = results[cut - 1];
            EXPECT_TRUE(read.LastResultsAre(last));
            if (cut > 1) {
                // The day before the last must be refused, so the match cannot rest on results
                // that seldom change.
                EXPECT_FALSE(read.LastResultsAre(results[cut - 2]));
            }
            for (std::size_t c = 0; c < kTechniqueCount; ++c) {
                IndicatorRow other = last;
                // Flipping bit 12 of one result's 32-bit pattern changes a single mantissa bit.
                // The row must then be refused whichever result changed, so each result takes part
                // in the check.
                other[c] = floatFromBits(floatBits(other[c]) ^ 0x1000u);
                EXPECT_FALSE(read.LastResultsAre(other)) << "result " << c;
            }
        }
    }
}

TEST(TechniqueSet, ShortBlocksAreRefusedAndSkippingFindsTheEnd)
{
    TechniqueParameters p;
    // Non-default periods change the sizes of some records, so skipping has to read its way
    // through them.
    p.volatility[kLongTerm].period = 12;
    p.relativeStrength[kShortTerm].period = 20;
    TechniqueSet set(p);
    set.ResetTechniques();
    const std::vector<PriceRow> days = history("asx/BHP.csv", 80);
    feedDays(set, days, [](const PriceRow &, const IndicatorRow &) {});
    const std::vector<std::uint8_t> block = statesOf(set);

    // Skipping must find the end of the block exactly, without a TechniqueSet to read into.
    BufferReader skip(block);
    EXPECT_TRUE(TechniqueSet::SkipStates(skip, 5));
    EXPECT_EQ(skip.remaining(), 0u);

    // Cuts at nothing, 100 bytes, half the block and one byte short must all make reading and
    // skipping return false.
    for (std::size_t cut : {std::size_t{0}, std::size_t{100}, block.size() / 2, block.size() - 1}) {
        const std::vector<std::uint8_t> shortBlock(block.begin(),
                                                   block.begin() + static_cast<std::ptrdiff_t>(cut));
        TechniqueSet reader(p);
        BufferReader in(shortBlock);
        EXPECT_FALSE(reader.ReadStates(in, 5)) << cut;
        BufferReader skipShort(shortBlock);
        EXPECT_FALSE(TechniqueSet::SkipStates(skipShort, 5)) << cut;
    }
}

TEST(TechniqueSet, SettingsComparisonSeesEveryParameterButTheUnits)
{
    const TechniqueParameters base;
    const TechniqueSet set(base);
    EXPECT_TRUE(set.MatchesSettings(base));
    using Change = void (*)(TechniqueParameters &);
    // Each entry changes a single setting away from the defaults, and each change alone must make
    // the comparison fail.
    const std::pair<const char *, Change> changes[] = {
        {"RSI period", [](TechniqueParameters &p) { p.relativeStrength[kLongTerm].period = 12; }},
        {"volume average period",
         [](TechniqueParameters &p) { p.volumeAverage[kShortTerm].period = 15; }},
        {"volume average band",
         [](TechniqueParameters &p) { p.volumeAverage[kLongTerm].bandWidth = 1.5f; }},
        {"volume average bands flag",
         [](TechniqueParameters &p) { p.volumeAverage[kShortTerm].useBands = true; }},
        {"parabolic step", [](TechniqueParameters &p) { p.parabolic[kShortTerm].step = 0.03f; }},
        {"parabolic maximum",
         [](TechniqueParameters &p) { p.parabolic[kLongTerm].maximumStep = 0.3f; }},
        {"volatility period", [](TechniqueParameters &p) { p.volatility[kShortTerm].period = 8; }},
        {"volatility factor", [](TechniqueParameters &p) { p.volatility[kLongTerm].factor = 2.5f; }},
        {"DM period", [](TechniqueParameters &p) { p.directionalMovement[kShortTerm].period = 13; }},
        {"MA1 period", [](TechniqueParameters &p) { p.movingAverage1[kShortTerm].period = 15; }},
        {"MA2 band", [](TechniqueParameters &p) { p.movingAverage2[kLongTerm].bandWidth = 1.5f; }},
        {"MA1 bands flag",
         [](TechniqueParameters &p) { p.movingAverage1[kLongTerm].useBands = false; }},
        {"EMA1 period",
         [](TechniqueParameters &p) { p.exponentialAverage1[kShortTerm].period = 13.0f; }},
        {"EMA2 bands flag",
         [](TechniqueParameters &p) { p.exponentialAverage2[kLongTerm].useBands = true; }},
        {"MACD signal period",
         [](TechniqueParameters &p) { p.macdSignalPeriod[kShortTerm] = 8.0f; }},
    };
    for (const auto &[name, change] : changes) {
        TechniqueParameters changed = base;
        change(changed);
        EXPECT_FALSE(set.MatchesSettings(changed)) << name;
    }
    // Changing only a unit must not make the comparison fail.
    TechniqueParameters units = base;
    units.movingAverage1[kShortTerm].unit = kUnitWeeks;
    units.parabolic[kLongTerm].unit = kUnitDays;
    EXPECT_TRUE(set.MatchesSettings(units));

    // The periods and factors stored in a block count, not those the reading set was built with.
    TechniqueParameters other = base;
    other.movingAverage1[kShortTerm].period = 20;
    other.exponentialAverage1[kLongTerm].period = 10.0f;
    other.volatility[kShortTerm].period = 9;
    // The reader is built with other, then reads the block written by set, which runs on the
    // defaults.
    TechniqueSet reader(other);
    const std::vector<std::uint8_t> block = statesOf(set);
    BufferReader in(block);
    ASSERT_TRUE(reader.ReadStates(in, 5));
    // After the read, only the defaults stored in the block match, and the parameters the reader
    // was built with no longer do.
    EXPECT_FALSE(reader.MatchesSettings(other));
    EXPECT_TRUE(reader.MatchesSettings(base));
}

} // namespace
} // namespace qb
