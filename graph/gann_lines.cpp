// The Gann and break-out lines: one walk over the price table turns the states of the break-out
// columns into a zig-zag of lines between confirmed swing highs and lows, each segment split in two
// colours where the price crossed an earlier swing's level. All arithmetic is single precision.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <exception>
#include <string>
#include <string_view>

#include "analysis/packed_value.h"
#include "analysis/stock_price_table.h"
#include "graph/graph.h"
#include "graph/trace_values.h"
#include "platform/errors.h"

namespace qb {
namespace {

struct GannKind
{
    std::string_view prefix;
    int column;
    bool gannState; // the Gann state of the column, else its break-out state
    bool weekly;    // processed on the last record of each week only
};

constexpr std::array<GannKind, 4> kKinds{{
    {"GannST", spBOSHORT, true, false},
    {"BreakOutST", spBOSHORT, false, false},
    {"GannLT", spBOLONG, true, true},
    {"BreakOutLT", spBOLONG, false, true},
}};

// Levels closer than this are one level: the segment between them is never split.
constexpr float kSameLevel = 0.00005f;

TColor colourOf(int flag)
{
    return flag == 1 ? clGreen : clRed;
}

// The level a split lies at, m of n records along from a to b.
float alongTo(float a, float b, std::int32_t m, std::int32_t n)
{
    const float share = static_cast<float>(m) / static_cast<float>(n);
    return b > a ? a + (b - a) * share : a - (a - b) * share;
}

// trunc(q), raised by 1 when the fraction dropped is above one half.
std::int32_t roundedCount(float q)
{
    const int whole = truncToInt(q);
    return q - static_cast<float>(whole) > 0.5f ? whole + 1 : whole;
}

} // namespace

// One walk of AddGann over the main data set.
class GannLines
{
    struct SwingPoint
    {
        double date = 0;
        float value = 0;
        int flag = 0; // the direction: 1 up (green), 0 down (red)
    };

    struct Pivot : SwingPoint
    {
        std::int32_t count = 0; // records since it was confirmed
    };

    // What one kind keeps through the walk.
    struct KindState
    {
        Pivot high, low;
        SwingPoint lowCandidate, highCandidate;
        bool reported = false; // an unknown state was reported
    };

public:
    GannLines(TqGraph &graph, const std::array<bool, 4> &wanted)
        : g_(graph)
        , data_(*graph.data_)
        , traces_(*graph.traces_)
        , wanted_(wanted)
    {
        for (std::size_t k = 0; k < kKinds.size(); ++k)
            nextNumber_[k] = traces_.NextFreeNumber(kKinds[k].prefix);
    }

