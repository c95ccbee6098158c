// The reply decoder: the download's set-up, the blocks' items, the header, the catalogue and the queue.
#include "received/reply_decoder.h"

#include <algorithm>

#include "database/data_module.h"
#include "database/data_version.h"
#include "database/portfolio_store.h"
#include "database/settings_records.h"
#include "database/waiting_entries.h"
#include "platform/errors.h"
#include "platform/fault_point.h"
#include "received/queue_file.h"

namespace qb {

namespace {

// The step a failure of the field shows; -1: the step at work stays.
int stepOfField(ReplyField field)
{
    // Maps the field a stream failure names to the error step logged with it. Example: a bad
    // Service field shows step 21. Fields not listed give -1 and leave iErrorStep as it was.
    switch (field) {
    case ReplyField::Version:
    case ReplyField::Account:
    case ReplyField::Reserved:
    case ReplyField::ServerMessage:
        return 0;
    case ReplyField::Code:
        return 20;
    case ReplyField::Service:
        return 21;
    case ReplyField::ServiceDescription:
        return 22;
    case ReplyField::GroupName:
    case ReplyField::Received:
        return 23;
    case ReplyField::Abbrev:
        return 30;
    case ReplyField::StockDescription:
        return 31;
    case ReplyField::GroupWord:
        return 32;
    default:
        return -1;
    }
}

// The data module's own connection and services.
class DataModuleSite final : public ReceivedDataSite
{
public:
    explicit DataModuleSite(TQuillbarrowDataModule &dm)
        : dm_(dm)
    {}
    Database &database() override { return dm_.mainDatabase(); }
    const std::string &dataDirectory() const override { return dm_.sDataDirectory; }
    Registry &registry() override { return dm_.registry(); }
    Notifier &notifier() override { return dm_.notifier(); }
    const Clock &clock() const override { return dm_.clock(); }
    const LocaleFormat &locale() const override { return dm_.locale(); }
    StockLocks &stockLocks() override { return dm_.stockLocks(); }
    void stopWorkerAndWait() override { dm_.StopBackGroundLoadAndWait(); }
    void regenerateMainPfo() override { dm_.RegenerateMainPfo(); }
    // The stock on show may be moved with its files.
    void releaseStockTable(const std::filesystem::path &table) override
    {
        // Only an open table on exactly this file is closed; a different stock on show is left
        // open.
        if (dm_.Stock1.Active() && dm_.Stock1.file() == table)
            dm_.Stock1.Close();
    }

private:
    TQuillbarrowDataModule &dm_;
};

} // namespace

// The decoder makes and owns this site, and site_ refers to it, so the site lives exactly as long
// as the decoder.
ReplyDecoder::ReplyDecoder(TQuillbarrowDataModule &dataModule, ReplyDecoderHost &host)
    : ownSite_(std::make_unique<DataModuleSite>(dataModule))
    , site_(*ownSite_)
    , host_(host)
{}

// Here the caller owns the site, which must outlive the decoder.
ReplyDecoder::ReplyDecoder(ReceivedDataSite &site, ReplyDecoderHost &host)
    : site_(site)
    , host_(host)
{}

ReplyDecoder::~ReplyDecoder() = default;

Database &ReplyDecoder::db()
{
    return site_.database();
}

void ReplyDecoder::CreateTechniques()
{
    // Every piece of per-download state is reset here, so one decoder can run several downloads.
    // Each download must call this before its first block.
    iUpdateState = QUILL_UPDATE_HEADER;
    iStockValuesState = QUILL_UPDATE_STOCKVALUES_READSERVICE;
    iErrorStep = 0;
    bUpdateStopped_ = false;
    bStocksStayed_ = false;
    stream_ = ReplyStream();
    price_ = PriceStock{};
    leftOut_.clear();
    heldStocks_.clear();
    entriesNotKept_ = 0;
    earlierFilesTaken_ = false;
    recordedFile_.clear();
    replyNumberRead_ = false;
    replyDaysWanted_.reset();
    // No worker may use the queue or the tables while a download writes them.
    site_.stopWorkerAndWait();
    LoadAdvancedSelection(site_.registry(), rTechniqueParameters);
    techniques_ = std::make_unique<TechniqueSet>(rTechniqueParameters);
}

void ReplyDecoder::FreeTechniques()
{
    // Dropping the CSV writer here closes any file a price section left open.
    price_.csv.reset();
    techniques_.reset();
}

void ReplyDecoder::UpdateDataWithRxBuffer(std::span<const std::uint8_t> block)
{
    // Once stopped, further blocks only keep the flag raised and are never fed to the stream.
    if (iUpdateState == QUILL_UPDATE_STOP) {
        bUpdateStopped_ = true;
        return;
    }
    if (iUpdateState == QUILL_UPDATE_HEADER) {
        iErrorStep = 0;
        // An empty block in the header state is logged and dropped without reaching the stream.
        if (block.empty()) {
            log("Error - Zero Length Data Received");
            return;
        }
    }
    stream_.feed(block);
    decode();
}

bool decodeBlocks(ReplyDecoder &decoder, std::span<const std::span<const std::uint8_t>> blocks)
{
    for (std::size_t i = 0; i < blocks.size(); ++i) {
        decoder.UpdateDataWithRxBuffer(blocks[i]);
        // A stop raised by the first block shows after the second call, which returns at once in
        // the stop state. EndOfReply runs only when the blocks ran out with no stop seen.
        if (i > 0 && decoder.bUpdateStopped())
            return true;
    }
    decoder.EndOfReply();
    return decoder.bUpdateStopped();
}

void ReplyDecoder::EndOfReply()
{
    if (iUpdateState == QUILL_UPDATE_STOP)
        return;
    // Marking the end of data makes an item cut short fail, rather than wait for bytes that never
    // come.
    stream_.endOfData();
    decode();
}

void ReplyDecoder::decode()
{
    std::optional<Transaction> catalogue;
    try {
        // The catalogue transaction is opened only on the first catalogue item and is committed
        // below, so each block's catalogue rows are committed when that block is done.
        decodeItems(catalogue);
    } catch (const std::exception &e) {
        reportFailure(e);
    }
    try {
        // What was written before a failure stays written.
        if (catalogue)
            catalogue->commit();
    } catch (const std::exception &e) {
        reportFailure(e);
    }
    if (iStockValuesState == QUILL_UPDATE_STOCKVALUES_STOP)
        bUpdateStopped_ = true;
}

void ReplyDecoder::reportFailure(const std::exception &e)
{
    log("TInternetDownload::UpdateDataWithRxBuffer Exception type " + exceptionKind(e));
    log("Error (" + std::to_string(iErrorStep) + ") " + e.what());
    // The kind and step are logged before stopping, so the log shows which step failed.
    stopDecoding();
}

void ReplyDecoder::stopDecoding()
{
    iUpdateState = QUILL_UPDATE_STOP;
    bUpdateStopped_ = true;
}

void ReplyDecoder::decodeItems(std::optional<Transaction> &catalogue)
{
    const auto catalogueRows = [&] {
        if (!catalogue)
            catalogue.emplace(db());
    };
    while (iUpdateState != QUILL_UPDATE_STOP) {
        switch (stream_.next()) {
        // Running short of data returns to wait for the next block; the stream keeps the partial
        // item.
        case ReplyStream::Next::NeedData:
        case ReplyStream::Next::End:
            return;
        case ReplyStream::Next::Failed: {
            const ReplyFailure &failure = stream_.failure();
            if (const int step = stepOfField(failure.field); step >= 0)
                iErrorStep = step;
            // No one can read the received file past the damage: what it held before was taken in.
            if (iUpdateState == QUILL_UPDATE_STOCKVALUES)
                endReceivedFile();
            throw FormatError(failure.text());
        }
        case ReplyStream::Next::Item:
            break;
        }
        const ReplyItem &item = stream_.item();
        switch (item.kind) {
        case ReplyItemKind::OldVersion:
            log("Unable to read old version");
            stopDecoding();
            break;
        case ReplyItemKind::ServerMessage:
            log(item.message);
            stopDecoding();
            break;
        case ReplyItemKind::Header:
            // The file is recorded as owed before any catalogue row is written, so a crash after
            // this point still leaves it accounted for.
            RecordReceivedFile();
            catalogueRows();
            takeHeader(item);
            break;
        case ReplyItemKind::Service:
        case ReplyItemKind::Stock:
        case ReplyItemKind::EndOfStockList:
        case ReplyItemKind::EndOfCatalogue:
            iErrorStep = 5;
            catalogueRows();
            // Only EndOfCatalogue returns true. The file is then queued and the state moves on to
            // the price data.
            if (AddReceivedPfoList(item)) {
                QueueReceivedFile();
                iUpdateState = QUILL_UPDATE_STOCKVALUES;
            }
            break;
        case ReplyItemKind::PriceSection:
        case ReplyItemKind::PriceEntry:
        case ReplyItemKind::EndOfPriceSection:
        case ReplyItemKind::EndOfPrices:
            // Each entry commits its own rows, and writes its stock's table and files while the main
            // database is free for others.
            if (catalogue) {
                // Committing and dropping the catalogue transaction before the first price item
                // keeps the main database free while each entry writes its own rows.
                catalogue->commit();
                catalogue.reset();
            }
            AddStockValues(item);
            if (iStockValuesState == QUILL_UPDATE_STOCKVALUES_STOP)
                stopDecoding();
            break;
        }
    }
}

void ReplyDecoder::takeHeader(const ReplyItem &item)
{
    iErrorStep = 0;
    // dNewStockDay1 is the day stocks first seen in this download ask for prices from; it is
    // kNewStockDays before today.
    dNewStockDay1 = site_.clock().today() - kNewStockDays;
    downloadDay_ = site_.clock().today();
    // The reply's account is stored only when none is stored yet (zero), so an account already set
    // is never replaced.
    if (GetAccountId(site_.registry()) == 0)
        SetAccountId(site_.registry(), item.account);
    // The price data fills them again; a download that never got this far keeps the old ones.
    DeleteProgramLists();
    iUpdateState = QUILL_UPDATE_PFOLIST;
}

bool ReplyDecoder::AddReceivedPfoList(const ReplyItem &item)
{
    switch (item.kind) {
    case ReplyItemKind::Service:
        iErrorStep = 21;
        // checkDataService may throw, ending the decode with step 21 shown.
        checkDataService(item.service);
        iErrorStep = 23;
        service_ = item.service;
        // The service's existing stock rows are loaded once per service, so each stock of the list
        // is matched in memory.
        serviceRows_.assign(CatalogueTables(db()).serviceStocks(service_.code));
        cLastLetter = 0;
        host_.SetProgressRange(0, kProgressLetters);
        log("Loading " + service_.code + " Descriptions");
        return false;
    case ReplyItemKind::Stock:
        AddReceivedMainPfo(item);
        return false;
    case ReplyItemKind::EndOfStockList:
        if (AddReceivedMainPfo(item))
            PostPfoListRow();
        return false;
    default:
        return item.kind == ReplyItemKind::EndOfCatalogue;
    }
}

void ReplyDecoder::showLetter(const std::string &abbrev, char &lastLetter)
{
    const char letter = abbrev.front();
    if (letter == lastLetter)
        return;
    lastLetter = letter;
    // The position is the letter's code less 64: 'A' gives 1 and 'C' gives 3. Anything below 'A'
    // gives 0, and the result is capped at kProgressLetters. Redraws happen only when the first
    // letter changes.
    host_.SetProgressPosition(std::clamp(static_cast<int>(letter) - 64, 0, kProgressLetters));
    host_.ProcessMessages();
}

bool ReplyDecoder::AddReceivedMainPfo(const ReplyItem &item)
{
    if (item.kind == ReplyItemKind::EndOfStockList) {
        iErrorStep = 24;
        host_.SetProgressPosition(kProgressLetters);
        host_.ProcessMessages();
        // True only at the end of the stock list, telling the caller to write the service row.
        return true;
    }
    const ReplyStock &stock = item.stock;
    showLetter(stock.abbrev, cLastLetter);
    iErrorStep = 32;
    const std::string abbrevPfo = stockKeyIn({service_.code, ListKind::Service}, stock.abbrev);
    if (CatalogueStockRow *row = serviceRows_.find(abbrevPfo)) {
        UpdateMainPfoGroupBits(*row, stock.description, stock.groupWord);
        return false;
    }
    // Whether the new key sorts after every loaded row only changes the wording of the failure
    // log.
    const bool afterEveryRow = serviceRows_.after(abbrevPfo);
    CatalogueStockRow row{abbrevPfo, columnText(stock.description), stock.groupWord, downloadDay_};
    try {
        CatalogueTables(db()).insertStock(service_.code, stock.abbrev, row, dNewStockDay1);
    } catch (const std::exception &e) {
        log(std::string("Error: ") + e.what());
        log((afterEveryRow ? "" : abbrevPfo + " ") + "TInternetDownload::AddReceivedMainPfo Insert "
            + (afterEveryRow ? "1 " : "2 ") + exceptionKind(e));
        // A failed insert stops both the price data and the decoding, so no later item is taken.
        iStockValuesState = QUILL_UPDATE_STOCKVALUES_STOP;
        stopDecoding();
        return false;
    }
    // The row joins serviceRows_ only after the insert succeeded, so a repeat of the key in the
    // list updates it rather than inserting it again.
    serviceRows_.insert(std::move(row));
    return false;
}

void ReplyDecoder::UpdateMainPfoGroupBits(CatalogueStockRow &row,
                                          const std::string &description,
                                          std::uint32_t groupWord)
{
    iErrorStep = 40;
    // takeReceived returning false means nothing changed, so no write is made.
    if (!row.takeReceived(description, groupWord, downloadDay_))
        return;
    iErrorStep = 42;
    CatalogueTables(db()).updateStock(row);
}

void ReplyDecoder::PostPfoListRow()
{
    iErrorStep = 10;
    CatalogueTables(db()).writeServiceRow(service_);
}

void ReplyDecoder::DeleteProgramLists()
{
    PortfolioStore lists(db(), site_.notifier());
    lists.deleteList(kStopCode);
    lists.deleteList(kStartCode);
}

void ReplyDecoder::RecordReceivedFile()
{
    // Each file is recorded only once, however many header items come from the same file.
    if (recordedFile_ == sReceivedFileName)
        return;
    // Until the price data is gone through, every entry of the file may still be owed to its
    // stock's table, whatever stops this program.
    recordUnfinishedDecode(db(), receivedName());
    recordedFile_ = sReceivedFileName;
    faultPoint("decoder: received file recorded");
}

void ReplyDecoder::QueueReceivedFile()
{
    const std::filesystem::path dataDirectory = site_.dataDirectory();
    const std::optional<std::string> name = receivedFileName(dataDirectory, sReceivedFileName);
    // The queue names files relative to the data directory, so a file outside it cannot be queued.
    // The throw reaches decode, which reports the failure and stops.
    if (!name)
        throw FileError("Unable to queue " + sReceivedFileName
                        + ": it does not lie in the data directory or its name is too long");
    const QueueAddition addition = queueReceivedFile(dataDirectory, *name);
    faultPoint("decoder: received file queued");
    // A queue that could not be read was kept under the name logged here, while the file was still
    // queued.
    if (!addition.setAside.empty())
        log(std::string("Unable to read ") + kQueueFileName + ": kept as "
            + addition.setAside.filename().string());
}

} // namespace qb
