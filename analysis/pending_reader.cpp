// Following a pending list into the price table through the stock's cursor.
#include "analysis/pending_reader.h"

#include <algorithm>

#include "analysis/pending_list.h"
#include "analysis/stock_price_table.h"
#include "analysis/update_failures.h"
#include "platform/currency.h"
#include "platform/errors.h"
#include "platform/notifier.h"
#include "platform/table.h"

namespace qb {

namespace {

void appendDay(Table &stock, const DayRecord &r)
{
    stock.Append();
    stock.setFloat(spSTKDATE, r.date);
    stock.setFloat(spOPEN, storedPrice(r.open));
    stock.setFloat(spLOW, storedPrice(r.low));
    stock.setFloat(spHIGH, storedPrice(r.high));
    stock.setFloat(spCLOSE, storedPrice(r.close));
    stock.Fields(spVOLUME).setInteger(r.volume);
    // 0 in every indicator column, as every other way a received day is appended leaves it: the
    // recalculation that follows fills twenty of them.
    for (int column = spMA1SHORT; column <= spBOLONG; ++column)
        stock.setFloat(column, 0.0);
    stock.Post();
}

class DayWriter
{
public:
    DayWriter(Table &stock,
              Notifier &notifier,
              const std::string &abbrevPfo,
              float lastDate,
              const DaySpans &laterReplies)
        : stock_(stock)
        , notifier_(notifier)
        , abbrevPfo_(abbrevPfo)
        , laterReplies_(laterReplies)
        , last_(lastDate)
    {}
    float lastDate() const { return last_; }
    bool written() const { return written_; }
    bool writeFailed() const { return failed_; }

    // Writes one received day; false when the reading must stop.
    bool write(const DayRecord &r)
    {
        try {
            Appended appended = Appended::Held;
            if (r.date > last_)
                appended = appendNewDay(r);
            if (appended == Appended::Failed)
                return false;
            if (appended == Appended::Held && !correctDay(r))
                return false;
            last_ = std::max(last_, r.date);
            return true;
        } catch (const std::exception &e) {
            return failed(UpdateFailure::DayNotHandled, "ReadTdfFile 1", e);
        }
    }

private:
    enum class Appended {
        Yes,
        Held,   // the table holds the day: it is handled as a known one
        Failed, // reported: the reading stops
    };
    // A day after the last one: appended without a look-up. When it is in the table all the same, the
    // last date is taken from the table again and the day is handled as a known one.
    Appended appendNewDay(const DayRecord &r)
    {
        try {
            appendDay(stock_, r);
            written_ = true;
            return Appended::Yes;
        } catch (const KeyViolation &e) {
            report(UpdateFailure::DayNotAppended, "ReadTdfFile", e);
            stock_.Cancel();
            stock_.Last();
            last_ = static_cast<float>(stock_.getFloat(spSTKDATE));
            return Appended::Held;
        } catch (const std::exception &e) {
            failed(UpdateFailure::DayNotAppended, "ReadTdfFile 11", e);
            return Appended::Failed;
        }
    }

    // A day the table may hold: its prices are corrected when they differ, unless a later reply
    // carried it; a missing day is appended.
    bool correctDay(const DayRecord &r)
    {
        if (!stock_.Locate("STKDATE", {Value(static_cast<double>(r.date))})) {
            try {
                appendDay(stock_, r);
            } catch (const std::exception &e) {
                return failed(UpdateFailure::DayNotAppended, "ReadTdfFile 11", e);
            }
            written_ = true;
            return true;
        }
        if (laterReplies_.carry(r.date))
            return true;
        // Prices are compared and corrected as the table stores them, so that the days fed when
        // they arrived are the days a recalculation reads.
        const double open = storedPrice(r.open), close = storedPrice(r.close),
                     low = storedPrice(r.low), high = storedPrice(r.high);
        const bool same = stock_.getFloat(spOPEN) == open && stock_.getFloat(spCLOSE) == close
                          && stock_.getFloat(spLOW) == low && stock_.getFloat(spHIGH) == high
                          && stock_.Fields(spVOLUME).asInteger() == r.volume;
        if (same)
            return true;
        try {
            stock_.Edit();
            stock_.setFloat(spOPEN, open);
            stock_.setFloat(spCLOSE, close);
            stock_.setFloat(spLOW, low);
            stock_.setFloat(spHIGH, high);
            stock_.Fields(spVOLUME).setInteger(r.volume);
            stock_.Post();
        } catch (const std::exception &e) {
            return failed(UpdateFailure::DayNotEdited, "ReadTdfFile 10", e);
        }
        written_ = true;
        return true;
    }

    bool failed(UpdateFailure failure, const char *caption, const std::exception &e)
    {
        failed_ = true;
        cancel();
        report(failure, caption, e);
        return false;
    }

    void report(UpdateFailure failure, const char *caption, const std::exception &e)
    {
        reportUpdateFailure(notifier_,
                            failureFrom(failure, abbrevPfo_, e),
                            caption,
                            exceptionText(e));
    }

    void cancel()
    {
        try {
            if (stock_.Active())
                stock_.Cancel();
        } catch (const std::exception &) {
            // The edit is dropped with the cursor's state; nothing more to undo.
        }
    }

    Table &stock_;
    Notifier &notifier_;
    const std::string &abbrevPfo_;
    const DaySpans &laterReplies_;
    float last_;
    bool written_ = false;
    bool failed_ = false;
};

} // namespace

float lastTableDate(Table &stock)
{
    stock.Last();
    return stock.IsEmpty() ? 0.0f : static_cast<float>(stock.getFloat(spSTKDATE));
}

PendingDaysApplied applyPendingDays(Table &stock,
                                    Notifier &notifier,
                                    const std::filesystem::path &dataDirectory,
                                    BinaryReader &tdf,
                                    float dateLimit,
                                    float lastDate,
                                    const std::string &abbrevPfo,
                                    const StockList &list,
                                    const DaySpans &laterReplies)
{
    DayWriter writer(stock, notifier, abbrevPfo, lastDate, laterReplies);
    PendingDaysApplied applied;
    const PendingListRead read = followPendingList(tdf,
                                                   dataDirectory,
                                                   abbrevPfo,
                                                   list,
                                                   notifier,
                                                   [&](const DayRecord &day) {
                                                       if (!(day.date < dateLimit))
                                                           return DayAction::EndOfBlock;
                                                       applied.lowestLow = std::min(applied.lowestLow,
                                                                                    day.low);
                                                       applied.highestHigh
                                                           = std::max(applied.highestHigh, day.high);
                                                       widen(applied.carried, day.date);
                                                       return writer.write(day) ? DayAction::Next
                                                                                : DayAction::Stop;
                                                   });
    applied.lastDate = writer.lastDate();
    applied.complete = read.complete;
    applied.skipped = read.skipped;
    applied.leftOutAfter = read.leftOutAfter;
    applied.written = writer.written();
    applied.writeFailed = writer.writeFailed();
    return applied;
}

} // namespace qb
