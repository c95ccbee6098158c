// The trace list: price, volume, indicator, drawn-line and overlay traces, and their colours.
#include "graph/graph_traces.h"

#include <algorithm>
#include <array>
#include <limits>
#include <span>

#include "database/trace_styles.h"
#include "platform/locale_format.h"

namespace qb {
namespace {

using enum TraceStyle;

// Column -1 marks a drawn line, which reads no data column; isDrawnLine and the line setters rely
// on it.
constexpr std::int32_t kNoColumn = -1;
// Column 1 is the price bars or candles, column 4 is the close line and column 5 is the volume
// bars; priceTrace accepts either 1 or 4.
constexpr std::int32_t kOpenColumn = 1, kCloseColumn = 4, kVolumeColumn = 5;
// RemoveLongMaeAndBreakOut removes these two columns together.
constexpr std::int32_t kLongMaeColumn = 25, kLongBreakOutColumn = 31;
// priceTrace compares this for an exact match, not as a prefix.
constexpr std::string_view kPrice = "Price";
// These are prefixes, tested with starts_with, so the long descriptions the setters write still
// match on the next lookup.
constexpr std::string_view kStopLoss = "Stop Loss", kStartGain = "Start Gain";
constexpr std::string_view kDateLine = "Date Line";
// Because matching is by prefix, kGann also matches any drawn line whose description begins with
// "GannST".
constexpr std::string_view kFreeStyle = "FreeStyle", kGann = "Gann", kBreakOut = "BreakOut";
constexpr std::string_view kGannST = "GannST";

// Where an indicator trace is placed and scaled.
struct Placement
{
    // The list position of the trace whose scale this one shares, copied into qTrace::MasterTrace
    // by AddIndicator; 0 is the price trace and 1 the volume trace.
    std::int32_t masterTrace;
    std::int32_t masterGrid;
    std::int32_t traceSize;
    bool fixedRange; // a scale of 0 to 100, not taken from the data
};
// Averages, parabolic and volatility systems use this: they share the price trace's scale.
constexpr Placement kOverPrice{0, -1, 0, false};
constexpr Placement kOverVolume{1, -1, 0, false};
// Directional movement and RSI use this: grid 1 with the fixed 0 to 100 range.
constexpr Placement kPercentInVolumeArea{-1, 1, 0, true};
constexpr Placement kUpperHalfOfVolumeArea{-1, 1, 2, false};

// Each row of kIndicators is found by the Indicator enumerator's value, so the rows must stay in
// enumerator order. styles holds up to three trace styles and styleCount says how many are used;
// the single-style rows leave the rest value-initialised.
struct IndicatorTraits
{
    std::int32_t column;
    std::string_view description;
    qTraceType type;
    std::array<TraceStyle, 3> styles;
    std::size_t styleCount;
    Placement placement;
    // When true, adding or removing the indicator calls UpdateVolumeColour.
    bool recoloursVolume;
    std::string_view bandsDescription; // the name of bands added alone; empty: the average has none
};

// In the order of Indicator: column, name, type, styles of colours 1 to 3, placement, whether the
// volume bars share the area, and the name of bands added alone.
// clang-format off
constexpr std::array<IndicatorTraits, 20> kIndicators{{
    {6, "Short Term Moving Average 1", TrMvgAvg, {MA11, MA12, MA13}, 3, kOverPrice, false,
     "Short Term Moving Average 1"},
    {7, "Long Term Moving Average 1", TrMvgAvg, {LMA11, LMA12, LMA13}, 3, kOverPrice, false,
     "Long Term Moving Average 1"},
    {8, "Short Term Moving Average 2", TrMvgAvg, {MA21, MA22, MA23}, 3, kOverPrice, false,
     "Short Term Moving Average 2"},
    {9, "Long Term Moving Average 2", TrMvgAvg, {LMA21, LMA22, LMA23}, 3, kOverPrice, false,
     "Long Term Moving Average 2"},
    {10, "Short Term Exponential Moving Average 1", TrMvgAvg, {EMA11, EMA12, EMA13}, 3,
     kOverPrice, false, "Short Term Exponential Moving Average 1"},
    {11, "Long Term Exponential Moving Average 1", TrMvgAvg, {LEMA11, LEMA12, LEMA13}, 3,
     kOverPrice, false, "Long Term Exponential Moving Average 1"},
    {12, "Short Term Exponential Moving Average 2", TrMvgAvg, {EMA21, EMA22, EMA23}, 3,
     kOverPrice, false, "Short Term Exponential Moving Average 2"},
    {13, "Long Term Exponential Moving Average 2", TrMvgAvg, {LEMA21, LEMA22, LEMA23}, 3,
     kOverPrice, false, "Long Term Exponential Moving Average 2"},
    {14, "Short Term Parabolic System", TrNextX, {PS1}, 1, kOverPrice, false, ""},
    {15, "Long Term Parabolic System", TrNextX, {LPS1}, 1, kOverPrice, false, ""},
    {16, "Short Term Volatility System", TrNextX, {VS1}, 1, kOverPrice, false, ""},
    {17, "Long Term Volatility System", TrNextX, {LVS1}, 1, kOverPrice, false, ""},
    {18, "Short Term Directional Movement", TrDirectionalMovement, {DM1, DM2, DM3}, 3,
     kPercentInVolumeArea, true, ""},
    {19, "Long Term Directional Movement", TrDirectionalMovement, {LDM1, LDM2, LDM3}, 3,
     kPercentInVolumeArea, true, ""},
    {20, "Short Term Relative Strength Index", TrRsi, {RSI1, RSI2, RSI3}, 3,
     kPercentInVolumeArea, true, ""},
    {21, "Long Term Relative Strength Index", TrRsi, {LRSI1, LRSI2, LRSI3}, 3,
     kPercentInVolumeArea, true, ""},
    {22, "Short Term Volume Average", TrMvgAvg, {VA1, VA2, VA3}, 3, kOverVolume, true,
     "Short Term Volume Moving Average 1"},
    {23, "Long Term Volume Average", TrMvgAvg, {LVA1, LVA2, LVA3}, 3, kOverVolume, true,
     "Long Term Volume Moving Average"},
    {26, "Short Term Moving Average Convergence/Divergence", TrMacd, {MACD1, MACD2, MACD3}, 3,
     kUpperHalfOfVolumeArea, true, ""},
    {27, "Long Term Moving Average Convergence/Divergence", TrMacd, {LMACD1, LMACD2, LMACD3}, 3,
     kUpperHalfOfVolumeArea, true, ""},
}};
// clang-format on

const IndicatorTraits &traitsOf(Indicator indicator)
{
    // Indexes the table directly, so each enumerator's value must be below the table's 20 rows.
    return kIndicators[static_cast<std::size_t>(indicator)];
}

// A linear search by column; each column appears once in the table. It returns nullptr for columns
// 1, 4, 5, 25, 31 and -1.
const IndicatorTraits *traitsOfColumn(std::int32_t column)
{
    for (const IndicatorTraits &traits : kIndicators)
        if (traits.column == column)
            return &traits;
    return nullptr;
}

// For example, "FreeStyle12" with column -1 matches the name "FreeStyle", but the same text on a
// data column does not.
bool isDrawnLine(const qTrace &trace, std::string_view name)
{
    return trace.FieldIndex == kNoColumn && trace.Description.starts_with(name);
}

// Data source 0 is the main link; overlays use links from 1 up.
bool onMainLink(const qTrace &trace, std::int32_t column)
{
    return trace.DataSource == 0 && trace.FieldIndex == column;
}

// Columns 18 to 23 cover directional movement, RSI and the volume averages. The MACD is matched by
// type because its columns are 26 and 27. Any data link counts here.
bool recoloursVolume(const qTrace &trace)
{
    return (trace.FieldIndex >= 18 && trace.FieldIndex <= 23) || trace.TraceType() == TrMacd;
}

} // namespace

// Only the pointer and reference are kept, so the style registry must outlive this list.
qGraphTraces::qGraphTraces(TraceOwner *owner, Registry &styles)
    : owner_(owner)
    , styles_(styles)
{}

// Both a negative position and a position of Count() or more give nullptr.
qTrace *qGraphTraces::Item(int position)
{
    return position >= 0 && position < Count() ? traces_[static_cast<std::size_t>(position)].get()
                                               : nullptr;
}

// Delegates to the non-const overload, which only reads the list.
const qTrace *qGraphTraces::Item(int position) const
{
    return const_cast<qGraphTraces *>(this)->Item(position);
}

// The list owns the trace through a unique_ptr. The returned pointer stays valid when the vector
// grows, because only the owning pointers move, and it stays valid until a remove erases the
// trace.
qTrace *qGraphTraces::NewTrace()
{
    traces_.push_back(std::make_unique<qTrace>(owner_));
    return traces_.back().get();
}

// Searches in list order, so the earliest matching trace wins.
template<class Pred>
qTrace *qGraphTraces::find(Pred pred)
{
    for (const auto &trace : traces_)
        if (pred(*trace))
            return trace.get();
    return nullptr;
}

template<class Pred>
void qGraphTraces::removeWhere(Pred pred)
{
    // Walks from the last index down, so erasing index i never shifts an index still to be
    // visited. For size 3, it checks 2, 1, then 0. Each erased trace is destroyed, and pointers to
    // it dangle.
    for (std::size_t i = traces_.size(); i-- > 0;)
        if (pred(*traces_[i]))
            traces_.erase(traces_.begin() + static_cast<std::ptrdiff_t>(i));
}

// ---- colours ---------------------------------------------------------------------------------

namespace {

// A style's colour alone (its width is not used there).
TColor styleColour(Registry &styles, TraceStyle style)
{
    // GetTraceStyle also writes the style's width into its out parameter, which is discarded here.
    std::int32_t unused = 0;
    return GetTraceStyle(styles, style, unused);
}

// Style n of the list to the trace's colour and width n.
void applyStyles(Registry &styles, qTrace &trace, std::span<const TraceStyle> list)
{
    // Entry n of the list goes to colour and width slot n. The list may hold at most three styles,
    // the size of these arrays.
    TColor *colours[] = {&trace.TraceColor, &trace.TraceColor1, &trace.TraceColor2};
    std::int32_t *widths[] = {&trace.Width, &trace.Width1, &trace.Width2};
    for (std::size_t n = 0; n < list.size(); ++n)
        *colours[n] = GetTraceStyle(styles, list[n], *widths[n]);
}

} // namespace

// Only the two colours change; the price trace's widths stay as they were.
void qGraphTraces::colourPrice(qTrace &trace)
{
    trace.TraceColor = styleColour(styles_, CS1);
    trace.TraceColor1 = styleColour(styles_, CS2);
}

// Chooses by column. Column 1 gets the price colours. A column missing from the table (the close
// line, volume, drawn lines, 25, 31) is left unchanged. Other indicators take every style in their
// row.
void qGraphTraces::refreshTrace(qTrace &trace)
{
    if (trace.FieldIndex == kOpenColumn) {
        colourPrice(trace);
        return;
    }
    const IndicatorTraits *traits = traitsOfColumn(trace.FieldIndex);
    if (!traits)
        return;
    if (traits->type != TrMacd) {
        applyStyles(styles_, trace, std::span(traits->styles.data(), traits->styleCount));
        return;
    }
    // A MACD line and its histogram share a column, so both take Width from style 1, and
    // TraceColor1 and Width1 from style 2. The line's colour is style 1 and the histogram's is
    // style 3. The line colour is read first because the call also writes Width for both.
    const TColor line = GetTraceStyle(styles_, traits->styles[0], trace.Width);
    trace.TraceColor1 = GetTraceStyle(styles_, traits->styles[1], trace.Width1);
    if (trace.TraceType() == TrMacd)
        trace.TraceColor = line;
    else if (trace.TraceType() == TrMacdHistogram)
        trace.TraceColor = styleColour(styles_, traits->styles[2]);
}

// Overlay traces (data source 1 and up) are skipped, so they keep their olive.
void qGraphTraces::RefreshStyles()
{
    for (const auto &trace : traces_)
        if (trace->DataSource == 0)
            refreshTrace(*trace);
}

// ---- price and volume ------------------------------------------------------------------------

qTrace *qGraphTraces::priceTrace()
{
    // Finds the price trace in either form: bars or candles on column 1, or the close line on
    // column 4.
    return find([](const qTrace &t) {
        return t.Description == kPrice
               && (t.FieldIndex == kOpenColumn || t.FieldIndex == kCloseColumn);
    });
}

// Appends a trace. When coloured is false, the trace keeps its construction colours.
qTrace *qGraphTraces::newPriceTrace(qTraceType type, std::int32_t field, bool coloured)
{
    qTrace *trace = NewTrace();
    trace->SetTraceType(type);
    trace->FieldIndex = field;
    if (coloured)
        colourPrice(*trace);
    trace->Grid = true;
    trace->SetYAxisLabels(TrRightYLabels);
    trace->Description = kPrice;
    trace->TraceSize = 3;
    return trace;
}

// An existing close line becomes bars and takes the price colours. Existing candles stay candles
// and keep their colours, since only a bar trace is recoloured. It returns nullptr whenever a
// price trace already existed.
qTrace *qGraphTraces::ShowPriceOhlc()
{
    qTrace *price = priceTrace();
    if (!price)
        return newPriceTrace(TrOpenLowHighClose, kOpenColumn, true);
    price->FieldIndex = kOpenColumn;
    if (price->TraceType() == TrLine)
        price->SetTraceType(TrOpenLowHighClose);
    if (price->TraceType() == TrOpenLowHighClose)
        colourPrice(*price);
    return nullptr;
}

// The owner's margins are reset on both paths. A null owner skips the reset.
qTrace *qGraphTraces::showPriceAs(qTraceType type)
{
    qTrace *made = nullptr;
    if (qTrace *price = priceTrace()) {
        price->SetTraceType(type);
        price->FieldIndex = kOpenColumn;
        colourPrice(*price);
    } else {
        made = newPriceTrace(type, kOpenColumn, true);
    }
    if (owner_)
        owner_->ResetMargins();
    return made;
}

qTrace *qGraphTraces::ShowPriceAsCandles()
{
    return showPriceAs(TrCandle);
}

qTrace *qGraphTraces::ShowPriceAsBars()
{
    return showPriceAs(TrOpenLowHighClose);
}

// It switches only the type and column, so an existing trace keeps the colours it had as bars.
qTrace *qGraphTraces::ShowPriceLine()
{
    qTrace *price = priceTrace();
    if (!price)
        return newPriceTrace(TrLine, kCloseColumn, false);
    price->SetTraceType(TrLine);
    price->FieldIndex = kCloseColumn;
    return nullptr;
}

// Removes only main-link traces of column 1, so a close line on column 4 survives.
void qGraphTraces::RemovePriceBars()
{
    removeWhere([](const qTrace &t) { return onMainLink(t, kOpenColumn); });
}

// The existence test looks at column 5 on any link. UpdateVolumeColour runs either way, so an
// existing volume trace also gets the right colour.
qTrace *qGraphTraces::AddVolumeBars()
{
    qTrace *made = nullptr;
    if (!find([](const qTrace &t) { return t.FieldIndex == kVolumeColumn; })) {
        made = NewTrace();
        made->FieldIndex = kVolumeColumn;
        made->TraceColor = clNavy;
        made->SetTraceType(TrBar);
        made->TraceSize = 6;
        made->Grid = true;
        made->Description = "Volume";
    }
    UpdateVolumeColour();
    return made;
}

void qGraphTraces::RemoveVolumeBars()
{
    removeWhere([](const qTrace &t) { return onMainLink(t, kVolumeColumn); });
}

// Only the first column-5 trace is recoloured. It turns gray if any trace passes recoloursVolume,
// for example an RSI on column 20.
void qGraphTraces::UpdateVolumeColour()
{
    qTrace *volume = find([](const qTrace &t) { return t.FieldIndex == kVolumeColumn; });
    if (volume)
        volume->TraceColor = find(recoloursVolume) ? clGray : clNavy;
}

// ---- indicators ------------------------------------------------------------------------------

qTrace *qGraphTraces::AddIndicator(Indicator indicator)
{
    const IndicatorTraits &traits = traitsOf(indicator);
    // Copies the row's column and placement into the trace. A fixed range sets the given limits 0
    // to 100 instead of scaling from the data.
    const auto place = [&](qTrace &trace, qTraceType type, std::string description) {
        trace.FieldIndex = traits.column;
        trace.Description = std::move(description);
        trace.SetTraceType(type);
        trace.MasterTrace = traits.placement.masterTrace;
        trace.MasterGrid = traits.placement.masterGrid;
        trace.TraceSize = traits.placement.traceSize;
        if (traits.placement.fixedRange) {
            trace.UseGivenMaxMin = true;
            trace.Min = 0;
            trace.Max = 100;
        }
    };
    qTrace *trace = NewTrace();
    place(*trace, traits.type, std::string(traits.description));
    // A MACD makes two traces: the line, coloured from the first two styles, then the histogram
    // appended right after it with the third style's colour. Only the line is returned.
    if (traits.type == TrMacd) {
        applyStyles(styles_, *trace, std::span(traits.styles.data(), 2));
        qTrace *histogram = NewTrace();
        place(*histogram, TrMacdHistogram, std::string(traits.description) + " Histogram");
        histogram->TraceColor = styleColour(styles_, traits.styles[2]);
    } else {
        applyStyles(styles_, *trace, std::span(traits.styles.data(), traits.styleCount));
    }
    // Runs after the append, so find already sees the new trace.
    if (traits.recoloursVolume)
        UpdateVolumeColour();
    return trace;
}

void qGraphTraces::RemoveIndicator(Indicator indicator)
{
    const IndicatorTraits &traits = traitsOf(indicator);
    // The volume averages also have type TrMvgAvg and take this branch.
    if (traits.type == TrMvgAvg) {
        // A plain average goes; an average with bands keeps its bands.
        removeWhere([&](const qTrace &t) {
            return onMainLink(t, traits.column) && t.TraceType() == TrMvgAvg;
        });
        for (const auto &trace : traces_)
            if (onMainLink(*trace, traits.column) && trace->TraceType() == TrMvgAvgAndBoll)
                trace->SetTraceType(TrBoll);
    } else {
        // For a MACD this removes both the line and the histogram, which share the column.
        removeWhere([&](const qTrace &t) { return onMainLink(t, traits.column); });
    }
    if (traits.recoloursVolume)
        UpdateVolumeColour();
}

// Only the eight averages and the two volume averages have a band name; every other indicator
// returns here.
void qGraphTraces::ToggleBands(Indicator indicator)
{
    const IndicatorTraits &traits = traitsOf(indicator);
    if (traits.bandsDescription.empty())
        return;
    // Only the first main-link trace of the column decides what happens; the loop always returns
    // after it.
    for (std::size_t i = 0; i < traces_.size(); ++i) {
        qTrace &trace = *traces_[i];
        if (!onMainLink(trace, traits.column))
            continue;
        switch (trace.TraceType()) {
        case TrMvgAvg:
            trace.SetTraceType(TrMvgAvgAndBoll);
            break;
        case TrMvgAvgAndBoll:
            trace.SetTraceType(TrMvgAvg);
            break;
        case TrBoll:
            // The erase happens just before the return, so the loop never reads the shifted index.
            traces_.erase(traces_.begin() + static_cast<std::ptrdiff_t>(i));
            break;
        default:
            break;
        }
        return;
    }
    // With no trace of the column, bands alone are added under the row's band name. Only
    // MasterTrace is copied from the placement, not the grid or the size.
    qTrace *bands = NewTrace();
    bands->FieldIndex = traits.column;
    bands->Description = traits.bandsDescription;
    bands->SetTraceType(TrBoll);
    bands->MasterTrace = traits.placement.masterTrace;
    applyStyles(styles_, *bands, std::span(traits.styles.data(), traits.styleCount));
}

void qGraphTraces::RemoveLongMaeAndBreakOut()
{
    removeWhere([](const qTrace &t) {
        return onMainLink(t, kLongMaeColumn) || onMainLink(t, kLongBreakOutColumn);
    });
}

// ---- drawn lines -----------------------------------------------------------------------------

qTrace *qGraphTraces::setHorizontalLine(std::string_view name,
                                        std::string_view description,
                                        TColor colour,
                                        std::int32_t drawPosition,
                                        double date,
                                        float price)
{
    // Reuses the first drawn line with this prefix, or appends one on column -1. Every other field
    // is overwritten. The new description starts with the name again, so the next call finds the
    // same trace.
    qTrace *line = find([&](const qTrace &t) { return isDrawnLine(t, name); });
    if (!line) {
        line = NewTrace();
        line->FieldIndex = kNoColumn;
    }
    line->TraceColor = colour;
    // Position 0 is the price trace, so the line uses the price scale.
    line->MasterTrace = 0;
    line->DateValue = date;
    line->FloatValue = price;
    line->Description = description;
    line->SetTraceType(TrHorizFromDate);
    line->DrawPosition = drawPosition;
    return line;
}

qTrace *qGraphTraces::SetStopLoss(double date, float price)
{
    return setHorizontalLine(kStopLoss,
                             "Stop Loss : Drag to set the price for auto adding to the Stop Loss "
                             "Portfolio if newly downloaded data is below this value",
                             clRed,
                             0,
                             date,
                             price);
}

qTrace *qGraphTraces::SetStartGain(double date, float price)
{
    return setHorizontalLine(kStartGain,
                             "Start Gain : Drag to set the price for auto adding to the Start Gain "
                             "Portfolio if newly downloaded data exceeds this value",
                             clGreen,
                             1,
                             date,
                             price);
}

// Follows the same find-or-append rule as the horizontal lines. FloatValue holds the day;
// MasterTrace is left as it was.
qTrace *qGraphTraces::SetDateLine(float day)
{
    qTrace *line = find([](const qTrace &t) { return isDrawnLine(t, kDateLine); });
    if (!line) {
        line = NewTrace();
        line->FieldIndex = kNoColumn;
    }
    line->TraceColor = clBlue;
    line->FloatValue = day;
    line->Description
        = "Date Line : Drag this triangle sideways to show the lights at the given date";
    line->TraceSize = 0;
    line->SetTraceType(TrVertical);
    return line;
}

// Matches by type and prefix, not by column. When nothing matches, date and price are left
// untouched.
qTrace *qGraphTraces::getHorizontalLine(std::string_view name, double &date, float &price)
{
    qTrace *line = find([&](const qTrace &t) {
        return t.TraceType() == TrHorizFromDate && t.Description.starts_with(name);
    });
    if (line) {
        date = line->DateValue;
        price = line->FloatValue;
    }
    return line;
}

qTrace *qGraphTraces::GetStopLoss(double &date, float &price)
{
    return getHorizontalLine(kStopLoss, date, price);
}

qTrace *qGraphTraces::GetStartGain(double &date, float &price)
{
    return getHorizontalLine(kStartGain, date, price);
}

// For "FreeStyle1", "FreeStyle7" and "FreeStyleX", the numbers read are 1 and 7 (parseInteger
// finds none in "X"), so the result is 8. Starting from 0 means negative numbers never win and the
// result is at least 1.
std::int32_t qGraphTraces::NextFreeNumber(std::string_view prefix) const
{
    std::int64_t largest = 0;
    for (const auto &trace : traces_) {
        if (!isDrawnLine(*trace, prefix))
            continue;
        const auto number = parseInteger(std::string_view(trace->Description).substr(prefix.size()));
        // Numbers above the int32 maximum are ignored, so the +1 below happens in int64 and the
        // min caps the result at that maximum.
        if (number && *number > largest && *number <= std::numeric_limits<std::int32_t>::max())
            largest = *number;
    }
    return static_cast<std::int32_t>(
        std::min<std::int64_t>(largest + 1, std::numeric_limits<std::int32_t>::max()));
}

// Scans every trace for the number, then delegates to AddNamedLine.
qTrace *qGraphTraces::AddNumberedLine(std::int32_t master,
                                      std::string_view prefix,
                                      double startDate,
                                      float startPrice,
                                      double endDate,
                                      float endPrice,
                                      TColor colour,
                                      std::int32_t width)
{
    return AddNamedLine(master,
                        std::string(prefix) + std::to_string(NextFreeNumber(prefix)),
                        startDate,
                        startPrice,
                        endDate,
                        endPrice,
                        colour,
                        width);
}

// Always appends; a description that is already in use is not checked.
qTrace *qGraphTraces::AddNamedLine(std::int32_t master,
                                   std::string description,
                                   double startDate,
                                   float startPrice,
                                   double endDate,
                                   float endPrice,
                                   TColor colour,
                                   std::int32_t width)
{
    qTrace *line = NewTrace();
    line->FieldIndex = kNoColumn;
    line->Description = std::move(description);
    line->TraceColor = colour;
    line->Width = width;
    line->MasterTrace = master;
    line->DateValue = startDate;
    line->FloatValue = startPrice;
    line->DateValue1 = endDate;
    line->FloatValue1 = endPrice;
    line->SetTraceType(TrDateToDate);
    return line;
}

qTrace *qGraphTraces::AddFreeStyleLine(
    std::int32_t master, double startDate, float startPrice, double endDate, float endPrice)
{
    return AddNumberedLine(master, kFreeStyle, startDate, startPrice, endDate, endPrice, clBlack, 1);
}

// Each delete matches a column -1 line by its description prefix, on any data link.
void qGraphTraces::DeleteDrawnLines()
{
    removeWhere([](const qTrace &t) {
        return isDrawnLine(t, kFreeStyle) || isDrawnLine(t, kGann) || isDrawnLine(t, kBreakOut);
    });
}

void qGraphTraces::DeleteGannLines()
{
    removeWhere([](const qTrace &t) { return isDrawnLine(t, kGann) || isDrawnLine(t, kBreakOut); });
}

void qGraphTraces::DeleteFreeStyleLines()
{
    removeWhere([](const qTrace &t) { return isDrawnLine(t, kFreeStyle); });
}

// Matches by type and prefix, whatever the column or link.
void qGraphTraces::DeleteGannSTLines()
{
    removeWhere([](const qTrace &t) {
        return t.TraceType() == TrDateToDate && t.Description.starts_with(kGannST);
    });
}

// ---- overlays --------------------------------------------------------------------------------

qTrace *qGraphTraces::AddOverlayTrace(std::int32_t link, std::int32_t field, std::string description)
{
    // The type is not set, so the trace keeps its construction type. MasterGrid 0 is the only
    // placement field set here.
    qTrace *trace = NewTrace();
    trace->DataSource = link;
    trace->FieldIndex = field;
    trace->TraceColor = clOlive;
    trace->MasterGrid = 0;
    trace->Description = std::move(description);
    return trace;
}

void qGraphTraces::DeleteOverlayTrace(std::int32_t link, std::int32_t field)
{
    // A link of 0 would match main-link traces of that column too.
    removeWhere([&](const qTrace &t) { return t.DataSource == link && t.FieldIndex == field; });
}

} // namespace qb
