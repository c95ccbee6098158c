// TqGraph, the price graph: the data links (the shown stock's price table and the overlays laid over
// it), the trace list, the paint lock, the time base (days or Sunday-to-Saturday weeks), the window of
// visible records with its scroll bar and zoom, the Date Line moves, the margins, the trace switching
// of the main toolbar, the scaling of the traces, the painting of the picture onto a Canvas and the
// signal lights of a day. It works only on the main thread and moves the cursors of the data sets it
// shows. A GraphHost (the widget that shows it) takes its repaint requests, mirrors its scroll bar and
// shows the messages a paint met after the paint; other messages go to the Notifier.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "graph/canvas.h"
#include "graph/colour.h"
#include "graph/graph_data_set.h"
#include "graph/graph_lights.h"
#include "graph/graph_messages.h"
#include "graph/graph_traces.h"
#include "graph/trace.h"
#include "platform/locale_format.h"

namespace qb {

class Notifier;
class Registry;
struct TechniqueParameters;
class PriceGraphPainter;
class GannLines;

enum TqGraphKind : std::uint8_t { gkText, gkPie, gkXY };
enum TBorderStyle : std::uint8_t { bsNone, bsSingle };

// The horizontal scroll bar along the graph's top edge, as state the host mirrors.
struct GraphScrollBar
{
    bool visible = false;
    std::int32_t left = 10;
    std::int32_t width = 121;
    std::int32_t position = 0;
    std::int32_t min = 0;
    std::int32_t max = 100;
    std::int32_t largeChange = 40;
    friend bool operator==(const GraphScrollBar &, const GraphScrollBar &) = default;
};

class GraphHost
{
public:
    // The graph wants to be painted again (the paint itself is the host's to run).
    virtual void Repaint() = 0;
    // The scroll bar's state changed.
    virtual void ScrollBarChanged(const GraphScrollBar &bar) = 0;
    // The scroll bar's height: the room painting leaves above the plot while the bar is shown.
    virtual std::int32_t ScrollBarHeight() const = 0;

protected:
    ~GraphHost() = default;
};

struct GraphEnvironment
{
    Registry &registry; // the trace styles
    Notifier &notifier;
    LocaleFormat locale;
    GraphHost &host;
    GraphLights *lights = nullptr; // the toolbar's technique lights; none where no toolbar shows them
};

// The toolbar's trace codes 0 to 34: each switches one trace (or the MACD pair) on or off.
using GraphTraceCode = std::uint32_t;
inline constexpr GraphTraceCode kLastGraphTraceCode = 34;

// The toolbar's saved state: byte b is 1 when toolbar button b + 1 was down.
inline constexpr std::size_t kGraphDisplayOptionsSize = 35;
using GraphDisplayOptions = std::array<std::uint8_t, kGraphDisplayOptionsSize>;
// The record, when the bytes are exactly its size.
std::optional<GraphDisplayOptions> graphDisplayOptionsFromBytes(std::span<const std::uint8_t> bytes);

class TqGraph final : public TraceOwner
{
public:
    explicit TqGraph(const GraphEnvironment &env);
    ~TqGraph();
    TqGraph(const TqGraph &) = delete;
    TqGraph &operator=(const TqGraph &) = delete;

    // ---- data links -------------------------------------------------------------------------
    // The main link: the shown stock's price table. A new data set drops every bookmark into the old.
    GraphDataSet *GetDataSource() const { return data_; }
    void SetDataSource(GraphDataSet *data);
    // Adds an overlay link and returns its number (1, 2, 3, ...), which overlay traces store in their
    // DataSource. Links are never removed.
    std::int32_t AddDataSource(GraphDataSet &data);
    int OverlayCount() const { return static_cast<int>(overlays_.size()); }
    // The data set a trace's DataSource names: 0 the main link, n the overlay link n; nullptr when
    // none is there.
    GraphDataSet *DataLink(std::int32_t dataSource) const;

    // ---- paint lock -------------------------------------------------------------------------
    // Painting draws nothing while the lock is above 0. Taking it drops the window, so the first paint
    // after it places the window anew.
    void BeginUpdate();
    void EndUpdate(); // never below 0
    std::int32_t PaintLock() const { return FPaintLock; }

