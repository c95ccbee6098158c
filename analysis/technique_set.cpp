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

// Any unit other than kUnitDays counts as weeks, so every unit value except that one runs the
// technique in weeks.
bool weeks(std::int32_t unit)
{
    return unit != kUnitDays;
}

// The calculators take unsigned periods. The same conversion is used when building in Term and
// when comparing in MatchesSettings, so both sides always agree.
std::uint32_t period(std::int32_t value)
{
    return static_cast<std::uint32_t>(value);
}

// A trend calculator by its unit: the first day starts it; in weeks, a day of the week already
// entered replaces that entry.
template<typename Calc>
float feedTrend(Calc &calc, bool inWeeks, bool first, bool continuing, float x)
{
    // The first day of a series always starts the calculator, even when the week flag says the
    // week goes on from an earlier feed.
    if (first)
        return calc.Start(x);
    // In days the continuing flag is ignored, and each day adds a new entry.
    if (inWeeks && continuing)
        return calc.ReplaceLast(x);
    return calc.Add(x);
}

// Gives eight lowercase hex digits of the code's bits. A negative code shows as its two's
// complement, so -1 gives "ffffffff". Sixteen chars hold the eight digits and the terminator.
std::string hex(std::int32_t code)
{
    char text[16];
    std::snprintf(text, sizeof text, "%08x", static_cast<unsigned>(code));
    return text;
}

// The text DescribeStates shows for an average, the RSI, the directional movement or the MACD:
// name, kind, state, and the signal in hex.
std::string describeTrend(const CalcTrend &calc)
{
    return calc.GetName() + " kind " + std::to_string(calc.kind()) + " state "
           + std::to_string(calc.state()) + " signal " + hex(calc.GetSignal());
}

// The trade tools' signal is appended as the character it is, while signalOf turns that same
// character into a number.
std::string describeTool(const CalcTradeTool &tool)
{
    return tool.GetName() + " state " + std::to_string(tool.GetState()) + " signal "
           + tool.GetSignal();
}

// Calls visit(std::type_identity<C>{}) with the class C of the technique's calculators.
template<typename Visit>
decltype(auto) withCalculatorClass(Technique technique, Visit &&visit)
{
    // MovingAverage1, MovingAverage2 and VolumeAverage share the MovingAverage class, matching
    // va's type in Term. Macd, and any value outside the enumeration, reach the final return, so
    // every path yields a class.
    switch (technique) {
    case Technique::MovingAverage1:
    case Technique::MovingAverage2:
    case Technique::VolumeAverage:
        return visit(std::type_identity<MovingAverage>{});
    case Technique::ExponentialAverage1:
    case Technique::ExponentialAverage2:
        return visit(std::type_identity<ExpMovingAverage>{});
    case Technique::Parabolic:
        return visit(std::type_identity<Parabolic>{});
    case Technique::Volatility:
        return visit(std::type_identity<VolatilitySystem>{});
    case Technique::DirectionalMovement:
        return visit(std::type_identity<DirectionalMovement>{});
    case Technique::RelativeStrength:
        return visit(std::type_identity<RelativeStrengthIndex>{});
    case Technique::Macd:
        break;
    }
    return visit(std::type_identity<Macd>{});
}

} // namespace

// Calls visit(calculator) with the term's calculator of the technique.
template<typename TermOfSet, typename Visit>
decltype(auto) withCalculator(TermOfSet &t, Technique technique, Visit &&visit)
{
    // TermOfSet may be const or not, so the visitor gets a const or a mutable calculator. Macd and
    // any value outside the enumeration land on t.macd after the switch.
    switch (technique) {
    case Technique::MovingAverage1:
        return visit(t.ma1);
    case Technique::MovingAverage2:
        return visit(t.ma2);
    case Technique::ExponentialAverage1:
        return visit(t.ema1);
    case Technique::ExponentialAverage2:
        return visit(t.ema2);
    case Technique::Parabolic:
        return visit(t.ps);
    case Technique::Volatility:
        return visit(t.vs);
    case Technique::DirectionalMovement:
        return visit(t.dm);
    case Technique::RelativeStrength:
        return visit(t.rsi);
    case Technique::VolumeAverage:
        return visit(t.va);
    case Technique::Macd:
        break;
    }
    return visit(t.macd);
}

// Only the week's upper bound is compared, so days must come in ascending date order. With weekEnd
// on a Saturday N, a Friday N-1 continues the week, and a Monday N+2 opens a new one that ends at
// weekEnd(N+2).
void WeeklyBar::add(double date, const DayPrices &day)
{
    continuing = weekEnd >= date;
    if (continuing) {
        low = FloatMin(low, day.low);
        high = FloatMax(high, day.high);
        volume += day.volume;
        return;
    }
    // The name is qualified because the member weekEnd hides the free function.
    weekEnd = qb::weekEnd(date);
    low = day.low;
    high = day.high;
    volume = day.volume;
}

