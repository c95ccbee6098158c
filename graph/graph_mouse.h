// The pattern in which the graph's host hands the left mouse button and the pointer's moves to a price
// graph: a press on the handle of the Stop Loss or Start Gain line or of the Date Line drags that line,
// anywhere else it draws a free-style line; moves draw the drag's feedback or ask for the hint; the
// release ends the drag.
#pragma once

#include <cstdint>
#include <string>

namespace qb {

class Canvas;
class TqGraph;
class qTrace;

class GraphMouse
{
public:
    enum class Drag { None, FreeStyle, DateLine, HorizontalLine };

    explicit GraphMouse(TqGraph &graph)
        : graph_(graph)
    {}

    Drag drag() const { return drag_; }

    // The left button went down: the hit tests in turn, else a free-style drag. The canvas holds the
    // picture the graph last painted; it becomes the drag's snapshot.
    void Press(Canvas &canvas, std::int32_t x, std::int32_t y);
    // The pointer moved (on a price graph only): the drag's feedback on the canvas; the hint into
    // `hint` during a Date Line drag or with no drag, which the result tells (the graph leaves the
    // text as it is off the bars).
    bool Move(Canvas &canvas, std::int32_t x, std::int32_t y, std::string &hint);
    // The left button came up: the drag ends. After a horizontal drag, the line dragged (nullptr when
    // the graph reported none); otherwise nullptr.
    qTrace *Release(std::int32_t x, std::int32_t y);

private:
    TqGraph &graph_;
    Drag drag_ = Drag::None;
};

} // namespace qb