    // ---- properties (each setter repaints only when the value changes) ----------------------
    std::int32_t TimeBase() const { return FTimeBase; } // 0 days, 1 (or any other) weeks
    void SetTimeBase(std::int32_t timeBase);            // a change also asks for a rescale
    TqGraphKind Kind() const { return FKind; }
    void SetKind(TqGraphKind kind);
    bool ShowText() const { return FShowText; }
    void SetShowText(bool show);
    TBorderStyle BorderStyle() const { return FBorderStyle; }
    void SetBorderStyle(TBorderStyle style);
    TColor ForeColor() const { return FForeColor; } // the grid colour
    void SetForeColor(TColor colour);
    TColor BackColor() const { return FBackColor; }
    void SetBackColor(TColor colour);
    qGraphTraces &Traces() { return *traces_; }
    const qGraphTraces &Traces() const { return *traces_; }
    std::int32_t Width() const { return width_; }
    std::int32_t Height() const { return height_; }
    void SetSize(std::int32_t width, std::int32_t height);

    TColor Color = clBtnFace;   // the control's own colour: the pie's surround
    std::int32_t OneXWidth = 1; // the zoom: pixels per unit of bar width
    std::int32_t XStep = 1;     // pixels per bar (a record, or a week); painting sets it
    std::int32_t XOrigin = 0;   // x where the first bar's slot begins; painting sets it

    // ---- repaint requests -------------------------------------------------------------------
    // The next paint places the window so that the last record is drawn at the right.
    void Rescale();
    bool RescalePending() const { return FRescale; }
    // The grid colour and every trace's colours and widths anew from the trace styles.
    void RefreshColours();
    void ResetMargins() override;

    // ---- the window of visible records ------------------------------------------------------
    // From the main data set's current record, the first visible record such that the bars up to the
    // current one fill `width` pixels (daily: leaving 4 bars free on the right when records remain on
    // the left), and the scroll bar. False when an error was reported.
    bool SetFirstVisibleDate(std::int32_t width);
    std::optional<GraphDataSet::Bookmark> FirstVisibleBookmark() const
    {
        return FFirstVisibleBookmark;
    }
    // Weekly: the current record starts the week being drawn; the cursor comes back to it, and `date`
    // gets the date of the week's last record. False when there is no record or an error was reported.
    bool SetStartandEndOfWeekBookmark(double &date);
    // The scroll bar moved: the window starts `position` records (or weeks) after the first; a position
    // that reaches the end places the window as a rescale does.
    void ScrollBarScroll(std::int32_t &position);
    const GraphScrollBar &ScrollBar() const { return FScrollBar; }
    // The date of the record (or the first record of the week) under the x pixel; past the last week,
    // the last week's first record. False when there is none or the window cannot be reached.
    bool GetXDate(std::int32_t x, double &date);
    // The date of the record a paint reached (the last one drawn after it); ZoomIn keeps it at the
    // right edge.
    double CurrentDate() const { return FCurrentDate; }
    void SetCurrentDate(double date) { FCurrentDate = date; }
    void ZoomIn();
    void ZoomOut();

    // ---- Date Line --------------------------------------------------------------------------
    // Every drawn vertical line one record back or forward; Back tells whether a line moved.
    bool MoveDateLineBack();
    void MoveDateLineForward();

