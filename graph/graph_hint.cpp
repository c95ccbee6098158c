// The hint for the pointer on the price graph: a drawn line's instructions over its handle, otherwise
// the date and prices of the bar under the pointer (a week's on the weekly time base) and the values
// of the indicator traces on it.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <exception>
#include <limits>
#include <string>

#include "analysis/packed_value.h"
#include "analysis/stock_price_table.h"
#include "graph/geometry.h"
#include "graph/graph.h"
#include "graph/trace_values.h"
#include "graph/week_walk.h"
#include "platform/number_format.h"

namespace qb {
namespace {

// With this many traces or more the numbers stand without their labels.
constexpr int kTracesWithoutLabels = 8;
// The decimals a double holds.
constexpr int kFullPrecision = 15;

// A price: whole above 999, otherwise with three decimals.
std::string priceText(double price, char point)
{
    return formatFixed(price, kFullPrecision, price > 999 ? 0 : 3, point);
}

// A volume as a whole number of 64 bits (what no such number is counts as 0).
std::int64_t wholeVolume(double volume)
{
    constexpr double kLimit = 9.2e18;
    if (!std::isfinite(volume))
        return 0;
    return static_cast<std::int64_t>(std::clamp(std::trunc(volume), -kLimit, kLimit));
}

std::int64_t addVolumes(std::int64_t a, std::int64_t b)
{
    std::int64_t sum = 0;
    if (__builtin_add_overflow(a, b, &sum))
        return b > 0 ? std::numeric_limits<std::int64_t>::max()
                     : std::numeric_limits<std::int64_t>::min();
    return sum;
}

class HintText
{
public:
    HintText(bool labels, char point)
        : labels_(labels)
        , point_(point)
    {}

    // "  " and the labelled value.
    void add(const char *label, const std::string &value)
    {
        text += "  ";
        if (labels_)
            text += label;
        text += value;
    }
    void addPrice(const char *label, double price) { add(label, priceText(price, point_)); }

