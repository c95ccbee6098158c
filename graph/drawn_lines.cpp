// The lines drawn over the price graph: the Date Line with its signal lights, the Stop Loss and Start
// Gain lines, and the date-to-date lines (free-style, Gann and break-out), each found on the records
// of the walk and finished in the closing pass.
#include <array>
#include <cmath>
#include <exception>

#include "analysis/technique_parameters.h"
#include "database/settings_records.h"
#include "graph/price_graph_painter.h"
#include "graph/trace_values.h"
#include "platform/errors.h"
#include "platform/number_format.h"

namespace qb {

void TqGraph::DrawVerticalBar(Canvas &canvas, qTrace &trace, std::int32_t x)
{
    try {
        const Rect &area = trace.GetArea();
        canvas.setPenColour(trace.TraceColor);
        canvas.line(x, area.bottom, x, area.top);
        trace.Lasty1 = x - 2;
        const TColor brush = canvas.brushColour();
        canvas.setBrush(trace.TraceColor);
        const std::array<Point, 3> handle{
            {{x, area.bottom + 1}, {x - 5, area.bottom + 6}, {x + 5, area.bottom + 6}}};
        canvas.polygon(handle);
        canvas.setBrush(brush);
        trace.Lastx = 1;
    } catch (const std::exception &e) {
        report(MessageKind::Error, "DrawVerticalBar", exceptionText(e));
    }
}

const Rect &PriceGraphPainter::masterArea(const qTrace &trace) const
{
    const qTrace *master = traces_.Item(trace.MasterTrace);
    return master ? master->GetArea() : trace.GetArea();
}

void PriceGraphPainter::triangle(TColor colour, Point a, Point b, Point c)
{
    c_.setPen(colour, 1);
    const TColor brush = c_.brushColour();
    c_.setBrush(colour);
    const std::array<Point, 3> corners{a, b, c};
    c_.polygon(corners);
    c_.setBrush(brush);
}

// ---- the Date Line ------------------------------------------------------------------------------

void PriceGraphPainter::dateLineRecord(qTrace &line)
{
    const double date = data_->date();
    const double day = std::floor(double(line.FloatValue));
    const bool here = g_.weekly() ? std::floor(date) <= day && day <= weekEnd_ : sameDay(date, day);
    if (!here)
        return;
    GraphLights *lights = g_.env_.lights;
    if (sameDay(date, line.Max)) {
        // On the table's last record the lights are the ones stored with the stock.
        if (lights)
            lights->DisplayStockLights();
        return;
    }
    c_.setPen(line.TraceColor, 1);
    g_.DrawVerticalBar(c_, line, barStart(slotX_));
    if (lights) {
        TechniqueParameters parameters;
        LoadAdvancedSelection(g_.env_.registry, parameters);
        SignalLights letters{};
        g_.GetLights(parameters, letters, *g_.paintMessages_);
        lights->DisplayLights(letters);
    }
    line.Lastx = 1;
}

void PriceGraphPainter::closeDateLine(qTrace &line)
{
    if (line.Lastx != 0)
        return;
    // Not drawn: its handle waits under the right end of the area.
    const Rect &area = line.GetArea();
    triangle(line.TraceColor,
             {area.right, area.bottom + 1},
             {area.right - 5, area.bottom + 6},
             {area.right + 5, area.bottom + 6});
    line.Lasty1 = area.right + 1;
    line.Lastx = 1;
}

// ---- Stop Loss and Start Gain -------------------------------------------------------------------

void PriceGraphPainter::horizontalLineRecord(qTrace &line)
{
    if (line.Lastx <= 0 && std::floor(data_->date()) >= std::floor(line.DateValue))
        line.Lastx = slotX_;
}

void PriceGraphPainter::closeHorizontalLine(qTrace &line)
{
    const Rect &area = line.GetArea();
    const Rect &master = masterArea(line);
    const std::int32_t r = master.right;
    if (line.Lastx > 0 && line.FloatValue > 0) {
        const std::int32_t y = line.ValueToPixel(line.FloatValue);
        segment(line.TraceColor, 1, line.Lastx, y, area.right, y);
        triangle(line.TraceColor, {r - 1, y}, {r + 4, y + 5}, {r + 4, y - 5});
        line.Lasty1 = y - 2;
        const std::string price = formatFixed(line.FloatValue,
                                              7,
                                              2,
                                              g_.env_.locale.decimalSeparator);
        const TColor brush = c_.brushColour();
        c_.setBrush(line.TraceColor);
        c_.textOut(r + 5, y - c_.textHeight(price) / 2, price);
        c_.setBrush(brush);
        return;
    }
    // Not set, or its date lies right of the window: only the handle, at the top or the bottom.
    std::int32_t level = master.bottom;
    line.Lasty1 = master.bottom - 4;
    if (line.DrawPosition == 1) {
        level = master.top + 5;
        line.Lasty1 = master.top;
    }
    triangle(line.TraceColor, {r - 1, level}, {r + 4, level + 5}, {r + 4, level - 5});
}

// ---- date-to-date lines -------------------------------------------------------------------------

void PriceGraphPainter::dateToDateRecord(qTrace &line)
{
    if (line.Lastx < 1 && coversDay(line.DateValue))
        line.Lastx = slotX_;
    if (line.Spareint <= 0 && coversDay(line.DateValue1))
        line.Spareint = slotX_;
}

void PriceGraphPainter::closeDateToDate(qTrace &line)
{
    const bool startFound = line.Lastx >= 1, endFound = line.Spareint > 0;
    if (!(line.FloatValue > 0 && line.FloatValue1 > 0) || !drawable(line.FloatValue1)
        || !(startFound || endFound))
        return;
    GraphDataSet &data = *data_;
    const double start = line.FloatValue, end = line.FloatValue1;
    double startValue = start, endValue = end;
    double before = 0, within = 0; // records of the line left of the window, and in it
    if (!startFound) {
        // Cut at the left edge at the value the line has there, counted in records.
        line.Lastx = masterArea(line).left;
        if (data.Locate(line.DateValue1)) {
            while (!data.Bof() && std::floor(data.date()) >= std::floor(line.DateValue)) {
                (std::floor(data.date()) >= std::floor(firstDate_) ? within : before) += 1;
                data.Prior();
            }
            const double share = within + before > 0 ? (start - end) * before / (within + before)
                                                     : 0;
            if (std::fabs(share) >= 1e-6)
                startValue = start - share;
        }
    } else if (!endFound) {
        // Cut at the right edge likewise.
        line.Spareint = masterArea(line).right;
        if (data.Locate(line.DateValue)) {
            double after = 0;
            while (!data.Eof() && std::floor(data.date()) <= std::floor(line.DateValue1)) {
                (std::floor(data.date()) <= std::floor(g_.FCurrentDate) ? within : after) += 1;
                data.Next();
            }
            if (within + after > 1e-7)
                endValue = start - (start - end) * within / (within + after);
        }
    }
    segment(line.TraceColor,
            line.Width,
            line.Lastx,
            line.ValueToPixel(static_cast<float>(startValue)),
            line.Spareint,
            line.ValueToPixel(static_cast<float>(endValue)));
}

} // namespace qb
