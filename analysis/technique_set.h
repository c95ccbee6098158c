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
#include "analysis/volatility_system.h"
#include "analysis/technique_parameters.h"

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

// A day's twenty indicator values in table column order (kIndicatorColumns).
using IndicatorRow = std::array<float, kTechniqueCount>;
inline constexpr std::array<int, kTechniqueCount> kIndicatorColumns
    = {spMA1SHORT, spMA1LONG, spMA2SHORT, spMA2LONG, spEMA1SHORT, spEMA1LONG, spEMA2SHORT,
       spEMA2LONG, spPSSHORT, spPSLONG,   spVSSHORT, spVSLONG,    spDMSHORT,  spDMLONG,
       spRSISHORT, spRSILONG, spVASHORT,  spVALONG,  spCDSHORT,   spCDLONG};

// What a stock's row of the main stock list keeps of its techniques: each calculator's signal code
// and its summary value, in the order of these field names.
inline constexpr std::array<const char *, kTechniqueCount> kSummarySignalFields
    = {"iRsiShort",  "iRsiLong",   "iVaShort",  "iVaLong",   "iPsShort",   "iPsLong",  "iVsShort",
       "iVsLong",    "iDmShort",   "iDmLong",   "iMa1Short", "iMa2Short",  "iMa1Long", "iMa2Long",
       "iEMa1Short", "iEMa2Short", "iEMa1Long", "iEMa2Long", "iMacdShort", "iMacdLong"};
inline constexpr std::array<const char *, kTechniqueCount> kSummaryValueFields
    = {"fRsiShort",  "fRsiLong",   "fVaShort",  "fVaLong",   "fPsShort",   "fPsLong",  "fVsShort",
       "fVsLong",    "fDmShort",   "fDmLong",   "fMa1Short", "fMa2Short",  "fMa1Long", "fMa2Long",
       "fEMa1Short", "fEMa2Short", "fEMa1Long", "fEMa2Long", "fMacdShort", "fMacdLong"};

struct TechniqueSummary
{
    std::array<std::int32_t, kTechniqueCount> signals{};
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

    // The state block of the state files: the twenty records in their fixed order.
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
    template<typename Self, typename Visit>
    static void forEachStateRecord(Self &self, Visit &&visit);

    std::array<Term, 2> terms_;
};

} // namespace qb
