// One paint of the price graph: the walk over the visible records (or weeks) from the first visible one
// to the right edge of the plot, handing each record to each trace. It owns the frame of the walk (the
// plot rectangle, the trace layout, the first-record, per-record and closing passes, the date label
// slots, the grid and the labels); how each kind of trace draws a record, and the drawn lines, are
// its other two parts (trace_drawing.cpp, drawn_lines.cpp). It lives for one paint only.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "graph/canvas.h"
#include "graph/graph.h"

namespace qb {

class PriceGraphPainter
{
public:
    PriceGraphPainter(TqGraph &graph, Canvas &canvas);
    // Draws the price graph into the rectangle; a failure is reported under "PaintAsXY" with the
    // step reached, and the rest of the picture is not drawn.
    void paint(const Rect &rect);

private:
    // Prices of a bar: of the record, or of the week on the weekly time base.
    struct Prices
    {
        float open = 0, low = 0, high = 0, close = 0;
    };

    // ---- the frame (price_graph_painter.cpp) ----
    void placeWindow(const Rect &rect);
    // Leaves out the traces that name a master or a data link that is not there.
    void checkTraces();
    bool left(int position) const { return skipped_[static_cast<std::size_t>(position)] != 0; }
    void layOut();
    void firstRecordPass();
    void recordLoop();
    void closingPass();
    // The main data set's next record (after the week drawn), the overlays following it.
    void advance();
    void noteDateLabel();
    void DrawGrid();
    void PaintLabels();
    void labelTrace(const qTrace &trace, std::int32_t halfHeight);

    // ---- the traces (trace_drawing.cpp) ----
    // A drawn line's value, otherwise the trace's column on the current record of its data set.
    float pointValue(const qTrace &trace) const;
    // What the trace shows on the current record: on the weekly time base a volume bar shows the
    // week's sum, otherwise the point value.
    float traceValue(const qTrace &trace);
    // Calls f on each record of the week being drawn (daily: the current record) and comes back to
    // the week's first record.
    template<class F>
    void forEachRecordOfWeek(F f);
    static bool drawsRecord(const qTrace &trace, float value);
    void drawRecord(qTrace &trace, float value);
    void drawFirstRecord(qTrace &trace, float value);
    void drawPlainLine(qTrace &trace, float value);
    void drawRsi(qTrace &trace, float value);
    void drawAverage(qTrace &trace, float value);
    void drawBands(qTrace &trace, float value);
    void drawAverageAndBands(qTrace &trace, float value);
    void drawMacd(qTrace &trace, float value);
    void drawMacdHistogram(qTrace &trace, float value);
    void drawDirectionalMovement(qTrace &trace, float value);
    void drawNextX(qTrace &trace, float value);
    void drawVolumeBar(qTrace &trace, float value, std::int32_t slot);
    void drawOhlcBar(qTrace &trace, float open, std::int32_t x, bool firstRecord);
    void drawCandle(qTrace &trace, float open, bool firstRecord);
    Prices prices(const qTrace &trace, float open);
    double weekSum(int field);
    // A segment from (x1, y1) to (x2, y2) in the pen given.
    void segment(TColor colour,
                 std::int32_t width,
                 std::int32_t x1,
                 std::int32_t y1,
                 std::int32_t x2,
                 std::int32_t y2);
    // The middle of the slot being drawn, where line traces put their points.
    std::int32_t mid() const;
    // Where a bar of width w starts in the slot: centred when the slot is wider.
    std::int32_t barStart(std::int32_t slot) const;

    // ---- the drawn lines (drawn_lines.cpp) ----
    void dateLineRecord(qTrace &line);
    void horizontalLineRecord(qTrace &line);
    void dateToDateRecord(qTrace &line);
    void closeDateLine(qTrace &line);
    void closeHorizontalLine(qTrace &line);
    void closeDateToDate(qTrace &line);
    // Whether the record (weekly: a record of the week) is dated on the day.
    bool coversDay(double day);
    const Rect &masterArea(const qTrace &trace) const;
    void triangle(TColor colour, Point a, Point b, Point c);

    TqGraph &g_;
    Canvas &c_;
    GraphDataSet *data_;
    qGraphTraces &traces_;
    std::vector<char> skipped_; // per list position: left out of this paint
    int step_ = 1;              // the step reached, shown in the failure message
    Rect plot_;
    std::int32_t w_ = 1;        // the bar width
    std::int32_t slotX_ = 0;    // left x of the slot of the current record or week
    std::int32_t currentX_ = 0; // the largest x a trace reached
    std::int32_t rightLimit_ = 0;
    std::int32_t nextGridX_ = 0, gridStep_ = 0;
    std::size_t nextLabelSlot_ = 1;
    double weekEnd_ = 0;   // Saturday of the week being drawn (weekly time base)
    double firstDate_ = 0; // the first visible record's date
};

} // namespace qb
