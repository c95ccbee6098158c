// Importing version 1's transactions files and its list of all shares.
#include "maintenance/version1_imports.h"

#include <algorithm>
#include <functional>
#include <limits>
#include <tuple>
#include <unordered_map>

#include "database/data_module.h"
#include "database/list_rows.h"
#include "database/schema.h"
#include "database/transaction_amounts.h"
#include "database/transaction_rule.h"
#include "maintenance/dbase_file.h"
#include "maintenance/module_access.h"
#include "platform/binary_io.h"
#include "platform/currency.h"
#include "platform/database.h"
#include "platform/errors.h"
#include "platform/printable_text.h"

namespace qb {

namespace {

// The record lengths the fields read need.
constexpr std::uint16_t kTransactionRecordNeeds = 47;
// The last field read from a share record is the price at offset 234, 10 characters long, so 234 +
// 10 = 244 bytes; a transaction record's commission, at offset 37 and 10 long, gives 47.
constexpr std::uint16_t kShareRecordNeeds = 244;

constexpr const char *kNotTransactions = " Transaction File of wrong type!!";
constexpr const char *kNotShareList = "File of wrong type!!";
constexpr const char *kWrongHeaderEnd = "Header End != 0x000D";

// The header of a file of the kind whose last field begins with `lastField`; logs why not and gives the
// result when the file is not one.
std::optional<DbaseHeader> headerOfKind(BinaryReader &in,
                                        ProgressSink &log,
                                        std::string_view lastField,
                                        std::uint16_t recordNeeds,
                                        const char *wrongType,
                                        int &result)
{
    // A file is refused when its header cannot be read, its last field name does not begin with
    // `lastField`, or its records are shorter than the fields read need; for example, a
    // transactions file must have a last field starting "COM" and records of at least 47 bytes.
    std::optional<DbaseHeader> header = readDbaseHeader(in);
    if (!header || header->lastFieldName.compare(0, lastField.size(), lastField) != 0
        || header->recordLength < recordNeeds) {
        log.logLine(wrongType);
        result = kVersion1WrongType;
        return std::nullopt;
    }
    // The header end is checked only after the kind test passes, and it reports its own result
    // code.
    if (header->headerEnd != kDbaseHeaderEnd) {
        log.logLine(kWrongHeaderEnd);
        result = kVersion1HeaderEnd;
        return std::nullopt;
    }
    return header;
}

// Only spaces are removed; tabs and other blanks stay and make the parse below fail.
std::string_view trimBlanks(std::string_view text)
{
    while (!text.empty() && text.front() == ' ')
        text.remove_prefix(1);
    while (!text.empty() && text.back() == ' ')
        text.remove_suffix(1);
    return text;
}

// An amount of a record; ConvertError when the text is no number.
Currency recordAmount(std::string_view field, char decimalSeparator)
{
    // The trimmed text is parsed, but the error quotes the field as it stands in the record,
    // blanks included.
    const std::optional<Currency> amount = parseCurrency(trimBlanks(field), decimalSeparator);
    if (!amount)
        throw ConvertError("'" + std::string(field) + "' is not a valid floating point value");
    return *amount;
}

std::int32_t recordQuantity(std::string_view field)
{
    // Text that is not a number, or one outside the int32 range, gives 0 rather than an error;
    // refusal() then judges the zero quantity.
    const std::optional<long long> n = parseLeadingBlankInteger(field);
    return n && *n >= std::numeric_limits<std::int32_t>::min()
                   && *n <= std::numeric_limits<std::int32_t>::max()
               ? static_cast<std::int32_t>(*n)
               : 0;
}

// "B", "S" and "D" as they stand, "1" a buy, anything else a sale.
TransType recordType(char letter)
{
    switch (letter) {
    case 'B':
    case '1':
        return TransType::Buy;
    case 'D':
        return TransType::Dividend;
    default:
        // Lower-case letters, blanks and 'S' all land here as sales.
        return TransType::Sell;
    }
}

// A record as the test for rows already there compares it: date, type, quantity (0 for a dividend)
// and unit price (a dividend: its amount), as the table holds them.
using Entry = std::tuple<double, char, double, double>;

Entry entryOf(double date, char type, double quantity, double amount)
{
    // + 0.0 makes -0.0 the 0.0 it equals, for the hash.
    return {date + 0.0, type, quantity + 0.0, amount + 0.0};
}

struct EntryHash
{
    // Combines the four parts in a fixed order by XOR with shifts and a constant, so entries that
    // differ only in which field holds a value still hash differently in most cases.
    std::size_t operator()(const Entry &e) const
    {
        const std::hash<double> h;
        std::size_t seed = h(std::get<0>(e));
        for (const std::size_t part :
             {std::hash<char>()(std::get<1>(e)), h(std::get<2>(e)), h(std::get<3>(e))})
            seed ^= part + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2);
        return seed;
    }
};

// Only integer and float columns count; text or NULL gives nullopt, and storedEntries then skips
// the row.
std::optional<double> numberIn(const Value &value)
{
    if (value.kind() == Value::Kind::Integer || value.kind() == Value::Kind::Float)
        return value.toFloat();
    return std::nullopt;
}

// The rows "Trans" holds of the stock in the list "NZSE", counted by what a record is compared on;
// rows whose compared columns are empty or no numbers match no record.
std::unordered_map<Entry, std::int64_t, EntryHash> storedEntries(Database &db,
                                                                 const std::string &code)
{
    Statement read(db,
                   "SELECT TRNDATE, TRANSTYPE, QUANTITY, UNITPRICE, DIVIDEND FROM Trans "
                   "WHERE PFOCODE = ?1 AND ABBREV = ?2");
    read.bind(1, Value(kVersion1List)).bind(2, Value(code));
    std::unordered_map<Entry, std::int64_t, EntryHash> stored;
    while (read.step()) {
        const std::optional<double> date = numberIn(read.column(0));
        const std::string type = read.column(1).toText();
        // A row whose date is not a number, or whose type is not exactly one character, can never
        // match a record.
        if (!date || type.size() != 1)
            continue;
        // A dividend is compared with quantity 0 and its DIVIDEND column; a trade with QUANTITY
        // and UNITPRICE, as entryOf builds a record's entry.
        const bool dividend = type[0] == static_cast<char>(TransType::Dividend);
        const std::optional<double> quantity = dividend ? 0.0 : numberIn(read.column(2));
        const std::optional<double> amount = numberIn(read.column(dividend ? 4 : 3));
        if (quantity && amount)
            ++stored[entryOf(*date, type[0], *quantity, *amount)];
    }
    return stored;
}

class TransactionsImport
{
public:
    // The stored rows are read once here, so rows this import inserts never count as already
    // present. For example, if "Trans" held one row and the file holds the same record twice, the
    // first is skipped and the second inserted.
    TransactionsImport(TQuillbarrowDataModule &dm,
                       ProgressSink &log,
                       int &failures,
                       const std::string &code)
        : dm_(dm)
        , log_(log)
        , failures_(failures)
        , db_(mainDatabaseOf(dm))
        , code_(code)
        , key_(code_ + kVersion1List)
        , notYetMet_(storedEntries(db_, code_))
    {}

