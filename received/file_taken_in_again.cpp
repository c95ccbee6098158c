// Taking in again a received file whose decode did not end.
#include "received/file_taken_in_again.h"

#include <set>
#include <vector>

#include "analysis/pending_list.h"
#include "analysis/stock_files.h"
#include "database/list_rows.h"
#include "database/stock_move.h"
#include "database/waiting_entries.h"
#include "platform/binary_io.h"
#include "platform/database.h"
#include "platform/errors.h"
#include "platform/file_lock.h"
#include "received/received_files.h"
#include "received/reply_stream.h"

namespace qb {

namespace {

// A price entry of a received file: its service, abbreviation and offset.
struct FileEntry
{
    std::int32_t service = 0;
    std::string abbrev;
    std::int32_t offset = 0;
};

struct FileEntries
{
    std::vector<FileEntry> entries;
    std::string damage; // why the rest of the file cannot be read; empty when it was read to its end
};

// The price entries of the received file, as far as it can be read.
FileEntries priceEntriesOf(std::FILE *file)
{
    FileEntries read;
    ReplyFileReader reader(file);
    std::int32_t service = 0;
    for (;;) {
        switch (reader.next()) {
        case ReplyStream::Next::Failed:
            read.damage = reader.failure().text();
            return read;
        case ReplyStream::Next::Item:
            break;
        default:
            return read;
        }
        const ReplyItem &item = reader.item();
        if (item.kind == ReplyItemKind::PriceSection)
            service = item.priceService;
        else if (item.kind == ReplyItemKind::PriceEntry)
            read.entries.push_back({service,
                                    item.entry.abbrev,
                                    static_cast<std::int32_t>(item.offset)});
        else if (item.kind == ReplyItemKind::EndOfPrices)
            return read;
    }
}

} // namespace

std::optional<std::string> serviceCodeOf(Database &main, std::int32_t service)
{
    Statement query(main, "SELECT CODE FROM PFOList WHERE SERVICE = ? ORDER BY PFOINDEX LIMIT 1");
    query.bindInteger(1, service);
    if (!query.step())
        return std::nullopt;
    return query.column(0).toText();
}

std::array<StockList, 2> entryListsOf(const std::filesystem::path &dataDirectory,
                                      const std::string &abbrev,
                                      std::int32_t service,
                                      const std::string &code,
                                      const std::filesystem::path &file,
                                      std::int32_t offset)
{
    std::array<StockList, 2> lists{StockList{code, ListKind::Service},
                                   StockList{delistedListCode(service, code), ListKind::Delisted}};
    const std::optional<std::filesystem::path> moved = stockFilePath(dataDirectory,
                                                                     lists[1].code,
                                                                     stockKeyIn(lists[1], abbrev),
                                                                     ".tdf");
    if (moved && pendingListPointsTo(dataDirectory, *moved, file, offset))
        std::swap(lists[0], lists[1]);
    return lists;
}

FileTakenInAgain takeReceivedFileInAgain(Database &main,
                                         const std::filesystem::path &dataDirectory,
                                         const std::string &name,
                                         const std::function<void(const std::string &)> &log)
{
    FileTakenInAgain taken;
    const std::optional<std::filesystem::path> file = receivedFilePath(dataDirectory, name);
    if (!file || !std::filesystem::exists(*file)) {
        Transaction transaction(main);
        taken.outcome = decodeUnfinished(main, name) ? FileTakenInAgain::Outcome::Missing
                                                     : FileTakenInAgain::Outcome::TakenByAnother;
        dropUnfinishedDecode(main, name);
        transaction.commit();
        return taken;
    }
    // A decoder that still works on the file holds it: its decode has not ended yet.
    const std::optional<FileLock> unused = FileLock::tryLock(*file, FileLock::Kind::Exclusive);
    if (!unused) {
        taken.outcome = FileTakenInAgain::Outcome::InUse;
        return taken;
    }
    const UniqueFile in = openFile(*file, "rb");
    if (!in)
        throw FileError("Unable to open " + file->string());
    const FileEntries read = priceEntriesOf(in.get());
    taken.entries = read.entries.size();
    taken.damage = read.damage;
    // The entries and the end of the file's own record are one change: a kill between them leaves
    // the record, and the file is taken in again. The entries take the file's number.
    Transaction transaction(main);
    // Looked for again under the write lock: another taker (a worker, or a decoder of another
    // program) may have taken the file in since its record was read, and its entries keep their
    // place, whether they still wait or their days are in.
    if (!decodeUnfinished(main, name)) {
        taken.outcome = FileTakenInAgain::Outcome::TakenByAnother;
        return taken;
    }
    // Each entry's stock is looked up under the write lock too: a stock another program moved to its
    // delisted list meanwhile is found there, where its days go.
    std::vector<WaitingEntry> owed;
    std::vector<std::string> lines; // told once the file is taken
    std::set<std::string> unknown;
    std::optional<std::int32_t> service;
    std::optional<std::string> code;
    for (const FileEntry &entry : read.entries) {
        if (!service || *service != entry.service) {
            service = entry.service;
            code = serviceCodeOf(main, entry.service);
            if (!code)
                lines.push_back("Unable to find Service " + std::to_string(entry.service));
        }
        if (!code)
            continue;
        std::optional<std::string> key;
        for (const StockList &list :
             entryListsOf(dataDirectory, entry.abbrev, *service, *code, *file, entry.offset))
            if (!key && listOfStock(main, stockKeyIn(list, entry.abbrev)))
                key = stockKeyIn(list, entry.abbrev);
        if (key)
            owed.push_back({*key, name, entry.offset});
        else if (const std::string listed = stockKeyIn({*code, ListKind::Service}, entry.abbrev);
                 unknown.insert(listed).second)
            lines.push_back("Unknown share " + listed);
    }
    taken.owed = owed.size();
    recordWaitingEntries(main, owed);
    dropUnfinishedDecode(main, name);
    transaction.commit();
    for (const std::string &line : lines)
        log(line);
    return taken;
}

std::string takenByAnotherLine(const std::string &name)
{
    return name
           + " was taken in again meanwhile by another decode or background worker: its entries "
             "keep their place";
}

std::string nothingOwedLine(const std::string &name, const FileTakenInAgain &taken)
{
    return name + " was not taken in whole: "
           + (taken.entries == 0 ? std::string("it has no price entries")
                                 : "none of its " + std::to_string(taken.entries)
                                       + " entries is of a stock of the lists");
}

} // namespace qb
