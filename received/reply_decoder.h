// ReplyDecoder: a download's reply decoded block by block while it arrives, and the work after it.
// The header stores the account and clears the stop-loss and start-gain lists; the catalogue brings
// the service rows of PFOList and the stock rows of mainPFO up to date and queues the received file
// for the background worker. After the whole reply, the stocks the services no longer list move to
// their delisted lists and every holding is reconciled. The Internet Download window owns one and is
// reached through a ReplyDecoderHost; the decoder runs on the main thread, with no worker running.
#pragma once

#include <cstdint>
#include <cstdio>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <span>
#include <string>

#include "analysis/day_spans.h"
#include "analysis/price_rows.h"
#include "analysis/stock_files.h"
#include "analysis/stock_lock.h"
#include "analysis/technique_parameters.h"
#include "analysis/technique_set.h"
#include "database/stock_summary.h"
#include "platform/binary_io.h"
#include "received/catalogue_tables.h"
#include "received/level_crossings.h"
#include "received/received_data_site.h"
#include "received/reply_stream.h"
#include "received/update_failure_words.h"

namespace qb {

class Database;
class Notifier;
class StockHeld;
class TQuillbarrowDataModule;
class Transaction;

// What the decoder needs of the download window.
class ReplyDecoderHost
{
public:
    virtual ~ReplyDecoderHost() = default;
    // One line of the window's log (the window puts the date and time in front).
    virtual void DisplayMessage(const std::string &text) = 0;
    // Shows the progress bar (in place of the group choice) with this range; its position.
    virtual void SetProgressRange(int minimum, int maximum) = 0;
    virtual void SetProgressPosition(int position) = 0;
    // Lets the window handle what is pending, the user's Cancel among it.
    virtual void ProcessMessages() = 0;
    // Whether the user asked for the received prices as CSV files too (the "Make CSV File" box); the
    // price data asks at each service, each record and its end.
    virtual bool MakeCsvFile() const = 0;
    // The words in which the failures met in a stock's pending list are told (none: the unit's own):
    // a download's decoder's.
    virtual std::optional<FailureWords> PendingListWords(const UpdateFailureReport &failure) const
    {
        return decoderFailureWords(failure);
    }
};

class ReplyDecoder
{
public:
    // Top states.
    static constexpr int QUILL_UPDATE_HEADER = 0;
    static constexpr int QUILL_UPDATE_PFOLIST = 1;
    static constexpr int QUILL_UPDATE_STOP = 12;
    static constexpr int QUILL_UPDATE_STOCKVALUES = 109;
    // The price data's states: a service byte next, an entry next, decoding stopped; and the states of
    // one entry's work, which the messages of its failures name.
    static constexpr int QUILL_UPDATE_STOCKVALUES_READSERVICE = 100;
    static constexpr int QUILL_UPDATE_STOCKVALUES_READABBREV = 101;
    static constexpr int QUILL_UPDATE_STOCKVALUES_STOP = 102;
    static constexpr int QUILL_UPDATE_STOCKVALUES_READFIRSTDATA = 106;
    static constexpr int QUILL_UPDATE_STOCKVALUES_READNEWDATA = 107;
    static constexpr int QUILL_UPDATE_STOCKVALUES_READOLDDATA = 110;
    // A pending list of this many bytes takes no further entry: the stock's days go into its table.
    static constexpr std::int64_t kPendingListLimit = 4096;
    // New stocks are asked for from the whole day this many days back.
    static constexpr double kNewStockDays = 180;
    // The progress bar of a stock list: a place per first letter.
    static constexpr int kProgressLetters = 26;

    // A download's decoder, on the data module's connection.
    ReplyDecoder(TQuillbarrowDataModule &dataModule, ReplyDecoderHost &host);
    // A decoder on another connection (a loader's), which must outlive it.
    ReplyDecoder(ReceivedDataSite &site, ReplyDecoderHost &host);
    ~ReplyDecoder();
    ReplyDecoder(const ReplyDecoder &) = delete;
    ReplyDecoder &operator=(const ReplyDecoder &) = delete;

    // Prepares one download: a background worker stopped and waited for, every state back to its
    // start, the technique parameters loaded and the technique set built from them.
    void CreateTechniques();
    void FreeTechniques();