    void record(std::string_view record, std::uint32_t number)
    {
        // The record's fixed layout: the date is at 8–15, the type at 16, the quantity at 17–26,
        // the unit price at 27–36 and the commission at 37–46. The date is read before the try so
        // the catch can log it.
        const DayNumber date = YyyymmddToDate(recordField(record, 8, 8));
        const TransType type = recordType(record[16]);
        try {
            const std::int32_t quantity = recordQuantity(recordField(record, 17, 10));
            const Currency unitPrice = recordAmount(recordField(record, 27, 10), separator());
            const Currency commission = recordAmount(recordField(record, 37, 10), separator());
            const bool dividend = type == TransType::Dividend;
            // Refusal is checked before the duplicate test, so a refused record counts as a
            // failure even when it matches a stored row, and it does not use up that row's count.
            if (const std::optional<std::string> refused = refusal(date, type, quantity, unitPrice)) {
                log_.logLine("Record " + std::to_string(number) + " ("
                             + formatDate(date, dm_.locale()) + "): " + *refused + "; skipped");
                ++failures_;
                return;
            }
            // A dividend's amount stands where a trade's commission does.
            const Entry entry = entryOf(date,
                                        static_cast<char>(type),
                                        dividend ? 0 : quantity,
                                        (dividend ? commission : unitPrice).toDouble());
            // A match uses up one of the stored rows' count, and nothing is written for it.
            if (alreadyThere(entry))
                return;
            // A throw from insert skips the commit and goes to the catch, which logs the date and
            // counts a failure.
            Transaction row(db_);
            insert(entry, type, quantity, unitPrice, commission);
            row.commit();
        } catch (const std::exception &e) {
            log_.logLine(" Error loading transaction data " + formatDate(date, dm_.locale()));
            log_.logLine(exceptionText(e));
            ++failures_;
        }
    }

private:
    char separator() const { return dm_.locale().decimalSeparator; }

