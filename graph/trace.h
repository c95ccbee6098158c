// One drawable element of the price graph: the price bars, the volume bars, an indicator line with or
// without its bands, or a line drawn over the prices (Stop Loss, Start Gain, Date Line, free-style,
// Gann and break-out lines). A trace holds no data of its own: it names a column of one of the graph's
// data sets and carries what drawing that column needs: its kind, colours and pen widths, its value
// range, its area in pixels, its grid steps, and the list positions of the traces whose scale or area
// it shares. The trace list makes, changes and removes traces; scaling, painting and the pointer
// operations read and write their members directly.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "graph/colour.h"
#include "graph/geometry.h"

namespace qb {

enum qTraceType : std::uint8_t {
    TrLine,                // a line through the column's values
    TrOpenLowHighClose,    // open-low-high-close bars from the four price columns
    TrBar,                 // a vertical bar per record
    TrCandle,              // candlesticks from the four price columns
    TrNextX,               // each value as a dash across the next record's position (a stop level)
    TrDirectionalMovement, // +DI, -DI and ADX of a directional-movement column
    TrRsi,                 // the relative strength index of an RSI column
    TrBreakOut,
    TrGann,
    TrMae,
    TrHorizFromDate, // a horizontal line at FloatValue from DateValue on
    TrDateToDate,    // a line from (DateValue, FloatValue) to (DateValue1, FloatValue1)
    TrVertical,      // a vertical line at the date FloatValue
    TrMacdHistogram,
    TrMacd,          // the MACD line and its signal line
    TrMvgAvg,        // an average without bands
    TrBoll,          // only the two band lines of an average
    TrMvgAvgAndBoll, // an average and its two band lines
};
std::string_view traceTypeName(qTraceType type);

enum qTraceYLabels : std::uint8_t { TrNoYLabels, TrLeftYLabels, TrRightYLabels };

// What a trace asks of the graph that holds it: new margins when it becomes price bars or candles or
// takes value labels on the right.
class TraceOwner
{
public:
    virtual void ResetMargins() = 0;

protected:
    ~TraceOwner() = default;
};

class qTrace
{
public:
    explicit qTrace(TraceOwner *owner)
        : OwnerGraph(owner)
    {}

    std::int32_t Spareint = 0;
    bool ValidData = true;       // painting: Lastx/Lasty hold a point to continue from
    std::int32_t DataSource = 0; // 0 the graph's main data link, n > 0 its overlay link n
    bool UseGivenMaxMin = false; // scaling leaves Min and Max alone
    std::int32_t FieldIndex = 0; // the column read; -1 for a drawn line
    float Min = 0, Max = 0;
    float FloatValue = 0, FloatValue1 = 0; // a drawn line's values (prices, or the Date Line's day)
    double DateValue = 0, DateValue1 = 0;  // a drawn line's dates
    std::int32_t Lastx = 0, Lasty = 0, Lasty1 = 0, Lasty2 = 0; // painting state
    std::int32_t Width = 1, Width1 = 1, Width2 = 1;            // pens of the three colours
    std::int32_t Yinc = 0;                                     // pixels per grid row (4 rows)
    std::int32_t Xinc = 0;                                     // pixels per grid column (5 columns)
    std::int32_t MasterTrace = -1; // list position whose scale and area this trace shares; -1 none
    std::int32_t MasterGrid = -1;  // list position whose area this trace is placed in; -1 none
    bool Grid = false;
    std::int32_t TraceSize = 0;    // which part of the plot or of the master's area it occupies
    std::int32_t DrawPosition = 0; // handle of a horizontal line: 0 Stop Loss, 1 Start Gain
    TColor TraceColor = 0, TraceColor1 = 0, TraceColor2 = 0;
    float Multiplier = 1.0f; // a value drawn at y stands for the plotted value times Multiplier
    TraceOwner *OwnerGraph;
    std::string Description;

    qTraceType TraceType() const { return FTraceType; }
    // Bars and candles make the owner reset its margins.
    void SetTraceType(qTraceType type);
    qTraceYLabels YAxisLabels() const { return FYAxisLabels; }
    // Labels on the right make the owner reset its margins.
    void SetYAxisLabels(qTraceYLabels labels);

    // The y pixel of a value in the area: bottom at or below Min, top at or above Max, else one
    // pixel above the straight proportion. A value that is no number lands on the bottom.
    std::int32_t ValueToPixel(float value) const;
    // The value a y pixel stands for, in single precision: 0 on or above the area's top row; below
    // the bottom the values fall under Min.
    float PixelToValue(std::int32_t y) const;
    // Area and grid steps of a trace without master in the graph's plot rectangle: by TraceSize the
    // upper three quarters (3), the lowest quarter (6), the lowest eighth (7) or the whole rectangle;
    // without a master trace the grid is then fitted 5 columns wide and 4 rows high, ending at least
    // 3 pixels inside the rectangle's right and bottom edges.
    void PlaceInRect(const Rect &plot);
    // Area and grid steps in the master's area, by TraceSize.
    void PlaceInMasterGrid(const qTrace &master);
    const Rect &GetArea() const { return FArea; }

private:
    qTraceType FTraceType = TrLine;
    qTraceYLabels FYAxisLabels = TrNoYLabels;
    Rect FArea;
};

} // namespace qb
