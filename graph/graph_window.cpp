// The graph's window of visible records: its placement, the week being drawn, scrolling, the record
// under an x pixel, zoom and the Date Line moves.
#include "graph/geometry.h"
#include "graph/graph.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <limits>
#include <string>

#include "graph/week_walk.h"
#include "platform/errors.h"
#include "platform/notifier.h"

namespace qb {
namespace {

// Records the daily window leaves free right of the current record when records remain on its left.
constexpr int kFreeBarsRight = 4;

// Puts the step number first, so an error report shows how far the caller got.
std::string stepText(int step, const std::exception &e)
{
    return std::to_string(step) + " " + exceptionText(e);
}

} // namespace

// step records the last stage reached, for the error text. Empty data clears the bookmark and sets
// the scroll bar to 0, 0, 0.
bool TqGraph::SetFirstVisibleDate(std::int32_t width)
{
    int step = 6;
    try {
        GraphDataSet *data = data_;
        if (!data || data->IsEmpty()) {
            FFirstVisibleBookmark.reset();
            setScrollBar(0, 0, 0);
            return true;
        }
        // Each week costs XStep pixels. With XStep 10 and width 53, the totals 10 to 50 fit, and
        // the sixth week reaches 60 > 50, so it is bookmarked with fit 6. The walk goes on to the
        // start only to count total.
        if (weekly()) {
            // Count weeks back from the current record; the window starts where they overflow it.
            step = 7;
            std::int64_t used = 0;
            bool found = false;
            std::int32_t fit = 0, total = 0;
            while (!data->Bof()) {
                if (!found) {
                    step = 8;
                    used += XStep;
                    if (used > std::int64_t{width} - 3) {
                        step = 9;
                        found = true;
                        FFirstVisibleBookmark = data->GetBookmark();
                    }
                    ++fit;
                }
                step = 10;
                ++total;
                step = 13;
                walkWeekBack(*data);
            }
            // All weeks fit, so the window starts at the record where the walk stopped.
            if (!found) {
                step = 15;
                FFirstVisibleBookmark = data->GetBookmark();
            }
            step = 16;
            setScrollBar(total - fit, 0, total);
        } else {
            // With XStep 10, width 50 and RecNo 100, five records fit. Records remain on the left,
            // so bars drops to 1 and the cursor moves back one record.
            step = 17;
            std::int32_t before = data->RecNo();
            std::int64_t used = 0;
            std::int32_t bars = 0;
            while (used < width && before > 0) {
                --before;
                used += XStep;
                ++bars;
            }
            if (bars > 2 && before > 0)
                bars -= kFreeBarsRight;
            data->MoveBy(-bars);
            setScrollBar(data->RecordCount() - bars, 0, data->RecordCount());
            step = 18;
            FFirstVisibleBookmark = data->GetBookmark();
        }
        return true;
    } catch (const std::exception &e) {
        report(MessageKind::Error, "SetFirstVisibleDate", stepText(step, e));
        return false;
    }
}

// Leaves the cursor back at the week's start. On success, date holds the date of the last record
// of the week.
bool TqGraph::SetStartandEndOfWeekBookmark(double &date)
{
    GraphDataSet *data = data_;
    if (!data || data->IsEmpty())
        return false;
    int step = 0;
    try {
        FWeekStartBookmark = data->GetBookmark();
        date = data->date();
        step = 48;
        walkWeekForward(*data);
        // At the end of the data, the walk already stands on the week's last record, so no step
        // back is taken.
        if (!data->Eof()) {
            step = 49;
            data->Prior();
        }
        step = 50;
        FWeekEndBookmark = data->GetBookmark();
        step = 51;
        date = data->date();
        data->GotoBookmark(*FWeekStartBookmark);
        return true;
    } catch (const std::exception &e) {
        report(MessageKind::Error, "SetStartandEndOfWeekBookmark", stepText(step, e));
        return false;
    }
}

// For daily data, position becomes the count MoveBy returns, so it reflects a move cut short at
// the end of the data.
void TqGraph::ScrollBarScroll(std::int32_t &position)
{
    GraphDataSet *data = data_;
    if (!data)
        return;
    position = std::clamp(position, FScrollBar.min, FScrollBar.max);
    data->First();
    if (weekly()) {
        for (std::int32_t week = 0; week < position && !data->Eof(); ++week)
            walkWeekForward(*data);
    } else {
        position = data->MoveBy(position);
    }
    if (data->Eof()) {
        // Past the last record: the window ends at the last record, as a rescale places it.
        FFirstVisibleBookmark.reset();
        FRescale = true;
    } else {
        FFirstVisibleBookmark = data->GetBookmark();
        FRescale = false;
    }
    GraphScrollBar bar = FScrollBar;
    bar.position = position;
    updateScrollBar(bar);
    repaint();
}

// A zero or negative XStep counts as 1, to avoid dividing by zero. With the hundredth rule, an
// offset of 25 and a step of 10 give 2.5, which becomes 3, while 2.005 stays 2. A negative offset
// truncates toward zero and never gets the +1.
std::int64_t TqGraph::barUnderX(std::int32_t x, bool hundredthRule) const
{
    const std::int64_t offset = std::int64_t{x} - XOrigin;
    const std::int64_t step = std::max(XStep, 1);
    if (!hundredthRule)
        return offset / step;
    const double bars = static_cast<double>(offset) / static_cast<double>(step);
    const double whole = std::trunc(bars);
    return static_cast<std::int64_t>(whole) + (bars - whole > 0.01 ? 1 : 0);
}

// For daily data, the count is clamped to int32 for MoveBy. A zero or negative count moves nothing
// for weekly data.
void TqGraph::moveBars(std::int64_t bars, bool backToLastWeek)
{
    GraphDataSet &data = *data_;
    if (!weekly()) {
        data.MoveBy(clampToInt32(bars));
        return;
    }
    for (std::int64_t week = 0; week < bars && !data.Eof(); ++week) {
        // Taken before the step, from the date of the week about to be passed.
        const double saturdayBefore = graphWeekEnd(data.date()) - 7;
        walkWeekForward(data);
        if (!data.Eof() || !backToLastWeek)
            continue;
        // The bar lies past the last week: back to that week's first record, the first one dated
        // after the Saturday before it.
        while (!data.Bof()) {
            if (!(std::floor(data.date()) > saturdayBefore)) {
                data.Next();
                break;
            }
            data.Prior();
        }
        return;
    }
}

// Starts from the first visible record, or the first record when none is bookmarked. It leaves the
// data cursor on the record under x.
bool TqGraph::GetXDate(std::int32_t x, double &date)
{
    GraphDataSet *data = data_;
    if (!data || data->IsEmpty())
        return false;
    if (FFirstVisibleBookmark) {
        try {
            data->GotoBookmark(*FFirstVisibleBookmark);
        } catch (const std::exception &e) {
            env_.notifier.error("GetXDate", std::string("Location Error - ") + e.what());
            return false;
        }
    } else {
        data->First();
    }
    moveBars(barUnderX(x, true), true);
    date = data->date();
    return true;
}

std::int32_t TqGraph::paintBarWidth() const
{
    return std::clamp(OneXWidth, 1, kMaxBarWidth);
}

// The last trace in list order with both MasterTrace and MasterGrid at -1 decides. With w 4, bars
// give 12 and candles give 13; any other type keeps 4.
std::int32_t TqGraph::paintBarStep() const
{
    const std::int32_t w = paintBarWidth();
    std::int32_t step = w;
    for (int i = 0; i < traces_->Count(); ++i) {
        const qTrace &trace = *traces_->Item(i);
        if (trace.MasterTrace != -1 || trace.MasterGrid != -1)
            continue;
        if (trace.TraceType() == TrOpenLowHighClose)
            step = 3 * w;
        else if (trace.TraceType() == TrCandle)
            step = 3 * w + 1;
    }
    return step;
}

// The window is recomputed only when trace 0 exists and the current date is found; the repaint
// happens either way.
void TqGraph::ZoomIn()
{
    if (OneXWidth < std::numeric_limits<std::int32_t>::max())
        ++OneXWidth;
    const qTrace *first = traces_->Item(0);
    if (data_ && first && data_->Locate(FCurrentDate)) {
        XStep = paintBarStep();
        const Rect &area = first->GetArea();
        SetFirstVisibleDate(clampToInt32(std::int64_t{area.right} - area.left));
    }
    repaint();
}

void TqGraph::ZoomOut()
{
    // Width stops at 1. XStep and the window are not recomputed here.
    if (OneXWidth <= 1)
        return;
    --OneXWidth;
    repaint();
}

// For each vertical line with Lastx 1 whose date is found in the main data, it moves the main data
// by step records and then writes the date of the line's link. It repaints once if any line moved.
bool TqGraph::moveDateLines(int step)
{
    GraphDataSet *data = data_;
    if (!data)
        return false;
    bool moved = false;
    for (int i = 0; i < traces_->Count(); ++i) {
        qTrace &line = *traces_->Item(i);
        if (line.TraceType() != TrVertical || line.Lastx != 1)
            continue;
        GraphDataSet *link = DataLink(line.DataSource);
        if (!link || !data->Locate(line.FloatValue))
            continue;
        data->MoveBy(step);
        line.FloatValue = static_cast<float>(link->date());
        moved = true;
    }
    if (moved)
        repaint();
    return moved;
}

bool TqGraph::MoveDateLineBack()
{
    return moveDateLines(-1);
}

void TqGraph::MoveDateLineForward()
{
    moveDateLines(1);
}

} // namespace qb