    // Why the rule of the Trans table refuses the record as it would be stored (a dividend stores no
    // quantity and no unit price); nullopt when it takes it.
    std::optional<std::string> refusal(DayNumber date,
                                       TransType type,
                                       std::int32_t quantity,
                                       Currency unitPrice)
    {
        // A dividend is tested with empty quantity and unit price, since its insert stores
        // neither.
        TransactionToStore transaction{date, key_, std::string(1, static_cast<char>(type)), {}, {}};
        if (type != TransType::Dividend) {
            transaction.quantity = quantity;
            transaction.unitPrice = unitPrice.toDouble();
        }
        return transactionRefusal(db_, transaction);
    }

    // The first records of the file that match rows "Trans" held before the import are those rows,
    // one record for each; the records after them are trades of their own.
    bool alreadyThere(const Entry &entry)
    {
        const auto found = notYetMet_.find(entry);
        // A count of 0 means every stored row of this entry has already been matched by an earlier
        // record.
        if (found == notYetMet_.end() || found->second == 0)
            return false;
        --found->second;
        return true;
    }

    void insert(const Entry &entry,
                TransType type,
                std::int32_t quantity,
                Currency unitPrice,
                Currency commission)
    {
        const TransactionAmounts amounts = transactionAmounts(type,
                                                              quantity,
                                                              unitPrice,
                                                              commission,
                                                              commission);
        // Parameter ?6 carries DIVIDEND, BOUGHTFOR or SOLDFOR depending on the type, ?7 is
        // EFFB4TAX, and ?8–?10 (quantity, price, commission) appear only in the trade statements.
        Statement *statement = nullptr;
        switch (type) {
        case TransType::Dividend:
            statement = &db_.cached(
                "INSERT INTO Trans (TRNDATE, PFOCODE, ABBREV, ABBREVPFO, TRANSTYPE, DIVIDEND, "
                "IMPCREDIT, TAXDEDUCTED, EFFB4TAX) VALUES (?1, ?2, ?3, ?4, ?5, ?6, 0, 0, ?7)");
            statement->bindDouble(6, commission.toDouble());
            break;
        case TransType::Buy:
            statement = &db_.cached(
                "INSERT INTO Trans (TRNDATE, PFOCODE, ABBREV, ABBREVPFO, TRANSTYPE, QUANTITY, "
                "UNITPRICE, COMM, BOUGHTFOR, EFFB4TAX) VALUES (?1, ?2, ?3, ?4, ?5, ?8, ?9, ?10, "
                "?6, ?7)");
            statement->bindDouble(6, amounts.boughtFor.toDouble());
            break;
        default:
            statement = &db_.cached(
                "INSERT INTO Trans (TRNDATE, PFOCODE, ABBREV, ABBREVPFO, TRANSTYPE, QUANTITY, "
                "UNITPRICE, COMM, SOLDFOR, EFFB4TAX) VALUES (?1, ?2, ?3, ?4, ?5, ?8, ?9, ?10, ?6, "
                "?7)");
            statement->bindDouble(6, amounts.soldFor.toDouble());
            break;
        }
        Statement &s = *statement;
        // The date and type are bound from the entry, the same values the duplicate test compared.
        s.bindDouble(1, std::get<0>(entry)).bind(2, Value(kVersion1List)).bind(3, Value(code_));
        s.bind(4, Value(key_)).bind(5, Value(std::string(1, std::get<1>(entry))));
        s.bindDouble(7, amounts.effB4Tax.toDouble());
        // The dividend statement names no ?8–?10, so they are bound only for trades.
        if (type != TransType::Dividend)
            s.bindInteger(8, quantity)
                .bindDouble(9, unitPrice.toDouble())
                .bindDouble(10, commission.toDouble());
        s.run();
    }

