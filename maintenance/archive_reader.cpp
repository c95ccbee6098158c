// Restoring "ar1.ark": every service section into the service list (the row of the same SERVICE, or a
// new one) and every stock of its list into the main stock list. Every text is bounded (CODE and
// ABBREV 18 characters, descriptions 98) and every field checked against the bytes present; a SERVICE
// that names no data service (0 or below), and a CODE or ABBREV that is not printable text, break the
// format like a failed read of the field (which also ends a stream of zeros without end). The
// restore is one transaction: a file that breaks the format changes nothing; a stock row that cannot be
// written is skipped. Boxes are shown once the transaction has ended.
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "analysis/stock_key.h"
#include "database/data_module.h"
#include "maintenance/archive_files.h"
#include "maintenance/module_access.h"
#include "platform/binary_io.h"
#include "platform/database.h"
#include "platform/errors.h"
#include "platform/printable_text.h"

namespace qb {

namespace {

// This is the caption of every box for a format failure, and of the box for any exception that
// ends the restore's transaction.
constexpr const char *kCaption = "DataToPfo Error";
// This is the caption for a single stock row whose store failed; the restore goes on after it.
constexpr const char *kRowCaption = "Portfolio loading error";
// A stock missing from the main stock list asks for its prices from this many days back.
constexpr double kNewStockDays = 84;

// What a failure shows: the box and the log line (none when null).
struct Failure
{
    const char *box;
    // When this is null, the failure shows its box without a log line.
    const char *log;
};

// A text field's limit (its NUL included) and the failures of reading it.
struct TextField
{
    // The limit is the longest text plus its NUL: 19 allows 18 characters and 99 allows 98.
    std::size_t limit;
    Failure noNul, readError, endOfFile;
};

constexpr TextField kCode{19,
                          {"Error reading code - No Null", "Error reading code - No NULL"},
                          {"Error reading code", "Error reading code"},
                          {"Unexpected Eof in code", "Unexpected Eof in code"}};
constexpr TextField kDescription{99,
                                 {"Error reading Description - no NULL",
                                  "Error reading Description - no NULL"},
                                 {"Error reading Description", "Error reading Description"},
                                 {"Unexpected Eof in description", "Unexpected Eof in description"}};
constexpr TextField kGroupName{99,
                               {"Error reading Descbit - no NULL",
                                "Error reading Descbit - no NULL"},
                               {"Error reading Descbit", "Error reading Descbit"},
                               {"Unexpected Eof in descbit", "Unexpected eof in descbit"}};
constexpr TextField kAbbrev{19,
                            {"Error reading Abbrev - no NULL", "Error reading Abbrev - no NULL"},
                            {"Error reading Abbrev", "Error reading abbrev"},
                            {"Unexpected Eof in abbrev", "Unexpected eof in abbrev"}};
constexpr TextField kStockDescription{99,
                                      {"Error reading Abbrev Desc - no NULL",
                                       "Error reading Abbrev Desc - no NULL"},
                                      {"Error reading Abbrev Description",
                                       "Error reading Abbrev Description"},
                                      {"Unexpected Eof in Abbrev description",
                                       "Unexpected Eor in Abbrev description"}};

constexpr Failure kVersionFailure{"Error reading version", "Error reading version"};
constexpr Failure kAccountFailure{"Error reading user number", "Error reading user number"};
// A failed date that opens the first section is logged; the same failure in a later section shows
// only its box.
constexpr Failure kFirstDateFailure{"Error reading date", "Error reading date"};
constexpr Failure kDateFailure{"Error reading date", nullptr};
constexpr Failure kServiceFailure{"Error reading service", "Error reading service"};
constexpr Failure kNullReadFailure{"Error reading null", "Error reading NULL"};
constexpr Failure kNullEndFailure{"Unexpected Eof in null", "Unexpected Eof in null"};
// This covers the group word that opens a stock list, before any ABBREV; kIndexFailure covers the
// word after each stock.
constexpr Failure kFirstIndexFailure{"Error reading Index", "Error reading index"};
constexpr Failure kIndexFailure{"Error reading Index", "Error reading Index"};
// An empty ABBREV ends a list only when the group word read just before it is 0.
constexpr Failure kEmptyAbbrevFailure{"zero length abbrev but index value greater than zero",
                                      "zero length abbrev but index value greater than zero"};

std::string serviceUpdateSql()
{
    // Parameters ?1..?3 are CODE, RECEIVED and DESCRIP, the group names follow from ?4, and the
    // last is PFOINDEX. With 32 groups, DESCBIT32 is ?35 and the key is ?36.
    std::string sql = "UPDATE PFOList SET CODE = ?1, RECEIVED = ?2, DESCRIP = ?3";
    for (int n = 1; n <= kGroupCount; ++n)
        sql += ", " + groupColumn("DESCBIT", n) + " = ?" + std::to_string(3 + n);
    return sql + " WHERE PFOINDEX = ?" + std::to_string(4 + kGroupCount);
}

std::string serviceInsertSql()
{
    std::string columns = "CODE, RECEIVED, DESCRIP", values = "?1, ?2, ?3";
    for (int n = 1; n <= kGroupCount; ++n) {
        columns += ", " + groupColumn("DESCBIT", n);
        values += ", ?" + std::to_string(3 + n);
    }
    // The numbering matches the update, with SERVICE in the last place. So storeService binds both
    // statements the same way and differs only in that last value.
    return "INSERT INTO PFOList (" + columns + ", SERVICE) VALUES (" + values + ", ?"
           + std::to_string(4 + kGroupCount) + ")";
}

// One service section as read.
struct ServiceSection
{
    std::int32_t service = 0;
    float received = 0;
    std::string code, description;
    std::vector<std::string> groupNames;
};

class ArchiveRestore
{
public:
    // in_ and file_ read one stream: atEnd takes and pushes back a byte through file_ between the
    // reads made through in_.
    ArchiveRestore(TQuillbarrowDataModule &dm, std::FILE *file)
        : dm_(dm)
        , file_(file)
        , in_(file)
    {}

