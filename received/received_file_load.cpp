// The loading of a saved received file: the header, the catalogue, the queue, the price data through
// the reply decoder on the loader's connection, the moves to the delisted lists, and the
// reconciliation.
#include "received/received_file_load.h"

#include <algorithm>
#include <optional>
#include <set>

#include "analysis/stock_key.h"
#include "database/data_version.h"
#include "database/main_pfo_rebuild.h"
#include "platform/binary_io.h"
#include "platform/clock.h"
#include "platform/database.h"
#include "platform/errors.h"
#include "received/catalogue_tables.h"
#include "received/delisted_move.h"
#include "received/loader_steps.h"
#include "received/queue_file.h"
#include "received/received_data_site.h"
#include "received/received_files.h"
#include "received/reply_decoder.h"

namespace qb {

namespace {

// New stocks are asked for from the whole day this many days back.
constexpr double kNewStockDays = 365;
// The progress bar of a stock list: a place per first letter, 'A' at 0.
constexpr int kProgressLetters = 26;

class ConnectionSite final : public ReceivedDataSite
{
public:
    explicit ConnectionSite(const LoaderConnection &connection)
        : c_(connection)
        , dataDirectory_(connection.dataDirectory.string())
    {}
    Database &database() override { return c_.db; }
    const std::string &dataDirectory() const override { return dataDirectory_; }
    Registry &registry() override { return c_.registry; }
    Notifier &notifier() override { return c_.notifier; }
    const Clock &clock() const override { return c_.clock; }
    const LocaleFormat &locale() const override { return c_.locale; }
    StockLocks &stockLocks() override { return c_.stockLocks; }
    // The loader stopped the worker and waited for it before it started.
    void stopWorkerAndWait() override {}
    void regenerateMainPfo() override { rebuildMainPfo(c_.db, nullptr); }
    // The loader holds no stock's table open between its steps.
    void releaseStockTable(const std::filesystem::path &) override {}

private:
    const LoaderConnection &c_;
    std::string dataDirectory_;
};

// The loader's steps as the decoder's window.
class StepsHost final : public ReplyDecoderHost
{
public:
    StepsHost(LoaderSteps &steps, bool writeCsv)
        : steps_(steps)
        , writeCsv_(writeCsv)
    {}
    void DisplayMessage(const std::string &text) override { steps_.DisplayMessage(text); }
    void SetProgressRange(int, int maximum) override { steps_.SetupProgress(maximum); }
    void SetProgressPosition(int position) override { steps_.ShowProgress(position); }
    void ProcessMessages() override {}
    bool MakeCsvFile() const override { return writeCsv_; }
    std::optional<FailureWords> PendingListWords(const UpdateFailureReport &failure) const override
    {
        return loaderFailureWords(failure);
    }

private:
    LoaderSteps &steps_;
    bool writeCsv_;
};

// The line of a failed read: one text for a read error, another for the end of the file, and the
// reader's own for a text out of bounds.
std::string readFailureLine(const ReplyFailure &failure,
                            const char *readError,
                            const char *endOfFile)
{
    switch (failure.damage) {
    case ReplyDamage::ReadError:
        return readError;
    case ReplyDamage::EndOfData:
        return endOfFile;
    default:
        return failure.text();
    }
}

std::string catalogueFailureLine(const ReplyFailure &failure)
{
    switch (failure.field) {
    case ReplyField::Service:
        return readFailureLine(failure,
                               "Error reading Service.",
                               "Unexpected eof when reading Service.");
    case ReplyField::Received:
        return readFailureLine(failure,
                               "Error reading Date.",
                               "Unexpected eof when reading Service.");
    case ReplyField::GroupWord:
        return readFailureLine(failure,
                               "Error reading Received Index.",
                               "Unexpected eof when reading PFO index data.");
    default:
        return failure.text(); // the string reader's
    }
}

std::vector<std::string> priceFailureLines(const ReplyFailure &failure, const ReplyItem &item)
{
    switch (failure.field) {
    case ReplyField::PriceService:
        return {readFailureLine(failure,
                                "Error reading stock data service data",
                                "Unexpected eof while reading service data")};
    case ReplyField::PriceAbbrev:
        return {failure.text(), "Error reading abbrev - " + item.entry.abbrev};
    case ReplyField::RecordCount:
        return {readFailureLine(failure,
                                "Error reading number of records",
                                "Unexpected end while reading number of records")};
    case ReplyField::DayRecord:
        return {readFailureLine(failure,
                                "Error reading one days record",
                                "Unexpected end while reading one days record")};
    default:
        return {failure.text()};
    }
}

CatalogueStockRow *findRow(std::vector<CatalogueStockRow> &rows, const std::string &abbrevPfo)
{
    const auto at = std::lower_bound(rows.begin(),
                                     rows.end(),
                                     abbrevPfo,
                                     [](const CatalogueStockRow &row, const std::string &key) {
                                         return row.abbrevPfo < key;
                                     });
    return at != rows.end() && at->abbrevPfo == abbrevPfo ? &*at : nullptr;
}

class ReceivedFileLoad
{
public:
    ReceivedFileLoad(const LoaderConnection &connection, bool writeCsv, LoaderSteps &steps)
        : c_(connection)
        , site_(connection)
        , host_(steps, writeCsv)
        , steps_(steps)
        , decoder_(site_, host_)
    {}