    void walk()
    {
        data_.First();
        if (data_.IsEmpty())
            return;
        const double firstDate = data_.date();
        const float firstLow = fieldValue(data_, spLOW), firstHigh = fieldValue(data_, spHIGH);
        for (KindState &s : states_) {
            s.high = {{firstDate, firstHigh, 0}, 0};
            s.low = {{firstDate, firstLow, 0}, 0};
            s.lowCandidate = {firstDate, firstLow, 0};
            s.highCandidate = {firstDate, firstLow, 0};
        }
        const bool weekly = wanted_[2] || wanted_[3];
        double weekEnd = 0; // the date of the last record of the week
        if (weekly)
            g_.SetStartandEndOfWeekBookmark(weekEnd);
        while (!data_.Eof()) {
            const double day = std::floor(data_.date());
            if (weekly && day > std::floor(weekEnd))
                g_.SetStartandEndOfWeekBookmark(weekEnd);
            for (std::size_t k = 0; k < kKinds.size(); ++k) {
                if (wanted_[k] && (!kKinds[k].weekly || day >= std::floor(weekEnd)))
                    process(k);
            }
            for (KindState &s : states_) {
                ++s.high.count;
                ++s.low.count;
            }
            data_.Next();
        }
    }

private:
    void process(std::size_t k)
    {
        KindState &s = states_[k];
        const float value = fieldValue(data_, kKinds[k].column);
        const int state = kKinds[k].gannState ? GetGannBuySellHold(value)
                                              : GetBits6To10(floatBits(value));
        const double date = data_.date();
        const float low = fieldValue(data_, spLOW), high = fieldValue(data_, spHIGH);
        switch (state) {
        case 0:
        case 1:
            break;
        case 2:
        case 7:
            s.lowCandidate = {date, low, 0};
            break;
        case 3:
        case 6:
            s.lowCandidate = {date, low, 1};
            break;
        case 4:
        case 5:
            lineToLowCandidate(k, s);
            s.low = {s.lowCandidate, 0};
            s.highCandidate = {date, high, state == 4 ? 0 : 1};
            break;
        case 8:
        case 11:
        case 15:
            s.highCandidate = {date, high, 1};
            break;
        case 10:
            s.highCandidate = {date, high, 0};
            break;
        case 12:
        case 13:
            lineToHighCandidate(k, s);
            s.high = {s.highCandidate, 0};
            s.lowCandidate = {date, low, state == 12 ? 0 : 1};
            break;
        default:
            if (!s.reported)
                g_.report(MessageKind::Error, "TrGann", "Unknown response from GetGannBuySellHold");
            s.reported = true;
            break;
        }
    }

    // From the high pivot to the low candidate being confirmed.
    void lineToLowCandidate(std::size_t k, const KindState &s)
    {
        const Pivot &h = s.high;
        const SwingPoint &c = s.lowCandidate;
        const float lowLevel = s.low.value;
        if (c.flag == h.flag || std::fabs(h.value - c.value) <= kSameLevel || h.count == 0)
            return line(k, h, c);
        if (c.flag == 1)
            return splitAtCrossing(k, h, c, highAbove(h, h.value));
        if (c.value > lowLevel)
            return splitAtCrossing(k, h, c, lowBelow(h, lowLevel));
        if (c.value > h.value)
            return line(k, h, c);
        if (lowLevel > h.value)
            return splitAtCrossing(k, h, c, lowBelow(h, lowLevel));
        // The candidate lies at or below the low pivot, which lies at or below the high one.
        const float q = static_cast<float>(h.count) * (lowLevel - c.value) / (h.value - c.value);
        split(k, h, {dateBefore(c.date, roundedCount(q)), lowLevel, c.flag}, c);
    }

    // From the low pivot to the high candidate being confirmed.
    void lineToHighCandidate(std::size_t k, const KindState &s)
    {
        const Pivot &l = s.low;
        const SwingPoint &d = s.highCandidate;
        const float highLevel = s.high.value;
        if (d.flag == l.flag || std::fabs(d.value - l.value) <= kSameLevel || l.count == 0)
            return line(k, l, d);
        if (d.flag == 0)
            return splitAtCrossing(k, l, d, lowBelow(l, l.value));
        if (d.value < highLevel)
            return splitAtCrossing(k, l, d, highAbove(l, l.value));
        if (d.value < l.value)
            return line(k, l, d);
        if (l.value > highLevel)
            return splitAtCrossing(k, l, d, highAbove(l, l.value));
        // The candidate lies at or above the high pivot, which lies at or above the low one.
        const float q = static_cast<float>(l.count) * (d.value - highLevel) / (d.value - l.value);
        split(k, l, {dateBefore(d.date, roundedCount(q)), highLevel, d.flag}, d);
    }

    struct Crossing
    {
        bool found = false;
        double date = 0;
        std::int32_t count = 0;
    };

    Crossing highAbove(const Pivot &from, float level)
    {
        Crossing c;
        c.found = g_.FindHighAbove(from.count, c.date, c.count, level, from.date);
        return c;
    }

    Crossing lowBelow(const Pivot &from, float level)
    {
        Crossing c;
        c.found = g_.FindLowBelow(from.count, c.date, c.count, level, from.date);
        return c;
    }

