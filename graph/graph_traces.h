// The ordered list of a graph's traces: the only place where traces are made, changed and removed. It
// knows, for every kind of trace the program draws, the column it reads, its name and type, where it
// is placed and which trace styles colour it. Traces name each other by list position (the price trace
// at 0, the volume trace at 1) and are found by content: the price trace by its description "Price"
// and column 1 or 4, the volume trace by column 5, an indicator by its column on the main data link, a
// drawn line by column -1 and the beginning of its description, an overlay by its link and column.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "graph/trace.h"

namespace qb {

class Registry;

// The indicator traces, each with an add and a remove, the averages also with a band toggle
// (AddIndicator(Indicator::Ma1Short) is the list's AddMa1Short, and so on).
enum class Indicator : std::uint8_t {
    Ma1Short,
    Ma1Long,
    Ma2Short,
    Ma2Long,
    Ema1Short,
    Ema1Long,
    Ema2Short,
    Ema2Long,
    PsShort,
    PsLong,
    VsShort,
    VsLong,
    DmShort,
    DmLong,
    RsiShort,
    RsiLong,
    VaShort,
    VaLong,
    MacdShort,
    MacdLong,
};

class qGraphTraces
{
public:
    // The traces take `owner` as their graph; the trace styles are read from `styles` whenever a trace
    // is coloured.
    qGraphTraces(TraceOwner *owner, Registry &styles);
    qGraphTraces(const qGraphTraces &) = delete;
    qGraphTraces &operator=(const qGraphTraces &) = delete;

    int Count() const { return static_cast<int>(traces_.size()); }
    // The trace at a list position; nullptr for a position that names none.
    qTrace *Item(int position);
    const qTrace *Item(int position) const;
    // A trace with the construction values, appended.
    qTrace *NewTrace();

    // The price trace. Each returns the trace it made, or nullptr when one existed:
    // - ShowPriceOhlc: column 1; an existing close line becomes open-low-high-close bars, candles stay
    //   candles; bars take the CS1 and CS2 colours;
    // - ShowPriceAsCandles / ShowPriceAsBars: candles / bars of column 1 in the CS1 and CS2 colours,
    //   then new margins;
    // - ShowPriceLine: a close line (column 4), colours unchanged.
    qTrace *ShowPriceOhlc();
    qTrace *ShowPriceAsCandles();
    qTrace *ShowPriceAsBars();
    qTrace *ShowPriceLine();
    // Removes the main link's traces of column 1 (bars or candles; a close line stays).
    void RemovePriceBars();

    // The navy "Volume" bars of column 5 when no trace has that column, then the volume colour.
    qTrace *AddVolumeBars();
    void RemoveVolumeBars();
    // The first trace of column 5 turns gray while a directional movement, RSI, volume average or MACD
    // trace is shown (it shares their area), navy otherwise.
    void UpdateVolumeColour();

    // Always appends (the MACD: its line and then its histogram; the line is returned).
    qTrace *AddIndicator(Indicator indicator);
    // Averages: on the main link, a plain average of the column goes, an average with bands keeps its
    // bands, bands alone stay. The others: every main-link trace of the column goes.
    void RemoveIndicator(Indicator indicator);
    // The bands of an average: the first main-link trace of the column turns from plain average to
    // average with bands and back, and bands alone go; without such a trace, bands alone are added.
    // Nothing for an indicator without bands.
    void ToggleBands(Indicator indicator);
    // Removes the main link's traces of the long-term excursion and break-out columns (25, 31).
    void RemoveLongMaeAndBreakOut();

    // The drawn lines the list keeps one of, changed in place or added, and returned.
    qTrace *SetStopLoss(double date, float price);
    qTrace *SetStartGain(double date, float price);
    qTrace *SetDateLine(float day);
    // The Stop Loss or Start Gain line, with its date and price written out when there is one.
    qTrace *GetStopLoss(double &date, float &price);
    qTrace *GetStartGain(double &date, float &price);

    // New lines from (startDate, startPrice) to (endDate, endPrice) on the scale of the trace at
    // `master`, named by the prefix and the next free number for it ("FreeStyle1", "GannST3", ...).
    qTrace *AddFreeStyleLine(
        std::int32_t master, double startDate, float startPrice, double endDate, float endPrice);
    qTrace *AddNumberedLine(std::int32_t master,
                            std::string_view prefix,
                            double startDate,
                            float startPrice,
                            double endDate,
                            float endPrice,
                            TColor colour,
                            std::int32_t width);
    // A new line of that name; a caller that adds many lines of one prefix numbers them itself from
    // NextFreeNumber (each call of AddNumberedLine looks at every line).
    qTrace *AddNamedLine(std::int32_t master,
                         std::string description,
                         double startDate,
                         float startPrice,
                         double endDate,
                         float endPrice,
                         TColor colour,
                         std::int32_t width);
    // One more than the largest number that follows the prefix in a drawn line's description (texts
    // after the prefix that are no integer are skipped); 1 when there is none.
    std::int32_t NextFreeNumber(std::string_view prefix) const;
    void DeleteDrawnLines();     // free-style, Gann and break-out lines
    void DeleteGannLines();      // Gann and break-out lines
    void DeleteFreeStyleLines(); // free-style lines
    void DeleteGannSTLines();    // date-to-date lines named "GannST..."

    // An olive close line of another stock on overlay link `link` (1-based), in the price area with a
    // scale of its own.
    qTrace *AddOverlayTrace(std::int32_t link, std::int32_t field, std::string description);
    void DeleteOverlayTrace(std::int32_t link, std::int32_t field);

    // Every main-link trace takes its colours and widths anew from the trace styles, by its column;
    // overlay traces keep their olive.
    void RefreshStyles();

private:
    // The first trace the predicate accepts, or nullptr.
    template<class Pred>
    qTrace *find(Pred pred);
    // Removes every trace the predicate accepts, from the last position to the first.
    template<class Pred>
    void removeWhere(Pred pred);
    qTrace *priceTrace();
    qTrace *newPriceTrace(qTraceType type, std::int32_t field, bool coloured);
    void colourPrice(qTrace &trace);
    // Candles or bars of column 1 in the CS1 and CS2 colours, then new margins.
    qTrace *showPriceAs(qTraceType type);
    qTrace *setHorizontalLine(std::string_view name,
                              std::string_view description,
                              TColor colour,
                              std::int32_t drawPosition,
                              double date,
                              float price);
    qTrace *getHorizontalLine(std::string_view name, double &date, float &price);
    void refreshTrace(qTrace &trace);

    TraceOwner *owner_;
    Registry &styles_;
    std::vector<std::unique_ptr<qTrace>> traces_;
};

} // namespace qb