    bool ReadReceivedFile(const std::filesystem::path &file)
    {
        bool result = false;
        try {
            result = load(file);
        } catch (const std::exception &e) {
            logException("ReadReceivedFile", e);
        }
        log(result ? "Complete..." : "Complete with errors...");
        return result;
    }

private:
    bool load(const std::filesystem::path &file)
    {
        if (const std::optional<std::string> refusal = receivedFileRefusal(file)) {
            log(*refusal);
            return false;
        }
        // Held as in use while it is read, so that no worker's clean-up removes it before it is
        // queued.
        const PlacedReceivedFile placed = placeReceivedFile(file, c_.dataDirectory);
        const UniqueFile opened = openFile(placed.path, "rb");
        if (!opened) {
            log("Unable to open " + placed.path.string() + " for reading.");
            return false;
        }
        ReplyFileReader reader(opened.get());
        if (!readHeader(reader))
            return false;
        decoder_.sReceivedFileName = placed.path.string();
        decoder_.RecordReceivedFile();
        if (!AddReceivedPfoList(reader))
            return false;
        decoder_.QueueReceivedFile();
        if (!AddStockValues(reader))
            return false;
        // As after a download: the stocks the catalogue no longer lists move once the price data,
        // which may still carry their days, is in.
        const bool moved = moveUnlisted();
        // Days left out (damaged records, a stock another program held), and stocks that could not
        // move, are errors too, once the rest is done.
        return decoder_.ReconcileTransactions() && !decoder_.bDaysLeftOut() && moved;
    }

    bool readHeader(ReplyFileReader &reader)
    {
        const ReplyStream::Next next = reader.next();
        const ReplyItem &item = reader.item();
        if (next == ReplyStream::Next::Item && item.kind == ReplyItemKind::Header) {
            if (GetAccountId(c_.registry) == 0)
                SetAccountId(c_.registry, item.account);
            return true;
        }
        const bool failed = next == ReplyStream::Next::Failed;
        if (next == ReplyStream::Next::Item && item.kind == ReplyItemKind::ServerMessage)
            ReadServerMessage(item.message, nullptr);
        else if (failed && reader.failure().field == ReplyField::ServerMessage)
            ReadServerMessage(item.message, &reader.failure());
        else if (!failed || reader.failure().field == ReplyField::Version)
            log("Unable to read old version");
        else
            log(reader.failure().text());
        return false;
    }

    // The server's message as one line; a message the file cuts short with what was read of it.
    void ReadServerMessage(const std::string &message, const ReplyFailure *failure)
    {
        if (!failure)
            log(message);
        else if (failure->damage == ReplyDamage::ReadError)
            log("Error reading file. " + message);
        else if (failure->damage == ReplyDamage::EndOfData)
            log("Unexpected eof when reading file. " + message);
        else
            log(failure->text());
    }

    bool AddReceivedPfoList(ReplyFileReader &reader)
    {
        for (;;) {
            const ReplyStream::Next next = reader.next();
            if (next != ReplyStream::Next::Item) {
                log(catalogueFailureLine(reader.failure()));
                return false;
            }
            if (reader.item().kind == ReplyItemKind::EndOfCatalogue)
                return true;
            const ReplyService service = reader.item().service;
            if (!takeService(reader, service))
                return false;
        }
    }

    // The service's PFOList row first, then its stock list; what was written stays when the list
    // fails. The keys listed are kept for the moves of the stocks the list passes over.
    bool takeService(ReplyFileReader &reader, const ReplyService &service)
    {
        bool taken = false;
        std::vector<std::string> listed;
        Transaction t(c_.db);
        try {
            checkDataService(service);
            CatalogueTables(c_.db).writeServiceRow(service);
            std::vector<ReplyStock> stocks;
            taken = readStockList(reader, stocks) && AddReceivedMainPfo(service, stocks, listed);
        } catch (const std::exception &e) {
            logException("AddReceivedPfoList", e);
        }
        t.commit();
        if (!taken)
            return false;
        if (!listed.empty()) {
            steps_.ShowProgress(kProgressLetters);
            listedKeys_.emplace_back(service, std::move(listed));
        }
        return true;
    }