    // Decodes the data of one reply block; the decoder counts the stream's offsets itself and holds a
    // field that the block cuts over to the next one. The header's and the catalogue's rows of a block
    // are written in one transaction, committed also when decoding fails in it; each price entry's
    // rows are committed with the entry.
    void UpdateDataWithRxBuffer(std::span<const std::uint8_t> block);
    // After the reply's last block: a reply that ended inside its data stops decoding with an error.
    void EndOfReply();
    // Decoding has ended for good: an old version, a server message or a failure. The download then
    // ends with failure.
    bool bUpdateStopped() const { return bUpdateStopped_; }
    // Days were left out of this download: damaged day records (each logged "Damaged day record N of
    // KEY"), the entries of a stock that another holder kept (logged once), or entries that could not
    // be kept for the background worker: the download ends "Complete with errors...".
    bool bDaysLeftOut() const
    {
        return !leftOut_.empty() || !heldStocks_.empty() || entriesNotKept_ > 0;
    }
    // A stock that the catalogue no longer lists could not move to its delisted list (it stays where
    // it was, and the reason is logged): the download ends "Complete with errors...".
    bool bStocksStayed() const { return bStocksStayed_; }

    // Deletes the lists "STOP" and "START", which the price data fills again.
    void DeleteProgramLists();
    // Records that the decode of sReceivedFileName has begun and not ended (recordUnfinishedDecode),
    // committed in a transaction of its own before anything is taken from the file: from then on the
    // file stays, and whatever stops this program, the background worker takes it in again until the
    // decode has gone through its price data. The download records its received file as it makes it;
    // the decoder does it at the reply's header unless it was done for this file since
    // CreateTechniques. Throws FileError when the file lies outside the data directory,
    // DatabaseError when the record cannot be written: nothing may be taken from the file then.
    void RecordReceivedFile();
    // Adds sReceivedFileName to the queue file, named relative to the data directory, unless it is
    // listed there (a damaged queue is kept aside first). Throws FileError when the file lies outside
    // the data directory or the queue cannot be written.
    void QueueReceivedFile();

    // After the whole reply: reads the catalogue of the received file (open for reading at its start)
    // again and moves the stocks that a service no longer lists to its delisted list, with their files,
    // transactions and portfolio lines. True when the whole catalogue was walked (or the file holds
    // none).
    bool CheckForDelistedStocks(std::FILE *file);
    // One service's stock list, which the reader stands at: the stocks of the service that it passes
    // over go to the service's delisted list as a loaded received file's do (moveUnlistedStocks), each
    // logged "Transferring <key> to ZDELISTED". True when the list was read to its end and the moves
    // ran (a stock that could not move is told by bStocksStayed).
    bool DelistFromMainPfo(ReplyFileReader &reader, const ReplyService &service);
    // Works out every holding again from the transactions, with the window's progress bar. False
    // when it failed (and changed nothing).
    bool ReconcileTransactions();

    // ---- the price data (price_data.cpp) ----
    // One item of the price data: a service set up, an entry's days taken in, a service ended. True
    // at the end of the price data.
    bool AddStockValues(const ReplyItem &item);
    // The current stock's results after its entry: with a pending entry wanted, the .tdf first (its
    // states, its old pending list unchanged and the entry last, through the .ndf); then, in one
    // transaction of their own, the stock's mainPFO row (RECDATE, DAY1, PRICE, the summary, CALCD
    // false), unless the .tdf could not be written, and the STOP and START lists on a hit. True when
    // the entry was appended.
    bool WriteMainPfoValues();
    // Writes the days of the stock's pending list into its table (db, in the caller's transaction);
    // false when the list was not followed to its end (a damaged .tdf is kept as ".tdf.bad").
    bool LoadTdfFileNewData(Database &stockDb);
    // Rebuilds the indexes of the stock's price table.
    void RegenerateStockIndexes(Database &stockDb);
    // One line of the service's CSV file: ABBREV, yyyymmdd, open, low, high, close, volume.
    bool AddCSVValues(const DayRecord &day);

    // The full path of the download's received file, set by the window before the reply arrives.
    std::string sReceivedFileName;

