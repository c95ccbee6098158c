// The graph widget: the frame painted on request, the scroll bar, the messages after a paint.
#include "ui/graph/graph_widget.h"

#include <QPainter>
#include <QScrollBar>
#include <QSignalBlocker>
#include <algorithm>
#include <vector>

#include "graph/graph_messages.h"
#include "ui/graph/qpainter_canvas.h"

namespace qb::ui {

TqGraphWidget::TqGraphWidget(Registry &registry,
                             Notifier &notifier,
                             const LocaleFormat &locale,
                             GraphLights *lights,
                             QWidget *parent)
    : QWidget(parent)
    , notifier_(notifier)
    , scrollBar_(new QScrollBar(Qt::Horizontal, this))
    , graph_(GraphEnvironment{registry, notifier, locale, *this, lights})
{
    // The paint covers every pixel with the frame, so Qt need not clear the background before each
    // paint.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setMouseTracking(true);
    scrollBar_->hide();
    // Brings the bar to the graph's scroll state before the signal is connected; the blocker
    // inside ScrollBarChanged keeps this from reaching the graph as a scroll.
    ScrollBarChanged(graph_.ScrollBar());
    connect(scrollBar_, &QScrollBar::valueChanged, this, &TqGraphWidget::scrolled);
    resize(100, 100);
}

TqGraphWidget::~TqGraphWidget() = default;

Canvas &TqGraphWidget::frameCanvas()
{
    // A drag's feedback draws over the current picture, so a pending repaint is carried out before
    // the canvas is handed out.
    if (!canvas_ || framePending_)
        paintFrame();
    return *canvas_;
}

void TqGraphWidget::Repaint()
{
    // Only marks the frame stale; the paint waits for the next draw or frameCanvas, so several
    // requests before one draw cost a single paint.
    framePending_ = true;
    update();
}

void TqGraphWidget::ScrollBarChanged(const GraphScrollBar &bar)
{
    // Without the blocker, setValue would emit valueChanged, and the graph's own scroll state
    // would come back to it through scrolled as a scroll.
    const QSignalBlocker quiet(scrollBar_);
    scrollBar_->setRange(bar.min, bar.max);
    scrollBar_->setPageStep(bar.largeChange);
    scrollBar_->setValue(bar.position);
    // A negative width from the graph gives an empty bar rather than an invalid geometry.
    scrollBar_->setGeometry(bar.left, 0, std::max(bar.width, 0), ScrollBarHeight());
    scrollBar_->setVisible(bar.visible);
}

std::int32_t TqGraphWidget::ScrollBarHeight() const
{
    return scrollBar_->sizeHint().height();
}

void TqGraphWidget::scrolled(int position)
{
    std::int32_t moved = position;
    graph_.ScrollBarScroll(moved);
}

void TqGraphWidget::paintFrame()
{
    // Cleared before painting, so a Repaint requested during Paint leaves the flag set and the
    // frame is painted again.
    framePending_ = false;
    if (!canvas_) {
        // At least 1 x 1, so a widget of width or height 0 still gets a valid image and canvas.
        frame_ = QImage(std::max(width(), 1), std::max(height(), 1), QImage::Format_RGB32);
        frame_.fill(Qt::black);
        canvas_ = std::make_unique<QPainterCanvas>(frame_);
    }
    graph_.SetSize(frame_.width(), frame_.height());
    std::vector<GraphMessage> messages = graph_.Paint(*canvas_);
    if (messages.empty())
        return;
    // Shown once the paint is over, never from inside it.
    QMetaObject::invokeMethod(
        this,
        [this, messages = std::move(messages)] { reportGraphMessages(notifier_, messages); },
        Qt::QueuedConnection);
}

void TqGraphWidget::paintEvent(QPaintEvent *)
{
    if (!canvas_ || framePending_)
        paintFrame();
    QPainter painter(this);
    painter.drawImage(0, 0, frame_);
}

void TqGraphWidget::resizeEvent(QResizeEvent *event)
{
    // The next paint makes a frame of the new size.
    canvas_.reset(); // the next paint makes a frame of the new size
    framePending_ = true;
    QWidget::resizeEvent(event);
}

} // namespace qb::ui
