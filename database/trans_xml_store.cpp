// Trans.xml against the Trans table.
#include "database/trans_xml_store.h"

#include <set>
#include <span>

#include "database/paradox_trans.h"
#include "database/reconciliation.h"
#include "database/schema.h"
#include "database/transaction_amounts.h"
#include "database/transaction_rule.h"
#include "platform/bounded_file_read.h"
#include "platform/currency.h"
#include "platform/database.h"
#include "platform/errors.h"
#include "platform/file_replacement.h"
#include "platform/notifier.h"
#include "platform/table_def.h"

namespace qb {

namespace {

// The file's transactions, read whole within kLargestTransXml bytes. Throws FileError or FormatError.
std::vector<TransXmlRecord> readTransXml(const std::filesystem::path &path)
{
    // readFileWithin stops reading at kLargestTransXml bytes, so an endless device or an oversized
    // file ends as TooLong instead of filling memory. Only Read falls through to parsing; every
    // other status throws a FileError that names the path.
    const BoundedFileRead read = readFileWithin(path, kLargestTransXml);
    switch (read.status) {
    case BoundedFileRead::Status::Read:
        break;
    case BoundedFileRead::Status::NotOpened:
        throw FileError("Unable to open " + path.string() + ": " + systemErrorText(read.error));
    case BoundedFileRead::Status::ReadError:
        throw FileError("Unable to read " + path.string() + ": " + systemErrorText(read.error));
    case BoundedFileRead::Status::TooLong:
        throw FileError(path.string() + " is longer than any transactions file (more than "
                        + std::to_string(kLargestTransXml) + " bytes)");
    }
    // The bytes are viewed in place as characters, and parseTransXml turns that text into the
    // records.
    return parseTransXml(
        std::string_view(reinterpret_cast<const char *>(read.bytes.data()), read.bytes.size()));
}

// A field the file leaves blank is bound as NULL rather than as an empty string.
Value textValue(const std::string &text)
{
    return text.empty() ? Value() : Value(text);
}

// An absent amount is bound as NULL, while a present 0 is stored as 0.
Value amountValue(const std::optional<double> &amount)
{
    return amount ? Value(*amount) : Value();
}

// Used only for working out amounts. An absent entry counts as 0 here, even though the row itself
// still stores NULL through amountValue.
Currency money(const std::optional<double> &amount)
{
    return Currency::fromDouble(amount.value_or(0.0));
}

// BOUGHTFOR, SOLDFOR and EFFB4TAX as entering the transaction stores them; NULL where its type stores
// none. The type is one the rule of the Trans table takes.
struct StoredAmounts
{
    Value boughtFor, soldFor, effB4Tax;
};

// Precondition: checkTransactions has accepted the record, so transTypeFromCode knows its type and
// value() does not throw. restoreTransTable keeps that order.
StoredAmounts storedAmounts(const TransXmlRecord &r, std::size_t transaction)
{
    const TransType type = transTypeFromCode(r.transType).value();
    try {
        // An absent quantity counts as 0. A ConvertError, raised when the money leaves Currency's
        // range, is turned into a FormatError that numbers the transaction from 1.
        const TransactionAmounts a = transactionAmounts(type,
                                                        r.quantity.value_or(0),
                                                        money(r.unitPrice),
                                                        money(r.comm),
                                                        money(r.dividend));
        StoredAmounts s;
        // Only buys and instalments store BOUGHTFOR, and only sales store SOLDFOR. A dividend
        // leaves both as NULL, and every type stores EFFB4TAX.
        if (type == TransType::Buy || type == TransType::Instalment)
            s.boughtFor = Value(a.boughtFor.toDouble());
        if (type == TransType::Sell)
            s.soldFor = Value(a.soldFor.toDouble());
        s.effB4Tax = Value(a.effB4Tax.toDouble());
        return s;
    } catch (const ConvertError &e) {
        throw FormatError("Transaction " + std::to_string(transaction) + ": " + e.what());
    }
}

// Every transaction by the rule of the Trans table; FormatError naming the first (from 1) that breaks
// it.
void checkTransactions(Database &db, const std::vector<TransXmlRecord> &records)
{
    // Every record is checked before anything is inserted, so a bad record anywhere refuses the
    // whole file. For example, the third record is reported as "Transaction 3".
    for (std::size_t i = 0; i < records.size(); ++i) {
        const TransXmlRecord &r = records[i];
        if (const std::optional<std::string> refusal
            = transactionRefusal(db, {r.date, r.abbrevPfo, r.transType, r.quantity, r.unitPrice}))
            throw FormatError("Transaction " + std::to_string(i + 1) + ": " + *refusal);
    }
}

void appendTransactions(Database &db, const std::vector<TransXmlRecord> &records)
{
    // All amounts are worked out before the write transaction opens. A record whose money
    // overflows therefore throws before any row is inserted.
    std::vector<StoredAmounts> amounts;
    amounts.reserve(records.size());
    for (std::size_t i = 0; i < records.size(); ++i)
        amounts.push_back(storedAmounts(records[i], i + 1));

    // Every row goes in under one transaction that is committed only after the last insert. A
    // failure partway never reaches commit.
    Transaction t(db);
    // INDEX is not among the columns, so each row takes a new one from the table and not the one
    // the file had.
    Statement insert(db,
                     "INSERT INTO Trans(TRNDATE, PFOCODE, ABBREV, ABBREVPFO, TRANSTYPE, UNITPRICE, "
                     "QUANTITY, COMM, BOUGHTFOR, SOLDFOR, DIVIDEND, IMPCREDIT, TAXDEDUCTED, "
                     "CAPREDEMPT, EFFB4TAX, AUXPFOCODE) VALUES(?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, "
                     "?10, ?11, ?12, ?13, ?14, ?15, ?16)");
    for (std::size_t i = 0; i < records.size(); ++i) {
        const TransXmlRecord &r = records[i];
        // The one statement is reused for each row. All 16 parameters are bound again every time,
        // so no value carries over from the previous row. An absent quantity binds NULL.
        insert.bind(1, Value(r.date))
            .bind(2, textValue(r.pfoCode))
            .bind(3, textValue(r.abbrev))
            .bind(4, textValue(r.abbrevPfo))
            .bind(5, textValue(r.transType))
            .bind(6, amountValue(r.unitPrice))
            .bind(7, r.quantity ? Value(*r.quantity) : Value())
            .bind(8, amountValue(r.comm))
            .bind(9, amounts[i].boughtFor)
            .bind(10, amounts[i].soldFor)
            .bind(11, amountValue(r.dividend))
            .bind(12, amountValue(r.impCredit))
            .bind(13, amountValue(r.taxDeducted))
            .bind(14, amountValue(r.capRedempt))
            .bind(15, amounts[i].effB4Tax)
            .bind(16, textValue(r.auxPfoCode))
            .run();
    }
    t.commit();
}

// The file replaced through "<xml>.part", the old one first copied to "<xml>.bak" when asked.
void writeTransXml(const std::vector<TransXmlRecord> &records,
                   const std::filesystem::path &xml,
                   bool keepBackup)
{
    // The whole text is built before the file is touched. If building it fails, the old file and
    // its backup stay as they were.
    const std::string text = transXmlText(records);
    // The backup is made only when an old file exists, and it overwrites any earlier .bak, so only
    // the latest previous file is kept.
    if (keepBackup && std::filesystem::exists(xml)) {
        std::filesystem::path backup = xml;
        backup += ".bak";
        std::filesystem::copy_file(xml, backup, std::filesystem::copy_options::overwrite_existing);
    }
    replaceFileAtomically(xml,
                          std::span(reinterpret_cast<const std::uint8_t *>(text.data()),
                                    text.size()));
}

// A NULL column becomes an absent amount; any other value is the stored float read as a double.
std::optional<double> optionalAmount(const Value &v)
{
    if (v.isNull())
        return std::nullopt;
    return v.toFloat();
}

} // namespace

std::vector<TransXmlRecord> readTransRecords(Database &db)
{
    // ORDER BY "INDEX" keeps the order in which the rows were entered. INDEX is quoted because it
    // is an SQL keyword.
    Transaction t(db, Transaction::Kind::Read);
    Statement select(db,
                     "SELECT TRNDATE, ABBREVPFO, TRANSTYPE, UNITPRICE, QUANTITY, COMM, DIVIDEND, "
                     "IMPCREDIT, TAXDEDUCTED, CAPREDEMPT, PFOCODE, ABBREV, AUXPFOCODE FROM Trans "
                     "ORDER BY \"INDEX\"");
    std::vector<TransXmlRecord> records;
    // The count is read inside the same read transaction as the select. It only sizes the
    // reservation, so a mismatch would only cost a reallocation.
    records.reserve(static_cast<std::size_t>(rowCount(db, kTransTable)));
    while (select.step()) {
        TransXmlRecord &r = records.emplace_back();
        // The column numbers follow the select list, where PFOCODE, ABBREV and AUXPFOCODE come
        // last as 10 to 12.
        r.date = select.column(0).toFloat();
        r.abbrevPfo = select.column(1).toText();
        r.transType = select.column(2).toText();
        r.unitPrice = optionalAmount(select.column(3));
        // A NULL quantity stays absent instead of becoming 0.
        if (!select.columnIsNull(4))
            r.quantity = select.column(4).toInteger();
        r.comm = optionalAmount(select.column(5));
        r.dividend = optionalAmount(select.column(6));
        r.impCredit = optionalAmount(select.column(7));
        r.taxDeducted = optionalAmount(select.column(8));
        r.capRedempt = optionalAmount(select.column(9));
        r.pfoCode = select.column(10).toText();
        r.abbrev = select.column(11).toText();
        r.auxPfoCode = select.column(12).toText();
    }
    t.commit();
    return records;
}

std::size_t countTransXml(const std::filesystem::path &xml)
{
    // The whole file is read, parsed and held in memory just to count its records.
    return readTransXml(xml).size();
}

bool saveTransTable(Database &db,
                    Notifier &notifier,
                    const std::filesystem::path &xml,
                    bool keepBackup)
{
    try {
        // The table is read completely before writeTransXml touches the file. Any exception,
        // whether from the database, the backup copy or the replacement, becomes one error box and
        // a false result.
        writeTransXml(readTransRecords(db), xml, keepBackup);
        return true;
    } catch (const std::exception &e) {
        notifier.error("SaveTransTable Error", exceptionText(e));
        return false;
    }
}

bool saveOldTransTable(Notifier &notifier,
                       const std::filesystem::path &table,
                       const std::filesystem::path &xml)
{
    try {
        std::vector<TransXmlRecord> records;
        // On a false result from readParadoxTransFile, which was given the notifier, this returns
        // false without showing another box.
        if (!readParadoxTransFile(table, records, notifier))
            return false;
        // A file converted from the old program's table never keeps a backup.
        writeTransXml(records, xml, false);
        return true;
    } catch (const std::exception &e) {
        notifier.error("SaveTransTable Error", exceptionText(e));
        return false;
    }
}

TransRestore restoreTransTable(Database &db, Notifier &notifier, const std::filesystem::path &xml)
{
    TransRestore result;
    // Because the error_code form is used, a path whose existence cannot be checked counts as
    // missing and restores nothing, silently.
    std::error_code ec;
    if (!std::filesystem::exists(xml, ec))
        return result;
    std::vector<TransXmlRecord> records;
    try {
        // Reading, checking and appending run strictly in this order. A throw from any of them
        // shows one box and returns with read still false and appended at 0.
        records = readTransXml(xml);
        checkTransactions(db, records);
        appendTransactions(db, records);
    } catch (const std::exception &e) {
        notifier.error("RestoreTransTable Error", exceptionText(e));
        return result;
    }
    result.read = true;
    result.appended = records.size();
    // Working each stock out once gives what working it out after each of its rows would end with.
    std::set<std::string> stocks;
    for (const TransXmlRecord &r : records) {
        if (stocks.insert(r.abbrevPfo).second)
            reconcileStockTransactions(db, notifier, r.abbrevPfo);
    }
    return result;
}

} // namespace qb