    // ---- pointer interaction ----------------------------------------------------------------
    // The hit tests of a left press, on the handles of the Stop Loss and Start Gain lines and of the
    // Date Line: on a hit that line's drag starts and the canvas keeps its picture as the snapshot
    // the feedback draws over. BeginDrag starts a free-style drag from the point.
    bool SetIfInHorizontalLine(Canvas &canvas, std::int32_t x, std::int32_t y);
    bool SetIfInVerticalFromDate(Canvas &canvas, std::int32_t x, std::int32_t y);
    void BeginDrag(Canvas &canvas, std::int32_t x, std::int32_t y);
    // Whether a drag runs (from its start to its end).
    bool Dragging() const { return FDragging; }
    // The feedback while dragging: the snapshot back, then the dragged horizontal line with its
    // value, the Date Line, or the rubber band from the anchor.
    void DragHorizontalLine(Canvas &canvas, std::int32_t x, std::int32_t y);
    void DragDateLine(Canvas &canvas, std::int32_t x);
    void DragRubberBand(Canvas &canvas, std::int32_t x, std::int32_t y);
    // The drag ends: the horizontal line takes the price at y and the date at x (both 0 when y lies
    // off its area), the Date Line the date at x, a new free-style line runs from the anchor to the
    // point. A drop left of the bars, or on a graph that is no price graph, changes nothing.
    void SetHorizDateValue(std::int32_t x, std::int32_t y);
    void FinishDrawVerticalFromAnchorPoint(std::int32_t x);
    void FinishFreeStyleLine(std::int32_t x, std::int32_t y);
    // The horizontal line of the last horizontal drag; nullptr, reported, when the drag's position
    // no longer names one.
    qTrace *GetqTraceAnchor();
    // The hint for the pointer: a line's description over its handle, otherwise the bar's date and
    // prices and the values of the indicator traces. `text` stays as it is off the bars.
    void GetHintText(std::int32_t x, std::int32_t y, std::string &text);

    // ---- Gann and break-out lines -----------------------------------------------------------
    // Adds the Gann and break-out lines of the kinds asked for from the break-out columns, then
    // repaints; older lines stay.
    void AddGann(bool gannST, bool breakOutST, bool gannLT, bool breakOutLT);
    // From the record dated `fromDate`, the first of the next `maxCount` records whose HIGH lies
    // above (LOW below) the level: its date and how many records before it were passed. False when
    // there is no record of that date or none crosses; the cursor comes back.
    bool FindHighAbove(std::int32_t maxCount,
                       double &foundDate,
                       std::int32_t &count,
                       float level,
                       double fromDate);
    bool FindLowBelow(std::int32_t maxCount,
                      double &foundDate,
                      std::int32_t &count,
                      float level,
                      double fromDate);

    // ---- trace switching --------------------------------------------------------------------
    // Runs the code's on or off operation on the trace list, then repaints; an unknown code is
    // reported. Only the candlesticks switched on ask for a rescale.
    void ShowTrace(GraphTraceCode code, bool on);
    // Sets the bar width, adds the traces of the buttons the record has down, in button order, and
    // the Gann lines of the break-out buttons down.
    void ApplyDisplayOptions(const GraphDisplayOptions &record, std::int32_t width);

    // ---- painting ---------------------------------------------------------------------------
    // Paints the client area (Width() x Height()) onto the canvas: nothing while the paint lock is
    // held (the canvas keeps its picture); otherwise the canvas in clWindowFrame, then the picture of
    // the Kind inside the border. Returns the messages met, for the host to show after it.
    std::vector<GraphMessage> Paint(Canvas &canvas);
    // Positions the main and overlay data sets and sets Min, Max and Multiplier of every trace from
    // the values it will show: from the table's first record, or from the first visible one (also
    // without a first visible record, from the first). Leaves the main data set at its end.
    void InitialiseTraces(bool fromStart);
    // The trace's pixel rows (Lasty, Lasty1, Lasty2) for one value of its column.
    void SetTracePoint(qTrace &trace, float value);
    // A Date Line at x over the trace's area with its triangle handle below; Lastx becomes 1 and
    // Lasty1 the handle's x less 2.
    void DrawVerticalBar(Canvas &canvas, qTrace &trace, std::int32_t x);
    // The date texts under the six vertical grid lines as the last paint filled them ("0": none).
    static constexpr std::size_t kXAxisLabelCount = 6;
    const std::array<std::string, kXAxisLabelCount> &XAxisLabels() const { return FXAxisLabels; }
    // Whether the last paint showed the scroll bar, and the room it left above the plot for it.
    bool ShowScrollBar() const { return FShowScrollBar; }
    std::int32_t TopMargin() const { return FTopMargin; }

