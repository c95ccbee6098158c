// The host's mouse pattern over the price graph.
#include "graph/graph_mouse.h"

#include "graph/graph.h"

namespace qb {

void GraphMouse::Press(Canvas &canvas, std::int32_t x, std::int32_t y)
{
    // The Stop Loss and Start Gain handles are tested before the Date Line handle, so they win
    // where both overlap. Each hit test takes the snapshot itself.
    if (graph_.SetIfInHorizontalLine(canvas, x, y)) {
        drag_ = Drag::HorizontalLine;
    } else if (graph_.SetIfInVerticalFromDate(canvas, x, y)) {
        drag_ = Drag::DateLine;
    } else {
        drag_ = Drag::FreeStyle;
        graph_.BeginDrag(canvas, x, y);
    }
}

bool GraphMouse::Move(Canvas &canvas, std::int32_t x, std::int32_t y, std::string &hint)
{
    // Off a price graph no feedback is drawn and the hint is not asked for.
    if (graph_.Kind() != gkXY)
        return false;
    switch (drag_) {
    case Drag::FreeStyle:
        graph_.DragRubberBand(canvas, x, y);
        return false;
    case Drag::HorizontalLine:
        graph_.DragHorizontalLine(canvas, x, y);
        return false;
    case Drag::DateLine:
        graph_.DragDateLine(canvas, x);
        break;
    case Drag::None:
        break;
    }
    graph_.GetHintText(x, y, hint);
    return true;
}

qTrace *GraphMouse::Release(std::int32_t x, std::int32_t y)
{
    const Drag ended = drag_;
    // The drag is cleared before the graph is called, so every path through the switch leaves the
    // mouse with no drag.
    drag_ = Drag::None;
    switch (ended) {
    case Drag::FreeStyle:
        graph_.FinishFreeStyleLine(x, y);
        break;
    case Drag::DateLine:
        graph_.FinishDrawVerticalFromAnchorPoint(x);
        break;
    case Drag::HorizontalLine:
        graph_.SetHorizDateValue(x, y);
        // Only this drag hands a line back to the host; SetHorizDateValue has already repainted.
        return graph_.GetqTraceAnchor();
    case Drag::None:
        break;
    }
    return nullptr;
}

} // namespace qb
