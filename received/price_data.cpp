// The reply decoder's price data: each service's stocks found in mainPFO, their received days fed at
// once to the saved states (new data, with a pending-list entry for the background worker) or written
// into the stock's price table and the table recalculated from its first day (old data), the stop-loss
// and start-gain lists, and the service's CSV file.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <utility>

#include "analysis/full_recalculation.h"
#include "analysis/pending_list.h"
#include "analysis/pending_reader.h"
#include "analysis/state_file.h"
#include "analysis/stock_key.h"
#include "analysis/stock_lock.h"
#include "analysis/stock_price_table.h"
#include "analysis/update_failures.h"
#include "database/portfolio_store.h"
#include "database/reply_day_spans.h"
#include "database/stock_move.h"
#include "database/stock_summary.h"
#include "database/waiting_entries.h"
#include "platform/aliases.h"
#include "platform/currency.h"
#include "platform/database.h"
#include "platform/day_number.h"
#include "platform/errors.h"
#include "platform/fault_point.h"
#include "platform/file_replacement.h"
#include "platform/table.h"
#include "platform/table_def.h"
#include "received/file_taken_in_again.h"
#include "received/price_csv.h"
#include "received/reply_decoder.h"

namespace qb {

namespace {

// Two letters of progress per ABBREV: 26 places for each first letter.
constexpr int kProgressPlaces = 26 * 26;

// Only low, high and close are converted, each through storedPrice so it matches what the table
// keeps, and narrowed to float; the open price is not part of DayPrices and the volume passes
// through unchanged.
DayPrices storedDay(const DayRecord &r)
{
    return {static_cast<float>(storedPrice(r.low)),
            static_cast<float>(storedPrice(r.high)),
            static_cast<float>(storedPrice(r.close)),
            r.volume};
}

// True only when every date is strictly above the one before it, starting from last; an empty list
// gives true. For example, with last 100, the dates 101 and 102 give true, while 101, 101 or 99,
// 101 give false. A NaN date also gives false, because the test is written as !(a > b).
bool daysRiseAfter(const std::vector<DayRecord> &days, float last)
{
    float previous = last;
    for (const DayRecord &day : days) {
        if (!(day.date > previous))
            return false;
        previous = day.date;
    }
    return true;
}

// A table file that does not exist counts as empty without being created; otherwise it is opened
// read-only and its rows in kFileTableName are counted.
bool tableHasRows(const std::filesystem::path &table)
{
    if (!std::filesystem::exists(table))
        return false;
    Database db(table, Database::Mode::ReadOnly);
    return rowCount(db, kFileTableName) > 0;
}

// Writes one received day into the stock's table: a stored day is rewritten only when a price (as the
// table stores it) or the volume differs, and a later reply did not carry it (laterReplies); a missing
// day is appended with 0 in its indicator columns.
// A received day whose row could not be appended, or whose stored row could not be corrected.
class DayNotWritten : public DatabaseError
{
public:
    // Keeps the caught exception's message and kind, so the caller can log them as it would the
    // original, and records whether the failed write was an append or an update.
    DayNotWritten(bool appending, const std::exception &e)
        : DatabaseError(e.what(), exceptionKind(e))
        , appending_(appending)
    {}
    bool appending() const { return appending_; }

private:
    bool appending_;
};

// Runs the write of a day's row; a failure is a DayNotWritten.
void runWrite(Statement &write, bool appending)
{
    // Every std::exception from the statement is rethrown as DayNotWritten, so writeOldDays can
    // tell a failed row write apart from other failures in the same transaction.
    try {
        write.run();
    } catch (const std::exception &e) {
        throw DayNotWritten(appending, e);
    }
}

// Prices are compared after conversion through storedPrice, so a received value that becomes the
// stored one on conversion counts as unchanged and causes no write.
void writeDay(Database &db, const DayRecord &r, const DaySpans &laterReplies)
{
    const double open = storedPrice(r.open), low = storedPrice(r.low), high = storedPrice(r.high),
                 close = storedPrice(r.close);
    Statement &find = db.cached("SELECT rowid, OPEN, LOW, HIGH, CLOSE, VOLUME FROM "
                                + quoteName(kFileTableName) + " WHERE STKDATE = ?1 LIMIT 1");
    find.bindDouble(1, r.date);
    if (find.step()) {
        const std::int64_t rowid = find.columnInteger(0);
        // carry() is tested first and short-circuits: a date carried by a later reply is never
        // overwritten, whatever its prices, because that reply's values take precedence over this
        // earlier one.
        const bool same = laterReplies.carry(r.date)
                          || (find.columnDouble(1) == open && find.columnDouble(2) == low
                              && find.columnDouble(3) == high && find.columnDouble(4) == close
                              && find.columnInteger(5) == r.volume);
        // The cached find statement is reset before the update runs, so the same statement can be
        // bound again on the next call.
        find.reset();
        if (same)
            return;
        Statement &update = db.cached(
            "UPDATE " + quoteName(kFileTableName)
            + " SET OPEN = ?2, LOW = ?3, HIGH = ?4, CLOSE = ?5, VOLUME = ?6"
              " WHERE rowid = ?1");
        update.bindInteger(1, rowid).bindDouble(2, open).bindDouble(3, low);
        update.bindDouble(4, high).bindDouble(5, close).bindInteger(6, r.volume);
        runWrite(update, false);
        return;
    }
    find.reset();
    // The INSERT text is built once, on the first call, and is then shared by every call and every
    // stock table.
    static const std::string sql = stockPriceInsertSql();
    Statement &insert = db.cached(sql);
    // Statement parameters are numbered from 1 and the sp column indexes from 0, hence each 1 +.
    insert.bindDouble(1 + spSTKDATE, r.date).bindDouble(1 + spOPEN, open);
    insert.bindDouble(1 + spLOW, low).bindDouble(1 + spHIGH, high).bindDouble(1 + spCLOSE, close);
    insert.bindInteger(1 + spVOLUME, r.volume);
    // Every indicator column from spMA1SHORT through spBOLONG is set to 0.0; their values come
    // only from a recalculation after this.
    for (int column = spMA1SHORT; column <= spBOLONG; ++column)
        insert.bindDouble(1 + column, 0.0);
    runWrite(insert, true);
}

} // namespace

// Plain message boxes are passed straight to boxes; an update failure is reworded through the
// host's PendingListWords, its error box goes to boxes and its text lines go to the host's
// DisplayMessage.
class ReplyDecoder::PendingListReports final : public Notifier, public UpdateFailureWords
{
public:
    PendingListReports(ReplyDecoderHost &host, Notifier &boxes)
        : host_(host)
        , boxes_(boxes)
    {}
    Answer show(MessageKind kind,
                std::string_view caption,
                std::string_view text,
                Buttons buttons) override
    {
        return boxes_.show(kind, caption, text, buttons);
    }
    void word(const UpdateFailureReport &failure,
              std::string_view caption,
              std::string_view text) override
    {
        tellFailure(
            host_.PendingListWords(failure),
            caption,
            text,
            [&](const std::string &box, const std::string &said) { boxes_.error(box, said); },
            [&](const std::string &line) { host_.DisplayMessage(line); });
    }

private:
    ReplyDecoderHost &host_;
    Notifier &boxes_;
};

// Both log lines name price_.abbrevPfo, so they must be written while that field still holds the
// stock being worked on.
void ReplyDecoder::logException(const std::string &where, const std::exception &e)
{
    log(where + " Exception type " + exceptionKind(e) + " for " + price_.abbrevPfo);
    log(std::string("Error: ") + e.what());
}

// Returns true only for EndOfPrices, which tells the caller that the price data is finished; every
// other item returns false.
bool ReplyDecoder::AddStockValues(const ReplyItem &item)
{
    switch (item.kind) {
    case ReplyItemKind::PriceSection:
        // The earlier unfinished files are taken in once per decoder, before the first price
        // section, so that their days go in ahead of this reply's days.
        if (!earlierFilesTaken_) {
            earlierFilesTaken_ = true;
            takeEarlierFilesInAgain();
        }
        setUpService(item.priceService);
        return false;
    case ReplyItemKind::PriceEntry:
        iStockValuesState = QUILL_UPDATE_STOCKVALUES_READABBREV;
        takeEntry(item.entry, item.offset);
        // A STOP set by takeEntry is kept; any other state goes back to READABBREV for the next
        // entry.
        if (iStockValuesState != QUILL_UPDATE_STOCKVALUES_STOP)
            iStockValuesState = QUILL_UPDATE_STOCKVALUES_READABBREV;
        return false;
    case ReplyItemKind::EndOfPriceSection:
        iStockValuesState = QUILL_UPDATE_STOCKVALUES_READSERVICE;
        return false;
    case ReplyItemKind::EndOfPrices:
        endPrices();
        return true;
    default:
        return false;
    }
}

// The per-stock memory is cleared first, so states held for a stock of the previous service are
// not continued into this one.
void ReplyDecoder::setUpService(std::int8_t service)
{
    price_.previousAbbrevPfo.clear();
    price_.statesHeld = false;
    iStockValuesState = QUILL_UPDATE_STOCKVALUES_READABBREV;
    Statement &find = db().cached("SELECT CODE FROM PFOList WHERE SERVICE = ?1");
    find.bindInteger(1, service);
    const bool found = find.step();
    const std::string code = found ? find.column(0).toText() : std::string();
    find.reset();
    // Without a PFOList row for the service, the state becomes STOP and no directory, alias or CSV
    // file is made for it.
    if (!found) {
        log("Unable to find Service " + std::to_string(service));
        iStockValuesState = QUILL_UPDATE_STOCKVALUES_STOP;
        return;
    }
    try {
        price_.service = {code, ListKind::Service};
        price_.delisted = {delistedListCode(service, code), ListKind::Delisted};
        // The service code is passed as both list code and key, so the path names the service's
        // own CSV file, whose parent is the service directory.
        const std::optional<std::filesystem::path> csv = stockFilePath(site_.dataDirectory(),
                                                                       code,
                                                                       code,
                                                                       ".CSV");
        if (!csv)
            throw FormatError("The service code " + code + " cannot name a directory");
        const std::filesystem::path directory = csv->parent_path();
        price_.firstLetter = 0;
        log("Loading " + code + " stocks");
        // The progress bar runs from 0 to 26 * 26, matching the positions computed in
        // showProgress.
        host_.SetProgressRange(0, kProgressPlaces);
        Aliases aliases(site_.registry());
        if (!aliases.exists(code))
            aliases.add(code, directory.string());
        std::filesystem::create_directory(directory);
        // The previous CSV file is closed before the new one is opened; "wb" truncates it. If the
        // open fails, the failure is only logged, price_.csv stays null, and takeEntry then writes
        // no CSV lines for this service.
        if (host_.MakeCsvFile()) {
            price_.csv.reset();
            price_.csvName = csv->string();
            price_.csv = openFile(*csv, "wb");
            if (!price_.csv)
                log("Error Opening " + price_.csvName);
        }
    } catch (const std::exception &e) {
        log(std::string("Error: ") + e.what());
        log("TInternetDownload::AddStockValues CreateMaster Error" + exceptionKind(e));
        log(std::string("Error: ") + e.what());
        iStockValuesState = QUILL_UPDATE_STOCKVALUES_STOP;
    }
}

// The file being decoded now is removed from the list, so it is not taken in again from here. If
// the list cannot be read, nothing is retried; a failure on one file is logged and the loop moves
// on to the next.
void ReplyDecoder::takeEarlierFilesInAgain()
{
    std::vector<std::string> earlier;
    try {
        earlier = unfinishedDecodes(db());
        std::erase(earlier, receivedName());
    } catch (const std::exception &e) {
        log("Unable to read which received files were not taken in whole: " + exceptionText(e));
        return;
    }
    for (const std::string &name : earlier) {
        try {
            const FileTakenInAgain taken = takeReceivedFileInAgain(db(),
                                                                   site_.dataDirectory(),
                                                                   name,
                                                                   [this](const std::string &line) {
                                                                       log(line);
                                                                   });
            if (taken.outcome == FileTakenInAgain::Outcome::Taken && taken.owed > 0)
                log(name + " was not taken in whole: its " + std::to_string(taken.owed)
                    + " entries wait for the background worker, and the days of this reply for "
                      "the same stocks wait behind them");
            else if (taken.outcome == FileTakenInAgain::Outcome::Taken)
                log(nothingOwedLine(name, taken));
            else if (taken.outcome == FileTakenInAgain::Outcome::TakenByAnother)
                log(takenByAnotherLine(name));
        } catch (const std::exception &e) {
            // The background worker takes it in again.
            log("Unable to take " + name + " in again: " + exceptionText(e));
        }
    }
}

// The received file's unfinished-decode record is dropped only when every passed-over entry was
// recorded for the background worker. Otherwise it stays, so the whole file is gone through again.
void ReplyDecoder::endReceivedFile()
{
    if (entriesNotKept_ > 0) {
        log(sReceivedFileName + " stays to be taken in again: " + std::to_string(entriesNotKept_)
            + " of its entries could not be kept for the background worker");
        return;
    }
    try {
        dropUnfinishedDecode(db(), receivedName());
        dropReplyDaysNoLongerNeeded(db());
    } catch (const std::exception &e) {
        // The background worker goes through the file again and finds its days in the tables.
        log("Unable to record that " + sReceivedFileName + " was taken in whole: " + exceptionText(e));
    }
}

// The received file is finished before the CSV check, so it is finished even when no CSV file is
// made.
void ReplyDecoder::endPrices()
{
    iStockValuesState = QUILL_UPDATE_STOCKVALUES_READSERVICE;
    endReceivedFile();
    if (!host_.MakeCsvFile() || !price_.csv)
        return;
    // Resetting the handle closes the CSV file.
    price_.csv.reset();
    log("Created " + price_.csvName);
}

// The host is touched only when the first or the second letter changes from the last entry;
// consecutive entries with the same two letters return early.
void ReplyDecoder::showProgress(const std::string &abbrev)
{
    const auto letter = [&](std::size_t i) {
        return i < abbrev.size() ? static_cast<char>(abbrev[i]) : '\0';
    };
    const char first = letter(0), second = letter(1);
    int position = 0;
    if (first != price_.firstLetter) {
        price_.firstLetter = first;
        price_.secondLetter = second;
        // A new first letter moves the bar to the start of its block: 'A' (65) gives (65 - 64) *
        // 26 = 26, and 'C' gives 78.
        position = (static_cast<signed char>(first) - 64) * 26;
    } else if (second != price_.secondLetter) {
        price_.secondLetter = second;
        // A new second letter moves the bar within the block: "AB" gives 26 + (66 - 64) = 28. A
        // character below '@' gives a negative value, which the clamp turns into 0.
        position = (static_cast<signed char>(first) - 64) * 26 + static_cast<signed char>(second)
                   - 64;
    } else {
        return;
    }
    host_.SetProgressPosition(std::clamp(position, 0, kProgressPlaces));
    host_.ProcessMessages();
}

// Returns false on a short write, after logging it. takeEntry ignores the result, so the later
// lines are still attempted.
bool ReplyDecoder::AddCSVValues(const DayRecord &day)
{
    const std::string line = csvPriceLine(price_.abbrev, day);
    if (std::fwrite(line.data(), 1, line.size(), price_.csv.get()) == line.size())
        return true;
    log(price_.abbrevPfo + " Add CSV Values Exception type FileError");
    log("Error: Unable to write " + price_.csvName);
    return false;
}

// On success, abbrevPfo, list, the stop-loss and start-gain levels, and the stock's file paths all
// describe the row that was found. On failure, abbrevPfo holds the key in the service list, for
// the log line and the left-out map.
bool ReplyDecoder::findStock()
{
    PriceStock &s = price_;
    // The service's own stock, else the one a move took to the service's delisted list: an earlier
    // reply's days, taken after a later one moved the stock, are still its days.
    Statement &find = db().cached("SELECT STOPLOSS, STARTGAIN FROM mainPFO WHERE ABBREVPFO = ?1");
    // The service list is tried before the delisted list, so a key present in both resolves to the
    // service's stock.
    for (const StockList *list : {&s.service, &s.delisted}) {
        const std::string key = stockKeyIn(*list, s.abbrev);
        find.bind(1, Value(key));
        const bool found = find.step();
        if (found) {
            s.levels = {static_cast<float>(find.columnDouble(0)),
                        static_cast<float>(find.columnDouble(1))};
        }
        find.reset();
        if (!found)
            continue;
        s.abbrevPfo = key;
        s.list = *list;
        const std::optional<std::filesystem::path> qb = stockFilePath(site_.dataDirectory(),
                                                                      list->code,
                                                                      key,
                                                                      ".qb");
        if (!qb) {
            log("Unable to open " + key + ".tdf for writing for " + key);
            return false;
        }
        s.files = stockFilesOf(*qb, key);
        return true;
    }
    s.abbrevPfo = stockKeyIn(s.service, s.abbrev);
    log("Unknown share " + s.abbrevPfo);
    return false;
}

// Every per-entry field is reset here, so nothing from the previous entry's crossings, carried
// span, record date or pending-entry choice leaks into this one.
void ReplyDecoder::takeEntry(const ReplyPriceEntry &entry, std::int64_t offset)
{
    PriceStock &s = price_;
    s.crossed = {};
    s.pendingEntryWanted = true;
    s.carried.reset();
    s.recordDate = 0;
    s.abbrev = entry.abbrev;
    // The entry's offset is narrowed to 32 bits, the width kept in the pending entry and the
    // waiting-entries row.
    s.entryOffset = static_cast<std::int32_t>(offset);
    showProgress(entry.abbrev);
    // States are continued only between consecutive entries of the same key whose states are still
    // held. Any change of stock also clears lastTaken, the last accepted date used to place a cap.
    const bool sameStock = !s.previousAbbrevPfo.empty()
                           && s.previousAbbrevPfo == stockKeyIn(s.service, s.abbrev);
    const bool continues = sameStock && s.statesHeld;
    if (!sameStock)
        s.lastTaken = 0;
    s.previousAbbrevPfo = stockKeyIn(s.service, s.abbrev);
    if (!continues)
        s.statesHeld = false;
    if (!findStock()) {
        s.statesHeld = false;
        return; // its days are read past: no CSV line, no table
    }
    // A record that cannot be a trading day is damage: it alone is left out.
    std::vector<DayRecord> days;
    days.reserve(entry.records.size());
    for (std::size_t i = 0; i < entry.records.size(); ++i) {
        if (plausibleDay(entry.records[i])) {
            days.push_back(entry.records[i]);
            continue;
        }
        log("Damaged day record " + std::to_string(i + 1) + " of " + s.abbrevPfo);
        // The cap is the last plausible day before the damaged record: the previous good day of
        // this entry, or else lastTaken from an earlier entry of the same stock, or 0.
        leaveOut(days.empty() ? s.lastTaken : days.back().date);
    }
    if (!days.empty())
        s.lastTaken = days.back().date;
    // The CSV lines are written before the lock is taken, so a stock that is passed over later in
    // this entry still has its days in the CSV file.
    if (s.csv && host_.MakeCsvFile())
        for (const DayRecord &day : days)
            AddCSVValues(day);
    if (days.empty())
        return;
    // A stock another holder kept is passed over for the rest of the download.
    if (heldStocks_.contains(s.abbrevPfo)) {
        passOverEntryOfHeldStock();
        return;
    }
    // The entry's boxes are shown once the stock is let go.
    HeldReports untold;
    entryBoxes_ = &untold;
    const auto tell = [&] {
        entryBoxes_ = nullptr;
        untold.passOn(site_.notifier());
    };
    // A StockHeld only marks the stock as passed over, and the held boxes are still shown. Any
    // other exception shows them and is then rethrown.
    try {
        takeDaysUnderLock(days);
    } catch (const StockHeld &e) {
        passOverHeldStock(e);
    } catch (...) {
        tell();
        throw;
    }
    tell();
}

// Locks the key that was found and looks the stock up again under the lock. If the key has
// changed, the left-out cap follows the stock to its new key, and the new key is locked on the
// next pass. Only one lock is held at a time, because the old one is released before the next is
// taken.
bool ReplyDecoder::lockFoundStock(std::optional<StockLocks::Held> &held)
{
    PriceStock &s = price_;
    for (;;) {
        const std::string locked = s.abbrevPfo;
        held.reset();
        held.emplace(site_.stockLocks().lock(locked));
        // Read again under the lock: another program may have moved the stock to its delisted list
        // while this one waited for it.
        if (!findStock())
            return false;
        if (s.abbrevPfo == locked)
            return true;
        moveLeftOut(locked);
        if (heldStocks_.contains(s.abbrevPfo)) {
            passOverEntryOfHeldStock();
            return false;
        }
    }
}

// The key goes into heldStocks_, so every later entry of the same stock in this download is passed
// over without waiting for the lock again.
void ReplyDecoder::passOverHeldStock(const StockHeld &held)
{
    PriceStock &s = price_;
    s.statesHeld = false;
    heldStocks_.insert(s.abbrevPfo);
    // Its row keeps its received day: the days are not in its table yet.
    const std::string notKept = keepEntryForTheWorker();
    if (notKept.empty())
        log(std::string(held.what()) + ": its days wait in " + sReceivedFileName
            + " for the background worker, which brings them in once the stock is free");
    else
        log(std::string(held.what()) + ": its days could not be kept for the background worker: "
            + notKept);
}

// Logs only when the entry was recorded; a failure has already been logged by
// passOverEntryOfHeldStock.
void ReplyDecoder::waitBehindEarlierDays()
{
    if (passOverEntryOfHeldStock())
        log(price_.abbrevPfo + ": days of an earlier reply wait for it, and its days wait in "
            + sReceivedFileName
            + " behind them for the background worker, which brings them in in the order they came");
}

// Returns true when the entry was recorded for the background worker. A failure is counted in
// entriesNotKept_, which keeps the received file pending.
bool ReplyDecoder::passOverEntryOfHeldStock()
{
    price_.statesHeld = false;
    const std::string notKept = keepEntryForTheWorker();
    if (!notKept.empty())
        log("The days of " + price_.abbrevPfo
            + " could not be kept for the background worker: " + notKept);
    return notKept.empty();
}

// Throws when the received file's name cannot be expressed relative to the data directory. The
// waiting-entry, pending-entry and reply-number callers all depend on this name.
std::string ReplyDecoder::receivedName() const
{
    const std::optional<std::string> name = receivedFileName(site_.dataDirectory(),
                                                             sReceivedFileName);
    if (!name)
        throw FileError(sReceivedFileName
                        + " does not lie in the data directory or its name is too long");
    return *name;
}

// The number is looked up once, and even an empty result is cached. If the lookup throws, the flag
// stays false and the next call tries again.
std::optional<std::int64_t> ReplyDecoder::replyNumber()
{
    if (!replyNumberRead_) {
        replyNumber_ = decodeArrival(db(), receivedName());
        replyNumberRead_ = true;
    }
    return replyNumber_;
}

// Cached after the first call: the reply's days are recorded only when the reply has a number and
// an earlier reply is still owed.
bool ReplyDecoder::replyDaysWanted()
{
    if (!replyDaysWanted_) {
        const std::optional<std::int64_t> number = replyNumber();
        replyDaysWanted_ = number && earlierReplyOwed(db(), *number);
    }
    return *replyDaysWanted_;
}

// Without a reply number the spans are empty, so writeDay treats no date as carried by a later
// reply.
DaySpans ReplyDecoder::daysOfLaterReplies()
{
    const std::optional<std::int64_t> number = replyNumber();
    return number ? qb::daysOfLaterReplies(db(), price_.abbrevPfo, *number) : DaySpans{};
}

// Returns an empty string on success, or the error text on failure.
std::string ReplyDecoder::keepEntryForTheWorker()
{
    const PriceStock &s = price_;
    try {
        recordWaitingEntry(db(), {s.abbrevPfo, receivedName(), s.entryOffset});
        return {};
    } catch (const std::exception &e) {
        ++entriesNotKept_;
        return exceptionText(e);
    }
}

// Returning early without taking the lock's result leaves the days unwritten here: the stock is
// either unknown now or already passed over.
void ReplyDecoder::takeDaysUnderLock(const std::vector<DayRecord> &days)
{
    PriceStock &s = price_;
    std::optional<StockLocks::Held> held;
    if (!lockFoundStock(held)) {
        s.statesHeld = false;
        return;
    }
    // Days of an earlier reply wait for the stock: this reply's go in after them.
    if (daysWaitFor(db(), s.abbrevPfo)) {
        waitBehindEarlierDays();
        return;
    }
    // States held from the entry before belong to the key they were read for.
    if (s.statesKey != s.abbrevPfo)
        s.statesHeld = false;
    // The levels crossed and the span of carried dates cover all of the entry's days, whichever
    // path then writes them.
    for (const DayRecord &day : days) {
        s.crossed.take(s.levels, day.low, day.high);
        widen(s.carried, day.date);
    }
    iStockValuesState = QUILL_UPDATE_STOCKVALUES_READFIRSTDATA;
    bool newData = false;
    // A failure while deciding is logged and leads to the old-data path, which recalculates from
    // the table.
    try {
        newData = takesNewData(days);
    } catch (const std::exception &e) {
        logException("QUILL_UPDATE_STOCKVALUES_READFIRSTDATA", e);
        s.statesHeld = false;
    }
    // New days update the held states and are queued as a pending-list entry by
    // WriteMainPfoValues. Old days are written into the table, which recalculates the techniques.
    if (newData) {
        iStockValuesState = QUILL_UPDATE_STOCKVALUES_READNEWDATA;
        feedNewDays(days);
        WriteMainPfoValues();
    } else {
        iStockValuesState = QUILL_UPDATE_STOCKVALUES_READOLDDATA;
        writeOldDays(days);
    }
}

// Returns true only when the techniques' states describe the stock up to lastDate and every
// received day comes after it. A false result always leaves statesHeld false, so the next entry
// reads the states again.
bool ReplyDecoder::takesNewData(const std::vector<DayRecord> &days)
{
    PriceStock &s = price_;
    const StockFiles &files = s.files;
    // A list that has reached its limit takes no entry: the days go into the table, and the list with
    // them.
    if (static_cast<std::int64_t>(readPendingListFile(files.tdf).list.size()) >= kPendingListLimit) {
        s.statesHeld = false;
        return false;
    }
    if (!s.statesHeld) {
        StateFileHeader header;
        // Saved states are used only when the state file can be read and was made with the current
        // technique settings.
        if (readStateFile(files.tdf, header, *techniques_)
            && techniques_->MatchesSettings(rTechniqueParameters)) {
            s.firstDate = header.firstDate;
            s.lastDate = header.lastDate;
            // The week is rebuilt from stored days only when the first new day falls in lastDate's
            // week; otherwise an empty bar is started.
            s.week = s.lastDate > 0 && days.front().date <= weekEnd(s.lastDate) ? weekAtLastDay()
                                                                                : WeeklyBar{};
        } else if (!std::filesystem::exists(files.tdf) && !tableHasRows(files.table)) {
            techniques_->ResetTechniques();
            s.firstDate = kNoDate;
            s.lastDate = 0;
            s.week = WeeklyBar{};
        } else {
            return false;
        }
        s.statesHeld = true;
        s.statesKey = s.abbrevPfo;
    }
    // For example, with lastDate 100, the days 101 and 102 are new, but 99 and 101 are not, and
    // they go to the table.
    if (daysRiseAfter(days, s.lastDate))
        return true;
    s.statesHeld = false;
    return false;
}

// Rebuilds the weekly bar from the table's days and the pending list's days between the start of
// lastDate's week (its end minus 6) and lastDate.
WeeklyBar ReplyDecoder::weekAtLastDay()
{
    const PriceStock &s = price_;
    const double from = weekEnd(s.lastDate) - 6;
    // The map is keyed by date, so days are added to the bar in date order whatever order they
    // were read in.
    std::map<double, DayPrices> days; // a pending day replaces the table's day of the same date
    if (std::filesystem::exists(s.files.table)) {
        Database db(s.files.table, Database::Mode::ReadOnly);
        Statement &rows = db.cached("SELECT STKDATE, LOW, HIGH, CLOSE, VOLUME FROM "
                                    + quoteName(kFileTableName)
                                    + " WHERE STKDATE >= ?1 AND STKDATE <= ?2");
        rows.bindDouble(1, from).bindDouble(2, s.lastDate);
        while (rows.step())
            days[rows.columnDouble(0)] = {static_cast<float>(rows.columnDouble(1)),
                                          static_cast<float>(rows.columnDouble(2)),
                                          static_cast<float>(rows.columnDouble(3)),
                                          static_cast<std::int32_t>(rows.columnInteger(4))};
        rows.reset();
    }
    // Only the week is wanted here: whatever is wrong with the list is told by whoever follows it
    // into the table.
    const PendingListFile tdf = readPendingListFile(s.files.tdf);
    // Boxes raised while following the list are collected in untold and dropped when the function
    // returns.
    BufferReader list(tdf.list);
    HeldReports untold;
    followPendingList(list,
                      site_.dataDirectory(),
                      s.abbrevPfo,
                      s.list,
                      untold,
                      [&](const DayRecord &day) {
                          if (day.date >= from && day.date <= s.lastDate)
                              days[day.date] = storedDay(day);
                          return DayAction::Next;
                      });
    WeeklyBar week;
    for (const auto &[date, day] : days)
        week.add(date, day);
    return week;
}

void ReplyDecoder::feedNewDays(const std::vector<DayRecord> &days)
{
    PriceStock &s = price_;
    // From reset states the first day starts the series (and the states cover from it on).
    bool first = !(s.lastDate > 0);
    s.firstDate = first ? days.front().date : std::min(s.firstDate, days.front().date);
    IndicatorRow results{};
    for (const DayRecord &r : days) {
        const DayPrices day = storedDay(r);
        s.week.add(r.date, day);
        techniques_->CalcTechniques(first, day, s.week, results);
        first = false;
        s.lastDate = r.date;
        // After the loop, recordDate and price describe the last received day, which
        // WriteMainPfoValues writes to the stock's main row.
        s.recordDate = r.date;
        s.price = storedPrice(r.close);
    }
}

// Applies the stock's pending list to its table before old days are written. Returns true when
// nothing is pending (no file, a header whose pendingOffset is not above 0, or an empty list) or
// when every entry was applied. Returns false when the list cannot be located or applying it did
// not complete.
bool ReplyDecoder::LoadTdfFileNewData(Database &stockDb)
{
    const StockFiles &files = price_.files;
    const PendingListFile tdf = readPendingListFile(files.tdf);
    if (tdf.read == PendingListFile::Read::Missing
        || (tdf.header && !(tdf.header->pendingOffset > 0)))
        return true;
    if (!tdf.listStart) {
        log("Unable to read " + files.tdf.string() + ": kept as .tdf.bad");
        return false;
    }
    if (tdf.list.empty())
        return true;
    BufferReader in(tdf.list);
    Table stock(stockDb, kFileTableName);
    stock.Open();
    // The pending days are applied after the table's last date.
    const float lastDate = lastTableDate(stock);
    PendingListReports reports(host_, boxes());
    const PendingDaysApplied applied = applyPendingDays(stock,
                                                        reports,
                                                        site_.dataDirectory(),
                                                        in,
                                                        kNoDate,
                                                        lastDate,
                                                        price_.abbrevPfo,
                                                        price_.list);
    // Its damaged records are left out, as they were when they arrived.
    if (applied.leftOutAfter)
        leaveOut(askAgainAfterLeftOut(*applied.leftOutAfter, lastDate));
    // The entries skipped now are dropped with the list when the .tdf is replaced: it is kept first.
    if (applied.complete && applied.skipped > 0)
        reportSkippedEntries(boxes(),
                             price_.abbrevPfo,
                             applied.skipped,
                             keepPendingListAside(files.tdf));
    return applied.complete;
}

// Dates are truncated to whole days, and a missing day before is given as 0.
void ReplyDecoder::leaveOut(float dayBefore)
{
    capReceivedDay({dayBefore > 0 ? std::trunc(dayBefore) : 0.0f});
}

// A stock keeps one cap per key; a second cap keeps the earlier of the two, so no left-out day is
// skipped over.
void ReplyDecoder::capReceivedDay(LeftOutDays left)
{
    const auto [at, added] = leftOut_.try_emplace(price_.abbrevPfo, left);
    if (!added)
        at->second = earlierOf(at->second, left);
}

// Moves the cap stored under from to the current abbrevPfo, merging it with any cap that is
// already there.
void ReplyDecoder::moveLeftOut(const std::string &from)
{
    if (auto left = leftOut_.extract(from); !left.empty())
        capReceivedDay(left.mapped());
}

void ReplyDecoder::RegenerateStockIndexes(Database &stockDb)
{
    reindexTable(stockDb, kFileTableName);
}

// Clearing pendingEntryWanted makes WriteMainPfoValues write the main row without adding a
// pending-list entry, because these days go straight into the table.
void ReplyDecoder::writeOldDays(const std::vector<DayRecord> &days)
{
    PriceStock &s = price_;
    s.statesHeld = false;
    s.pendingEntryWanted = false;
    const StockFiles &files = s.files;
    RecalculatedTable fed;
    bool listApplied = true;
    try {
        if (!std::filesystem::exists(files.table))
            makeStockPriceTable(site_.dataDirectory(), files.table, nullptr);
        // Read under the stock's lock, which another decode of a later reply held while it wrote.
        const DaySpans laterReplies = daysOfLaterReplies();
        Database stockDb(files.table);
        // One transaction covers the pending list, the received days and the recalculation, so a
        // failure before the commit leaves the table as it was.
        Transaction transaction(stockDb);
        listApplied = LoadTdfFileNewData(stockDb);
        try {
            for (const DayRecord &day : days)
                writeDay(stockDb, day, laterReplies);
        } catch (const DayNotWritten &e) {
            // The indexes are rebuilt and the days written again, corrected where they are stored.
            if (e.appending()) {
                log("AddStockValues Stock1->AppendRecord Exception type " + e.kind() + " for "
                    + s.abbrevPfo);
                log(std::string("Error: ") + e.what());
                log("for stock " + s.abbrevPfo + " trying to recover...");
            } else {
                log("Edit Stock1->Post Exception type " + e.kind() + " for " + s.abbrevPfo);
                log(std::string("Error: ") + e.what());
                log("...for stock " + s.abbrevPfo);
            }
            RegenerateStockIndexes(stockDb);
            for (const DayRecord &day : days)
                writeDay(stockDb, day, laterReplies);
        }
        readPriceRows(stockDb, priceRows_, false);
        std::vector<PriceRow> &rows = priceRows_.rows;
        // Undated rows are dropped, and the techniques are fed every remaining row, so their
        // states end at the table's last day.
        std::erase_if(rows, [](const PriceRow &row) { return !row.dated; });
        feedDays(*techniques_, rows, [](const PriceRow &, const IndicatorRow &) {});
        // The written days carry 0 in their indicator columns: the .qb goes before they are committed,
        // so that whatever stops the work after, the next update recalculates every column from the
        // table instead of continuing states that no longer describe it.
        std::filesystem::remove(files.qb);
        transaction.commit();
        if (!rows.empty()) {
            fed.firstDate = static_cast<float>(rows.front().date);
            // The last date is truncated to a whole day. An empty table leaves both dates at
            // RecalculatedTable's defaults, and the price unchanged.
            fed.lastDate = static_cast<float>(std::trunc(rows.back().date));
            s.price = storedPrice(rows.back().prices.close);
        }
    } catch (const std::exception &e) {
        logException("QUILL_UPDATE_STOCKVALUES_READOLDDATA", e);
        iStockValuesState = QUILL_UPDATE_STOCKVALUES_STOP;
        // After a failure, neither the state file nor the main row is written, so the row keeps
        // its earlier received day.
        return;
    }
    s.firstDate = fed.firstDate;
    s.lastDate = s.recordDate = fed.lastDate;
    try {
        // An incomplete list is kept aside first, because the state file written next replaces the
        // .tdf without its list.
        if (!listApplied)
            keepPendingListAside(files.tdf);
        replaceFileAtomically(files.tdf,
                              files.ndf,
                              encodeStateFile(s.firstDate, s.lastDate, *techniques_));
    } catch (const std::exception &e) {
        log("Unable to open " + files.tdf.string() + " for writing for " + s.abbrevPfo);
        log(std::string("Error: ") + e.what());
    }
    WriteMainPfoValues();
}

// Returns true only when a pending-list entry was written. Nothing at all is written when no day
// was taken (recordDate not above 0).
bool ReplyDecoder::WriteMainPfoValues()
{
    PriceStock &s = price_;
    iStockValuesState = QUILL_UPDATE_STOCKVALUES_READABBREV;
    if (!(s.recordDate > 0))
        return false;
    bool appended = false;
    bool rowWanted = true;
    if (s.pendingEntryWanted) {
        try {
            const std::string name = receivedName();
            // The new .tdf holds the new states, then the existing list, then this entry. It
            // replaces the old file through the .ndf, so a reader sees either the old file or the
            // new one.
            std::vector<std::uint8_t> bytes = encodeStateFile(s.firstDate, s.lastDate, *techniques_);
            const std::vector<std::uint8_t> list = readPendingListFile(s.files.tdf).list;
            bytes.insert(bytes.end(), list.begin(), list.end());
            BufferWriter entry;
            writePendingEntry(entry, {name, s.entryOffset});
            bytes.insert(bytes.end(), entry.bytes().begin(), entry.bytes().end());
            replaceFileAtomically(s.files.tdf, s.files.ndf, bytes);
            faultPoint("decoder: pending list written");
            appended = true;
        } catch (const std::exception &e) {
            log("Unable to open " + s.files.tdf.string() + " for writing for " + s.abbrevPfo);
            log(std::string("Error: ") + e.what());
            iStockValuesState = QUILL_UPDATE_STOCKVALUES_STOP;
            s.statesHeld = false;
            // The row keeps its day, so that the next download asks for these days again.
            rowWanted = false;
        }
    }
    // When the entry could not be written, the main row is left as it was and only crossed levels
    // are still listed; with none crossed, nothing more is written.
    if (!rowWanted && !s.crossed.any())
        return appended;
    // The main database's write lock is held for these rows alone, not over the stock's files.
    try {
        Transaction rows(db());
        if (rowWanted)
            writeMainPfoRow();
        writeProgramLists();
        rows.commit();
    } catch (const std::exception &e) {
        logRowFailure(e);
    }
    return appended;
}

// Failures are logged and set STOP, but they do not undo the program lists written after it in the
// same transaction.
void ReplyDecoder::writeMainPfoRow()
{
    const PriceStock &s = price_;
    try {
        // Never past a day left out of this download, so that the next one asks for it again.
        const auto left = leftOut_.find(s.abbrevPfo);
        // The received day written is the record date, capped by any day left out for this key.
        const std::optional<double> day = receivedDayWithin(s.recordDate,
                                                            left != leftOut_.end()
                                                                ? std::optional(left->second)
                                                                : std::nullopt);
        writeReceivedSummary(db(),
                             s.abbrevPfo,
                             day ? std::optional(static_cast<float>(*day)) : std::nullopt,
                             s.price,
                             techniques_->Summary());
        // The reply's carried days are recorded only when an earlier reply is still owed, so a
        // later decode of that earlier reply does not overwrite them.
        if (s.carried && replyDaysWanted())
            recordReplyDays(db(), s.abbrevPfo, *replyNumber(), *s.carried);
    } catch (const std::exception &e) {
        logRowFailure(e);
    }
}

void ReplyDecoder::logRowFailure(const std::exception &e)
{
    log("WriteMainPfoValues 2 Exception type " + exceptionKind(e) + " " + price_.abbrevPfo
        + " Portfolio Post Error " + formatDate(price_.recordDate, site_.locale()));
    log(std::string("Error: ") + e.what());
    iStockValuesState = QUILL_UPDATE_STOCKVALUES_STOP;
}

void ReplyDecoder::writeProgramLists()
{
    PriceStock &s = price_;
    try {
        PortfolioStore lists(db(), boxes());
        // std::exchange empties crossed, so the same crossings are not listed again for the
        // stock's next entry.
        listLevelsCrossed(lists, s.abbrevPfo, std::exchange(s.crossed, {}));
    } catch (const std::exception &e) {
        log("WriteMainPfoValues 3 Exception type " + exceptionKind(e) + " " + s.abbrevPfo);
        log(std::string("Error: ") + e.what());
        iStockValuesState = QUILL_UPDATE_STOCKVALUES_STOP;
    }
}

} // namespace qb
