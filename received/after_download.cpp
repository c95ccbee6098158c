// The reply decoder's work after the whole reply: the stocks that the services no longer list moved
// to their delisted lists, and every holding reconciled.
#include "analysis/stock_key.h"
#include "database/reconciliation.h"
#include "platform/errors.h"
#include "received/delisted_move.h"
#include "received/reply_decoder.h"

namespace qb {

namespace {

// The decoder's wording of a reconciliation, with the window's progress bar.
class DownloadReconciliationReport final : public ReconciliationReport
{
public:
    // Keeps only a reference to the host, so the report must not outlive the decoder's window;
    // ReconcileTransactions makes it local for one call.
    explicit DownloadReconciliationReport(ReplyDecoderHost &host)
        : host_(host)
    {}
    // Each stage resets the bar to 0..rows and the count to zero. Every stockReached or
    // lineReached then moves it one step, so the bar reaches rows when each row is reached once.
    // Stage::Stocks gets the stock wording; any other stage gets the portfolio wording.
    void started(Stage stage, int rows) override
    {
        host_.SetProgressRange(0, rows);
        host_.SetProgressPosition(position_ = 0);
        host_.DisplayMessage(stage == Stage::Stocks ? "Recalculating Stock Financial Values"
                                                    : "Recalculating Portfolio Financial Values");
    }
    // The name and the flag are ignored: both callbacks only advance the bar.
    void stockReached(const std::string &, bool) override { step(); }
    void lineReached(const std::string &, bool) override { step(); }
    // Each line of a problem goes to the window's message area on its own, in order.
    void problem(const std::vector<std::string> &lines) override
    {
        for (const std::string &line : lines)
            host_.DisplayMessage(line);
    }
    // Nothing is done at the end; the bar stays where the last step left it.
    void finished() override {}

private:
    void step() { host_.SetProgressPosition(++position_); }
    ReplyDecoderHost &host_;
    int position_ = 0;
};

// The lines of a failed string read (the reader's own), then the caller's.
std::vector<std::string> textFailure(const ReplyFailure &failure, const char *line)
{
    // Two lines, the reader's own text first and the caller's fixed line after it.
    return {failure.text(), line};
}

// The lines of a failed number read: one for a read error, another for the end of the file.
std::vector<std::string> numberFailure(const ReplyFailure &failure,
                                       const char *readError,
                                       const char *endOfFile)
{
    // Only one line is returned, and the reader's own text is dropped: ReadError picks readError,
    // and any other damage picks the end-of-file line.
    return {failure.damage == ReplyDamage::ReadError ? readError : endOfFile};
}

// What the catalogue walk logs when the file fails it outside a stock list.
std::vector<std::string> catalogueFailureLines(const ReplyFailure &failure)
{
    // The failing field picks the wording; a field not named here falls back to the reader's text
    // alone.
    switch (failure.field) {
    case ReplyField::Code:
        return textFailure(failure, "Error reading cPfoListCode when checking for delisted stocks");
    case ReplyField::Service:
        return numberFailure(failure,
                             "Error reading Service when checking for delisted stocks",
                             "Unexpected eof when reading Service when checking for delisted "
                             "stocks");
    case ReplyField::ServiceDescription:
        return textFailure(failure,
                           "Error when reading cPfoListDesc when checking for delisted stocks");
    case ReplyField::GroupName:
        return textFailure(failure,
                           "Error reading PfoList Description when checking for delisted stocks");
    case ReplyField::Received:
        return numberFailure(failure,
                             "Error reading PfoList date when checking for delisted stocks",
                             "Unexpected eof when reading Description when checking for delisted "
                             "stocks");
    default:
        return {failure.text()};
    }
}

} // namespace

// Reads the reply's items in order and skips the header. Each Service item hands the reader to
// DelistFromMainPfo, which consumes that service's stock list. The result is true at the
// catalogue's end or the stream's end, and false after a logged failure or a failed service.
bool ReplyDecoder::CheckForDelistedStocks(std::FILE *file)
{
    ReplyFileReader reader(file);
    for (;;) {
        const ReplyStream::Next next = reader.next();
        if (next == ReplyStream::Next::End)
            return true; // an old version or a server message: nothing to check
        if (next == ReplyStream::Next::Failed) {
            const ReplyFailure &failure = reader.failure();
            // An empty file, or a server message that cannot be read: no catalogue to check.
            if ((failure.field == ReplyField::Version && failure.damage == ReplyDamage::EndOfData)
                || failure.field == ReplyField::ServerMessage)
                return true;
            for (const std::string &line : catalogueFailureLines(failure))
                log(line);
            return false;
        }
        const ReplyItem &item = reader.item();
        if (item.kind == ReplyItemKind::EndOfCatalogue)
            return true;
        if (item.kind != ReplyItemKind::Service)
            continue; // the header
        const ReplyService service = item.service;
        // A failed service ends the walk, so later services are not checked. RegenerateMainPfo is
        // tried once; its own exception is logged, not thrown, and the result is false either way.
        if (!DelistFromMainPfo(reader, service)) {
            log("Attempting to self correct...");
            try {
                site_.regenerateMainPfo();
            } catch (const std::exception &e) {
                log("RegenerateMainPfo " + exceptionText(e));
            }
            return false;
        }
    }
}

// Expects the reader to stand just after the service item. It reads stock items up to
// EndOfStockList, collecting each key in the service's list, then hands the whole list to
// moveUnlistedStocks.
bool ReplyDecoder::DelistFromMainPfo(ReplyFileReader &reader, const ReplyService &service)
{
    const std::string &code = service.code;
    std::vector<std::string> listed;
    char lastLetter = 0;
    for (;;) {
        const ReplyStream::Next next = reader.next();
        // End or Failed inside a stock list means the list was cut short. A GroupWord failure gets
        // its own two wordings; any other failure logs the reader's text.
        if (next != ReplyStream::Next::Item) {
            const ReplyFailure &failure = reader.failure();
            if (next == ReplyStream::Next::Failed && failure.field == ReplyField::GroupWord)
                for (const std::string &line : numberFailure(failure,
                                                             "Error reading Received Index.",
                                                             "Unexpected eof when reading PFO "
                                                             "index data."))
                    log(line);
            else
                log(failure.text());
            return false;
        }
        const ReplyItem &item = reader.item();
        if (item.kind == ReplyItemKind::EndOfStockList)
            break;
        // Runs only at the first stock, so a service with an empty list shows no heading and
        // leaves the bar untouched. lastLetter lives across the loop for showLetter.
        if (listed.empty()) {
            host_.SetProgressRange(0, kProgressLetters);
            host_.SetProgressPosition(0);
            log("Delisting " + code + " Stocks");
        }
        showLetter(item.stock.abbrev, lastLetter);
        listed.push_back(stockKeyIn({code, ListKind::Service}, item.stock.abbrev));
    }
    try {
        // A false result only sets bStocksStayed_ and the service still counts as done; only an
        // exception makes it fail.
        if (!moveUnlistedStocks(site_,
                                {service.number, code, columnText(service.description)},
                                std::move(listed),
                                [this](const std::string &line) { log(line); }))
            bStocksStayed_ = true;
        return true;
    } catch (const std::exception &e) {
        log("DelistFromMainPfo " + exceptionText(e));
        return false;
    }
}

// Any exception from the reconciliation is logged as two lines, its kind and then its message, and
// gives false.
bool ReplyDecoder::ReconcileTransactions()
{
    DownloadReconciliationReport report(host_);
    try {
        reconcileTransactions(db(), report);
        return true;
    } catch (const std::exception &e) {
        log("ReconcileTransactions Exception type " + exceptionKind(e));
        log(std::string("Error: ") + e.what());
        return false;
    }
}

} // namespace qb