    int iUpdateState = QUILL_UPDATE_HEADER;
    int iStockValuesState = QUILL_UPDATE_STOCKVALUES_READSERVICE;
    int iErrorStep = 0;
    double dNewStockDay1 = 0;
    TechniqueParameters rTechniqueParameters;

private:
    // Runs the items of the data handed over; failures stop decoding.
    void decode();
    // The header's and the catalogue's rows go into `catalogue`, begun at the first of them and
    // committed before the price data.
    void decodeItems(std::optional<Transaction> &catalogue);
    void takeHeader(const ReplyItem &item);
    // The catalogue's items: true when the catalogue ended.
    bool AddReceivedPfoList(const ReplyItem &item);
    // A service's stock list: true when it ended.
    bool AddReceivedMainPfo(const ReplyItem &item);
    void PostPfoListRow();
    void UpdateMainPfoGroupBits(CatalogueStockRow &row,
                                const std::string &description,
                                std::uint32_t groupWord);
    void showLetter(const std::string &abbrev, char &lastLetter);
    void stopDecoding();
    void reportFailure(const std::exception &e);
    void log(const std::string &text) { host_.DisplayMessage(text); }
    // The main database; DatabaseError when it is not open.
    Database &db();

    // The price data's steps.
    void setUpService(std::int8_t service);
    void showProgress(const std::string &abbrev);
    void takeEntry(const ReplyPriceEntry &entry, std::int64_t offset);
    // The entry's days taken in under its stock's lock, as new data or into its table; throws
    // StockHeld when another holder keeps the stock past the bound.
    void takeDaysUnderLock(const std::vector<DayRecord> &days);
    // Takes the lock of the stock found for the entry and finds it again under the lock, until the
    // stock found is the one locked; false (the stock unknown now, or passed over) when none is to
    // take the entry. Throws StockHeld when another holder keeps it past the bound.
    bool lockFoundStock(std::optional<StockLocks::Held> &held);
    // The stock is passed over for the rest of the download, its row left as it was, and said so:
    // its entries are kept for the background worker (keepEntryForTheWorker).
    void passOverHeldStock(const StockHeld &held);
    // An entry of a stock passed over, kept for the background worker; false (said) when it could not
    // be kept.
    bool passOverEntryOfHeldStock();
    // An entry of a stock for which days of an earlier reply wait (WaitingEntry): it waits behind
    // them, kept for the background worker, which brings a stock's days in in the order their replies
    // came; the stock's row is left as it was, and said so.
    void waitBehindEarlierDays();
    // Records the entry for the background worker (WaitingEntry), which brings its days in once the
    // stock is free: no later download asks for a delisted stock's days, nor for older days. The
    // failure's text when it could not be recorded; the received file then stays to be taken in
    // again (entriesNotKept_).
    std::string keepEntryForTheWorker();
    // The earlier received files whose decode did not end, and which no decoder holds, are taken in
    // again before the first entry of this one (takeReceivedFileInAgain): the days they may still owe
    // a stock then wait for it, and this reply's days of the stock wait behind them.
    void takeEarlierFilesInAgain();
    // The received file has been gone through (its price data ended, or damage ends it): its record
    // of a decode not ended goes, unless an entry of it could not be kept for the background worker.
    // A decode that stops before, on a failure of its own or with this program, leaves the record, and
    // the background worker takes the file in again.
    void endReceivedFile();
    // The received file's name relative to the data directory, as pending lists and waiting entries
    // record it; FileError when it lies outside or the name is too long.
    std::string receivedName() const;
    // The number the received file took as its decode began (recordUnfinishedDecode): the days that
    // replies numbered after it carried stay as they are in the tables, and the days this one's
    // entries carry are recorded under it (recordReplyDays). None when its decode is not recorded.
    std::optional<std::int64_t> replyNumber();
    // Whether the days this reply's entries carry are recorded under its number: while an earlier
    // reply may still bring days (earlierReplyOwed), which cannot become so later in the decode.
    bool replyDaysWanted();
    // The days that replies after this one carried for the current stock.
    DaySpans daysOfLaterReplies();
    // Where the boxes of the entry being taken go: held until its stock is let go.
    Notifier &boxes() { return entryBoxes_ ? *entryBoxes_ : site_.notifier(); }
    // The entry's stock and its files: the service's stock of its abbreviation, else the one of the
    // service's delisted list; false (reported) when neither list holds it or it names no file.
    bool findStock();
    // Whether the days continue the states (in memory, or read from the .tdf) as new data.
    bool takesNewData(const std::vector<DayRecord> &days);
    void feedNewDays(const std::vector<DayRecord> &days);
    void writeOldDays(const std::vector<DayRecord> &days);
    // A damaged record of the current stock was left out after the day given (0: before any day of
    // the stock in this download): its RECDATE and DAY1 reach no further in this download.
    void leaveOut(float dayBefore);
    // The current stock's received day reaches no further than the day before what was left out.
    void capReceivedDay(LeftOutDays left);
    // What was left out of the entries of the stock under another key goes with it to its key now.
    void moveLeftOut(const std::string &from);
    // The week open at the last day fed, from the stock's rows and pending days of that week.
    WeeklyBar weekAtLastDay();
    void endPrices();
    // The parts of WriteMainPfoValues: the stock's row, the STOP and START lists on a hit, and the
    // report of a row that was not written.
    void writeMainPfoRow();
    void writeProgramLists();
    void logRowFailure(const std::exception &e);
    void logException(const std::string &where, const std::exception &e);
    // The reports of the pending list's readers: boxes through the site's notifier, failures in the
    // host's words.
    class PendingListReports;

