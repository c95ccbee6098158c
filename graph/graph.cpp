// The graph's construction, data links, paint lock, properties and margins.
#include "graph/graph.h"

#include <algorithm>

#include "database/trace_styles.h"
#include "platform/notifier.h"

namespace qb {
namespace {

constexpr std::int32_t kLeftMargin = 10, kRightMargin = 40, kBottomMargin = 30;

TColor gridColour(Registry &registry)
{
    // Only the colour of the grid-lines style is used; the width it reports is dropped.
    std::int32_t width = 0;
    return GetTraceStyle(registry, TraceStyle::GridLines, width);
}

} // namespace

// The grid colour is read from the trace styles once here; RefreshColours reads it again.
TqGraph::TqGraph(const GraphEnvironment &env)
    : env_(env)
    , traces_(std::make_unique<qGraphTraces>(this, env.registry))
    , FForeColor(gridColour(env.registry))
{}

TqGraph::~TqGraph() = default;

// Bookmarks point into the previous data set, so each is dropped and rebuilt against the new one.
void TqGraph::SetDataSource(GraphDataSet *data)
{
    data_ = data;
    FFirstVisibleBookmark.reset();
    FWeekStartBookmark.reset();
    FWeekEndBookmark.reset();
}

std::int32_t TqGraph::AddDataSource(GraphDataSet &data)
{
    overlays_.push_back(&data);
    // Numbers start at 1 because 0 names the main link in DataLink.
    return static_cast<std::int32_t>(overlays_.size());
}

GraphDataSet *TqGraph::DataLink(std::int32_t dataSource) const
{
    if (dataSource == 0)
        return data_;
    // Overlay n is stored at index n - 1; with two overlays, 3 or -1 gives nullptr instead of an
    // out-of-range read.
    if (dataSource < 0 || dataSource > OverlayCount())
        return nullptr;
    return overlays_[static_cast<std::size_t>(dataSource) - 1];
}

void TqGraph::BeginUpdate()
{
    ++FPaintLock;
    // Forgetting the window makes the first paint after the lock place it again.
    FFirstVisibleBookmark.reset();
}

void TqGraph::EndUpdate()
{
    if (FPaintLock > 0)
        --FPaintLock;
}

void TqGraph::repaint()
{
    env_.host.Repaint();
}

void TqGraph::report(MessageKind kind, std::string_view caption, std::string_view text)
{
    if (paintMessages_)
        paintMessages_->add(kind, caption, text);
    else
        env_.notifier.show(kind, caption, text, Answer::Ok);
}

void TqGraph::SetTimeBase(std::int32_t timeBase)
{
    if (timeBase == FTimeBase)
        return;
    FTimeBase = timeBase;
    FRescale = true;
    repaint();
}

namespace {

// Stores the value and tells whether it changed.
template<class T>
bool change(T &member, const T &value)
{
    if (member == value)
        return false;
    member = value;
    return true;
}

} // namespace

void TqGraph::SetKind(TqGraphKind kind)
{
    if (change(FKind, kind))
        repaint();
}

void TqGraph::SetShowText(bool show)
{
    if (change(FShowText, show))
        repaint();
}

void TqGraph::SetBorderStyle(TBorderStyle style)
{
    if (change(FBorderStyle, style))
        repaint();
}

void TqGraph::SetForeColor(TColor colour)
{
    if (change(FForeColor, colour))
        repaint();
}

void TqGraph::SetBackColor(TColor colour)
{
    if (change(FBackColor, colour))
        repaint();
}

// Unlike the property setters, the new size asks for no repaint.
void TqGraph::SetSize(std::int32_t width, std::int32_t height)
{
    width_ = width;
    height_ = height;
}

void TqGraph::Rescale()
{
    FRescale = true;
    repaint();
}

void TqGraph::RefreshColours()
{
    FForeColor = gridColour(env_.registry);
    traces_->RefreshStyles();
    repaint();
}

void TqGraph::ResetMargins()
{
    FLeftMargin = kLeftMargin;
    FRightMargin = kRightMargin;
    FBottomMargin = kBottomMargin;
    // Only the first bar trace counts: when one exists, the scroll bar's left edge returns to the
    // default margin.
    for (int i = 0; i < traces_->Count(); ++i) {
        if (traces_->Item(i)->TraceType() == TrBar) {
            GraphScrollBar bar = FScrollBar;
            bar.left = kLeftMargin;
            updateScrollBar(bar);
            break;
        }
    }
}

void TqGraph::updateScrollBar(const GraphScrollBar &bar)
{
    // The host hears only of states that differ from the current one.
    if (change(FScrollBar, bar))
        env_.host.ScrollBarChanged(FScrollBar);
}

void TqGraph::setScrollBar(std::int32_t position, std::int32_t min, std::int32_t max)
{
    GraphScrollBar bar = FScrollBar;
    bar.min = min;
    // Raising max to at least min keeps std::clamp's lower bound at or below its upper bound. For
    // example, min 5 and max 2 give max 5, so position 9 becomes 5; min 0 and max 4 hold position
    // 9 to 4.
    bar.max = std::max(min, max);
    bar.position = std::clamp(position, bar.min, bar.max);
    updateScrollBar(bar);
}

} // namespace qb
