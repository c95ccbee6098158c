// The main toolbar's trace codes and its saved state, applied to the graph's trace list.
#include <algorithm>
#include <utility>

#include "graph/graph.h"
#include "platform/notifier.h"

namespace qb {
namespace {

// What a trace code does when switched on or off. run maps each value to one call on the trace
// list, and None does nothing.
enum class Op {
    None,
    PriceOhlc,
    RemovePriceBars,
    AddVolume,
    RemoveVolume,
    Add,
    Remove,
    ToggleBands,
    DeleteGannST,
    RemoveLongMaeAndBreakOut,
    Candles,
    Bars,
};

// The two operations of one trace code, one for switching on and one for off. Only Add, Remove and
// ToggleBands read indicator, so entries without one keep the default and run ignores it.
struct TraceSwitch
{
    Op on;
    Op off;
    Indicator indicator = Indicator::Ma1Short; // for Add, Remove and ToggleBands
};

using enum Indicator;

// By code.
constexpr std::array<TraceSwitch, kLastGraphTraceCode + 1> kSwitches{{
    {Op::PriceOhlc, Op::RemovePriceBars},
    {Op::AddVolume, Op::RemoveVolume},
    {Op::Add, Op::Remove, Ma1Short},
    {Op::Add, Op::Remove, Ma1Long},
    {Op::Add, Op::Remove, Ma2Short},
    {Op::Add, Op::Remove, Ma2Long},
    {Op::Add, Op::Remove, Ema1Short},
    {Op::Add, Op::Remove, Ema1Long},
    {Op::Add, Op::Remove, Ema2Short},
    {Op::Add, Op::Remove, Ema2Long},
    {Op::Add, Op::Remove, PsShort},
    {Op::Add, Op::Remove, PsLong},
    {Op::Add, Op::Remove, VsShort},
    {Op::Add, Op::Remove, VsLong},
    {Op::Add, Op::Remove, DmShort},
    {Op::Add, Op::Remove, DmLong},
    {Op::Add, Op::Remove, RsiShort},
    {Op::Add, Op::Remove, RsiLong},
    {Op::Add, Op::Remove, VaShort},
    {Op::Add, Op::Remove, VaLong},
    {Op::None, Op::DeleteGannST},
    {Op::None, Op::RemoveLongMaeAndBreakOut},
    {Op::Add, Op::Remove, MacdShort},
    {Op::Add, Op::Remove, MacdLong},
    {Op::ToggleBands, Op::ToggleBands, Ma1Short},
    {Op::ToggleBands, Op::ToggleBands, Ma2Short},
    {Op::ToggleBands, Op::ToggleBands, Ma1Long},
    {Op::ToggleBands, Op::ToggleBands, Ma2Long},
    {Op::ToggleBands, Op::ToggleBands, Ema1Short},
    {Op::ToggleBands, Op::ToggleBands, Ema2Short},
    {Op::ToggleBands, Op::ToggleBands, Ema1Long},
    {Op::ToggleBands, Op::ToggleBands, Ema2Long},
    {Op::ToggleBands, Op::ToggleBands, VaShort},
    {Op::ToggleBands, Op::ToggleBands, VaLong},
    {Op::Candles, Op::Bars},
}};

// The code whose on-operation is Candles, the last entry of kSwitches. ShowTrace rescales after
// switching it on, and restored button 32 switches it on.
constexpr GraphTraceCode kCandles = 34;

// The toolbar buttons (1-based) whose saved down state re-creates a trace, in button order, with the
// code they switch on.
constexpr std::array<std::pair<std::size_t, GraphTraceCode>, 21> kRestoredButtons{{
    {9, 14},  {10, 6},  {11, 8},  {12, 2},  {13, 4},  {14, 10}, {15, 16},
    {16, 18}, {17, 12}, {19, 15}, {20, 7},  {21, 9},  {22, 3},  {23, 5},
    {24, 11}, {25, 17}, {26, 19}, {27, 13}, {30, 22}, {31, 23}, {32, kCandles},
}};

// The bytes of the short-term and long-term break-out buttons.
constexpr std::size_t kShortBreakOutByte = 27, kLongBreakOutByte = 28;

// Dispatches one operation to the trace list. The switch has a case for every Op.
void run(qGraphTraces &traces, Op op, Indicator indicator)
{
    switch (op) {
    case Op::None:
        break;
    case Op::PriceOhlc:
        traces.ShowPriceOhlc();
        break;
    case Op::RemovePriceBars:
        traces.RemovePriceBars();
        break;
    case Op::AddVolume:
        traces.AddVolumeBars();
        break;
    case Op::RemoveVolume:
        traces.RemoveVolumeBars();
        break;
    case Op::Add:
        traces.AddIndicator(indicator);
        break;
    case Op::Remove:
        traces.RemoveIndicator(indicator);
        break;
    case Op::ToggleBands:
        traces.ToggleBands(indicator);
        break;
    case Op::DeleteGannST:
        traces.DeleteGannSTLines();
        break;
    case Op::RemoveLongMaeAndBreakOut:
        traces.RemoveLongMaeAndBreakOut();
        break;
    case Op::Candles:
        traces.ShowPriceAsCandles();
        break;
    case Op::Bars:
        traces.ShowPriceAsBars();
        break;
    }
}

} // namespace

// Only a span of exactly kGraphDisplayOptionsSize bytes becomes a record. Any other length, empty
// included, gives nullopt rather than a partial record.
std::optional<GraphDisplayOptions> graphDisplayOptionsFromBytes(std::span<const std::uint8_t> bytes)
{
    if (bytes.size() != kGraphDisplayOptionsSize)
        return std::nullopt;
    GraphDisplayOptions record;
    std::copy(bytes.begin(), bytes.end(), record.begin());
    return record;
}

// Looks up the code's entry and runs its on- or off-operation, so code 24 toggles Ma1Short's bands
// whether on or off. A code above kLastGraphTraceCode raises an error box instead of indexing past
// kSwitches. The graph repaints in both cases.
void TqGraph::ShowTrace(GraphTraceCode code, bool on)
{
    if (code > kLastGraphTraceCode) {
        env_.notifier.error(on ? "New Trace Error" : "Delete Trace Error", "Unknown Trace Type.");
    } else {
        const TraceSwitch &entry = kSwitches[code];
        run(*traces_, on ? entry.on : entry.off, entry.indicator);
        // Only switching candles on asks for a rescale. Switching to bars leaves FRescale as it
        // is.
        if (on && code == kCandles)
            FRescale = true;
    }
    repaint();
}

// Stores the width, then replays the on-operation of each saved button that is down, in
// kRestoredButtons order. Button numbers are 1-based, so a nonzero record[8] (button 9) runs code
// 14, adding DmShort. Nothing is repainted here.
void TqGraph::ApplyDisplayOptions(const GraphDisplayOptions &record, std::int32_t width)
{
    OneXWidth = width;
    for (const auto &[button, code] : kRestoredButtons)
        if (record[button - 1] != 0)
            run(*traces_, kSwitches[code].on, kSwitches[code].indicator);
    // The break-out lines come from AddGann, not from kSwitches. One call covers both bytes,
    // passing which of the short and long lines are wanted.
    if (record[kShortBreakOutByte] != 0 || record[kLongBreakOutByte] != 0)
        AddGann(record[kShortBreakOutByte] != 0, false, record[kLongBreakOutByte] != 0, false);
}

} // namespace qb