    // The price data's service and the stock of the entry being decoded.
    struct PriceStock
    {
        StockList service;  // the service's own list
        StockList delisted; // and its delisted list
        UniqueFile csv;
        std::string csvName;
        char firstLetter = 0, secondLetter = 0; // of the last ABBREV shown on the progress bar
        std::string abbrev, abbrevPfo, previousAbbrevPfo;
        StockList list; // of the stock found for the entry
        std::int32_t entryOffset = 0;
        StockFiles files;
        StockLevels levels;
        float firstDate = 0, lastDate = 0; // F and L: the first day the states cover, the last fed
        float recordDate = 0;              // the last day the row is to show
        float lastTaken = 0;               // the last day of the stock's entries taken in so far
        double price = 0;                  // its close, as the table stores it
        WeeklyBar week;
        bool statesHeld = false; // the technique set holds this stock's states after lastDate
        std::string statesKey;   // the key whose states it holds
        LevelsCrossed crossed; // by the entry's days
        bool pendingEntryWanted = false;
        std::optional<DaySpan> carried; // the entry's days, once the stock took them
    };

    std::unique_ptr<ReceivedDataSite> ownSite_; // the data module's, for a download
    ReceivedDataSite &site_;
    ReplyDecoderHost &host_;
    PriceStock price_;
    PriceTableRows priceRows_;
    // The stocks whose damaged day records were left out in this download, with the day their RECDATE
    // and DAY1 may reach at most.
    std::map<std::string, LeftOutDays> leftOut_;
    // The stocks another holder kept in this download: their entries are passed over.
    std::set<std::string> heldStocks_;
    // The entries of held stocks that could not be recorded for the background worker.
    int entriesNotKept_ = 0;
    // The earlier received files not taken in whole were taken in again (at the first price section).
    bool earlierFilesTaken_ = false;
    // The received file recorded as not taken in whole since CreateTechniques.
    std::string recordedFile_;
    std::optional<std::int64_t> replyNumber_;
    bool replyNumberRead_ = false;        // once per decode
    std::optional<bool> replyDaysWanted_; // once per decode
    Notifier *entryBoxes_ = nullptr;
    std::unique_ptr<TechniqueSet> techniques_;
    ReplyStream stream_;
    ReplyService service_;         // the catalogue entry being decoded
    ServiceStockRows serviceRows_; // its stocks in mainPFO
    DayNumber downloadDay_ = 0;
    char cLastLetter = 0;
    bool bUpdateStopped_ = false;
    bool bStocksStayed_ = false;
};

// Decodes a whole reply as a download's receive loop hands its blocks over: the stop looked at after
// every block but the first, the end of the reply told after the last. True when decoding stopped.
bool decodeBlocks(ReplyDecoder &decoder, std::span<const std::span<const std::uint8_t>> blocks);

} // namespace qb
