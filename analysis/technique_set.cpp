// The twenty calculators: construction from the parameters, the day's feeding by unit, the summary,
// and the state block in its fixed record order.
#include "analysis/technique_set.h"

#include <cstdio>
#include <type_traits>

#include "analysis/packed_value.h"
#include "platform/binary_io.h"
#include "platform/day_number.h"

namespace qb {

namespace {

bool weeks(std::int32_t unit)
{
    return unit != kUnitDays;
}

std::uint32_t period(std::int32_t value)
{
    return static_cast<std::uint32_t>(value);
}

// A trend calculator by its unit: the first day starts it; in weeks, a day of the week already
// entered replaces that entry.
template<typename Calc>
float feedTrend(Calc &calc, bool inWeeks, bool first, bool continuing, float x)
{
    if (first)
        return calc.Start(x);
    if (inWeeks && continuing)
        return calc.ReplaceLast(x);
    return calc.Add(x);
}

std::string hex(std::int32_t code)
{
    char text[16];
    std::snprintf(text, sizeof text, "%08x", static_cast<unsigned>(code));
    return text;
}

std::string describeTrend(const CalcTrend &calc)
{
    return calc.GetName() + " kind " + std::to_string(calc.kind()) + " state "
           + std::to_string(calc.state()) + " signal " + hex(calc.GetSignal());
}

std::string describeTool(const CalcTradeTool &tool)
{
    return tool.GetName() + " state " + std::to_string(tool.GetState()) + " signal "
           + tool.GetSignal();
}

} // namespace

void WeeklyBar::add(double date, const DayPrices &day)
{
    continuing = weekEnd >= date;
    if (continuing) {
        low = FloatMin(low, day.low);
        high = FloatMax(high, day.high);
        volume += day.volume;
        return;
    }
    weekEnd = qb::weekEnd(date);
    low = day.low;
    high = day.high;
    volume = day.volume;
}

TechniqueSet::Term::Term(const TechniqueParameters &p, std::size_t t)
    : ma1(period(p.movingAverage1[t].period),
          p.movingAverage1[t].bandWidth,
          p.movingAverage1[t].useBands)
    , ma2(period(p.movingAverage2[t].period),
          p.movingAverage2[t].bandWidth,
          p.movingAverage2[t].useBands)
    , ema1(p.exponentialAverage1[t].period, 0.0f, p.exponentialAverage1[t].useBands)
    , ema2(p.exponentialAverage2[t].period, 0.0f, p.exponentialAverage2[t].useBands)
    , macd(p.macdSignalPeriod[t])
    , rsi(period(p.relativeStrength[t].period))
    , ps(p.parabolic[t].step, p.parabolic[t].maximumStep)
    , vs(period(p.volatility[t].period), p.volatility[t].factor)
    , dm(period(p.directionalMovement[t].period))
    , va(period(p.volumeAverage[t].period),
         p.volumeAverage[t].bandWidth,
         p.volumeAverage[t].useBands)
    , ma1Weeks(weeks(p.movingAverage1[t].unit))
    , ma2Weeks(weeks(p.movingAverage2[t].unit))
    , ema1Weeks(weeks(p.exponentialAverage1[t].unit))
    , ema2Weeks(weeks(p.exponentialAverage2[t].unit))
    , rsiWeeks(weeks(p.relativeStrength[t].unit))
    , psWeeks(weeks(p.parabolic[t].unit))
    , vsWeeks(weeks(p.volatility[t].unit))
    , dmWeeks(weeks(p.directionalMovement[t].unit))
    , vaWeeks(weeks(p.volumeAverage[t].unit))
{}

TechniqueSet::TechniqueSet(const TechniqueParameters &parameters)
    : terms_{Term(parameters, kShortTerm), Term(parameters, kLongTerm)}
{}

void TechniqueSet::ResetTechniques()
{
    for (Term &t : terms_) {
        t.rsi.Reset();
        t.va.Reset();
        t.ps.Reset();
        t.vs.Reset();
        t.dm.Reset();
        t.ma1.Reset();
        t.ma2.Reset();
        t.ema1.Reset();
        t.ema2.Reset();
        t.macd.Reset();
    }
}

void TechniqueSet::CalcTechniques(bool first,
                                  const DayPrices &day,
                                  const WeeklyBar &week,
                                  IndicatorRow &results)
{
    const bool same = week.continuing;
    const float weekVolume = static_cast<float>(week.volume);
    for (std::size_t i = 0; i < 2; ++i) {
        Term &t = terms_[i];
        // Columns of the term: short-term ones stand first in each pair of kIndicatorColumns.
        float *r = results.data() + i;
        r[0] = feedTrend(t.ma1, t.ma1Weeks, first, same, day.close);
        r[2] = feedTrend(t.ma2, t.ma2Weeks, first, same, day.close);
        r[4] = feedTrend(t.ema1, t.ema1Weeks, first, same, day.close);
        r[6] = feedTrend(t.ema2, t.ema2Weeks, first, same, day.close);
        // MACD takes the two averages' running values and follows the unit of the second.
        r[18] = (!first && t.ema2Weeks && same) ? t.macd.ReplaceLast(t.ema1.ema(), t.ema2.ema())
                                                : t.macd.Add2(t.ema1.ema(), t.ema2.ema());
        r[14] = feedTrend(t.rsi, t.rsiWeeks, first, same, day.close);
        if (t.psWeeks)
            r[8] = same ? t.ps.ReplaceLast(week.low, week.high) : t.ps.Add2(week.low, week.high);
        else
            r[8] = t.ps.Add2(day.low, day.high);
        if (t.vsWeeks) {
            r[10] = same ? t.vs.ReplaceLast(week.low, week.high, day.close)
                         : t.vs.Add3(week.low, week.high, day.close);
        } else {
            r[10] = t.vs.Add3(day.low, day.high, day.close);
        }
        if (t.dmWeeks) {
            r[12] = same ? t.dm.ReplaceLast(week.low, week.high, day.close)
                         : t.dm.Add3(week.low, week.high, day.close);
        } else {
            r[12] = t.dm.Add3(day.low, day.high, day.close);
        }
        r[16] = feedTrend(t.va,
                          t.vaWeeks,
                          first,
                          same,
                          t.vaWeeks ? weekVolume : static_cast<float>(day.volume));
    }
}

TechniqueSummary TechniqueSet::Summary() const
{
    TechniqueSummary s;
    // Pairs of short and long term, in the order of kSummarySignalFields.
    for (std::size_t i = 0; i < 2; ++i) {
        const Term &t = terms_[i];
        auto put = [&](std::size_t pair, std::int32_t signal, float value) {
            s.signals[2 * pair + i] = signal;
            s.values[2 * pair + i] = value;
        };
        put(0, t.rsi.GetSignal(), t.rsi.GetPackedValue());
        put(1, t.va.GetSignal(), t.va.lastResult());
        put(2, static_cast<signed char>(t.ps.GetSignal()), t.ps.stop());
        put(3, static_cast<signed char>(t.vs.GetSignal()), t.vs.lastStop());
        put(4, t.dm.GetSignal(), t.dm.GetPackedValue());
    }
    // Then the averages and MACD: MA1 and MA2 short before MA1 and MA2 long, and so on.
    for (std::size_t i = 0; i < 2; ++i) {
        const Term &t = terms_[i];
        const std::size_t base = 10 + 2 * i;
        s.signals[base] = t.ma1.GetSignal();
        s.values[base] = t.ma1.lastResult();
        s.signals[base + 1] = t.ma2.GetSignal();
        s.values[base + 1] = t.ma2.lastResult();
        s.signals[base + 4] = t.ema1.GetSignal();
        s.values[base + 4] = t.ema1.lastResult();
        s.signals[base + 5] = t.ema2.GetSignal();
        s.values[base + 5] = t.ema2.lastResult();
        s.signals[18 + i] = t.macd.GetSignal();
        s.values[18 + i] = t.macd.lastResult();
    }
    return s;
}

// The records in file order: directional movement, the exponential averages (first and second of the
// short term, then of the long term), the moving averages likewise, parabolic, RSI, volume average,
// volatility, MACD; short term before long term.
template<typename Self, typename Visit>
void TechniqueSet::forEachStateRecord(Self &self, Visit &&visit)
{
    auto &s = self.terms_[kShortTerm];
    auto &l = self.terms_[kLongTerm];
    visit("DmShort", s.dm);
    visit("DmLong", l.dm);
    visit("EMa1Short", s.ema1);
    visit("EMa2Short", s.ema2);
    visit("EMa1Long", l.ema1);
    visit("EMa2Long", l.ema2);
    visit("Ma1Short", s.ma1);
    visit("Ma2Short", s.ma2);
    visit("Ma1Long", l.ma1);
    visit("Ma2Long", l.ma2);
    visit("PsShort", s.ps);
    visit("PsLong", l.ps);
    visit("RsiShort", s.rsi);
    visit("RsiLong", l.rsi);
    visit("VaShort", s.va);
    visit("VaLong", l.va);
    visit("VsShort", s.vs);
    visit("VsLong", l.vs);
    visit("MacdShort", s.macd);
    visit("MacdLong", l.macd);
}

void TechniqueSet::WriteStates(BinaryWriter &out) const
{
    forEachStateRecord(*this, [&out](const char *, const auto &calc) { calc.WriteState(out); });
}

bool TechniqueSet::ReadStates(BinaryReader &in, int fileVersion)
{
    bool ok = true;
    forEachStateRecord(*this, [&](const char *, auto &calc) {
        ok = ok && calc.ReadState(in, fileVersion);
    });
    if (!ok)
        ResetTechniques();
    return ok;
}

bool TechniqueSet::SkipStates(BinaryReader &in, int fileVersion)
{
    return DirectionalMovement::SkipState(in, fileVersion)
           && DirectionalMovement::SkipState(in, fileVersion)
           && ExpMovingAverage::SkipState(in, fileVersion)
           && ExpMovingAverage::SkipState(in, fileVersion)
           && ExpMovingAverage::SkipState(in, fileVersion)
           && ExpMovingAverage::SkipState(in, fileVersion)
           && MovingAverage::SkipState(in, fileVersion) && MovingAverage::SkipState(in, fileVersion)
           && MovingAverage::SkipState(in, fileVersion) && MovingAverage::SkipState(in, fileVersion)
           && Parabolic::SkipState(in, fileVersion) && Parabolic::SkipState(in, fileVersion)
           && RelativeStrengthIndex::SkipState(in, fileVersion)
           && RelativeStrengthIndex::SkipState(in, fileVersion)
           && MovingAverage::SkipState(in, fileVersion) && MovingAverage::SkipState(in, fileVersion)
           && VolatilitySystem::SkipState(in, fileVersion)
           && VolatilitySystem::SkipState(in, fileVersion) && Macd::SkipState(in, fileVersion)
           && Macd::SkipState(in, fileVersion);
}

bool TechniqueSet::MatchesSettings(const TechniqueParameters &p) const
{
    auto average = [](const MovingAverage &ma, const AverageParameters &a) {
        return ma.period() == period(a.period) && ma.bandMultiplier() == a.bandWidth
               && ma.bands() == static_cast<std::uint8_t>(a.useBands);
    };
    auto exponential = [](const ExpMovingAverage &ema, const ExponentialAverageParameters &e) {
        return ema.alpha() == ExpMovingAverage::AlphaFor(e.period)
               && ema.bands() == static_cast<std::uint8_t>(e.useBands);
    };
    for (std::size_t i = 0; i < 2; ++i) {
        const Term &t = terms_[i];
        const bool same = t.rsi.period() == period(p.relativeStrength[i].period)
                          && average(t.va, p.volumeAverage[i]) && t.ps.step() == p.parabolic[i].step
                          && t.ps.maximum() == p.parabolic[i].maximumStep
                          && t.vs.period() == period(p.volatility[i].period)
                          && t.vs.factor() == p.volatility[i].factor
                          && t.dm.period() == period(p.directionalMovement[i].period)
                          && average(t.ma1, p.movingAverage1[i])
                          && average(t.ma2, p.movingAverage2[i])
                          && exponential(t.ema1, p.exponentialAverage1[i])
                          && exponential(t.ema2, p.exponentialAverage2[i])
                          && t.macd.signalLine().alpha()
                                 == ExpMovingAverage::AlphaFor(p.macdSignalPeriod[i]);
        if (!same)
            return false;
    }
    return true;
}

bool TechniqueSet::DescribeStates(BinaryReader &in, int fileVersion, const RecordVisitor &visit)
{
    bool ok = true;
    forEachStateRecord(*this, [&](const char *name, auto &calc) {
        if (!ok)
            return;
        const std::int64_t start = in.position();
        ok = calc.ReadState(in, fileVersion);
        if (!ok)
            return;
        std::string text;
        if constexpr (std::is_base_of_v<CalcTrend, std::decay_t<decltype(calc)>>)
            text = describeTrend(calc);
        else
            text = describeTool(calc);
        if constexpr (requires { calc.period(); })
            text += " period " + std::to_string(calc.period());
        visit(name, start, text);
    });
    return ok;
}

} // namespace qb