    TQuillbarrowDataModule &dm_;
    ProgressSink &log_;
    int &failures_;
    Database &db_;
    const std::string code_;
    const std::string key_;
    std::unordered_map<Entry, std::int64_t, EntryHash> notYetMet_;
};

// The shares of "Main.pf0" that the main stock list does not hold. A record without a code, or with
// one that is not printable text, is logged and skipped (false).
bool addShare(TQuillbarrowDataModule &dm,
              Database &db,
              ProgressSink &log,
              std::string_view record,
              std::uint32_t number)
{
    // The share code is read from offset 8, 10 characters long; the description from 18, 50
    // characters long.
    const std::string abbrev(recordCode(recordField(record, 8, 10)));
    if (!isPrintableCode(abbrev)) {
        log.logLine("Record " + std::to_string(number)
                    + ": no share code, or one that is not printable text; skipped");
        return false;
    }
    const std::string description(recordField(record, 18, 50));
    // A price that does not parse is not an error: the share is stored with price 0.
    const std::optional<Currency> price = parseCurrency(trimBlanks(recordField(record, 234, 10)),
                                                        dm.locale().decimalSeparator);
    log.logLine(abbrev + " " + description);
    // NOT EXISTS leaves a key the list already holds untouched, yet the record still returns true
    // and counts as no failure, so a second import of the same file adds nothing.
    Statement &insert = db.cached(
        "INSERT INTO mainPFO (ABBREVPFO, PFOCODE, ABBREV, DESCRIP, RECDATE, DAY1, PRICE) "
        "SELECT ?1, ?2, ?3, ?4, ?5, ?6, ?7 WHERE NOT EXISTS "
        "(SELECT 1 FROM mainPFO WHERE ABBREVPFO = ?1)");
    insert.bind(1, Value(stockKeyInList(db, kVersion1List, abbrev))).bind(2, Value(kVersion1List));
    insert.bind(3, Value(abbrev)).bind(4, Value(description));
    // RECDATE comes from offset 197 and DAY1 from 209, each read as an 8-character date.
    insert.bindDouble(5, YyyymmddToDate(recordField(record, 197, 8)));
    insert.bindDouble(6, YyyymmddToDate(recordField(record, 209, 8)));
    insert.bindDouble(7, price ? price->toDouble() : 0.0);
    insert.run();
    return true;
}

// The list row "NZSE", made when it is missing, receives the file's date.
void setListReceived(Database &db, const DbaseHeader &header)
{
    Statement &count = db.cached("SELECT COUNT(*) FROM PFOList WHERE CODE = ?1");
    count.bind(1, Value(kVersion1List));
    count.step();
    const bool missing = count.columnInteger(0) == 0;
    // Reset so the cached statement can be stepped again on the next call.
    count.reset();
    if (missing) {
        Statement &insert = db.cached(
            "INSERT INTO PFOList (CODE, DESCRIP, SERVICE) VALUES (?1, ?2, 1)");
        insert.bind(1, Value(kVersion1List)).bind(2, Value("New Zealand Stock Exchange"));
        insert.run();
    }
    // The header's year is added to 1792; for example, a header year of 230 gives 2022. An invalid
    // date throws out of LoadVersion1MainPfo before any share is read, and its transaction is not
    // committed.
    const int year = 1792 + header.year;
    if (!isValidDate(year, header.month, header.day))
        throw ConvertError("Invalid date in the file's header: " + std::to_string(year) + "-"
                           + std::to_string(header.month) + "-" + std::to_string(header.day));
    Statement &update = db.cached("UPDATE PFOList SET RECEIVED = ?1 WHERE CODE = ?2");
    update.bindDouble(1, dayNumberFromDate(year, header.month, header.day));
    update.bind(2, Value(kVersion1List));
    update.run();
}

// Logs how many of the records its header counts a file cut short holds; false for such a file.
bool wholeFileRead(ProgressSink &log, const DbaseRecords &records, const DbaseHeader &header)
{
    if (!records.endedEarly())
        return true;
    log.logLine("The file ends after " + std::to_string(records.number()) + " of the "
                + std::to_string(header.recordCount) + " records its header counts");
    return false;
}

// A stock code can be taken from the path when the file's name has a dot after its first character,
// and the code is printable text.
bool hasStockCode(const std::string &path, const std::string &code)
{
    // Only '/' is taken as a separator. The dot must come after the name's first character:
    // "/data/.trn" gives dot == nameStart and fails, while "/data/ABC.trn" passes.
    const std::size_t slash = path.rfind('/');
    const std::size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
    const std::size_t dot = path.rfind('.');
    return dot != std::string::npos && dot > nameStart && isPrintableCode(code);
}

} // namespace

