// The twenty indicator calculators of one stock, built from the technique parameters with each
// technique's unit (days or weeks), fed one trading day at a time with the inputs and operations every
// feeder shares (the full and the incremental recalculation, the received-data decoder), and saved,
// read back and skipped as the state block of the state files.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>

#include "analysis/directional_movement.h"
#include "analysis/exp_moving_average.h"
#include "analysis/macd.h"
#include "analysis/moving_average.h"
#include "analysis/parabolic.h"
#include "analysis/relative_strength_index.h"
#include "analysis/stock_price_table.h"
#include "analysis/technique_parameters.h"
#include "analysis/volatility_system.h"

namespace qb {

class BinaryReader;
class BinaryWriter;

inline constexpr std::size_t kTechniqueCount = 20;

// One trading day as the calculators take it.
struct DayPrices
{
    float low = 0;
    float high = 0;
    float close = 0;
    std::int32_t volume = 0;
};

// The week (Sunday to Saturday) that the days fed so far have reached: its running low, high and
// volume. The volume is summed in 64 bits, since a week of large daily volumes passes 32.
struct WeeklyBar
{
    double weekEnd = 0; // the Saturday that ends the open week; 0 while no week is open
    float low = 0;
    float high = 0;
    std::int64_t volume = 0;
    bool continuing = false; // the day added last falls in the week of the day before it

    // Takes a day in: into the open week when the day falls in it, else as the first day of a new week.
    void add(double date, const DayPrices &day);
};

// The ten techniques, each with a calculator in the short and one in the long term: the twenty slots.
// A day's values hold them in table column order (kIndicatorColumns): a technique's short-term
// column, then its long-term one, techniques in this order.
enum class Technique : std::size_t {
    MovingAverage1,
    MovingAverage2,
    ExponentialAverage1,
    ExponentialAverage2,
    Parabolic,
    Volatility,
    DirectionalMovement,
    RelativeStrength,
    VolumeAverage,
    Macd,
};
// The slot of a technique's calculator of the term in a day's values (IndicatorRow).
constexpr std::size_t slot(Technique technique, std::size_t term)
{
    return 2 * static_cast<std::size_t>(technique) + term;
}

// A day's twenty indicator values in table column order (kIndicatorColumns).
using IndicatorRow = std::array<float, kTechniqueCount>;
inline constexpr std::array<int, kTechniqueCount> kIndicatorColumns
    = {spMA1SHORT, spMA1LONG, spMA2SHORT, spMA2LONG, spEMA1SHORT, spEMA1LONG, spEMA2SHORT,
       spEMA2LONG, spPSSHORT, spPSLONG,   spVSSHORT, spVSLONG,    spDMSHORT,  spDMLONG,
       spRSISHORT, spRSILONG, spVASHORT,  spVALONG,  spCDSHORT,   spCDLONG};

// What a stock's row of the main stock list keeps of one calculator: its signal code and its summary
// value, in these fields.
struct SummaryField
{
    Technique technique;
    std::size_t term;
    const char *signalField;
    const char *valueField;
};
// In the order of a TechniqueSummary.
inline constexpr std::array<SummaryField, kTechniqueCount> kSummaryFields = {{
    {Technique::RelativeStrength, kShortTerm, "iRsiShort", "fRsiShort"},
    {Technique::RelativeStrength, kLongTerm, "iRsiLong", "fRsiLong"},
    {Technique::VolumeAverage, kShortTerm, "iVaShort", "fVaShort"},
    {Technique::VolumeAverage, kLongTerm, "iVaLong", "fVaLong"},
    {Technique::Parabolic, kShortTerm, "iPsShort", "fPsShort"},
    {Technique::Parabolic, kLongTerm, "iPsLong", "fPsLong"},
    {Technique::Volatility, kShortTerm, "iVsShort", "fVsShort"},
    {Technique::Volatility, kLongTerm, "iVsLong", "fVsLong"},
    {Technique::DirectionalMovement, kShortTerm, "iDmShort", "fDmShort"},
    {Technique::DirectionalMovement, kLongTerm, "iDmLong", "fDmLong"},
    {Technique::MovingAverage1, kShortTerm, "iMa1Short", "fMa1Short"},
    {Technique::MovingAverage2, kShortTerm, "iMa2Short", "fMa2Short"},
    {Technique::MovingAverage1, kLongTerm, "iMa1Long", "fMa1Long"},
    {Technique::MovingAverage2, kLongTerm, "iMa2Long", "fMa2Long"},
    {Technique::ExponentialAverage1, kShortTerm, "iEMa1Short", "fEMa1Short"},
    {Technique::ExponentialAverage2, kShortTerm, "iEMa2Short", "fEMa2Short"},
    {Technique::ExponentialAverage1, kLongTerm, "iEMa1Long", "fEMa1Long"},
    {Technique::ExponentialAverage2, kLongTerm, "iEMa2Long", "fEMa2Long"},
    {Technique::Macd, kShortTerm, "iMacdShort", "fMacdShort"},
    {Technique::Macd, kLongTerm, "iMacdLong", "fMacdLong"},
}};
// The field names alone, in the same order.
inline constexpr std::array<const char *, kTechniqueCount> kSummarySignalFields = [] {
    std::array<const char *, kTechniqueCount> names{};
    for (std::size_t i = 0; i < kTechniqueCount; ++i)
        names[i] = kSummaryFields[i].signalField;
    return names;
}();
inline constexpr std::array<const char *, kTechniqueCount> kSummaryValueFields = [] {
    std::array<const char *, kTechniqueCount> names{};
    for (std::size_t i = 0; i < kTechniqueCount; ++i)
        names[i] = kSummaryFields[i].valueField;
    return names;
}();

// The records of the state block, in their order in the state files.
struct StateRecord
{
    const char *name;
    Technique technique;
    std::size_t term;
};
inline constexpr std::array<StateRecord, kTechniqueCount> kStateRecords = {{
    {"DmShort", Technique::DirectionalMovement, kShortTerm},
    {"DmLong", Technique::DirectionalMovement, kLongTerm},
    {"EMa1Short", Technique::ExponentialAverage1, kShortTerm},
    {"EMa2Short", Technique::ExponentialAverage2, kShortTerm},
    {"EMa1Long", Technique::ExponentialAverage1, kLongTerm},
    {"EMa2Long", Technique::ExponentialAverage2, kLongTerm},
    {"Ma1Short", Technique::MovingAverage1, kShortTerm},
    {"Ma2Short", Technique::MovingAverage2, kShortTerm},
    {"Ma1Long", Technique::MovingAverage1, kLongTerm},
    {"Ma2Long", Technique::MovingAverage2, kLongTerm},
    {"PsShort", Technique::Parabolic, kShortTerm},
    {"PsLong", Technique::Parabolic, kLongTerm},
    {"RsiShort", Technique::RelativeStrength, kShortTerm},
    {"RsiLong", Technique::RelativeStrength, kLongTerm},
    {"VaShort", Technique::VolumeAverage, kShortTerm},
    {"VaLong", Technique::VolumeAverage, kLongTerm},
    {"VsShort", Technique::Volatility, kShortTerm},
    {"VsLong", Technique::Volatility, kLongTerm},
    {"MacdShort", Technique::Macd, kShortTerm},
    {"MacdLong", Technique::Macd, kLongTerm},
}};

struct TechniqueSummary
{
    std::array<std::int32_t, kTechniqueCount> signalCodes{};
    std::array<float, kTechniqueCount> values{};
};

class TechniqueSet
{
public:
    explicit TechniqueSet(const TechniqueParameters &parameters);