// t indexes every parameter array by term. The members are initialised in their declaration order,
// which is the order they are built in. The exponential averages get their period unconverted, as
// MatchesSettings compares them through AlphaFor.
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

// The code reaches the terms both by these constants and by the plain indexes 0 and 1. The two
// agree only while kShortTerm is 0 and kLongTerm is 1.
TechniqueSet::TechniqueSet(const TechniqueParameters &parameters)
    : terms_{Term(parameters, kShortTerm), Term(parameters, kLongTerm)}
{}

// The unit flags are parameters and stay as built. ReadStates calls this after a failed read, so
// no calculator keeps a half-read state.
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
    for (std::size_t term = 0; term < 2; ++term) {
        Term &t = terms_[term];
        // The slot is 2 × technique + term. For example, Volatility (5) in the long term (1) gives
        // slot 11, which is spVSLONG in kIndicatorColumns.
        auto result = [&](Technique technique) -> float & { return results[slot(technique, term)]; };
        // Both exponential averages must be fed before the MACD line below, which reads their
        // ema() values after today's update.
        result(Technique::MovingAverage1) = feedTrend(t.ma1, t.ma1Weeks, first, same, day.close);
        result(Technique::MovingAverage2) = feedTrend(t.ma2, t.ma2Weeks, first, same, day.close);
        result(Technique::ExponentialAverage1) = feedTrend(t.ema1,
                                                           t.ema1Weeks,
                                                           first,
                                                           same,
                                                           day.close);
        result(Technique::ExponentialAverage2) = feedTrend(t.ema2,
                                                           t.ema2Weeks,
                                                           first,
                                                           same,
                                                           day.close);
        // MACD takes the two averages' running values and follows the unit of the second.
        result(Technique::Macd) = (!first && t.ema2Weeks && same)
                                      ? t.macd.ReplaceLast(t.ema1.ema(), t.ema2.ema())
                                      : t.macd.Add2(t.ema1.ema(), t.ema2.ema());
        // The parabolic calculator takes no part in `first`. In weeks, each day of a week rewrites
        // the one weekly entry with the range so far: Monday 10–12, then Tuesday 9–11, replaces
        // that entry with 9–12.
        result(Technique::RelativeStrength) = feedTrend(t.rsi, t.rsiWeeks, first, same, day.close);
        if (t.psWeeks)
            result(Technique::Parabolic) = same ? t.ps.ReplaceLast(week.low, week.high)
                                                : t.ps.Add2(week.low, week.high);
        else
            result(Technique::Parabolic) = t.ps.Add2(day.low, day.high);
        // The weekly variant pairs the week's running range with today's close.
        if (t.vsWeeks) {
            result(Technique::Volatility) = same ? t.vs.ReplaceLast(week.low, week.high, day.close)
                                                 : t.vs.Add3(week.low, week.high, day.close);
        } else {
            result(Technique::Volatility) = t.vs.Add3(day.low, day.high, day.close);
        }
        if (t.dmWeeks) {
            result(Technique::DirectionalMovement) = same
                                                         ? t.dm.ReplaceLast(week.low,
                                                                            week.high,
                                                                            day.close)
                                                         : t.dm.Add3(week.low, week.high, day.close);
        } else {
            result(Technique::DirectionalMovement) = t.dm.Add3(day.low, day.high, day.close);
        }
        // The volume average gets the week's volume summed so far in weeks, and the day's volume
        // in days.
        result(Technique::VolumeAverage) = feedTrend(t.va,
                                                     t.vaWeeks,
                                                     first,
                                                     same,
                                                     t.vaWeeks ? weekVolume
                                                               : static_cast<float>(day.volume));
    }
}

// Parabolic and volatility signals are characters. Going through signed char makes a character
// above 127 a negative code.
std::int32_t TechniqueSet::signalOf(Technique technique, std::size_t term) const
{
    const Term &t = terms_[term];
    switch (technique) {
    case Technique::Parabolic:
        return static_cast<signed char>(t.ps.GetSignal()); // the letter as a signed byte
    case Technique::Volatility:
        return static_cast<signed char>(t.vs.GetSignal());
    default:
        // The if constexpr is needed because withCalculator instantiates the lambda for every
        // calculator class of the Term, not only the ones reached at run time.
        return withCalculator(t, technique, [](const auto &calc) -> std::int32_t {
            if constexpr (std::is_base_of_v<CalcTrend, std::decay_t<decltype(calc)>>)
                return calc.GetSignal();
            else
                return 0; // the trade tools are handled above
        });
    }
}

