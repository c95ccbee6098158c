// Scaling: the data sets put on the first record drawn, each trace's lowest and highest value from
// there to the end of the table, and that range rounded to a multiplier and two whole bounds whose
// four label steps fall on round numbers.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <exception>
#include <string>
#include <vector>

#include "analysis/packed_value.h"
#include "graph/graph.h"
#include "graph/trace_values.h"
#include "graph/week_walk.h"
#include "platform/errors.h"

namespace qb {
namespace {

// Whole numbers of a scale stay within the integers a double holds exactly, so that the rounding
// below never overflows, whatever a value holds.
constexpr long double kLargestWhole = 9007199254740992.0L; // 2^53

std::int64_t whole(long double value)
{
    return static_cast<std::int64_t>(std::trunc(std::clamp(value, -kLargestWhole, kLargestWhole)));
}

// The remainder in 0..m-1.
std::int64_t modulo(std::int64_t a, std::int64_t m)
{
    const std::int64_t r = a % m;
    return r < 0 ? r + m : r;
}

struct Scale
{
    float min, max, multiplier;
};

// The range rounded to whole bounds in units of the multiplier (see the rules in the order taken).
Scale roundedScale(float min, float max, bool symmetric)
{
    float multiplier = 1.0f;
    std::int64_t lo = 0, hi = 0;
    if (max > 10000) {
        // Up to the next multiple of the leading digit's power of ten.
        hi = whole(max);
        std::int64_t p = 1;
        while (p <= hi / 10)
            p *= 10;
        if (hi % p != 0)
            hi = (hi / p + 1) * p;
    } else if (max > 100) {
        lo = whole(min);
        hi = whole(max);
        lo -= modulo(lo, 10);
        hi += modulo(-(hi - lo), 40);
    } else {
        const float r = max - min;
        std::int64_t s1 = 2, s2 = 4;
        if (r > 1e-21) {
            if (r >= 1.0f) {
                multiplier = 0.1f;
            } else if (r >= 0.1f) {
                multiplier = 0.001f;
                s1 = 20;
                s2 = 40;
            } else {
                multiplier = static_cast<float>(std::pow(10.0, std::trunc(std::log10(r))) * 0.01);
            }
        }
        // The quotients in extended precision, as the bounds were always computed.
        const long double m = multiplier;
        lo = whole(static_cast<long double>(min) / m);
        hi = whole((static_cast<long double>(max) + m) / m);
        if (hi - lo > 4) {
            lo -= modulo(lo, s1);
            hi += modulo(-(hi - lo), s2);
        }
    }
    if (symmetric) {
        const std::int64_t m = std::max(std::abs(lo), std::abs(hi));
        lo = -m;
        hi = m;
    }
    return {static_cast<float>(lo), static_cast<float>(hi), multiplier};
}

// The lowest and highest value a trace shows, widened value by value.
struct Range
{
    bool any = false;
    float min = 0, max = 0;

