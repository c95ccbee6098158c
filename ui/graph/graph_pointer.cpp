// The graph widget's mouse, routed to the graph.
#include "ui/graph/graph_pointer.h"

#include <QMouseEvent>

#include "ui/graph/graph_widget.h"

namespace qb::ui {

GraphPointerRouter::GraphPointerRouter(TqGraphWidget &widget)
    : QObject(&widget)
    , widget_(widget)
    , mouse_(widget.graph())
{
    // The filter sees the widget's events before the widget does.
    widget.installEventFilter(this);
}

bool GraphPointerRouter::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != &widget_)
        return false;
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease: {
        const auto *mouse = static_cast<QMouseEvent *>(event);
        // Right and middle buttons pass through untouched.
        if (mouse->button() != Qt::LeftButton)
            break;
        const QPoint at = mouse->position().toPoint();
        if (event->type() == QEvent::MouseButtonPress)
            pressed(at.x(), at.y());
        else
            released(at.x(), at.y());
        break;
    }
    case QEvent::MouseMove: {
        const QPoint at = static_cast<QMouseEvent *>(event)->position().toPoint();
        moved(at.x(), at.y());
        break;
    }
    default:
        break;
    }
    // Every event is passed on, so the widget's own handling still runs after the graph's.
    return false;
}

void GraphPointerRouter::pressed(int x, int y)
{
    mouse_.Press(widget_.frameCanvas(), x, y);
}

void GraphPointerRouter::moved(int x, int y)
{
    // With no MovesWanted set, every move acts.
    if (movesWanted_ && !movesWanted_())
        return;
    // Taken before Move, so the callback gets the kind of drag that was running when this move
    // came in.
    const bool dateLineDrag = mouse_.drag() == GraphMouse::Drag::DateLine;
    const bool hinted = mouse_.Move(widget_.frameCanvas(), x, y, hint_);
    // On every move of a drag the frame is shown again, for the drag's feedback to be drawn over
    // it.
    if (mouse_.drag() != GraphMouse::Drag::None)
        widget_.showFrame();
    if (hinted && hintShown_)
        hintShown_(hint_, dateLineDrag);
}

void GraphPointerRouter::released(int x, int y)
{
    qTrace *line = mouse_.Release(x, y);
    // Nothing more happens when Release returns no line or no callback is set.
    if (line && dropped_)
        dropped_(*line);
}

} // namespace qb::ui
