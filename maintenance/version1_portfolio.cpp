// Importing version 1's portfolio files: 6 header bytes, then records of 17 bytes whose bytes 7 to 16
// hold a share code (up to its first blank); a last record cut short is not read, and a file without
// a whole record is none of these files. The file has no record count: a code that is not printable
// text shows that what follows is no record, and ends the reading (a device without end among such
// files).
#include <set>
#include <string>

#include "database/data_module.h"
#include "database/schema.h"
#include "maintenance/dbase_file.h"
#include "maintenance/module_access.h"
#include "maintenance/version1_imports.h"
#include "platform/binary_io.h"
#include "platform/database.h"
#include "platform/errors.h"
#include "platform/printable_text.h"
#include "platform/table_def.h"

namespace qb {

namespace {

constexpr std::size_t kPortfolioHeaderSize = 6;
constexpr std::uint16_t kPortfolioRecordSize = 17;

std::string fileNameOf(const std::string &path)
{
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The file's share codes in file order, each logged as it is read, up to one that is not printable.
class ShareCodes
{
public:
    explicit ShareCodes(std::FILE *file)
        : in_(file)
        , header_(in_.skip(kPortfolioHeaderSize))
    {}
    // False at the end of the file, and at a header cut short, a file without a whole record or a
    // code that is not printable (a failure each).
    bool next(ProgressSink &log, int &failures, std::string &code)
    {
        if (!header_)
            return refuse(log, failures, "The file ends within its header");
        if (!readDbaseRecord(in_, kPortfolioRecordSize, record_))
            return number_ == 0 ? refuse(log, failures, "The file holds no whole record") : false;
        ++number_;
        code = std::string(recordCode(recordField(record_, 7, 10)));
        unprintable_ = !isPrintableText(code);
        log.logLine(unprintable_ ? "Record " + std::to_string(number_)
                                       + ": the share code is not printable text; the file is "
                                         "read no further"
                                 : code);
        log.pump();
        failures += unprintable_ ? 1 : 0;
        return !unprintable_;
    }
    // Once next() gave false: whether the file showed itself to be none of version 1's portfolio
    // files, holding no whole record or no share code where its first record's stands.
    bool notAPortfolioFile() const { return number_ == 0 || (unprintable_ && number_ == 1); }

private:
    // Logs why the file is no portfolio file, a read error or where it ends, as a failure; false.
    bool refuse(ProgressSink &log, int &failures, const char *ending) const
    {
        log.logLine(in_.status() == ReadStatus::IoError ? "Unable to read the file" : ending);
        ++failures;
        return false;
    }

    FileReader in_;
    bool header_;
    std::string record_;
    std::size_t number_ = 0;
    bool unprintable_ = false;
};

constexpr const char *kNothingImported = "Nothing was imported";

// The group of "NZSE" named `name`: found again, or the first free one (named then); 0 when none.
int findGroup(Database &db, std::int64_t listIndex, const std::string &name)
{
    std::string columns;
    for (int n = 1; n <= kGroupCount; ++n)
        columns += (n > 1 ? ", " : "") + groupColumn("DESCBIT", n);
    Statement read(db, "SELECT " + columns + " FROM PFOList WHERE PFOINDEX = ?1");
    read.bindInteger(1, listIndex);
    read.step();
    int free = 0;
    for (int n = 1; n <= kGroupCount; ++n) {
        const std::string stored = read.column(n - 1).toText();
        if (stored == name)
            return n;
        if (stored.empty() && free == 0)
            free = n;
    }
    if (free != 0) {
        Statement naming(db,
                         "UPDATE PFOList SET " + groupColumn("DESCBIT", free)
                             + " = ?1 WHERE PFOINDEX = ?2");
        naming.bind(1, Value(name)).bindInteger(2, listIndex);
        naming.run();
    }
    return free;
}

int loadGroupFile(TQuillbarrowDataModule &dm,
                  ProgressSink &log,
                  int &failures,
                  const std::string &path,
                  const std::string &fileName)
{
    if (fileName == "stoploss.pf0" || fileName == "main.pf0")
        return kVersion1Done;
    Database &db = mainDatabaseOf(dm);
    const UniqueFile file = openFile(path, "rb");
    Transaction transaction(db);
    Statement lists(db, "SELECT PFOINDEX FROM PFOList WHERE CODE = ?1");
    lists.bind(1, Value(kVersion1List));
    std::int64_t listIndex = 0;
    int listRows = 0;
    for (; lists.step(); ++listRows)
        listIndex = lists.columnInteger(0);
    if (listRows != 1) {
        log.logLine("NZSE does not exist or it is there twice");
        return kVersion1NoListRow;
    }
    const std::string name = cutToColumn(fileName.substr(0, fileName.rfind('.')),
                                         kDescriptionColumnSize);
    const int group = findGroup(db, listIndex, name);
    if (group == 0) {
        log.logLine("Unable to find space in NZSE for portfolio");
        return kVersion1NoSpace;
    }
    if (!file) {
        log.logLine("Unable to open file " + path);
        return kVersion1NoSpace;
    }
    const std::string bit = groupColumn("BIT", group);
    Statement clear(db, "UPDATE mainPFO SET " + bit + " = 0 WHERE PFOCODE = ?1");
    clear.bind(1, Value(kVersion1List));
    clear.run();
    Statement mark(db, "UPDATE mainPFO SET " + bit + " = 1 WHERE PFOCODE = ?1 AND ABBREV = ?2");
    mark.bind(1, Value(kVersion1List));
    ShareCodes codes(file.get());
    for (std::string code; codes.next(log, failures, code);) {
        mark.bind(2, Value(code));
        mark.run();
    }
    // No group is named or changed after what is no portfolio file.
    if (codes.notAPortfolioFile())
        log.logLine(kNothingImported);
    else if (!commitOrLog(dm, transaction))
        ++failures;
    return kVersion1Done;
}

bool inMainStockList(Database &db, const std::string &abbrevPfo)
{
    Statement &find = db.cached("SELECT 1 FROM mainPFO WHERE ABBREVPFO = ?1");
    find.bind(1, Value(abbrevPfo));
    const bool found = find.step();
    find.reset();
    return found;
}

int loadPortfolioFile(TQuillbarrowDataModule &dm,
                      ProgressSink &log,
                      int &failures,
                      const std::string &path)
{
    const UniqueFile file = openFile(path, "rb");
    if (!file) {
        log.logLine("Unable to open file " + path);
        return kVersion1NoSpace;
    }
    Database &db = mainDatabaseOf(dm);
    // The portfolio is made in the import's transaction, so that an import that adds no share, for
    // one that fails, leaves none behind.
    Transaction transaction(db);
    std::string portfolio;
    if (!dm.NewPortfolio(portfolio, path)) {
        log.logLine("Unable to create table");
        log.pump();
        ++failures;
        return kVersion1Done;
    }
    const int failedBefore = failures;
    std::set<std::string> taken; // each code once
    std::size_t added = 0;
    ShareCodes codes(file.get());
    for (std::string code; codes.next(log, failures, code);) {
        const std::string key = code + kVersion1List;
        if (!inMainStockList(db, key)) {
            log.logLine(key + " was not able to be found in the new masterlist");
            log.pump();
            ++failures;
            continue;
        }
        if (!taken.insert(code).second)
            continue;
        try {
            Transaction row(db);
            appendRow(db,
                      kPfoTable,
                      {{"PFO", Value(portfolio)},
                       {"PFOCODE", Value(kVersion1List)},
                       {"ABBREV", Value(code)},
                       {"ABBREVPFO", Value(key)}});
            row.commit();
            ++added;
        } catch (const std::exception &) {
            log.logLine("Unable to add above abbrevation");
            log.pump();
            ++failures;
        }
    }
    if (added == 0 && failures > failedBefore)
        log.logLine(kNothingImported);
    else if (!commitOrLog(dm, transaction))
        ++failures;
    return kVersion1Done;
}

} // namespace

int LoadVersion1Portfolio(TQuillbarrowDataModule &dm,
                          ProgressSink &log,
                          const std::string &path,
                          int *failures)
{
    int uncounted = 0;
    int &failed = failures ? *failures : uncounted;
    const std::string fileName = fileNameOf(path);
    const std::size_t dot = fileName.rfind('.');
    const std::string extension = dot == std::string::npos ? "" : fileName.substr(dot + 1);
    if (extension.size() >= 3 && extension[2] == '0')
        return loadGroupFile(dm, log, failed, path, fileName);
    return loadPortfolioFile(dm, log, failed, path);
}

} // namespace qb