    // The whole file in one transaction.
    bool restore()
    {
        return transacted([&] { return readFile(); });
    }
    // One stock list in one transaction (a savepoint inside a restore).
    bool restoreStockList(const std::string &listCode)
    {
        return transacted([&] { return readStockList(listCode); });
    }
    void showBoxes()
    {
        for (const auto &[caption, text] : boxes_)
            dm_.notifier().error(caption, text);
    }

private:
    template<class Read>
    bool transacted(Read read)
    {
        // Any exception from reading or storing ends the restore as a box under kCaption. A false
        // read or an exception leaves the transaction without its commit, so nothing of the file
        // is kept.
        try {
            Transaction transaction(mainDatabaseOf(dm_));
            if (!read())
                return false;
            transaction.commit();
            return true;
        } catch (const std::exception &e) {
            boxes_.emplace_back(kCaption, exceptionText(e));
            return false;
        }
    }

    bool fail(const Failure &failure)
    {
        if (failure.log)
            dm_.LogProgress(failure.log);
        boxes_.emplace_back(kCaption, failure.box);
        // This always returns false, so callers can end with return fail(...).
        return false;
    }

    bool failText(const TextField &field, StringReadStatus status)
    {
        switch (status) {
        case StringReadStatus::NoTerminator:
            return fail(field.noNul);
        case StringReadStatus::EndOfFile:
            return fail(field.endOfFile);
        // Any status other than a missing NUL or the end of the file counts as a read error.
        default:
            return fail(field.readError);
        }
    }

    bool readText(const TextField &field, std::string &text)
    {
        const StringReadStatus status = in_.cString(text, field.limit);
        return status == StringReadStatus::Ok || failText(field, status);
    }

    // True when the file ends here: the clean end between two service sections.
    bool atEnd()
    {
        // An EOF with no stream error means the file ended cleanly. After a stream error this
        // returns false, so the next date read reports the failure.
        const int c = std::fgetc(file_);
        if (c == EOF)
            return std::ferror(file_) == 0;
        // The byte is put back so the section's date is read from its start.
        std::ungetc(c, file_);
        return false;
    }

    bool readFile()
    {
        std::uint8_t format;
        std::int32_t account;
        if (!in_.u8(format))
            return fail(kVersionFailure);
        if (!in_.i32(account))
            return fail(kAccountFailure);
        // Each section is stored before its stock list is read, under the cut CODE. A failure
        // later in the file still undoes it along with the whole transaction.
        for (const Failure *dateFailure = &kFirstDateFailure; !atEnd();
             dateFailure = &kDateFailure) {
            ServiceSection section;
            if (!in_.f32(section.received))
                return fail(*dateFailure);
            if (!readServiceSection(section))
                return false;
            storeService(section);
            if (!readStockList(section.code))
                return false;
        }
        return true;
    }

