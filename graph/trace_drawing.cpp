// How each price and indicator trace draws one record (or one week) of the price graph's walk, and
// the pixel rows a trace starts from.
#include <algorithm>
#include <cstdint>

#include "analysis/packed_value.h"
#include "graph/price_graph_painter.h"
#include "graph/trace_values.h"

namespace qb {

// Draws each price or indicator trace one record at a time. SetTracePoint seeds a trace's rows
// (Lasty, Lasty1, Lasty2) from its first value. drawRecord then sends each later record to a
// drawer that joins the stored rows to the current slot and keeps the new rows; drawFirstRecord
// draws the bar kinds at Lastx. A row of 0 means there is no previous point, and a false ValidData
// makes most drawers skip one record. Values come from the trace's data link or, for drawn lines,
// from FloatValue; in weekly mode volumes are summed and prices merged over the week's bookmarked
// records.
void TqGraph::SetTracePoint(qTrace &trace, float value)
{
    if (!drawable(value)) {
        // No number: no point to continue from.
        trace.Lasty = trace.Lasty1 = trace.Lasty2 = 0;
        // Only directional movement is also marked invalid, so its drawer stores rows without
        // drawing until a positive ADX appears.
        if (trace.TraceType() == TrDirectionalMovement)
            trace.ValidData = false;
        return;
    }
    float first = 0, second = 0;
    switch (trace.TraceType()) {
    case TrDirectionalMovement: {
        float adx = 0;
        int plusDI = 0, minusDI = 0;
        UnpackDirectionalMovement(value, adx, plusDI, minusDI);
        trace.Lasty = trace.ValueToPixel(adx);
        trace.Lasty1 = trace.ValueToPixel(static_cast<float>(plusDI));
        trace.Lasty2 = trace.ValueToPixel(static_cast<float>(minusDI));
        // Marked invalid even with a number, so the first drawDirectionalMovement call only stores
        // rows and sets ValidData from adx > 0.
        trace.ValidData = false;
        break;
    }
    case TrMacdHistogram:
        UnpackValuePair(value, first, second);
        trace.Lasty = trace.ValueToPixel(first - second);
        break;
    case TrMacd:
        UnpackValuePair(value, first, second);
        trace.Lasty = trace.ValueToPixel(first);
        trace.Lasty1 = trace.ValueToPixel(second);
        break;
    case TrMvgAvg:
    case TrBoll:
    case TrMvgAvgAndBoll:
        UnpackValuePair(value, first, second);
        // A negative average leaves no starting point: Lasty and Lasty1 become 0, so the next
        // record only records its rows.
        if (first >= 0) {
            trace.Lasty = trace.ValueToPixel(first);
            trace.Lasty1 = trace.ValueToPixel(first - second);
            trace.Lasty2 = trace.ValueToPixel(first + second);
        } else {
            trace.Lasty = trace.Lasty1 = 0;
        }
        break;
    default:
        // A value that is not positive, or an invalid trace, gives row 0, so the next drawer draws
        // no segment.
        trace.Lasty = value > 0 && trace.ValidData ? trace.ValueToPixel(value) : 0;
        break;
    }
}

// ---- values -----------------------------------------------------------------------------------

float PriceGraphPainter::pointValue(const qTrace &trace) const
{
    switch (trace.TraceType()) {
    case TrHorizFromDate:
    case TrDateToDate:
    case TrVertical:
        return trace.FloatValue;
    default:
        return fieldValue(*g_.DataLink(trace.DataSource), trace.FieldIndex);
    }
}

float PriceGraphPainter::traceValue(const qTrace &trace)
{
    // Only volume bars of the main link sum the week; every other trace reads the current record.
    if (g_.weekly() && trace.TraceType() == TrBar && trace.DataSource == 0)
        return static_cast<float>(weekSum(trace.FieldIndex));
    return pointValue(trace);
}

template<class F>
void PriceGraphPainter::forEachRecordOfWeek(F f)
{
    GraphDataSet &data = *data_;
    const auto &start = g_.FWeekStartBookmark, &end = g_.FWeekEndBookmark;
    // Without a valid week range, f runs once on the current record and no bookmark is moved.
    if (!g_.weekly() || !start || !end || !data.BookmarkValid(*start) || !data.BookmarkValid(*end)) {
        f();
        return;
    }
    data.GotoBookmark(*start);
    for (;;) {
        f();
        // The loop stops after the end bookmark's record, or at the end of the data if that record
        // is never reached.
        if (data.GetBookmark() == *end)
            break;
        data.Next();
        if (data.Eof())
            break;
    }
    // This leaves the set on the week's first record, not on the record after the week's end.
    data.GotoBookmark(*start);
}

double PriceGraphPainter::weekSum(int field)
{
    double sum = 0;
    forEachRecordOfWeek([&] {
        const float value = fieldValue(*data_, field);
        // Values that drawable rejects are skipped, so a week without any sums to 0.
        if (drawable(value))
            sum += value;
    });
    return sum;
}

bool PriceGraphPainter::coversDay(double day)
{
    bool found = false;
    // Once a day matches, sameDay is no longer called, but the walk still visits every record of
    // the week.
    forEachRecordOfWeek([&] { found = found || sameDay(data_->date(), day); });
    return found;
}

PriceGraphPainter::Prices PriceGraphPainter::prices(const qTrace &trace, float open)
{
    // The price columns follow the open: FieldIndex + 1 low, + 2 high, + 3 close.
    const int field = trace.FieldIndex;
    if (!g_.weekly()) {
        const GraphDataSet &set = *g_.DataLink(trace.DataSource);
        return {open,
                fieldValue(set, field + 1),
                fieldValue(set, field + 2),
                fieldValue(set, field + 3)};
    }
    // The week: its first open, lowest low, highest high and last close.
    Prices week{open, 0, 0, 0};
    bool any = false;
    forEachRecordOfWeek([&] {
        const float low = fieldValue(*data_, field + 1), high = fieldValue(*data_, field + 2);
        // The first record sets low and high, and later records take the min and max: lows 10, 9,
        // 11 give 9. Weekly reads use data_, whatever DataSource is.
        week.low = any ? std::min(week.low, low) : low;
        week.high = any ? std::max(week.high, high) : high;
        week.close = fieldValue(*data_, field + 3);
        any = true;
    });
    return week;
}

bool PriceGraphPainter::drawsRecord(const qTrace &trace, float value)
{
    if (!drawable(value))
        return false;
    // MACD values can be zero or negative and still draw; every other kind needs a positive value.
    return value > 0 || trace.TraceType() == TrMacd || trace.TraceType() == TrMacdHistogram;
}

// ---- geometry ---------------------------------------------------------------------------------

void PriceGraphPainter::segment(TColor colour,
                                std::int32_t width,
                                std::int32_t x1,
                                std::int32_t y1,
                                std::int32_t x2,
                                std::int32_t y2)
{
    c_.setPen(colour, width);
    c_.line(x1, y1, x2, y2);
}

std::int32_t PriceGraphPainter::mid() const
{
    // With slotX_ 100 and XStep 6, this gives 103; with XStep 1, the slot itself.
    return g_.XStep > 1 ? slotX_ + g_.XStep / 2 : slotX_;
}

std::int32_t PriceGraphPainter::barStart(std::int32_t slot) const
{
    // With slot 100, XStep 6 and w_ 4: 103 - 2 = 101, so the w_ columns are centred on the slot's
    // middle.
    return (g_.XStep > 1 ? slot + g_.XStep / 2 : slot) - (w_ > 1 ? w_ / 2 : 0);
}

// ---- dispatch ---------------------------------------------------------------------------------

void PriceGraphPainter::drawRecord(qTrace &trace, float value)
{
    switch (trace.TraceType()) {
    case TrLine:
        drawPlainLine(trace, value);
        break;
    case TrRsi:
        drawRsi(trace, value);
        break;
    case TrMvgAvg:
        drawAverage(trace, value);
        break;
    case TrBoll:
        drawBands(trace, value);
        break;
    case TrMvgAvgAndBoll:
        drawAverageAndBands(trace, value);
        break;
    case TrMacd:
        drawMacd(trace, value);
        break;
    case TrMacdHistogram:
        drawMacdHistogram(trace, value);
        break;
    case TrDirectionalMovement:
        drawDirectionalMovement(trace, value);
        break;
    case TrNextX:
        drawNextX(trace, value);
        break;
    case TrBar:
        drawVolumeBar(trace, value, slotX_);
        break;
    case TrOpenLowHighClose:
        drawOhlcBar(trace, value, slotX_, false);
        break;
    case TrCandle:
        drawCandle(trace, value, false);
        break;
    case TrHorizFromDate:
        horizontalLineRecord(trace);
        break;
    case TrDateToDate:
        dateToDateRecord(trace);
        break;
    default: // the Date Line is the walk's; break-out, Gann and excursion traces draw nothing
        break;
    }
}

void PriceGraphPainter::drawFirstRecord(qTrace &trace, float value)
{
    switch (trace.TraceType()) {
    case TrBar:
        // The first record is drawn at the slot stored in Lastx, not at slotX_.
        drawVolumeBar(trace, value, trace.Lastx);
        break;
    case TrOpenLowHighClose:
        drawOhlcBar(trace, value, trace.Lastx, true);
        break;
    case TrCandle:
        drawCandle(trace, value, true);
        break;
    default:
        break;
    }
}

// ---- line traces: the first record after the layout gives the first point; each one after draws
// from the previous point to the middle of its slot. A trace marked invalid skips one record. ----

void PriceGraphPainter::drawPlainLine(qTrace &trace, float value)
{
    // The skipped record neither draws nor moves Lastx or Lasty.
    if (!trace.ValidData) {
        trace.ValidData = true;
        return;
    }
    const std::int32_t x = mid(), y = trace.ValueToPixel(value);
    // A row of 0 means there is no previous point, so the first call only records one.
    if (trace.Lasty > 0)
        segment(trace.TraceColor, trace.Width, trace.Lastx, trace.Lasty, x, y);
    trace.Lastx = x;
    trace.Lasty = y;
}

void PriceGraphPainter::drawRsi(qTrace &trace, float value)
{
    if (!trace.ValidData) {
        trace.ValidData = true;
        return;
    }
    const std::int32_t x = mid(), y = trace.ValueToPixel(StripRsiState(value));
    if (trace.Lasty > 0) {
        // The segment takes the colour of the state it ends on.
        switch (floatBits(value) & 7u) {
        case 3: // buy
            segment(trace.TraceColor, trace.Width, trace.Lastx, trace.Lasty, x, y);
            break;
        case 6: // sell
            segment(trace.TraceColor1, trace.Width1, trace.Lastx, trace.Lasty, x, y);
            break;
        default:
            segment(trace.TraceColor2, trace.Width2, trace.Lastx, trace.Lasty, x, y);
            break;
        }
    }
    trace.Lastx = x;
    trace.Lasty = y;
}

void PriceGraphPainter::drawAverage(qTrace &trace, float value)
{
    if (!trace.ValidData) {
        trace.ValidData = true;
        return;
    }
    float average = 0, band = 0;
    // Only the average is drawn; the band is unpacked and ignored.
    UnpackValuePair(value, average, band);
    const std::int32_t x = mid(), y = trace.ValueToPixel(average);
    if (trace.Lasty > 0)
        segment(trace.TraceColor, trace.Width, trace.Lastx, trace.Lasty, x, y);
    trace.Lastx = x;
    trace.Lasty = y;
}

void PriceGraphPainter::drawBands(qTrace &trace, float value)
{
    if (!trace.ValidData) {
        trace.ValidData = true;
        return;
    }
    float average = 0, band = 0;
    UnpackValuePair(value, average, band);
    const std::int32_t x = mid();
    const std::int32_t lower = trace.ValueToPixel(average - band);
    const std::int32_t upper = trace.ValueToPixel(average + band);
    // Bands test Lasty1 for a previous point and leave Lasty untouched.
    if (trace.Lasty1 > 0) {
        segment(trace.TraceColor1, trace.Width1, trace.Lastx, trace.Lasty1, x, lower);
        segment(trace.TraceColor2, trace.Width2, trace.Lastx, trace.Lasty2, x, upper);
    }
    trace.Lastx = x;
    trace.Lasty1 = lower;
    trace.Lasty2 = upper;
}

void PriceGraphPainter::drawAverageAndBands(qTrace &trace, float value)
{
    if (!trace.ValidData) {
        trace.ValidData = true;
        return;
    }
    float average = 0, band = 0;
    UnpackValuePair(value, average, band);
    const bool first = trace.Lasty <= 0;
    // Without an average the record draws nothing and the previous point stays.
    if (!first && !(average > 0))
        return;
    const std::int32_t x = mid(), y = trace.ValueToPixel(average);
    const std::int32_t lower = trace.ValueToPixel(average - band);
    const std::int32_t upper = trace.ValueToPixel(average + band);
    if (!first) {
        // The average is drawn last, so it lies over the bands where they cross.
        segment(trace.TraceColor2, trace.Width2, trace.Lastx, trace.Lasty2, x, upper);
        segment(trace.TraceColor1, trace.Width1, trace.Lastx, trace.Lasty1, x, lower);
        segment(trace.TraceColor, trace.Width, trace.Lastx, trace.Lasty, x, y);
    }
    trace.Lastx = x;
    trace.Lasty = y;
    trace.Lasty1 = lower;
    trace.Lasty2 = upper;
}

void PriceGraphPainter::drawMacd(qTrace &trace, float value)
{
    if (!trace.ValidData) {
        trace.ValidData = true;
        return;
    }
    float line = 0, signal = 0;
    UnpackValuePair(value, line, signal);
    const std::int32_t x = mid();
    std::int32_t lineY = trace.ValueToPixel(line), signalY = trace.ValueToPixel(signal);
    // A first point whose packed value is not positive resets both rows to 0, so the next record
    // tries again.
    if (trace.Lasty <= 0) {
        // The lines start at the first record whose packed value is positive.
        if (!(value > 0))
            lineY = signalY = 0;
    } else {
        segment(trace.TraceColor, trace.Width, trace.Lastx, trace.Lasty, x, lineY);
        segment(trace.TraceColor1, trace.Width1, trace.Lastx, trace.Lasty1, x, signalY);
    }
    trace.Lastx = x;
    trace.Lasty = lineY;
    trace.Lasty1 = signalY;
}

void PriceGraphPainter::drawDirectionalMovement(qTrace &trace, float value)
{
    float adx = 0;
    int plusDI = 0, minusDI = 0;
    UnpackDirectionalMovement(value, adx, plusDI, minusDI);
    const std::int32_t x = mid();
    std::int32_t adxY = trace.ValueToPixel(adx);
    std::int32_t plusY = trace.ValueToPixel(static_cast<float>(plusDI));
    std::int32_t minusY = trace.ValueToPixel(static_cast<float>(minusDI));
    if (!trace.ValidData) {
        // The rows are kept without drawing; the lines begin after the first positive ADX.
        trace.ValidData = adx > 0;
    } else if (trace.Lasty <= 0) {
        if (!(value > 0))
            adxY = plusY = minusY = 0;
    } else if (plusDI > 0) {
        segment(trace.TraceColor2, trace.Width2, trace.Lastx, trace.Lasty, x, adxY);
        segment(trace.TraceColor, trace.Width, trace.Lastx, trace.Lasty1, x, plusY);
        segment(trace.TraceColor1, trace.Width1, trace.Lastx, trace.Lasty2, x, minusY);
    }
    trace.Lastx = x;
    trace.Lasty = adxY;
    trace.Lasty1 = plusY;
    trace.Lasty2 = minusY;
}

void PriceGraphPainter::drawNextX(qTrace &trace, float value)
{
    // Each stop level is drawn across the slot that follows its record.
    if (trace.Lasty > 0) {
        if (trace.ValidData) {
            segment(trace.TraceColor,
                    trace.Width,
                    slotX_,
                    trace.Lasty,
                    slotX_ + g_.XStep,
                    trace.Lasty);
            trace.Lastx = slotX_ + g_.XStep;
        } else {
            trace.ValidData = true;
        }
    }
    if (trace.ValidData)
        trace.Lasty = trace.ValueToPixel(value);
}

// ---- bar traces ---------------------------------------------------------------------------------

void PriceGraphPainter::drawMacdHistogram(qTrace &trace, float value)
{
    // Lastx is set before the skip check, so a skipped record still records its bar start.
    std::int32_t x = barStart(slotX_);
    trace.Lastx = x;
    if (!trace.ValidData) {
        trace.ValidData = true;
        return;
    }
    float line = 0, signal = 0;
    UnpackValuePair(value, line, signal);
    const Rect &area = trace.GetArea();
    // Bars grow from the area's middle row: with top 0 and bottom 200, that is row 100.
    const std::int32_t zero = area.bottom - (area.bottom - area.top) / 2;
    const std::int32_t y = trace.ValueToPixel(line - signal);
    c_.setPen(trace.TraceColor, 1);
    for (std::int32_t column = 0; column < w_; ++column, ++x)
        c_.line(x, zero, x, y);
    trace.Lastx = x;
}

void PriceGraphPainter::drawVolumeBar(qTrace &trace, float value, std::int32_t slot)
{
    if (!trace.ValidData) {
        trace.ValidData = true;
        return;
    }
    std::int32_t x = barStart(slot);
    const std::int32_t bottom = trace.GetArea().bottom;
    const std::int32_t y = trace.ValueToPixel(value);
    c_.setPen(trace.TraceColor, 1);
    for (std::int32_t column = 0; column < w_; ++column, ++x)
        c_.line(x, bottom, x, y - 1);
    trace.Lastx = x;
}

void PriceGraphPainter::drawOhlcBar(qTrace &trace, float open, std::int32_t x, bool firstRecord)
{
    // open is the record's own value; low, high and close come from the following columns, or from
    // the whole week.
    const Prices p = prices(trace, open);
    if (!drawable(p.low) || !drawable(p.high) || !drawable(p.close))
        return;
    const bool rising = p.close >= p.open;
    // The first record always uses TraceColor; later falling bars use TraceColor1.
    c_.setPen(firstRecord || rising ? trace.TraceColor : trace.TraceColor1, 1);
    const std::int32_t openY = trace.ValueToPixel(p.open), closeY = trace.ValueToPixel(p.close);
    const std::int32_t lowY = trace.ValueToPixel(p.low), highY = trace.ValueToPixel(p.high);
    // With x 100 and w_ 3: the open tick spans 100 to 103, the high-low columns are 103, 104 and
    // 105, and the close tick spans 106 to 109.
    c_.line(x, openY, x + w_, openY);
    for (std::int32_t column = 0; column < w_; ++column)
        c_.line(x + w_ + column, lowY, x + w_ + column, highY - 1);
    c_.line(x + 2 * w_, closeY, x + 3 * w_, closeY);
    // Only later records move currentX_ on to the end of the close tick.
    if (!firstRecord)
        currentX_ = x + 3 * w_;
}

void PriceGraphPainter::drawCandle(qTrace &trace, float open, bool firstRecord)
{
    if (!trace.ValidData) {
        trace.ValidData = true;
        return;
    }
    const Prices p = prices(trace, open);
    if (!drawable(p.low) || !drawable(p.high) || !drawable(p.close))
        return;
    const std::int32_t step = g_.XStep;
    // Candles are placed from Lastx, not slotX_, and Lastx moves one XStep per drawn candle.
    const std::int32_t s = trace.Lastx;
    // With s 100 and step 8, the wick is at column 103.
    const std::int32_t wick = step > 1 ? s + step / 2 - 1 : s;
    const bool falling = p.close < p.open;
    c_.setPen(falling ? trace.TraceColor1 : trace.TraceColor, 1);
    c_.line(wick, trace.ValueToPixel(p.low), wick, trace.ValueToPixel(p.high));

    const std::int32_t openY = trace.ValueToPixel(p.open), closeY = trace.ValueToPixel(p.close);
    const Rect body{s, openY, s + step - 1, closeY};
    // The brush is saved so the filled bodies below can restore it.
    const TColor brush = c_.brushColour();
    if (openY == closeY) {
        // A flat candle is a single line. On later records its pen becomes white for a black trace
        // and black otherwise, while the first record keeps the rising or falling pen.
        if (!firstRecord)
            c_.setPenColour(trace.TraceColor == clBlack ? clWhite : clBlack);
        c_.line(s, openY, s + step - 1, openY);
    } else if (falling) {
        c_.setBrush(trace.TraceColor1);
        c_.rectangle(body);
        c_.setBrush(brush);
    } else if (trace.TraceColor == clBlack) {
        // Rising candles in black are hollow.
        c_.setPenColour(clBlack);
        c_.rectangle(body);
    } else {
        c_.setBrush(trace.TraceColor);
        c_.rectangle(body);
        c_.setBrush(brush);
    }
    // The next candle starts one XStep to the right; skipped or undrawable records leave Lastx
    // where it is.
    trace.Lastx = s + step;
}

} // namespace qb