    // Every calculator back to its state before the first day.
    void ResetTechniques();

    // Feeds one day to every calculator and puts the day's results into `results`. `first`: the first
    // day of a series from reset calculators (the averages and the RSI start with it). A technique
    // that runs in weeks takes the week's low, high and volume so far with the day's close, and
    // replaces its last entry while the week continues. Allocates nothing.
    void CalcTechniques(bool first,
                        const DayPrices &day,
                        const WeeklyBar &week,
                        IndicatorRow &results);

    TechniqueSummary Summary() const;
    // The short-term directional movement calculator, whose state the recalculation's trace prints.
    const DirectionalMovement &ShortDirectionalMovement() const { return terms_[kShortTerm].dm; }

    // True when the results of the day fed last, as the calculators' states keep them, are the row's
    // twenty values: the states then end on the row that was written with them.
    bool LastResultsAre(const IndicatorRow &row) const;

    // The state block of the state files: the twenty records in their fixed order (StateRecords).
    void WriteStates(BinaryWriter &out) const;
    // False when a record cannot be read; the calculators are then all reset.
    bool ReadStates(BinaryReader &in, int fileVersion);
    static bool SkipStates(BinaryReader &in, int fileVersion);

    // True when every calculator still carries the parameters it would be built with from these: the
    // periods (the stored ones after ReadStates), band multipliers and flags, steps, maxima and factors,
    // and the exponential averages' factors. Units are not compared: the states do not record them.
    bool MatchesSettings(const TechniqueParameters &parameters) const;

    // The state records in file order, each with its name ("DmShort", ...), for dumps: reads each one,
    // then calls back with its name, where it started and a short text of what it holds. False when a
    // record cannot be read (the call-back has seen the records before it).
    using RecordVisitor
        = std::function<void(const char *name, std::int64_t start, const std::string &summary)>;
    bool DescribeStates(BinaryReader &in, int fileVersion, const RecordVisitor &visit);

private:
    // The calculators of one term.
    struct Term
    {
        explicit Term(const TechniqueParameters &p, std::size_t t);
        MovingAverage ma1, ma2;
        ExpMovingAverage ema1, ema2;
        Macd macd;
        RelativeStrengthIndex rsi;
        Parabolic ps;
        VolatilitySystem vs;
        DirectionalMovement dm;
        MovingAverage va;
        // Units: true for weeks.
        bool ma1Weeks, ma2Weeks, ema1Weeks, ema2Weeks, rsiWeeks, psWeeks, vsWeeks, dmWeeks, vaWeeks;
    };
    // The signal code and the summary value that the slot's calculator leaves.
    std::int32_t signalOf(Technique technique, std::size_t term) const;
    float summaryValueOf(Technique technique, std::size_t term) const;
    // Calls visit(name, calculator) for the twenty state records in file order (kStateRecords).
    template<typename Self, typename Visit>
    static void forEachStateRecord(Self &self, Visit &&visit);

    std::array<Term, 2> terms_;
};

} // namespace qb