    bool readServiceSection(ServiceSection &section)
    {
        // A SERVICE of 0 or below breaks the format just like a failed read. This also stops a
        // file that runs into zeros, because its next section reads SERVICE 0.
        if (!in_.i32(section.service) || section.service <= 0)
            return fail(kServiceFailure);
        if (!readText(kCode, section.code))
            return false;
        if (!isPrintableCode(section.code))
            return fail(kCode.readError);
        // The code is logged as read, before it is cut to the column.
        dm_.LogProgress(section.code);
        // The code is cut here, so the stored CODE and the list code passed to readStockList are
        // the same shortened text.
        section.code = cutToColumn(section.code, kCodeColumnSize);
        if (!readText(kDescription, section.description))
            return false;
        section.groupNames.resize(kGroupCount);
        for (std::string &name : section.groupNames)
            if (!readText(kGroupName, name))
                return false;
        std::uint8_t zero;
        // A read that hit the end of the file gets its own failure; any other failed read counts
        // as a read error.
        if (!in_.u8(zero))
            return fail(in_.status() == ReadStatus::EndOfFile ? kNullEndFailure : kNullReadFailure);
        if (zero != 0) {
            // The text depends on the byte read, so it goes to the log and the box directly
            // instead of through fail.
            const std::string text = "Expecting NULL and received " + std::string(1, char(zero));
            dm_.LogProgress(text);
            boxes_.emplace_back(kCaption, text);
            return false;
        }
        return true;
    }

    // The row of the same SERVICE first in the list table's order, or a new one.
    void storeService(const ServiceSection &section)
    {
        Database &db = mainDatabaseOf(dm_);
        // This is the same order the writer lists services in. With several rows of one SERVICE,
        // only the first in that order is updated.
        Statement &find = db.cached("SELECT PFOINDEX FROM PFOList WHERE SERVICE = ?1 "
                                    "ORDER BY CODE COLLATE NOCASE, PFOINDEX LIMIT 1");
        find.bind(1, Value(std::int64_t{section.service}));
        const bool found = find.step();
        const std::int64_t index = found ? find.columnInteger(0) : 0;
        // The reset lets the cached statement be bound again for the next section.
        find.reset();
        // Both texts are built once, on the first service stored.
        static const std::string updateSql = serviceUpdateSql(), insertSql = serviceInsertSql();
        Statement &store = db.cached(found ? updateSql : insertSql);
        store.bind(1, Value(section.code));
        store.bind(2, Value(static_cast<double>(section.received)));
        store.bind(3, Value(cutToColumn(section.description, kDescriptionColumnSize)));
        for (int n = 0; n < kGroupCount; ++n)
            store.bind(4 + n,
                       Value(cutToColumn(section.groupNames[static_cast<std::size_t>(n)],
                                         kDescriptionColumnSize)));
        // The last parameter is the found row's PFOINDEX for an update, or SERVICE for a new row.
        store.bind(4 + kGroupCount, found ? Value(index) : Value(std::int64_t{section.service}));
        store.run();
    }

    bool readStockList(const std::string &listCode)
    {
        std::uint32_t groups;
        // A list is a chain of group word, ABBREV and description; it ends at an i32 0 followed by
        // an empty text.
        if (!in_.u32(groups))
            return fail(kFirstIndexFailure);
        for (;;) {
            std::string abbrev, description;
            const StringReadStatus status = in_.cString(abbrev, kAbbrev.limit);
            // A missing NUL also logs the raw bytes read, so the bad ABBREV shows in the log.
            if (status == StringReadStatus::NoTerminator) {
                fail(kAbbrev.noNul);
                dm_.LogProgress(bytesJustRead(kAbbrev.limit));
                return false;
            }
            if (status != StringReadStatus::Ok)
                return failText(kAbbrev, status);
            if (abbrev.empty())
                return groups == 0 || fail(kEmptyAbbrevFailure);
            // This check comes after the empty test, so the end marker is never taken for
            // unprintable text.
            if (!isPrintableText(abbrev))
                return fail(kAbbrev.readError);
            if (!readText(kStockDescription, description))
                return false;
            storeStock(listCode, abbrev, description);
            // This is the group word of the next stock, or the 0 of the end marker.
            if (!in_.u32(groups))
                return fail(kIndexFailure);
        }
    }

