// The frame of the price graph's paint: window, layout, the passes over the records, the date label
// slots, the grid and the value and date labels.
#include "graph/price_graph_painter.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <limits>
#include <string>

#include "graph/geometry.h"
#include "graph/trace_values.h"
#include "graph/week_walk.h"
#include "platform/errors.h"
#include "platform/number_format.h"

namespace qb {
namespace {

// The traces whose area spans the bottom of the plot: they size the scroll bar and carry the dates.
bool spansPlotBottom(const qTrace &trace)
{
    // Sizes 0 and 4 to 7 span the bottom. Any other value, unknown ones included, falls to false,
    // so that trace neither sizes the scroll bar nor carries date labels.
    switch (trace.TraceSize) {
    case 0:
    case 4:
    case 5:
    case 6:
    case 7:
        return true;
    default:
        return false;
    }
}

// A trace with neither a master trace nor a master grid is placed in the plot rectangle by layOut.
// Every other trace is placed in its master's grid.
bool isMaster(const qTrace &trace)
{
    return trace.MasterTrace == -1 && trace.MasterGrid == -1;
}

} // namespace

// skipped_ holds one flag per trace in the list at construction, all zero until checkTraces marks
// a trace. data_ may be null; paint checks it before any pass reads it.
PriceGraphPainter::PriceGraphPainter(TqGraph &graph, Canvas &canvas)
    : g_(graph)
    , c_(canvas)
    , data_(graph.data_)
    , traces_(*graph.traces_)
    , skipped_(static_cast<std::size_t>(traces_.Count()), 0)
{}

// The order of the passes matters. placeWindow fixes the first record and plot_, and checkTraces
// marks the traces to leave out. layOut places the areas that DrawGrid draws. firstRecordPass
// draws the first record, and advance steps past it before recordLoop. recordLoop fills the date
// slots that PaintLabels prints.
void PriceGraphPainter::paint(const Rect &rect)
{
    try {
        // step_ restarts at 1 on every paint, so a reported failure names the step reached in this
        // paint only.
        step_ = 1;
        // XStep starts as the bar width. placeWindow replaces it with paintBarStep on a rescale,
        // and layOut widens it for bar and candle masters.
        w_ = g_.paintBarWidth();
        g_.XStep = w_;
        c_.setBrush(g_.FBackColor);
        // The fill reaches one pixel past the rectangle on every side.
        c_.fillRect({rect.left - 1, rect.top - 1, rect.right + 1, rect.bottom + 1});
        c_.setPen(g_.FForeColor, 1);
        // With no data set or no records, only the background is painted, and the scroll bar and
        // its margin are dropped.
        if (!data_ || data_->IsEmpty()) {
            g_.FShowScrollBar = false;
            g_.FTopMargin = 0;
            return;
        }
        placeWindow(rect);
        checkTraces();
        layOut();
        step_ = 10;
        DrawGrid();
        firstRecordPass();
        step_ = 13;
        advance();
        recordLoop();
        step_ = 15;
        PaintLabels();
        closingPass();
    } catch (const std::exception &e) {
        // Only std::exception is caught here. The message carries the step number, so "13 ..."
        // means the failure came from advance.
        g_.report(MessageKind::Error, "PaintAsXY", std::to_string(step_) + " " + exceptionText(e));
    }
}

void PriceGraphPainter::placeWindow(const Rect &rect)
{
    GraphDataSet &data = *data_;
    step_ = 2;
    // A bookmark the data set no longer accepts is dropped, which forces a rescale below.
    if (g_.FFirstVisibleBookmark && !data.BookmarkValid(*g_.FFirstVisibleBookmark))
        g_.FFirstVisibleBookmark.reset(); // a window into a table since reloaded
    if (!g_.FFirstVisibleBookmark)
        g_.FRescale = true;
    if (g_.FRescale) {
        // The window ends at the last record.
        step_ = 3;
        // The window is refitted to end at the last record. The width passed is the plot's width
        // between the margins, computed in 64 bits and clamped to int32. Example: rect left 0 and
        // right 800, with left margin 50 and right margin 60, gives 800 - 60 - 0 - 50 = 690.
        g_.XStep = g_.paintBarStep();
        data.Last();
        g_.SetFirstVisibleDate(
            clampToInt32(std::int64_t{rect.right} - g_.FRightMargin - rect.left - g_.FLeftMargin));
    }
    step_ = 4;
    g_.InitialiseTraces(false);
    // The walk starts at the first visible bookmark when it is still valid, and otherwise at the
    // data set's first record.
    if (g_.FFirstVisibleBookmark && data.BookmarkValid(*g_.FFirstVisibleBookmark))
        data.GotoBookmark(*g_.FFirstVisibleBookmark);
    else
        data.First();
    // firstDate_ becomes date label slot 0 and is the date each overlay is located on.
    firstDate_ = data.date();
    g_.FCurrentDate = firstDate_;

    step_ = 5;
    // Overlays are numbered from 1 to OverlayCount. One with no record on the first date has its
    // traces marked invalid with Lasty zeroed. closingPass turns ValidData back on at the end of
    // the paint.
    for (int link = 1; link <= g_.OverlayCount(); ++link) {
        if (g_.DataLink(link)->Locate(firstDate_))
            continue;
        for (int i = 0; i < traces_.Count(); ++i) {
            qTrace &trace = *traces_.Item(i);
            if (trace.DataSource == link) {
                trace.ValidData = false;
                trace.Lasty = 0;
            }
        }
    }

    step_ = 6;
    // The scroll bar is shown only when there are at least two records. The top margin then
    // reserves its height.
    g_.FShowScrollBar = data.RecordCount() > 1;
    g_.FTopMargin = g_.FShowScrollBar ? g_.env_.host.ScrollBarHeight() : 0;
    plot_ = {rect.left + g_.FLeftMargin,
             rect.top + g_.FTopMargin,
             rect.right - g_.FRightMargin,
             rect.bottom - g_.FBottomMargin};

    step_ = 7;
    // "0" marks an empty date slot, which PaintLabels skips. Slot 0 holds the first date, so
    // noteDateLabel starts filling at slot 1.
    g_.FXAxisLabels.fill("0");
    g_.FXAxisLabels[0] = dateLabel(firstDate_, g_.env_.locale);
}

void PriceGraphPainter::checkTraces()
{
    for (int i = 0; i < traces_.Count(); ++i) {
        const qTrace &trace = *traces_.Item(i);
        // Both master indexes are checked. A trace with two bad indexes is reported twice but
        // skipped once.
        for (const std::int32_t master : {trace.MasterTrace, trace.MasterGrid}) {
            if (master != -1 && !traces_.Item(master)) {
                skipped_[static_cast<std::size_t>(i)] = 1;
                g_.report(MessageKind::Error,
                          "PaintAsXY",
                          "List index out of bounds (" + std::to_string(master) + ")");
            }
        }
        if (!g_.DataLink(trace.DataSource)) {
            skipped_[static_cast<std::size_t>(i)] = 1;
            const std::string which = "for Trace " + std::to_string(i)
                                      + ", Trace Type = " + std::to_string(trace.TraceType());
            // The message names the trace's position and type. Its wording depends only on whether
            // any overlay exists.
            g_.report(MessageKind::Error,
                      "Serious Error : TqGraph::PaintAsXY 73",
                      g_.OverlayCount() == 0
                          ? "FAdditonalDataLink == NULL, " + which
                          : "FAdditonalDataLink->Count > thisTrace->DataSource, " + which);
        }
    }
}

void PriceGraphPainter::layOut()
{
    step_ = 8;
    // rightLimit_ becomes the rightmost edge of the master areas. It starts at the int32 minimum
    // so the first master sets it.
    rightLimit_ = std::numeric_limits<std::int32_t>::min();
    for (int i = 0; i < traces_.Count(); ++i) {
        qTrace &trace = *traces_.Item(i);
        if (left(i) || !isMaster(trace))
            continue;
        const float value = pointValue(trace);
        trace.PlaceInRect(plot_);
        trace.Lastx = trace.GetArea().left;
        // gridStep_, XOrigin and XStep are overwritten by each master in list order, so the last
        // master placed decides them.
        rightLimit_ = std::max(rightLimit_, trace.GetArea().right);
        gridStep_ = trace.Xinc;
        g_.XOrigin = trace.Lastx;
        g_.SetTracePoint(trace, value);
        // A bar of width w needs three widths per slot: open tick, stem and close tick. Candles
        // need one more pixel. Example: w 2 gives a step of 6, or 7 for a candle.
        if (trace.TraceType() == TrOpenLowHighClose)
            g_.XStep = 3 * w_;
        else if (trace.TraceType() == TrCandle)
            g_.XStep = 3 * w_ + 1;
    }
    // The first record is drawn at the origin by firstRecordPass, so the walk's x starts one slot
    // in. The first date label falls one grid step right of the origin.
    nextGridX_ = g_.XOrigin + gridStep_;
    currentX_ = g_.XOrigin + g_.XStep;

    step_ = 9;
    for (int i = 0; i < traces_.Count(); ++i) {
        qTrace &trace = *traces_.Item(i);
        if (left(i) || isMaster(trace))
            continue;
        // When both are set, the master grid wins over the master trace.
        const std::int32_t master = trace.MasterGrid != -1 ? trace.MasterGrid : trace.MasterTrace;
        trace.PlaceInMasterGrid(*traces_.Item(master));
        trace.Lastx = trace.GetArea().left;
        g_.SetTracePoint(trace, pointValue(trace));
    }
    // Example: XStep 7 moves a line trace's start 3 pixels right. At XStep 1 there is no middle to
    // move to.
    if (g_.XStep > 1) {
        // Lines start in the middle of the first slot.
        for (int i = 0; i < traces_.Count(); ++i) {
            qTrace &trace = *traces_.Item(i);
            if (!left(i) && (trace.TraceType() == TrLine || trace.TraceType() == TrRsi))
                trace.Lastx += g_.XStep / 2;
        }
    }
}

void PriceGraphPainter::firstRecordPass()
{
    step_ = 11;
    // On the weekly time base the week's bookmarks are set and weekEnd_ is taken from the current
    // record's date before anything is drawn.
    if (g_.weekly()) {
        double lastDay = 0;
        g_.SetStartandEndOfWeekBookmark(lastDay);
        weekEnd_ = graphWeekEnd(data_->date());
    }
    step_ = 12;
    for (int i = 0; i < traces_.Count(); ++i) {
        qTrace &trace = *traces_.Item(i);
        if (left(i))
            continue;
        switch (trace.TraceType()) {
        case TrCandle:
            // A candle starts one pixel inside the area, then is drawn like the other bar kinds.
            trace.Lastx = trace.GetArea().left + 1;
            [[fallthrough]];
        case TrBar:
        case TrOpenLowHighClose: {
            const float value = traceValue(trace);
            if (drawsRecord(trace, value))
                drawFirstRecord(trace, value);
            break;
        }
        case TrVertical:
            // The drawn-line kinds only reset their state here. Their drawing is done per record
            // and in closingPass.
            trace.Lastx = 0;
            break;
        case TrHorizFromDate:
        case TrDateToDate:
            trace.Lastx = 0;
            trace.Spareint = 0;
            break;
        default:
            break;
        }
    }
}

void PriceGraphPainter::advance()
{
    GraphDataSet &data = *data_;
    // On the weekly time base the walk first jumps to the week's last record, so Next lands on the
    // following week.
    if (g_.weekly() && g_.FWeekEndBookmark && data.BookmarkValid(*g_.FWeekEndBookmark))
        data.GotoBookmark(*g_.FWeekEndBookmark);
    data.Next();
    for (int link = 1; link <= g_.OverlayCount(); ++link) {
        GraphDataSet &overlay = *g_.DataLink(link);
        overlay.Next();
        // An overlay stays valid when its next record is on the same day as the main record, or
        // when it can be located on that date. Otherwise its traces stop drawing; unlike in
        // placeWindow, Lasty is kept.
        if (sameDay(overlay.date(), data.date()) || overlay.Locate(data.date()))
            continue;
        for (int i = 0; i < traces_.Count(); ++i) {
            qTrace &trace = *traces_.Item(i);
            if (trace.DataSource == link)
                trace.ValidData = false;
        }
    }
}

void PriceGraphPainter::recordLoop()
{
    GraphDataSet &data = *data_;
    // The walk ends at the last record or once a trace has reached past the right edge of the
    // master areas.
    while (!data.Eof() && currentX_ <= rightLimit_) {
        step_ = 14;
        g_.FCurrentDate = data.date();
        // slotX_ keeps the slot's left edge for this record, because currentX_ grows as each trace
        // is handed the record.
        slotX_ = currentX_;
        if (g_.weekly()) {
            double lastDay = 0;
            g_.SetStartandEndOfWeekBookmark(lastDay);
            weekEnd_ = graphWeekEnd(data.date());
        }
        for (int i = 0; i < traces_.Count(); ++i) {
            qTrace &trace = *traces_.Item(i);
            if (left(i))
                continue;
            if (trace.TraceType() == TrVertical) {
                dateLineRecord(trace);
            } else {
                const float value = traceValue(trace);
                if (drawsRecord(trace, value))
                    drawRecord(trace, value);
            }
            currentX_ = std::max(currentX_, trace.Lastx);
            // This is called after each trace, so the label check sees the x reached so far within
            // the record.
            noteDateLabel();
        }
        // Every record moves the walk on by at least its slot, also when only lines are shown.
        currentX_ = std::max(currentX_, clampToInt32(std::int64_t{slotX_} + g_.XStep));
        advance();
    }
}

// Example: XOrigin 50 and gridStep_ 100 give nextGridX_ 150. Once currentX_ reaches 150, slot 1
// gets this record's date and nextGridX_ becomes 250. Slots beyond kXAxisLabelCount are counted
// but not stored.
void PriceGraphPainter::noteDateLabel()
{
    if (currentX_ < nextGridX_)
        return;
    if (nextLabelSlot_ < TqGraph::kXAxisLabelCount)
        g_.FXAxisLabels[nextLabelSlot_] = dateLabel(data_->date(), g_.env_.locale);
    ++nextLabelSlot_;
    nextGridX_ = clampToInt32(std::int64_t{nextGridX_} + gridStep_);
}

void PriceGraphPainter::closingPass()
{
    step_ = 16;
    for (int i = 0; i < traces_.Count(); ++i) {
        qTrace &trace = *traces_.Item(i);
        if (left(i))
            continue;
        // A trace whose overlay lost its dates draws no closing piece, and is made valid again for
        // the next paint.
        if (!trace.ValidData) {
            trace.ValidData = true;
            continue;
        }
        switch (trace.TraceType()) {
        case TrNextX:
            // The next-x trace extends its last level one step to the right of where the walk
            // stopped.
            if (trace.Lasty > 0)
                segment(trace.TraceColor,
                        1,
                        currentX_,
                        trace.Lasty,
                        currentX_ + g_.XStep,
                        trace.Lasty);
            break;
        case TrVertical:
            closeDateLine(trace);
            break;
        case TrHorizFromDate:
            closeHorizontalLine(trace);
            break;
        case TrDateToDate:
            closeDateToDate(trace);
            break;
        default:
            break;
        }
    }
}

void PriceGraphPainter::DrawGrid()
{
    c_.setPen(g_.FForeColor, 1);
    for (int i = 0; i < traces_.Count(); ++i) {
        const qTrace &trace = *traces_.Item(i);
        if (left(i))
            continue;
        const Rect &area = trace.GetArea();
        // The scroll bar's width follows a bottom-spanning area. A copy is changed and handed to
        // updateScrollBar only when the width differs.
        if (spansPlotBottom(trace) && area.right - area.left != g_.FScrollBar.width) {
            // The paint shows or hides the bar when it ends.
            GraphScrollBar bar = g_.FScrollBar;
            bar.width = area.right - area.left;
            g_.updateScrollBar(bar);
        }
        if (!trace.Grid)
            continue;
        // Five horizontal lines at Yinc spacing and six vertical lines at Xinc spacing. Example:
        // top 10 and Yinc 50 give rows at 10, 60, 110, 160 and 210.
        for (std::int32_t row = 0; row <= 4; ++row) {
            const std::int32_t y = area.top + row * trace.Yinc;
            c_.line(area.left, y, area.right, y);
        }
        for (std::int32_t column = 0; column <= 5; ++column) {
            const std::int32_t x = area.left + column * trace.Xinc;
            c_.line(x, area.top, x, area.bottom);
        }
    }
}

void PriceGraphPainter::PaintLabels()
{
    c_.setBrush(g_.FBackColor);
    // Pen and brush take the background colour, so the text is drawn on the background.
    c_.setPen(g_.FBackColor, 1);
    const std::int32_t halfHeight = c_.textHeight("8") / 2;
    for (int i = 0; i < traces_.Count(); ++i) {
        const qTrace &trace = *traces_.Item(i);
        if (left(i) || trace.YAxisLabels() == TrNoYLabels)
            continue;
        try {
            // A failure while labelling one trace is reported, and labelling of the remaining
            // traces stops.
            labelTrace(trace, halfHeight);
        } catch (const std::exception &e) {
            g_.report(MessageKind::Error, "PaintLabels", exceptionText(e));
            break;
        }
    }
    for (int i = 0; i < traces_.Count(); ++i) {
        const qTrace &trace = *traces_.Item(i);
        if (left(i) || !spansPlotBottom(trace))
            continue;
        const Rect &area = trace.GetArea();
        // Only the first bottom-spanning trace prints the dates, because of the break below. Each
        // date is centred on its vertical grid line. Example: left 50, Xinc 100, slot 2 and a text
        // 48 pixels wide give x = 50 + 200 - 24 = 226. The result is kept at 1 or more.
        for (std::size_t slot = 0; slot < TqGraph::kXAxisLabelCount; ++slot) {
            const std::string &text = g_.FXAxisLabels[slot];
            if (text == "0")
                continue;
            const std::int32_t y = std::max(halfHeight + area.bottom + 2, 1);
            std::int32_t x = area.left + static_cast<std::int32_t>(slot) * trace.Xinc
                             - c_.textWidth(text) / 2;
            if (x <= 0)
                x = 1;
            c_.textOut(x, y, text);
        }
        break;
    }
}

void PriceGraphPainter::labelTrace(const qTrace &trace, std::int32_t halfHeight)
{
    const Rect &area = trace.GetArea();
    const double multiplier = trace.Multiplier;
    // The scale is chosen from the scaled range. Above 100 the general format is used. Below 1,
    // with a top under 0.1, four decimals are used. Otherwise two decimals.
    const double range = (double(trace.Max) - trace.Min) * multiplier;
    const double top = trace.Max * multiplier;
    double divisor = 1;
    int decimals = 2; // fixed-point; -1 for the general format
    if (range > 100) {
        if (std::log10(top) > 4)
            divisor = std::pow(10.0, std::trunc(std::log10(top) - 4));
        decimals = -1;
    } else if (range < 1 && top < 0.1) {
        decimals = 4;
    }
    const char point = g_.env_.locale.decimalSeparator;
    const auto text = [&](double value) {
        return decimals < 0 ? formatGeneral(value, 7, point)
                            : formatFixed(value, 7, decimals, point);
    };

    std::int32_t xr = 0;
    // Labels are right-aligned on xr. On the left that is 2 pixels before the area. On the right,
    // xr leaves room for the top value's text starting 5 pixels past the area.
    if (trace.YAxisLabels() == TrLeftYLabels)
        xr = std::max(area.left - 2, 0);
    else
        xr = clampToInt32(std::int64_t{area.right} + 5 + c_.textWidth(text(top / divisor)));
    // Labels run bottom to top in quarters of the range, on the grid rows. Example: Min 10, Max 30
    // and multiplier 1 give 10, 15, 20, 25 and 30.
    for (std::int32_t i = 0; i <= 4; ++i) {
        const std::string label = text((i * 0.25 * range + trace.Min * multiplier) / divisor);
        const std::int32_t x = std::max(xr - c_.textWidth(label), 0);
        const std::int32_t y = std::max((4 - i) * trace.Yinc + area.top - halfHeight, 1);
        c_.textOut(x, y, label);
    }
    // The divisor is printed above the area's top, so the shortened labels can be read at full
    // size.
    if (divisor > 1) {
        std::string note = "x";
        note += formatGeneral(divisor, 7, point);
        c_.textOut(std::max(xr - c_.textWidth(note), 0), std::max(area.top - 20, 1), note);
    }
}

} // namespace qb