    void widen(float value)
    {
        if (!drawable(value))
            return;
        min = any ? std::min(min, value) : value;
        max = any ? std::max(max, value) : value;
        any = true;
    }
};

// The week being summed for volume bars on the weekly time base.
struct WeekSum
{
    bool open = false;
    double weekEnd = 0;
    double sum = 0;
};

// The values of one record that the trace's range must hold.
void widenByRecord(const qTrace &trace, const GraphDataSet &data, Range &range)
{
    const int field = trace.FieldIndex;
    switch (trace.TraceType()) {
    case TrOpenLowHighClose:
    case TrCandle:
        range.widen(fieldValue(data, field + 1));
        range.widen(fieldValue(data, field + 2));
        break;
    case TrMacd: {
        float line = 0, signal = 0;
        UnpackValuePair(fieldValue(data, field), line, signal);
        range.widen(line);
        range.widen(signal);
        break;
    }
    case TrMacdHistogram: {
        float line = 0, signal = 0;
        UnpackValuePair(fieldValue(data, field), line, signal);
        range.widen(line - signal);
        break;
    }
    default:
        range.widen(fieldValue(data, field));
        break;
    }
}

} // namespace

void TqGraph::alignOverlayAtFirst(GraphDataSet &overlay)
{
    try {
        overlay.First();
        if (overlay.IsEmpty() || sameDay(overlay.date(), data_->date()))
            return;
        if (!overlay.Locate(data_->date()))
            report(MessageKind::Warning,
                   "Additional Graph First Position Set Error 4",
                   "Unable to locate " + overlay.column(0).name + " the first record of "
                       + dateLabel(data_->date(), env_.locale)
                       + ". The program can continue although the scaling for the overlayed graph "
                         "may be incorrect.");
    } catch (const std::exception &e) {
        report(MessageKind::Error,
               "Internal Error in Additonal Graph Locate First Record",
               exceptionText(e));
    }
}

void TqGraph::InitialiseTraces(bool fromStart)
{
    GraphDataSet *data = data_;
    if (!data)
        return;
    int step = 0;
    try {
        if (!FFirstVisibleBookmark)
            fromStart = true;
        if (fromStart) {
            step = 1;
            data->First();
            step = 2;
            for (GraphDataSet *overlay : overlays_)
                alignOverlayAtFirst(*overlay);
        } else {
            step = 3;
            try {
                data->GotoBookmark(*FFirstVisibleBookmark);
                for (GraphDataSet *overlay : overlays_)
                    overlay->Locate(data->date());
            } catch (const std::exception &) {
                // The window is lost (the table was reloaded): it starts at the first record.
                data->First();
                FFirstVisibleBookmark.reset();
                if (!data->IsEmpty())
                    FFirstVisibleBookmark = data->GetBookmark();
            }
        }

        // Which traces take their range from the data, and on which data set.
        step = 5;
        const int count = traces_->Count();
        std::vector<GraphDataSet *> source(static_cast<std::size_t>(count), nullptr);
        std::vector<Range> ranges(static_cast<std::size_t>(count));
        std::vector<WeekSum> weeks(static_cast<std::size_t>(count));
        for (int i = 0; i < count; ++i) {
            qTrace &trace = *traces_->Item(i);
            if (trace.FieldIndex < 0) {
                trace.Min = trace.Max = 0;
                continue;
            }
            if (trace.MasterTrace == -1 && !trace.UseGivenMaxMin)
                source[static_cast<std::size_t>(i)] = DataLink(trace.DataSource);
        }

        // Every record from the first drawn to the end of the table; volume bars of the weekly time
        // base range over the sums of the weeks, as they are drawn.
        while (!data->Eof()) {
            step = 11;
            for (int i = 0; i < count; ++i) {
                GraphDataSet *set = source[static_cast<std::size_t>(i)];
                if (!set)
                    continue;
                const qTrace &trace = *traces_->Item(i);
                Range &range = ranges[static_cast<std::size_t>(i)];
                if (weekly() && trace.TraceType() == TrBar && trace.DataSource == 0) {
                    WeekSum &week = weeks[static_cast<std::size_t>(i)];
                    const double weekEnd = graphWeekEnd(data->date());
                    const float value = fieldValue(*data, trace.FieldIndex);
                    if (!week.open || week.weekEnd != weekEnd) {
                        if (week.open)
                            range.widen(static_cast<float>(week.sum));
                        week = {true, weekEnd, 0};
                    }
                    if (drawable(value))
                        week.sum += value;
                } else {
                    widenByRecord(trace, *set, range);
                }
            }
            step = 19;
            data->Next();
            for (GraphDataSet *overlay : overlays_) {
                overlay->Next();
                step = 20;
                if (!sameDay(overlay->date(), data->date()))
                    overlay->Locate(data->date());
            }
        }

        step = 21;
        for (int i = 0; i < count; ++i) {
            qTrace &trace = *traces_->Item(i);
            Range &range = ranges[static_cast<std::size_t>(i)];
            const WeekSum &week = weeks[static_cast<std::size_t>(i)];
            if (week.open)
                range.widen(static_cast<float>(week.sum));
            // A trace that met no value keeps its scale.
            if (!range.any)
                continue;
            const Scale scale = roundedScale(range.min,
                                             range.max,
                                             trace.TraceType() == TrMacdHistogram);
            trace.Min = scale.min;
            trace.Max = scale.max;
            trace.Multiplier = scale.multiplier;
        }

        step = 28;
        for (int i = 0; i < count; ++i) {
            qTrace &trace = *traces_->Item(i);
            if (trace.TraceType() == TrVertical) {
                trace.Max = static_cast<float>(data->date());
            } else if (const qTrace *master = traces_->Item(trace.MasterTrace)) {
                trace.Min = master->Min;
                trace.Max = master->Max;
                trace.Multiplier = master->Multiplier;
            }
            if (trace.TraceType() == TrMacd) {
                const float m = std::max(std::fabs(trace.Min), std::fabs(trace.Max));
                trace.Min = 0 - m;
                trace.Max = m;
            }
        }
        FRescale = fromStart;
    } catch (const std::exception &e) {
        report(MessageKind::Error,
               "InitialiseTraces",
               exceptionText(e) + " for iInitialiseTracesPos of " + std::to_string(step));
    }
}

} // namespace qb