// RSI and directional movement give their packed values, the parabolic gives its stop, and the
// volatility system gives its last stop. The remaining techniques give lastResult, which the
// requires-expression checks for each class.
float TechniqueSet::summaryValueOf(Technique technique, std::size_t term) const
{
    const Term &t = terms_[term];
    switch (technique) {
    case Technique::RelativeStrength:
        return t.rsi.GetPackedValue();
    case Technique::DirectionalMovement:
        return t.dm.GetPackedValue();
    case Technique::Parabolic:
        return t.ps.stop();
    case Technique::Volatility:
        return t.vs.lastStop();
    default:
        return withCalculator(t, technique, [](const auto &calc) -> float {
            if constexpr (requires { calc.lastResult(); })
                return calc.lastResult();
            else
                return 0; // the others are handled above
        });
    }
}

// The summary order is kSummaryFields, not slot order. values[0] is the short-term RSI, while slot
// 0 is the short-term MovingAverage1.
TechniqueSummary TechniqueSet::Summary() const
{
    TechniqueSummary s;
    for (std::size_t i = 0; i < kTechniqueCount; ++i) {
        s.signalCodes[i] = signalOf(kSummaryFields[i].technique, kSummaryFields[i].term);
        s.values[i] = summaryValueOf(kSummaryFields[i].technique, kSummaryFields[i].term);
    }
    return s;
}

// The comparison is exact, so each row value must equal what summaryValueOf gives now. For the
// parabolic that is ps.stop(), not a freshly computed result.
bool TechniqueSet::LastResultsAre(const IndicatorRow &row) const
{
    for (std::size_t term = 0; term < 2; ++term)
        for (std::size_t i = 0; i < kTechniqueCount / 2; ++i) {
            // i runs 0 to 9, and each cast gives the enumerators in declaration order.
            const auto technique = static_cast<Technique>(i);
            const float value = row[slot(technique, term)];
            // An RSI that has taken only its first day shows 0 in the table.
            if (technique == Technique::RelativeStrength && terms_[term].rsi.onlyStarted()
                && value == 0.0f)
                continue;
            if (value != summaryValueOf(technique, term))
                return false;
        }
    return true;
}

// Self is deduced as a const or a mutable TechniqueSet, so one template serves WriteStates and
// ReadStates. Being a static member lets it reach the private terms_.
template<typename Self, typename Visit>
void TechniqueSet::forEachStateRecord(Self &self, Visit &&visit)
{
    for (const StateRecord &record : kStateRecords)
        withCalculator(self.terms_[record.term], record.technique, [&](auto &calc) {
            visit(record.name, calc);
        });
}

// kStateRecords fixes the file layout. Changing its order would make existing state files read
// into the wrong calculators.
void TechniqueSet::WriteStates(BinaryWriter &out) const
{
    forEachStateRecord(*this, [&out](const char *, const auto &calc) { calc.WriteState(out); });
}

// Once ok is false, the && short-circuit keeps later records from calling ReadState, so no more
// input is consumed. The reset then leaves no mix of read and fresh states.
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

// Static because it needs no calculators. Each record's class skips itself through its static
// SkipState, and the loop stops at the first record that fails.
bool TechniqueSet::SkipStates(BinaryReader &in, int fileVersion)
{
    for (const StateRecord &record : kStateRecords) {
        const bool skipped = withCalculatorClass(record.technique, [&](auto calculatorClass) {
            return decltype(calculatorClass)::type::SkipState(in, fileVersion);
        });
        if (!skipped)
            return false;
    }
    return true;
}

// Floats are compared exactly, which matches only values that were stored unchanged. The
// exponential averages keep an alpha rather than a period, so each period is compared through
// AlphaFor.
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
    // i indexes both terms_ and the parameter arrays, 0 for the short term and 1 for the long
    // term.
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

// The records are read into this set's own calculators, which then hold the read states. Unlike
// ReadStates, nothing is reset when a read fails.
bool TechniqueSet::DescribeStates(BinaryReader &in, int fileVersion, const RecordVisitor &visit)
{
    bool ok = true;
    forEachStateRecord(*this, [&](const char *name, auto &calc) {
        // forEachStateRecord cannot stop early, so after a failure each remaining record returns
        // here without reading.
        if (!ok)
            return;
        // The position is taken before the read so the call-back can show where the record starts.
        const std::int64_t start = in.position();
        ok = calc.ReadState(in, fileVersion);
        if (!ok)
            return;
        std::string text;
        if constexpr (std::is_base_of_v<CalcTrend, std::decay_t<decltype(calc)>>)
            text = describeTrend(calc);
        else
            text = describeTool(calc);
        // The period is added only for classes that have period().
        if constexpr (requires { calc.period(); })
            text += " period " + std::to_string(calc.period());
        visit(name, start, text);
    });
    return ok;
}

} // namespace qb
