// The signal lights of a day: each technique's letter from its indicator column on the day and on the
// day or week before, by the rules of the glyph functions.
#include <array>
#include <cmath>
#include <string_view>

#include "analysis/packed_value.h"
#include "analysis/stock_price_table.h"
#include "analysis/technique_parameters.h"
#include "graph/graph.h"
#include "graph/week_walk.h"

namespace qb {
namespace {

// No value yet, or no number at all.
bool missing(float value)
{
    // NaN and infinities count as missing, as well as kNoValue.
    return value == kNoValue || !std::isfinite(value);
}

// These are states held in the low three bits of an RSI value's float bit pattern, as GetRsGlyph
// reads them.
constexpr std::uint32_t kRsiBuyState = 3, kRsiSellState = 6, kRsiUnknownState = 7;

// One light: the column it reads and its rule. For the rules that compare with the day or week before,
// the unit of the technique and term says which one.
enum class Rule { DirectionalMovement, AverageOfClose, AverageOfVolume, Stop, Rsi, Macd, Hold };

struct Light
{
    // The column name is empty for Hold lights, which GetLights never reads.
    std::string_view column;
    Rule rule;
    std::int32_t unit = kUnitDays;
    bool useBands = false;
};

// The 22 lights in toolbar order for the parameters.
std::array<Light, kSignalLightCount> lightsFor(const TechniqueParameters &p)
{
    std::array<Light, kSignalLightCount> lights{};
    for (const Term term : {kShortTerm, kLongTerm}) {
        const bool shortTerm = term == kShortTerm;
        // Slots 0 to 8 are the short-term lights and 9 to 17 the long-term lights, in the same
        // order. Stop lights keep the default unit, which is not used because Stop compares with
        // nothing before.
        const std::size_t base = shortTerm ? 0 : 9;
        const auto name = [&](std::string_view shortName, std::string_view longName) {
            return shortTerm ? shortName : longName;
        };
        lights[base + 0] = {name("DMSHORT", "DMLONG"),
                            Rule::DirectionalMovement,
                            p.directionalMovement[term].unit};
        lights[base + 1] = {name("EMA1SHORT", "EMA1LONG"),
                            Rule::AverageOfClose,
                            p.exponentialAverage1[term].unit,
                            p.exponentialAverage1[term].useBands};
        lights[base + 2] = {name("EMA2SHORT", "EMA2LONG"),
                            Rule::AverageOfClose,
                            p.exponentialAverage2[term].unit,
                            p.exponentialAverage2[term].useBands};
        lights[base + 3] = {name("MA1SHORT", "MA1LONG"),
                            Rule::AverageOfClose,
                            p.movingAverage1[term].unit,
                            p.movingAverage1[term].useBands};
        lights[base + 4] = {name("MA2SHORT", "MA2LONG"),
                            Rule::AverageOfClose,
                            p.movingAverage2[term].unit,
                            p.movingAverage2[term].useBands};
        lights[base + 5] = {name("PSSHORT", "PSLONG"), Rule::Stop};
        lights[base + 6] = {name("RSISHORT", "RSILONG"), Rule::Rsi, p.relativeStrength[term].unit};
        lights[base + 7] = {name("VASHORT", "VALONG"),
                            Rule::AverageOfVolume,
                            p.volumeAverage[term].unit,
                            p.volumeAverage[term].useBands};
        lights[base + 8] = {name("VSSHORT", "VSLONG"), Rule::Stop};
    }
    // Slots 18 and 19 always show 'H'. The two MACD lights take the last slots.
    lights[18] = {"", Rule::Hold};
    lights[19] = {"", Rule::Hold};
    lights[20] = {"CDSHORT", Rule::Macd};
    lights[21] = {"CDLONG", Rule::Macd};
    return lights;
}

bool comparesWithBefore(Rule rule)
{
    // Only these rules read a previous value. Stop, Macd and Hold read the reference record alone.
    return rule == Rule::DirectionalMovement || rule == Rule::AverageOfClose
           || rule == Rule::AverageOfVolume || rule == Rule::Rsi;
}

// The column by its name; a missing one throws.
int fieldOf(const GraphDataSet &data, std::string_view name)
{
    const int field = data.FieldIndex(name);
    // The column's value is discarded; the call is there only for its check.
    data.column(field);
    return field;
}

} // namespace

char TqGraph::GetDmGlyph(float previous, float current)
{
    // Only the current value is checked. A missing previous one is unpacked as it is.
    if (missing(current))
        return 'H';
    float adx = 0, previousAdx = 0;
    int plusDI = 0, minusDI = 0, unused = 0;
    UnpackDirectionalMovement(current, adx, plusDI, minusDI);
    UnpackDirectionalMovement(previous, previousAdx, unused, unused);
    // Equal DI values take the sell branch. Example: plusDI 30, minusDI 20, ADX 25 and a previous
    // ADX of 22 give 'B'.
    if (plusDI > minusDI)
        return adx > minusDI && adx > previousAdx ? 'B' : 'H';
    return adx > plusDI && adx > previousAdx ? 'S' : 'H';
}

char TqGraph::GetAverageGlyph(bool useBands, float previous, float current, float level)
{
    if (missing(current) || missing(previous))
        return 'H';
    float average = 0, band = 0, previousAverage = 0, previousBand = 0;
    UnpackValuePair(current, average, band);
    UnpackValuePair(previous, previousAverage, previousBand);
    // Example with bands: average 100, band 5 and level 106, against a previous average 98 and
    // band 5. The upper band 105 is above the previous 103, so the result is 'B'.
    if (useBands) {
        const float upper = average + band, lower = average - band;
        const float previousUpper = previousAverage + previousBand;
        const float previousLower = previousAverage - previousBand;
        if (level > upper)
            return upper > previousUpper ? 'B' : 'H';
        if (level < lower)
            return lower < previousLower ? 'S' : 'H';
        return 'H';
    }
    if (level > average)
        return average > previousAverage ? 'B' : 'H';
    // Without bands, a level at or below the average gives 'S' only when the average is falling.
    return average < previousAverage ? 'S' : 'H';
}

char TqGraph::GetStopGlyph(float stop, float close)
{
    if (missing(stop))
        return 'H';
    // A close equal to the stop gives 'S'.
    return close > stop ? 'B' : 'S';
}

char TqGraph::GetRsGlyph(float current)
{
    if (missing(current))
        return 'H';
    switch (floatBits(current) & 7u) {
    case kRsiBuyState:
        return 'B';
    case kRsiSellState:
        return 'S';
    default:
        return 'H';
    }
}

char TqGraph::GetMacdGlyph(float current)
{
    if (missing(current))
        return 'H';
    float line = 0, signal = 0;
    UnpackValuePair(current, line, signal);
    // The line must also be positive for 'B'. When the line is not above the signal, 'S' needs a
    // negative signal.
    if (line > signal)
        return line > 0 ? 'B' : 'H';
    return signal < 0 ? 'S' : 'H';
}

void TqGraph::GetLights(const TechniqueParameters &parameters,
                        SignalLights &letters,
                        GraphMessages &messages)
{
    // Every return after the walk back restores the reference record. A missing column throws from
    // fieldOf before the data set has moved.
    GraphDataSet &data = *data_;
    const std::array<Light, kSignalLightCount> lights = lightsFor(parameters);

    // The reference record's values.
    const float close = static_cast<float>(data.asFloat(fieldOf(data, "CLOSE")));
    const float volume = static_cast<float>(data.asFloat(fieldOf(data, "VOLUME")));
    std::array<int, kSignalLightCount> fields{};
    std::array<float, kSignalLightCount> current{}, previous{};
    for (std::size_t i = 0; i < kSignalLightCount; ++i) {
        if (lights[i].rule == Rule::Hold)
            continue;
        fields[i] = fieldOf(data, lights[i].column);
        current[i] = static_cast<float>(data.asFloat(fields[i]));
    }

    const GraphDataSet::Bookmark reference = data.GetBookmark();
    // The Saturday before the reference record's week.
    const double saturdayBefore = graphWeekEnd(data.date()) - 7;
    data.Prior();
    // With no record before the reference, every light shows 'H', Stop and MACD included.
    if (data.Bof()) {
        letters.fill('H');
        data.GotoBookmark(reference);
        return;
    }
    // The day before, for the techniques counted in days.
    for (std::size_t i = 0; i < kSignalLightCount; ++i)
        if (comparesWithBefore(lights[i].rule) && lights[i].unit == kUnitDays)
            previous[i] = static_cast<float>(data.asFloat(fields[i]));
    // The last record of the previous week (one dated on that Saturday belongs to it), for the
    // techniques counted in weeks; none when the data begins in the reference record's week.
    while (!data.Bof() && !(std::floor(data.date()) <= saturdayBefore))
        data.Prior();
    // The test is made again where the walk stopped, since the walk also ends at the start of the
    // data.
    const bool weekBefore = std::floor(data.date()) <= saturdayBefore;
    for (std::size_t i = 0; i < kSignalLightCount; ++i)
        if (comparesWithBefore(lights[i].rule) && lights[i].unit != kUnitDays)
            previous[i] = weekBefore ? static_cast<float>(data.asFloat(fields[i])) : kNoValue;

    for (std::size_t i = 0; i < kSignalLightCount; ++i) {
        const Light &light = lights[i];
        switch (light.rule) {
        case Rule::DirectionalMovement:
            letters[i] = GetDmGlyph(previous[i], current[i]);
            break;
        case Rule::AverageOfClose:
            letters[i] = GetAverageGlyph(light.useBands, previous[i], current[i], close);
            break;
        case Rule::AverageOfVolume:
            letters[i] = GetAverageGlyph(light.useBands, previous[i], current[i], volume);
            break;
        case Rule::Stop:
            letters[i] = GetStopGlyph(current[i], close);
            break;
        case Rule::Rsi:
            // An unknown RSI state is reported, and the light still shows 'H'.
            if (!missing(current[i]) && (floatBits(current[i]) & 7u) == kRsiUnknownState)
                messages.add(MessageKind::Error, "GetRsGlyph", "Unknown RSI position light");
            letters[i] = GetRsGlyph(current[i]);
            break;
        case Rule::Macd:
            letters[i] = GetMacdGlyph(current[i]);
            break;
        case Rule::Hold:
            letters[i] = 'H';
            break;
        }
    }
    data.GotoBookmark(reference);
}

} // namespace qb
