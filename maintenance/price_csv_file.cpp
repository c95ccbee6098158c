// The data module's price CSV export and import.
#include "maintenance/price_csv_file.h"

#include <filesystem>

#include "analysis/stock_files.h"
#include "analysis/update_failures.h"
#include "database/data_module.h"
#include "maintenance/module_access.h"
#include "platform/binary_io.h"
#include "platform/currency.h"
#include "platform/database.h"
#include "platform/day_number.h"
#include "platform/errors.h"
#include "platform/number_format.h"
#include "platform/table.h"

namespace qb {

namespace {

// This caption heads the import's boxes.
constexpr const char *kReadCaption = "Read CSV File";

// The price text: 7 significant digits, '.' as the decimal separator.
std::string priceText(const Value &value)
{
    // The '.' separator is passed explicitly, so the written price does not follow the user's
    // decimal separator.
    return formatGeneral(value.toFloat(), 7, '.');
}

std::string volumeText(const Value &value)
{
    try {
        // A volume that toInteger cannot convert is written as 0 instead of failing the export.
        return formatInteger(value.toInteger());
    } catch (const ConvertError &) {
        return "0";
    }
}

struct CsvStockListing
{
    // PFOCODE is the list code that, together with the key, names the stock's files through
    // stockFilePath.
    std::string listCode;
    // This is empty when RECDATE is null, and then any imported day moves RECDATE on.
    std::optional<double> recDate;
};

std::optional<CsvStockListing> findCsvStockListing(Database &db, const std::string &abbrevPfo)
{
    // The statement is cached by the database, so it is reset after its one step to be ready for
    // the next call. Only the first matching row is taken.
    Statement &find = db.cached("SELECT PFOCODE, RECDATE FROM mainPFO WHERE ABBREVPFO = ?1");
    find.bind(1, Value(abbrevPfo));
    std::optional<CsvStockListing> stock;
    if (find.step())
        stock = CsvStockListing{find.column(0).toText(),
                                find.columnIsNull(1) ? std::nullopt
                                                     : std::optional(find.columnDouble(1))};
    find.reset();
    return stock;
}

// RECDATE moves on to the latest day taken, PRICE to that day's close; a day on RECDATE itself sets
// PRICE, since its row may have changed.
void updateLatestPrice(Database &db,
                       const std::string &abbrevPfo,
                       const CsvStockListing &stock,
                       const PriceCsvImport &imported)
{
    // Nothing is written when no day was taken or when the latest day taken is before RECDATE. For
    // example, with RECDATE on day 100, a file ending on day 99 leaves both columns alone, while
    // one ending on day 100 rewrites PRICE.
    if (!imported.lastDate || (stock.recDate && *imported.lastDate < *stock.recDate))
        return;
    Statement &update = db.cached(
        "UPDATE mainPFO SET RECDATE = ?1, PRICE = ?2 WHERE ABBREVPFO = ?3");
    update.bindDouble(1, *imported.lastDate).bindDouble(2, imported.lastClose);
    update.bind(3, Value(abbrevPfo));
    update.run();
}

const char *nothingToImportText(NothingToImport nothing)
{
    // NothingToImport::No maps to nullptr, which showRowErrors takes as "no box".
    switch (nothing) {
    case NothingToImport::EmptyFile:
        return "Nothing was imported: the file is empty";
    case NothingToImport::TitleRowOnly:
        return "Nothing was imported: the file holds only its title row";
    case NothingToImport::NoCloseColumn:
        return "Nothing was imported: the title row names no Close column";
    case NothingToImport::No:
        break;
    }
    return nullptr;
}

void showRowErrors(Notifier &notifier, const PriceCsvImport &imported)
{
    // The boxes come in a fixed order: the missing date column, then why nothing was imported,
    // then the kept row errors, then the count of the rest.
    if (imported.noDateColumn)
        notifier.error("Read Csv File", "No Date in Title (or First) row");
    if (const char *nothing = nothingToImportText(imported.nothingToImport))
        notifier.error(kReadCaption, nothing);
    for (const std::string &text : imported.rowErrors)
        notifier.error(kReadCaption, text);
    if (imported.furtherRowErrors > 0)
        notifier.error(kReadCaption,
                       std::to_string(imported.furtherRowErrors)
                           + " further rows could not be read and were skipped.");
}

// Reads the file into the table open in Stock1 and moves the stock's latest price on; every failure is
// reported.
PriceCsvImport importIntoStock1(TQuillbarrowDataModule &dm,
                                Notifier &reports,
                                const std::string &abbrevPfo,
                                const CsvStockListing &stock,
                                const std::string &fileName)
{
    // When the file cannot be opened, a default import with no counts is returned, and RECDATE and
    // PRICE stay as they were.
    const UniqueFile file = openFile(fileName, "rb");
    if (!file) {
        reports.error("File Open Error", fileName);
        return {};
    }
    PriceCsvImport imported;
    try {
        imported = importPriceCsv(dm.Stock1.database(),
                                  file.get(),
                                  dm.locale(),
                                  dateFromDayNumber(dm.clock().today()).year);
    } catch (const std::exception &e) {
        reports.error(kReadCaption, exceptionText(e));
        return {};
    }
    showRowErrors(reports, imported);
    try {
        // A failure to update the main list is reported, but the counts of the days taken are
        // still returned.
        updateLatestPrice(mainDatabaseOf(dm), abbrevPfo, stock, imported);
    } catch (const std::exception &e) {
        reports.error(kReadCaption, exceptionText(e));
    }
    return imported;
}

} // namespace

bool AddToCSVFile(TQuillbarrowDataModule &dm,
                  std::FILE *stream,
                  Table &dataSet,
                  const std::string &prefix)
{
    try {
        std::string row;
        // No First() is called here, so rows before the data set's current row are not written.
        for (; !dataSet.Eof(); dataSet.Next()) {
            row = prefix;
            row += ',';
            row += yyyymmdd(dataSet.get(0).toFloat());
            // Fields 1 to 4 are taken by position, in the order the table holds them.
            for (int field = 1; field <= 4; ++field) {
                row += ',';
                row += priceText(dataSet.get(field));
            }
            row += ',';
            row += volumeText(dataSet.get(5));
            row += "\r\n";
            // Each row, ending in CR LF, is written with one fwrite. A short count throws
            // FileError, which the catch below turns into the box and false.
            if (std::fwrite(row.data(), 1, row.size(), stream) != row.size())
                throw FileError("Unable to write the row of " + yyyymmdd(dataSet.get(0).toFloat()));
        }
        return true;
    } catch (const std::exception &e) {
        dm.notifier().error("AddToCSVFile", exceptionText(e));
        return false;
    }
}

PriceCsvImport ReadCSVFile(TQuillbarrowDataModule &dm,
                           const std::string &abbrevPfo,
                           const std::string &fileName)
{
    PriceCsvImport imported;
    try {
        Database &db = mainDatabaseOf(dm);
        const std::optional<CsvStockListing> stock = findCsvStockListing(db, abbrevPfo);
        // A stock with no listing, and a listing whose code and key cannot name a file, both lead
        // to the same "Unable to locate" message.
        const std::optional<std::filesystem::path> qb = stock ? stockFilePath(dm.sDataDirectory,
                                                                              stock->listCode,
                                                                              abbrevPfo,
                                                                              ".qb")
                                                              : std::nullopt;
        if (!qb) {
            dm.notifier().error(kReadCaption,
                                "Unable to locate " + abbrevPfo + " in main portfolio");
            return imported;
        }
        dm.AddToStock1IfReqd(abbrevPfo, qb->string());
        // The file goes into the table under the stock's lock; what it met is shown once the stock
        // is let go, and before the recalculation, which may ask about the stock.
        HeldReports untold;
        {
            const StockLocks::Held held = dm.stockLocks().lock(abbrevPfo);
            const std::filesystem::path table = stockFilesOf(*qb, abbrevPfo).table;
            // The import runs only when Stock1 is active on this stock's own table. Otherwise
            // imported stays empty, yet the stock is still recalculated below.
            if (dm.Stock1.Active() && dm.Stock1.file() == table)
                imported = importIntoStock1(dm, untold, abbrevPfo, *stock, fileName);
        }
        // The held boxes are shown only after the lock was released at the end of the block above.
        untold.passOn(dm.notifier());
        // Recalculation and reconciliation run whether or not anything was read, and an exception
        // from either is reported under the read caption.
        dm.RecalculateStock1(abbrevPfo, qb->string());
        dm.ReconcileStockTransactions(abbrevPfo);
    } catch (const std::exception &e) {
        dm.notifier().error(kReadCaption, exceptionText(e));
    }
    return imported;
}

} // namespace qb