    // The stock's row, updated or new; a row that cannot be written is reported and skipped.
    void storeStock(const std::string &listCode,
                    const std::string &abbrevRead,
                    const std::string &description)
    {
        const std::string abbrev = cutToColumn(abbrevRead, kCodeColumnSize);
        const std::string key = stockKeyIn({listCode, ListKind::Service}, abbrev);
        const double today = dm_.clock().today();
        Database &db = mainDatabaseOf(dm_);
        try {
            // Each row has its own transaction inside the restore's, so a failing row is undone
            // alone while the restore goes on.
            Transaction row(db);
            Statement &update = db.cached("UPDATE mainPFO SET UPDATED = ?1, PFOCODE = ?2, "
                                          "ABBREV = ?3, DESCRIP = ?4 WHERE ABBREVPFO = ?5");
            update.bind(1, Value(today)).bind(2, Value(listCode)).bind(3, Value(abbrev));
            update.bind(4, Value(cutToColumn(description, kDescriptionColumnSize)));
            update.bind(5, Value(key));
            // When no row has that key, a new one is inserted whose DAY1 lies 84 days before
            // today, so its prices are asked for from then on.
            if (update.run() == 0) {
                Statement &insert = db.cached(
                    "INSERT INTO mainPFO (ABBREVPFO, PFOCODE, ABBREV, DESCRIP, UPDATED, DAY1) "
                    "VALUES (?1, ?2, ?3, ?4, ?5, ?6)");
                insert.bind(1, Value(key)).bind(2, Value(listCode)).bind(3, Value(abbrev));
                insert.bind(4, Value(cutToColumn(description, kDescriptionColumnSize)));
                insert.bind(5, Value(today)).bind(6, Value(today - kNewStockDays));
                insert.run();
            }
            row.commit();
        } catch (const std::exception &e) {
            // The exception is caught here, so one row's failure never reaches transacted and the
            // rest of the file is still restored.
            const std::string text = exceptionText(e);
            dm_.LogProgress(text);
            boxes_.emplace_back(kRowCaption, text);
        }
    }

    // The last n bytes read, as text (the ABBREV that had no NUL).
    std::string bytesJustRead(std::size_t n)
    {
        std::string text(n, '\0');
        in_.clearStatus();
        // This seeks n bytes back from the current position and reads them again; if either step
        // fails, the text is empty.
        if (!in_.seek(in_.position() - static_cast<std::int64_t>(n))
            || !in_.readBytes(text.data(), n))
            return {};
        return text;
    }

    TQuillbarrowDataModule &dm_;
    std::FILE *file_;
    FileReader in_;
    // Holds the caption and text of each box, kept until showBoxes so that no box opens while a
    // transaction is open.
    std::vector<std::pair<std::string, std::string>> boxes_;
};

} // namespace

bool DataToPfo(TQuillbarrowDataModule &dm, std::FILE *file)
{
    ArchiveRestore restore(dm, file);
    const bool result = restore.restore();
    // The boxes appear after restore has returned, once its transaction has ended.
    restore.showBoxes();
    return result;
}

bool ReadArchiveStockList(TQuillbarrowDataModule &dm, std::FILE *file, const std::string &listCode)
{
    ArchiveRestore restore(dm, file);
    // The code is cut like the CODE of a service section, so the keys match those of a full
    // restore.
    const bool result = restore.restoreStockList(cutToColumn(listCode, kCodeColumnSize));
    restore.showBoxes();
    return result;
}

bool RestoreArchive(TQuillbarrowDataModule &dm)
{
    std::string path = kServiceArchiveFile;
    // MakeDataPath turns the bare name into its path in the data directory, and the box names that
    // full path.
    dm.MakeDataPath(path);
    const UniqueFile file = openFile(path, "rb");
    if (!file) {
        dm.notifier().error(kCaption, "Unable to open " + path);
        return false;
    }
    return DataToPfo(dm, file.get());
}

} // namespace qb