    std::string text;

private:
    bool labels_;
    char point_;
};

// What the trace shows of its column on the current record.
std::string traceValueText(const qTrace &trace, const GraphDataSet &data, char point)
{
    const int field = trace.FieldIndex;
    const float value = fieldValue(data, field);
    float first = 0, second = 0;
    switch (trace.TraceType()) {
    case TrDirectionalMovement: {
        float adx = 0;
        int plusDI = 0, minusDI = 0;
        UnpackDirectionalMovement(value, adx, plusDI, minusDI);
        return formatFixed(plusDI, 2, 1, point) + ":" + formatFixed(minusDI, 2, 1, point) + "="
               + formatFixed(adx, 2, 1, point);
    }
    case TrRsi:
        return formatFixed(StripRsiState(value), 3, 1, point);
    case TrMacd:
        UnpackValuePair(value, first, second);
        return formatGeneral(first, 6, point) + ":" + formatGeneral(second, 6, point);
    case TrMvgAvg:
        UnpackValuePair(value, first, second);
        return formatGeneral(first, 6, point);
    case TrBoll:
        UnpackValuePair(value, first, second);
        return formatGeneral(second, 6, point);
    case TrMvgAvgAndBoll:
        UnpackValuePair(value, first, second);
        return formatGeneral(first, 6, point) + "," + formatGeneral(second, 6, point);
    case TrMacdHistogram:
        return {};
    default:
        break;
    }
    const double number = data.asFloat(field);
    switch (data.column(field).type) {
    case FieldType::Currency:
        return priceText(number, point);
    case FieldType::Float:
        return number > 100 ? formatFixed(number, kFullPrecision, 0, point)
                            : formatFixed(number, 3, 2, point);
    default:
        return data.asString(field);
    }
}

// " (value value ...)" of the indicator traces on the current record: every trace of a column from
// 3 on but the volume (which leaves out drawn lines, price bars and candles, and volume bars).
std::string traceValuesText(const qGraphTraces &traces, const GraphDataSet &data, char point)
{
    std::string text;
    for (int i = 0; i < traces.Count(); ++i) {
        const qTrace &trace = *traces.Item(i);
        if (trace.FieldIndex < spHIGH || trace.FieldIndex == spVOLUME
            || trace.FieldIndex >= data.fieldCount())
            continue;
        text += text.empty() ? "  (" : "  ";
        text += traceValueText(trace, data, point);
    }
    if (!text.empty())
        text += ")";
    return text;
}

} // namespace

void TqGraph::GetHintText(std::int32_t x, std::int32_t y, std::string &text)
{
    x = pointerPosition(x);
    y = pointerPosition(y);
    GraphDataSet *data = data_;
    if (FKind != gkXY || x < XOrigin || !data || data->IsEmpty())
        return;

    // Over a line's handle: the line's instructions.
    for (int i = 0; i < traces_->Count(); ++i) {
        const qTrace &line = *traces_->Item(i);
        bool over = false;
        if (line.TraceType() == TrHorizFromDate) {
            const qTrace *master = traces_->Item(line.MasterTrace);
            const std::int64_t r = master ? master->GetArea().right : 0;
            over = master && strictlyBetween(r - 1, x, r + 6)
                   && strictlyBetween(std::int64_t{line.Lasty1} - 6,
                                      y,
                                      std::int64_t{line.Lasty1} + 6);
        } else if (line.TraceType() == TrVertical) {
            const std::int64_t bottom = line.GetArea().bottom;
            over = strictlyBetween(std::int64_t{line.Lasty1} - 6, x, std::int64_t{line.Lasty1} + 6)
                   && strictlyBetween(bottom - 6, y, bottom + 6);
        }
        if (over) {
            text = line.Description;
            return;
        }
    }

    if (FFirstVisibleBookmark) {
        try {
            data->GotoBookmark(*FFirstVisibleBookmark);
        } catch (const std::exception &e) {
            text = std::string("Location Error - ") + e.what();
            data->First();
            FFirstVisibleBookmark = data->GetBookmark();
            return;
        }
    } else {
        data->First();
    }
    const char point = env_.locale.decimalSeparator;
    HintText hint(traces_->Count() < kTracesWithoutLabels, point);
    const std::int64_t bars = barUnderX(x, false);
    if (!weekly()) {
        moveBars(bars, false);
        hint.text = dateLabel(data->date(), env_.locale);
        hint.addPrice("Open:", data->asFloat(spOPEN));
        hint.addPrice("Low:", data->asFloat(spLOW));
        hint.addPrice("High:", data->asFloat(spHIGH));
        hint.addPrice("Close:", data->asFloat(spCLOSE));
        hint.add("Volume:", data->asString(spVOLUME));
        text = hint.text + traceValuesText(*traces_, *data, point);
        return;
    }

    // The week under the pointer (past the last week, the last week) from its first record: its
    // first open, lowest low, highest high, last close and summed volume.
    moveBars(bars, true);
    const std::string values = traceValuesText(*traces_, *data, point);
    const double first = data->date(), open = data->asFloat(spOPEN);
    double low = data->asFloat(spLOW), high = data->asFloat(spHIGH);
    double close = data->asFloat(spCLOSE);
    std::int64_t volume = wholeVolume(data->asFloat(spVOLUME));
    const double saturday = graphWeekEnd(first);
    for (data->Next(); !data->Eof() && !(std::floor(data->date()) > saturday); data->Next()) {
        low = std::min(low, data->asFloat(spLOW));
        high = std::max(high, data->asFloat(spHIGH));
        close = data->asFloat(spCLOSE);
        volume = addVolumes(volume, wholeVolume(data->asFloat(spVOLUME)));
    }
    hint.text = dateLabel(first, env_.locale);
    hint.addPrice("Open:", open);
    hint.addPrice("Low:", low);
    hint.addPrice("High:", high);
    hint.addPrice("Close:", close);
    hint.add("Volume:", formatInteger(volume));
    text = hint.text + values;
}

} // namespace qb
