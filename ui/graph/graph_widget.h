// TqGraphWidget: the widget that shows a price graph. It hosts a core TqGraph: a repaint the graph asks
// for paints the picture into a frame (a QImage, through the QPainter canvas) the next time the widget
// is drawn, and the widget shows that frame; the messages a paint met are shown after it. During a drag
// the frame is the snapshot the graph's feedback draws over. The scroll bar along the top edge mirrors
// the graph's scroll state and moves its window.
//
// The stock view puts one on its Graph page, gives the graph its data links and traces, calls
// graph().Rescale() when it shows a stock or is resized, and routes the mouse through a
// GraphPointerRouter.
#pragma once

#include <QImage>
#include <QWidget>
#include <memory>

#include "graph/graph.h"

class QScrollBar;

namespace qb {
class Notifier;
class Registry;
} // namespace qb

namespace qb::ui {

class QPainterCanvas;

class TqGraphWidget final : public QWidget, public GraphHost
{
    Q_OBJECT

public:
    // The graph reads its trace styles from the registry, reports to the notifier and hands its
    // signal lights to `lights` (none: no lights shown).
    TqGraphWidget(Registry &registry,
                  Notifier &notifier,
                  const LocaleFormat &locale,
                  GraphLights *lights = nullptr,
                  QWidget *parent = nullptr);
    ~TqGraphWidget() override;

    TqGraph &graph() { return graph_; }
    QScrollBar &scrollBar() { return *scrollBar_; }

    // The canvas over the frame, the frame painted anew first when the graph asked for it.
    Canvas &frameCanvas();
    // The frame as it stands: the last paint, or a drag's feedback over it.
    const QImage &frame() const { return frame_; }
    // Shows the frame again after a drag's feedback changed it.
    void showFrame() { update(); }

    // GraphHost
    void Repaint() override;
    void ScrollBarChanged(const GraphScrollBar &bar) override;
    std::int32_t ScrollBarHeight() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void paintFrame();
    void scrolled(int position);

    Notifier &notifier_;
    QScrollBar *scrollBar_;
    QImage frame_;
    std::unique_ptr<QPainterCanvas> canvas_;
    TqGraph graph_;
    bool framePending_ = true;
};

} // namespace qb::ui
