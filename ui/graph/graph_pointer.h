// GraphPointerRouter: hands a graph widget's mouse to its price graph as the stock view does. A left
// press starts the drag of a line's handle or of a free-style line, a move draws the drag's feedback
// over the frame or asks for the hint (while the view wants pointer moves), the left release ends the
// drag. The hint goes to a callback with whether a Date Line drag runs (the view puts its prefixes in
// front); after a horizontal line's drag a callback gets the line, for the view to store its level.
#pragma once

#include <QObject>
#include <functional>
#include <string>

#include "graph/graph_mouse.h"

namespace qb {
class qTrace;
}

namespace qb::ui {

class TqGraphWidget;

class GraphPointerRouter final : public QObject
{
    Q_OBJECT

public:
    // The hint text as the graph wrote it (single-byte), and whether a Date Line drag runs.
    using HintShown = std::function<void(const std::string &hint, bool dateLineDrag)>;
    // The Stop Loss or Start Gain line after its drag ended.
    using HorizontalLineDropped = std::function<void(qTrace &line)>;
    // Whether pointer moves act (the view: while it shows a stock).
    using MovesWanted = std::function<bool()>;

    // Watches the widget's mouse for as long as the router lives (the widget outlives it).
    explicit GraphPointerRouter(TqGraphWidget &widget);

    void setHintShown(HintShown hintShown) { hintShown_ = std::move(hintShown); }
    void setHorizontalLineDropped(HorizontalLineDropped dropped) { dropped_ = std::move(dropped); }
    void setMovesWanted(MovesWanted wanted) { movesWanted_ = std::move(wanted); }

    GraphMouse::Drag drag() const { return mouse_.drag(); }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void pressed(int x, int y);
    void moved(int x, int y);
    void released(int x, int y);

    TqGraphWidget &widget_;
    GraphMouse mouse_;
    std::string hint_; // the last hint, which the graph leaves as it is off the bars
    HintShown hintShown_;
    HorizontalLineDropped dropped_;
    MovesWanted movesWanted_;
};

} // namespace qb::ui