    // Split where the crossing was found, at the level that far along the segment; unsplit when
    // nothing crossed.
    void splitAtCrossing(std::size_t k, const Pivot &from, const SwingPoint &to, const Crossing &c)
    {
        if (!c.found)
            return line(k, from, to);
        split(k, from, {c.date, alongTo(from.value, to.value, c.count, from.count), to.flag}, to);
    }

    // Two segments through the point: the first in the colour opposite to the direction, the
    // second in the direction's.
    void split(std::size_t k, const SwingPoint &from, const SwingPoint &at, const SwingPoint &to)
    {
        add(k, from, at, colourOf(1 - to.flag));
        add(k, at, to, colourOf(to.flag));
    }

    void line(std::size_t k, const SwingPoint &from, const SwingPoint &to)
    {
        add(k, from, to, colourOf(to.flag));
    }

    // The next line of the kind, numbered on from the lines of its prefix there were at the start.
    void add(std::size_t k, const SwingPoint &from, const SwingPoint &to, TColor colour)
    {
        std::string name(kKinds[k].prefix);
        name += std::to_string(nextNumber_[k]++);
        traces_.AddNamedLine(0, std::move(name), from.date, from.value, to.date, to.value, colour, 2);
    }

    // The date m records before the last record dated on or before the day, from the current record
    // back; the cursor comes back.
    double dateBefore(double day, std::int32_t m)
    {
        const GraphDataSet::Bookmark here = data_.GetBookmark();
        while (data_.RecNo() > 1 && std::floor(data_.date()) > std::floor(day))
            data_.Prior();
        data_.MoveBy(-std::max(m, 0));
        const double date = data_.date();
        data_.GotoBookmark(here);
        return date;
    }

    TqGraph &g_;
    GraphDataSet &data_;
    qGraphTraces &traces_;
    std::array<bool, 4> wanted_;
    std::array<KindState, 4> states_;
    std::array<std::int32_t, 4> nextNumber_{};
};

void TqGraph::AddGann(bool gannST, bool breakOutST, bool gannLT, bool breakOutLT)
{
    const std::array<bool, 4> wanted{gannST, breakOutST, gannLT, breakOutLT};
    if (data_ && (gannST || breakOutST || gannLT || breakOutLT)) {
        try {
            GannLines(*this, wanted).walk();
        } catch (const std::exception &e) {
            report(MessageKind::Error, "AddGann", exceptionText(e));
        }
    }
    repaint();
}

template<class Crosses>
bool TqGraph::findCrossing(
    std::int32_t maxCount, double &foundDate, std::int32_t &count, double fromDate, Crosses crosses)
{
    count = 0;
    GraphDataSet *data = data_;
    if (!data || data->IsEmpty())
        return false;
    const GraphDataSet::Bookmark here = data->GetBookmark();
    if (!data->Locate(fromDate))
        return false;
    data->Next();
    foundDate = data->date();
    bool found = false;
    while (count < maxCount) {
        if (crosses(*data)) {
            foundDate = data->date();
            found = true;
            break;
        }
        data->Next();
        if (data->Eof())
            break; // the last record was looked at
        ++count;
    }
    data->GotoBookmark(here);
    return found;
}

bool TqGraph::FindHighAbove(
    std::int32_t maxCount, double &foundDate, std::int32_t &count, float level, double fromDate)
{
    return findCrossing(maxCount, foundDate, count, fromDate, [level](const GraphDataSet &data) {
        return fieldValue(data, spHIGH) > level;
    });
}

bool TqGraph::FindLowBelow(
    std::int32_t maxCount, double &foundDate, std::int32_t &count, float level, double fromDate)
{
    return findCrossing(maxCount, foundDate, count, fromDate, [level](const GraphDataSet &data) {
        return !(fieldValue(data, spLOW) >= level);
    });
}

} // namespace qb
