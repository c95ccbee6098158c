// The pointer on the price graph: the hit tests that start a drag, the feedback drawn over the
// snapshot while it runs, and the drag ends that move the Stop Loss, Start Gain and Date Line or add
// a free-style line.
#include <algorithm>
#include <cmath>
#include <exception>
#include <limits>
#include <string>

#include "graph/geometry.h"
#include "graph/graph.h"
#include "graph/trace_values.h"
#include "platform/errors.h"
#include "platform/number_format.h"

namespace qb {

// Leaves the data set on the record drawn under pixel x. It moves from the first visible record,
// or from the first record when none is kept. With no data or an empty table it returns false.
bool TqGraph::gotoRecordUnderX(std::int32_t x)
{
    GraphDataSet *data = data_;
    if (!data || data->IsEmpty())
        return false;
    if (FFirstVisibleBookmark)
        data->GotoBookmark(*FFirstVisibleBookmark);
    else
        data->First();
    moveBars(barUnderX(x, false), false);
    return true;
}

void TqGraph::startDrag(Canvas &canvas)
{
    // Every feedback call restores this snapshot before drawing, so only the latest feedback
    // shows.
    canvas.takeSnapshot();
    FDragging = true;
}

bool TqGraph::endDrag(std::int32_t x)
{
    FDragging = false;
    // A drop left of XOrigin, or on a graph other than a price graph, changes nothing. Dragging
    // ends either way.
    return FKind == gkXY && x >= XOrigin;
}

qTrace *TqGraph::draggedLine(std::int32_t position, qTraceType type)
{
    // Returns null for a missing trace or for a trace of another type; callers treat that as
    // nothing dragged.
    qTrace *line = traces_->Item(position);
    return line && line->TraceType() == type ? line : nullptr;
}

// ---- hit tests ----------------------------------------------------------------------------------

bool TqGraph::SetIfInHorizontalLine(Canvas &canvas, std::int32_t x, std::int32_t y)
{
    x = pointerPosition(x);
    y = pointerPosition(y);
    for (int i = 0; i < traces_->Count(); ++i) {
        const qTrace &line = *traces_->Item(i);
        const qTrace *master = traces_->Item(line.MasterTrace);
        if (line.TraceType() != TrHorizFromDate || !master)
            continue;
        const Rect &area = master->GetArea();
        const std::int64_t r = area.right;
        std::int64_t above = 0, below = 0; // the rows of the handle lie strictly between
        // A placed line's handle spans three rows on either side of its value's row. At pixel 150,
        // rows 147 to 153 hit.
        if (line.Lastx > 0 && line.FloatValue > 0) {
            const std::int64_t h = line.ValueToPixel(line.FloatValue);
            above = h - 4;
            below = h + 4;
        } else {
            // Not placed: the handle waits at the bottom (Stop Loss) or the top (Start Gain).
            const std::int64_t h = line.DrawPosition != 0 ? std::int64_t{area.top} + 7
                                                          : std::int64_t{area.bottom} + 1;
            // Example: with area.top 20 and DrawPosition set, h is 27 and rows 20 to 26 hit.
            above = h - 8;
            below = h;
        }
        // Across, the handle covers the five columns r+1 to r+5, just right of the master's area.
        if (strictlyBetween(r, x, r + 6) && strictlyBetween(above, y, below)) {
            FDragAnchorX = clampToInt32(r + 1);
            // Holds the trace's position, not a row, so the later drag calls can find the line
            // through draggedLine.
            FDragAnchorY = i;
            startDrag(canvas);
            return true;
        }
    }
    return false;
}

bool TqGraph::SetIfInVerticalFromDate(Canvas &canvas, std::int32_t x, std::int32_t y)
{
    x = pointerPosition(x);
    y = pointerPosition(y);
    for (int i = 0; i < traces_->Count(); ++i) {
        const qTrace &line = *traces_->Item(i);
        if (line.TraceType() != TrVertical)
            continue;
        const Rect &area = line.GetArea();
        // In either case the handle's rows run from bottom-1 to bottom+7.
        const bool nearBottom = strictlyBetween(std::int64_t{area.bottom} - 2,
                                                y,
                                                std::int64_t{area.bottom} + 8);
        bool hit = false;
        if (line.Lastx > 0 && line.FloatValue > 0) {
            // Placed: its handle lies under the bar of its date.
            try {
                // The record under x must carry the line's date. This also moves the data set's
                // current record.
                hit = nearBottom && gotoRecordUnderX(x) && sameDay(data_->date(), line.FloatValue);
            } catch (const std::exception &e) {
                // A failed lookup is reported and counts as no hit, so the press falls through to
                // a free-style drag.
                report(MessageKind::Error, "SetIfInVerticalFromDate", exceptionText(e));
            }
        } else {
            // Not placed: its handle is parked at the lower right corner of its area.
            hit = nearBottom
                  && strictlyBetween(std::int64_t{area.right} - 2, x, std::int64_t{area.right} + 7);
        }
        if (hit) {
            FDragDateLine = i;
            startDrag(canvas);
            return true;
        }
    }
    return false;
}

void TqGraph::BeginDrag(Canvas &canvas, std::int32_t x, std::int32_t y)
{
    startDrag(canvas);
    // Set after the snapshot is taken; FinishFreeStyleLine uses these as the line's start point.
    FDragAnchorX = pointerPosition(x);
    FDragAnchorY = pointerPosition(y);
}

// ---- feedback -----------------------------------------------------------------------------------

void TqGraph::DragHorizontalLine(Canvas &canvas, std::int32_t x, std::int32_t y)
{
    if (!FDragging)
        return;
    x = pointerPosition(x);
    y = pointerPosition(y);
    // Restored before the line is looked up, so a missing line still erases earlier feedback.
    canvas.restoreSnapshot();
    const qTrace *line = draggedLine(FDragAnchorY, TrHorizFromDate);
    if (!line)
        return;
    // Saved here and put back after the label, since the line's colour replaces it for drawing.
    const TColor brush = canvas.brushColour();
    canvas.setPenColour(line->TraceColor);
    canvas.setBrush(line->TraceColor);
    canvas.line(FDragAnchorX, y, x, y);
    // Uses y + 1 as SetHorizDateValue does, so the label shows the level a drop on this row would
    // store.
    const std::string value = formatFixed(line->PixelToValue(y + 1),
                                          7,
                                          2,
                                          env_.locale.decimalSeparator);
    const qTrace *master = traces_->Item(line->MasterTrace);
    // The label goes 5 pixels right of the master's area, centred on the pointer row. The line's
    // own area is used when the master is missing.
    const Rect &area = (master ? *master : *line).GetArea();
    canvas.textOut(clampToInt32(std::int64_t{area.right} + 5),
                   y - canvas.textHeight(value) / 2,
                   value);
    canvas.setBrush(brush);
}

void TqGraph::DragDateLine(Canvas &canvas, std::int32_t x)
{
    if (!FDragging)
        return;
    canvas.restoreSnapshot();
    if (qTrace *line = draggedLine(FDragDateLine, TrVertical))
        DrawVerticalBar(canvas, *line, pointerPosition(x));
}

void TqGraph::DragRubberBand(Canvas &canvas, std::int32_t x, std::int32_t y)
{
    if (!FDragging)
        return;
    canvas.restoreSnapshot();
    canvas.line(FDragAnchorX, FDragAnchorY, pointerPosition(x), pointerPosition(y));
}

// ---- drag ends ----------------------------------------------------------------------------------

void TqGraph::SetHorizDateValue(std::int32_t x, std::int32_t y)
{
    x = pointerPosition(x);
    y = pointerPosition(y);
    if (!endDrag(x))
        return;
    try {
        qTrace *line = draggedLine(FDragAnchorY, TrHorizFromDate);
        if (line && gotoRecordUnderX(x)) {
            const Rect &area = line->GetArea();
            // Dropped outside the area, the level and date go to 0. The hit test reads that as not
            // placed, so the handle is parked again.
            if (y > area.bottom || y < area.top) {
                // Dropped off the area: the level is cleared.
                line->FloatValue = 0;
                line->DateValue = 0;
            } else {
                line->FloatValue = line->PixelToValue(y + 1);
                line->DateValue = data_->date();
            }
        }
    } catch (const std::exception &e) {
        report(MessageKind::Error, "Set Horiz Date / Value", exceptionText(e));
    }
    // Reached for every drop on the plotting area, even after a reported error.
    repaint();
}

qTrace *TqGraph::GetqTraceAnchor()
{
    if (qTrace *line = draggedLine(FDragAnchorY, TrHorizFromDate))
        return line;
    // The text tells an empty position apart from a trace of another type. For example, position 7
    // among six traces reports List index out of bounds (7).
    const std::string position = std::to_string(FDragAnchorY);
    report(MessageKind::Error,
           "GetqTraceAnchor",
           exceptionText("ListError",
                         traces_->Item(FDragAnchorY)
                             ? "Trace " + position + " is no horizontal line"
                             : "List index out of bounds (" + position + ")"));
    return nullptr;
}

void TqGraph::FinishDrawVerticalFromAnchorPoint(std::int32_t x)
{
    x = pointerPosition(x);
    if (!endDrag(x))
        return;
    try {
        qTrace *line = draggedLine(FDragDateLine, TrVertical);
        if (line && gotoRecordUnderX(x))
            line->FloatValue = static_cast<float>(data_->date());
    } catch (const std::exception &e) {
        report(MessageKind::Error, "FinishDrawVerticalFromAnchorPoint", exceptionText(e));
    }
    repaint();
}

void TqGraph::FinishFreeStyleLine(std::int32_t x, std::int32_t y)
{
    x = pointerPosition(x);
    y = pointerPosition(y);
    // There is no endDrag check here: a free-style line is tried wherever the drop falls, even
    // left of XOrigin.
    FDragging = false;
    double startDate = 0, endDate = 0;
    GetXDate(FDragAnchorX, startDate);
    GetXDate(x, endDate);
    // The line lies on the scale of the first area the drag started in; outside every area it
    // is not drawn.
    for (int i = 0; i < traces_->Count(); ++i) {
        const qTrace &trace = *traces_->Item(i);
        const Rect &area = trace.GetArea();
        // Only master traces give a scale, and the press row must lie strictly inside the area. A
        // press on an edge row adds no line.
        if (trace.MasterTrace != -1 || !strictlyBetween(area.top, FDragAnchorY, area.bottom))
            continue;
        const float startValue = trace.PixelToValue(FDragAnchorY + 1);
        // The release value uses the same trace's scale, even when the release row lies in another
        // area.
        const float endValue = trace.PixelToValue(y + 1);
        traces_->AddFreeStyleLine(i, startDate, startValue, endDate, endValue);
        break;
    }
    repaint();
}

} // namespace qb