int LoadVersion1Transactions(TQuillbarrowDataModule &dm,
                             ProgressSink &log,
                             const std::string &path,
                             const std::string &stockCode,
                             int *failures)
{
    // When no counter is passed, failures go to a local variable, so the code below needs no null
    // checks; failedBefore separates this call's failures from earlier ones.
    int uncounted = 0;
    int &failed = failures ? *failures : uncounted;
    const int failedBefore = failed;
    const UniqueFile file = openFile(path, "rb");
    // A file that cannot be opened returns kVersion1Done, with nothing logged and no failure
    // counted.
    if (!file)
        return kVersion1Done;
    FileReader in(file.get());
    int result = kVersion1Done;
    const std::optional<DbaseHeader> header
        = headerOfKind(in, log, "COM", kTransactionRecordNeeds, kNotTransactions, result);
    if (!header)
        return result;
    // The code is cut to the column's width before it is checked and used as the key.
    const std::string code = cutToColumn(stockCode, kCodeColumnSize);
    if (!hasStockCode(path, code)) {
        log.logLine("Unable to compute trn filename " + path);
        return kVersion1NoCode;
    }
    // The file's transaction is opened before TransactionsImport, so the stored rows are read
    // inside it.
    Transaction transaction(mainDatabaseOf(dm));
    TransactionsImport import(dm, log, failed, code);
    DbaseRecords records(in, *header);
    for (std::string record; records.next(record);) {
        if (isDeletedRecord(record))
            continue;
        import.record(record, records.number());
        log.pump();
    }
    // A file cut short still has its records committed, but it counts one failure.
    if (!wholeFileRead(log, records, *header))
        ++failed;
    if (commitOrLog(dm, transaction))
        log.logLine(failed == failedBefore ? " Loaded Transaction Data"
                                           : " Loaded Transaction Data with errors");
    else
        ++failed;
    // Only a wrong file kind, a bad header end or a missing stock code return another result;
    // failures show through the counter instead.
    return kVersion1Done;
}

int LoadVersion1MainPfo(TQuillbarrowDataModule &dm,
                        ProgressSink &log,
                        const std::string &path,
                        int *failures)
{
    int uncounted = 0;
    int &failed = failures ? *failures : uncounted;
    const int failedBefore = failed;
    log.logLine("Loading Main Portfolio " + path);
    const UniqueFile file = openFile(path, "rb");
    if (!file)
        return kVersion1Done;
    FileReader in(file.get());
    int result = kVersion1Done;
    const std::optional<DbaseHeader> header
        = headerOfKind(in, log, "PRI", kShareRecordNeeds, kNotShareList, result);
    if (!header)
        return result;
    Database &db = mainDatabaseOf(dm);
    Transaction transaction(db);
    // The list row and its date are written in the same transaction as the shares, and commit or
    // fail with them.
    setListReceived(db, *header);
    DbaseRecords records(in, *header);
    for (std::string record; records.next(record);) {
        if (isDeletedRecord(record))
            continue;
        if (!addShare(dm, db, log, record, records.number()))
            ++failed;
        log.pump();
    }
    if (!wholeFileRead(log, records, *header))
        ++failed;
    if (commitOrLog(dm, transaction))
        log.logLine(failed == failedBefore ? "List of all shares Loaded successfully"
                                           : "List of all shares Loaded with errors");
    else
        ++failed;
    return kVersion1Done;
}

std::vector<std::filesystem::path> Version1TransactionFiles(const std::filesystem::path &folder)
{
    std::vector<std::filesystem::path> files;
    std::error_code ec;
    // Passing an error code means a folder that cannot be opened gives an empty list instead of a
    // throw.
    for (const auto &entry : std::filesystem::directory_iterator(folder, ec)) {
        // The name's end rather than its extension: a file named ".trn" is one too (it names no
        // stock, which its import reports).
        std::string name = entry.path().filename().string();
        // Only ASCII capitals are lowered, so ".TRN" and ".Trn" also match.
        std::transform(name.begin(), name.end(), name.begin(), [](char c) {
            return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
        });
        // A file whose type cannot be read counts as not regular and is left out.
        if (name.ends_with(".trn") && entry.is_regular_file(ec))
            files.push_back(entry.path());
    }
    // Sorted by path, so the files are imported in a stable order.
    std::sort(files.begin(), files.end());
    return files;
}

} // namespace qb
