// Traces: margins, value and pixel conversions, placement.
#include "graph/trace.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

namespace qb {
namespace {

// Converts between a trace's values and pixel rows, and places a trace's area and grid steps
// either in the graph's plot rectangle or in a master trace's area. The type and label setters ask
// the owning graph to reset its margins. The names table is indexed by the qTraceType value, so
// its entries must keep the enum's order.
constexpr std::array<std::string_view, 18> kTypeNames = {
    "TrLine",
    "TrOpenLowHighClose",
    "TrBar",
    "TrCandle",
    "TrNextX",
    "TrDirectionalMovement",
    "TrRsi",
    "TrBreakOut",
    "TrGann",
    "TrMae",
    "TrHorizFromDate",
    "TrDateToDate",
    "TrVertical",
    "TrMacdHistogram",
    "TrMacd",
    "TrMvgAvg",
    "TrBoll",
    "TrMvgAvgAndBoll",
};

// Floor division (toward minus infinity).
std::int64_t floorDiv(std::int64_t a, std::int64_t b)
{
    const std::int64_t q = a / b;
    // Corrects C++'s truncating division: floorDiv(-7, 5) gives q = -1 with remainder -2 and mixed
    // signs, so the result is -2.
    return (a % b != 0 && (a < 0) != (b < 0)) ? q - 1 : q;
}

std::int32_t narrow(std::int64_t v)
{
    return static_cast<std::int32_t>(v);
}

} // namespace

std::string_view traceTypeName(qTraceType type)
{
    // The enum is unsigned, so only values past the table's end give "?".
    return type < kTypeNames.size() ? kTypeNames[type] : std::string_view("?");
}

void qTrace::SetTraceType(qTraceType type)
{
    FTraceType = type;
    // Other types, or a trace without an owner, leave the margins alone.
    if ((type == TrOpenLowHighClose || type == TrCandle) && OwnerGraph)
        OwnerGraph->ResetMargins();
}

void qTrace::SetYAxisLabels(qTraceYLabels labels)
{
    FYAxisLabels = labels;
    if (labels == TrRightYLabels && OwnerGraph)
        OwnerGraph->ResetMargins();
}

std::int32_t qTrace::ValueToPixel(float value) const
{
    // A Multiplier of 0 is skipped so it never divides by zero. With Multiplier 1000, a value of
    // 2000 is placed as 2.
    if (Multiplier != 1.0f && Multiplier != 0.0f)
        value /= Multiplier;
    // Written as !(value > Min) so that a value that is no number also lands on the bottom.
    if (!(value > Min))
        return FArea.bottom;
    if (!(value < Max))
        return FArea.top;
    const double top = FArea.top, bottom = FArea.bottom;
    // With top 10, bottom 110, Min 0, Max 100 and value 25: 10 + 75/100 * 100 - 1 = 84.
    const double y = top + (double(Max) - value) / (double(Max) - Min) * (bottom - top) - 1;
    // An infinite Min or Max turns the proportion into infinity or no number.
    if (!std::isfinite(y))
        return FArea.bottom;
    constexpr double kLowest = std::numeric_limits<std::int32_t>::min();
    constexpr double kHighest = std::numeric_limits<std::int32_t>::max();
    // Clamping before the cast keeps the conversion in the int32 range, where the cast is defined.
    return static_cast<std::int32_t>(std::clamp(y, kLowest, kHighest));
}

float qTrace::PixelToValue(std::int32_t y) const
{
    // The subtraction is done in 64 bits so extreme coordinates cannot overflow.
    const auto d = static_cast<float>(std::int64_t{y} - FArea.top);
    if (!(d > 0))
        return 0;
    const auto height = static_cast<float>(std::int64_t{FArea.bottom} - FArea.top);
    // With top 10, bottom 110, Min 0, Max 100 and y 85: d = 75, and (0 + 100 * 0.25) * Multiplier
    // gives 25.
    return (Min + (Max - Min) * (1.0f - d / height)) * Multiplier;
}

void qTrace::PlaceInRect(const Rect &plot)
{
    const std::int64_t height = std::int64_t{plot.bottom} - plot.top;
    std::int64_t top = plot.top, bottom = plot.bottom;
    switch (TraceSize) {
    case 3:
        bottom = plot.top + 3 * height / 4;
        break;
    case 6:
        top = plot.top + 3 * height / 4;
        break;
    case 7:
        top = plot.top + 7 * height / 8;
        break;
    default: // 0, 1, 4 and the rest: the whole rectangle
        break;
    }
    std::int64_t right = plot.right;
    // Traces with a master keep their Xinc and Yinc, and their right edge stays at plot.right.
    if (MasterTrace == -1) {
        // The widest grid of 5 columns and 4 rows that ends 3 pixels inside the right and bottom.
        std::int64_t xinc = static_cast<std::int64_t>(plot.right / 5.0);
        std::int64_t yinc = static_cast<std::int64_t>((bottom - top) / 4.0);
        // Example with left 40, right 540, top 0, bottom 403 and TraceSize 0: xinc = min(108, 99)
        // = 99, so right = 535, and yinc = min(100, 100) = 100, so bottom = 400.
        xinc = std::min(xinc, floorDiv(std::int64_t{plot.right} - 3 - plot.left, 5));
        // The limit uses plot.bottom, not the reduced bottom, so for TraceSize 3 the quarter of
        // the shortened height is the smaller step.
        yinc = std::min(yinc, floorDiv(std::int64_t{plot.bottom} - 3 - top, 4));
        right = plot.left + 5 * xinc;
        bottom = top + 4 * yinc;
        Xinc = narrow(xinc);
        Yinc = narrow(yinc);
    }
    FArea = {plot.left, narrow(top), narrow(right), narrow(bottom)};
}

void qTrace::PlaceInMasterGrid(const qTrace &master)
{
    const Rect &m = master.FArea;
    const std::int64_t step = master.Yinc;
    // Example with master top 0 and step 100: TraceSize 3 gives bottom 300 and yinc 75. Sizes 2,
    // 5, 6 and 7 keep a quarter step, and any other size takes the whole step.
    std::int64_t top = m.top, bottom = m.bottom, yinc = step / 4;
    switch (TraceSize) {
    case 2:
        bottom = m.top + 2 * step;
        break;
    case 3:
        bottom = m.top + 3 * step;
        yinc = 3 * step / 4;
        break;
    case 5:
        top = m.bottom - 2 * step;
        break;
    case 6:
        top = m.bottom - step;
        break;
    case 7:
        top = m.bottom - step / 2;
        break;
    default:
        yinc = step;
        break;
    }
    FArea = {m.left, narrow(top), m.right, narrow(bottom)};
    // Columns always follow the master, so vertical grid lines line up.
    Xinc = master.Xinc;
    Yinc = narrow(yinc);
}

} // namespace qb