    bool readStockList(ReplyFileReader &reader, std::vector<ReplyStock> &stocks)
    {
        for (;;) {
            if (reader.next() != ReplyStream::Next::Item) {
                log(catalogueFailureLine(reader.failure()));
                return false;
            }
            if (reader.item().kind == ReplyItemKind::EndOfStockList)
                return true;
            stocks.push_back(reader.item().stock);
        }
    }

    // Merges the service's received stocks into its rows: a row of a received stock takes its
    // description and groups, a stock without a row gets one. The keys received go into listed.
    bool AddReceivedMainPfo(const ReplyService &service,
                            const std::vector<ReplyStock> &stocks,
                            std::vector<std::string> &listed)
    {
        if (stocks.empty())
            return true;
        const std::string &code = service.code;
        const DayNumber newStockDay1 = c_.clock.today() - kNewStockDays;
        const DayNumber today = c_.clock.today();
        log("Loading " + code + " Descriptions");
        steps_.SetupProgress(kProgressLetters);
        CatalogueTables tables(c_.db);
        std::vector<CatalogueStockRow> rows = tables.serviceStocks(code);
        std::set<std::string> added;
        char lastLetter = 0;
        for (const ReplyStock &stock : stocks) {
            if (stock.abbrev.front() != lastLetter) {
                lastLetter = stock.abbrev.front();
                steps_.ShowProgress(std::clamp(lastLetter - 'A', 0, kProgressLetters));
            }
            const std::string key = stockKeyIn({code, ListKind::Service}, stock.abbrev);
            listed.push_back(key);
            CatalogueStockRow *row = findRow(rows, key);
            try {
                if (row) {
                    if (row->takeReceived(stock.description, stock.groupWord, today))
                        tables.updateStock(*row);
                } else if (added.insert(key).second) {
                    tables.insertStock(code,
                                       stock.abbrev,
                                       {key, columnText(stock.description), stock.groupWord, today},
                                       newStockDay1);
                }
            } catch (const std::exception &e) {
                logException(row ? "AddReceivedMainPfo" : "AddReceivedMainPfo 1", e);
                return false;
            }
        }
        return true;
    }

    // Each service's rows that its received stocks pass over go to its delisted list; the rows after
    // the last received stock stay. A move waits for the stock's lock outside any write transaction:
    // its holder (maybe another program) may need the main database's write lock to finish. False
    // when a stock stayed.
    bool moveUnlisted()
    {
        bool all = true;
        for (auto &[service, listed] : listedKeys_) {
            try {
                all = moveUnlistedStocks(site_,
                                         {service.number,
                                          service.code,
                                          columnText(service.description)},
                                         std::move(listed),
                                         [this](const std::string &line) { log(line); })
                      && all;
            } catch (const std::exception &e) {
                logException("AddReceivedMainPfo 2", e);
                all = false;
            }
        }
        return all;
    }

    // The price data as a download takes it, each entry's rows committed with the entry; what was
    // written before a failure stays. A stop request ends it between entries, as a failure: the
    // stocks not reached keep their last received day, so that their days are asked for again.
    bool AddStockValues(ReplyFileReader &reader)
    {
        decoder_.CreateTechniques();
        try {
            decoder_.DeleteProgramLists();
        } catch (const std::exception &e) {
            logException("Delete Portfolio", e);
        }
        bool ended = false;
        try {
            while (!ended
                   && decoder_.iStockValuesState != ReplyDecoder::QUILL_UPDATE_STOCKVALUES_STOP
                   && !steps_.Terminated()) {
                if (reader.next() != ReplyStream::Next::Item) {
                    for (const std::string &line :
                         priceFailureLines(reader.failure(), reader.item()))
                        log(line);
                    break;
                }
                ended = decoder_.AddStockValues(reader.item());
            }
        } catch (const std::exception &e) {
            logException("ReadReceivedFile", e);
            ended = false;
        }
        decoder_.FreeTechniques();
        return ended;
    }

    void logException(const std::string &where, const std::exception &e)
    {
        log(where + " Exception type " + exceptionKind(e));
        log(std::string("Error: ") + e.what());
    }
    void log(const std::string &text) { steps_.DisplayMessage(text); }

    const LoaderConnection &c_;
    ConnectionSite site_;
    StepsHost host_;
    LoaderSteps &steps_;
    ReplyDecoder decoder_;
    // The keys each service of the catalogue listed, for the moves after the price data.
    std::vector<std::pair<ReplyService, std::vector<std::string>>> listedKeys_;
};

} // namespace

bool ReadReceivedFile(const LoaderConnection &connection,
                      const std::filesystem::path &file,
                      bool writeCsv,
                      LoaderSteps &steps)
{
    return ReceivedFileLoad(connection, writeCsv, steps).ReadReceivedFile(file);
}

} // namespace qb