    // ---- signal lights ----------------------------------------------------------------------
    // The 22 lights on the main data set's current record, from its indicator columns and those of the
    // day or week before; the cursor comes back to the record. An unknown RSI state is added to the
    // messages; a missing column throws.
    void GetLights(const TechniqueParameters &parameters,
                   SignalLights &lights,
                   GraphMessages &messages);
    // The rules, each a function of plain values giving 'B', 'S' or 'H'; -1.0 (no value yet) and
    // values that are no number give 'H'.
    static char GetDmGlyph(float previous, float current);
    static char GetAverageGlyph(bool useBands, float previous, float current, float level);
    static char GetStopGlyph(float stop, float close);
    static char GetRsGlyph(float current);
    static char GetMacdGlyph(float current);

private:
    friend class PriceGraphPainter;
    friend class GannLines;

    bool weekly() const { return FTimeBase != 0; }
    void repaint();
    // A message: kept for the host while a paint runs, shown at once otherwise.
    void report(MessageKind kind, std::string_view caption, std::string_view text);
    void PaintAsText(Canvas &canvas, const Rect &rect);
    void PaintAsPie(Canvas &canvas, const Rect &rect);
    void PaintAsXY(Canvas &canvas, const Rect &rect);
    // Puts an overlay on the main data set's first date when its first record is another day.
    void alignOverlayAtFirst(GraphDataSet &overlay);
    // The zoom as painting uses it: OneXWidth held within 1 and a width no screen needs more of.
    static constexpr std::int32_t kMaxBarWidth = 1 << 12;
    std::int32_t paintBarWidth() const;
    void setScrollBar(std::int32_t position, std::int32_t min, std::int32_t max);
    void updateScrollBar(const GraphScrollBar &bar);
    // Pixels per bar as painting sets them: OneXWidth, three times it for open-low-high-close bars,
    // and one more for candles.
    std::int32_t paintBarStep() const;
    // The bar under x counted from the first visible one: whole bars, or (the date rule) one more when
    // x lies more than a hundredth into a bar.
    std::int64_t barUnderX(std::int32_t x, bool hundredthRule) const;
    // Moves the main data set `bars` records (or weeks) forward; weekly, a walk past the last week
    // comes back to that week's first record when backToLastWeek is set, else stays on the last.
    void moveBars(std::int64_t bars, bool backToLastWeek);
    bool moveDateLines(int step);
    // Puts the main data set on the record under x from the first visible one (the drags' rule:
    // weekly, the last record past the last week). False when there is no record.
    bool gotoRecordUnderX(std::int32_t x);
    // Takes the snapshot and starts a drag.
    void startDrag(Canvas &canvas);
    // Ends the drag; false when the drop lies where it changes nothing.
    bool endDrag(std::int32_t x);
    // The trace at a drag position when it is of the type; nullptr otherwise.
    qTrace *draggedLine(std::int32_t position, qTraceType type);
    template<class Crosses>
    bool findCrossing(std::int32_t maxCount,
                      double &foundDate,
                      std::int32_t &count,
                      double fromDate,
                      Crosses crosses);

    GraphEnvironment env_;
    std::unique_ptr<qGraphTraces> traces_;
    GraphDataSet *data_ = nullptr;
    std::vector<GraphDataSet *> overlays_;

    std::int32_t FTimeBase = 0;
    TqGraphKind FKind = gkPie;
    bool FShowText = true;
    TBorderStyle FBorderStyle = bsSingle;
    TColor FForeColor = clWhite;
    TColor FBackColor = clBtnFace;
    std::int32_t width_ = 100, height_ = 100;

    double FCurrentDate = 0;
    std::int32_t FPaintLock = 0;
    bool FRescale = true;
    std::int32_t FLeftMargin = 10, FRightMargin = 40, FBottomMargin = 30;
    std::optional<GraphDataSet::Bookmark> FFirstVisibleBookmark;
    std::optional<GraphDataSet::Bookmark> FWeekStartBookmark, FWeekEndBookmark;
    GraphScrollBar FScrollBar;
    std::int32_t FTopMargin = 0;
    bool FShowScrollBar = false;
    std::array<std::string, kXAxisLabelCount> FXAxisLabels;
    GraphMessages *paintMessages_ = nullptr; // while a paint runs

    // The drag: its start point, or for a horizontal line its right edge and the line's position;
    // the Date Line's position.
    std::int32_t FDragAnchorX = 0, FDragAnchorY = 0, FDragDateLine = 0;
    bool FDragging = false; // the canvas holds the snapshot
};

} // namespace qb
