// The stock view's price export into CSV files of the data directory.
#include "maintenance/price_export.h"

#include <filesystem>
#include <vector>

#include "analysis/stock_files.h"
#include "database/data_module.h"
#include "database/list_rows.h"
#include "maintenance/price_csv_file.h"
#include "platform/database.h"
#include "platform/errors.h"
#include "platform/file_replacement.h"
#include "platform/guarded.h"
#include "platform/query.h"
#include "platform/safe_name.h"
#include "platform/table.h"
#include "view/stock_list_queries.h"

namespace qb {
namespace {

// Caption for the export command's boxes; `guarded` in ExporttoCSVfile also uses it, so any
// exception thrown while planning or writing is reported under it.
constexpr const char *kCommandCaption = "ExporttoCSVfile1Click";
constexpr const char *kLocateCaption = "Error Locating Code";

// The three mainPFO columns an export needs. PFOCODE names a single stock's file and, with the
// key, locates its price table. ABBREV is the value AddToCSVFile writes first in each row.
struct ExportedStock
{
    std::string pfoCode;
    std::string abbrev;
    std::string description;
};

// The stock's row of the main stock list; nullopt after "Error Locating Code".
std::optional<ExportedStock> locateStock(TQuillbarrowDataModule &dm, const std::string &key)
{
    // The stock is looked up by its ABBREVPFO key, and only the first matching row is used.
    Statement row(dm.mainDatabase(),
                  "SELECT PFOCODE, ABBREV, DESCRIP FROM mainPFO WHERE ABBREVPFO = :sKey");
    row.bind(":sKey", Value(key));
    if (row.step())
        return ExportedStock{row.column(0).toText(), row.column(1).toText(), row.column(2).toText()};
    // The failure is reported here, so callers only need to stop on nullopt.
    dm.notifier().error(kLocateCaption, key + " could not be located in MainPFOTable.");
    return std::nullopt;
}

// The file, the question and the stocks of one export.
struct ExportPlan
{
    std::string name; // before safeFileName
    // Shown in the yes/no box when the caller asks before writing.
    std::string question;
    std::vector<std::string> stocks;
    // Appended to the path in the "Successful Completion" box.
    std::string completion;
};

// A single stock's file is named after its PFOCODE. For example, key "ABC" with PFOCODE "X1" gives
// "X1.csv", and the plan holds only "ABC".
std::optional<ExportPlan> stockPlan(TQuillbarrowDataModule &dm, const std::string &key)
{
    const std::optional<ExportedStock> stock = locateStock(dm, key);
    if (!stock)
        return std::nullopt;
    return ExportPlan{stock->pfoCode + ".csv",
                      "Would you like to copy all data to a csv file for the stock " + key + " "
                          + stock->description,
                      {key},
                      " loaded with data from " + key};
}

// Used for every kind except Stock, so the else branch below handles Kind::List. All stocks' keys
// are collected here, before any file is created.
std::optional<ExportPlan> listPlan(TQuillbarrowDataModule &dm, const PriceExportTarget &target)
{
    ExportPlan plan;
    plan.question = "Would you like to copy all data for all stocks";
    plan.completion = " loaded with data";
    Query stocks(dm.mainDatabase());
    if (target.kind == PriceExportTarget::Kind::All) {
        plan.question += ". (this will take some time)";
        plan.name = "Stocks.csv";
        // For Kind::All, the file lists every stock of mainPFO in key order.
        stocks.SetSql("SELECT ABBREVPFO FROM mainPFO ORDER BY ABBREVPFO");
        stocks.Open();
    } else {
        const std::optional<ListRow> list = findListByIndex(dm.mainDatabase(), target.pfoIndex);
        if (!list) {
            dm.notifier().error(kCommandCaption,
                                std::to_string(target.pfoIndex)
                                    + " - unable to locate pfoindex in Mainpfotable");
            return std::nullopt;
        }
        // A group above 0 names the file and question after that group; group 0 uses the whole
        // list's description.
        const std::string &name = target.group > 0 ? list->groupName(target.group)
                                                   : list->description;
        plan.question += " for the portfolio " + name;
        plan.name = name + ".csv";
        // The list's SERVICE value chooses which query fills `stocks`; both are read through the
        // ABBREVPFO column below.
        if (list->service < 0)
            QueryPortfolioStocks(stocks, list->code, target.group);
        else
            QueryGroupStocks(stocks, list->code, target.group);
    }
    for (; !stocks.Eof(); stocks.Next())
        plan.stocks.push_back(stocks.FieldByName("ABBREVPFO").toText());
    return plan;
}

// The file in the data directory; a name that cannot be a file name throws.
std::string exportPath(TQuillbarrowDataModule &dm, const std::string &name)
{
    // safeFileName gives nullopt for an unusable name. The FileError thrown here is caught by
    // `guarded` in ExporttoCSVfile, which reports it before any question is asked.
    const std::optional<std::string> safe = safeFileName(name);
    if (!safe)
        throw FileError("'" + name + "' cannot be used as a file name");
    std::string path = *safe;
    // MakeDataPath rewrites `path` in place into the data directory.
    dm.MakeDataPath(path);
    return path;
}

// Writes the plan's stocks into "<path>.part", which replaces the file only when every stock was
// written; false after a reported failure, with any file of that name left as it was.
bool writeStocks(TQuillbarrowDataModule &dm,
                 const ExportPlan &plan,
                 const std::string &path,
                 bool listing,
                 const std::function<void(const std::string &)> &loading)
{
    // Rows go into "<path>.part". Returning before commit() below leaves the existing file in
    // place.
    FileReplacement file(path);
    for (const std::string &key : plan.stocks) {
        // Only list exports show progress, e.g. "Loading ABC" before that stock's rows.
        if (listing && loading)
            loading("Loading " + key);
        // Each stock is located again, so a key removed since planning reports "Error Locating
        // Code" and stops the whole export.
        const std::optional<ExportedStock> stock = locateStock(dm, key);
        if (!stock || !ExportStockToCsv(dm, file.get(), stock->pfoCode, key, stock->abbrev))
            return false;
    }
    file.commit();
    return true;
}

} // namespace

// The table path is built from the data directory, PFOCODE, key and ".db". A missing or
// unbuildable path throws inside `guarded`, which reports it as "ExporttoCSVfile" and leaves
// `opened` false.
bool ExportStockToCsv(TQuillbarrowDataModule &dm,
                      std::FILE *file,
                      const std::string &pfoCode,
                      const std::string &abbrevPfo,
                      const std::string &abbrev)
{
    Table prices;
    const bool opened = guarded(dm.notifier(), "ExporttoCSVfile", [&] {
        const std::optional<std::filesystem::path> table = stockFilePath(dm.sDataDirectory,
                                                                         pfoCode,
                                                                         abbrevPfo,
                                                                         ".db");
        if (!table || !std::filesystem::exists(*table))
            throw FileError("Table does not exist: " + (table ? table->string() : abbrevPfo));
        prices.setFile(*table);
        prices.Open();
    });
    // A row that cannot be written is shown by AddToCSVFile itself.
    return opened && AddToCSVFile(dm, file, prices, abbrev);
}

// `written` stays nullopt unless every step succeeds: a plan was found, the path is usable, the
// user answered Yes (or was not asked), and all stocks were written.
std::optional<std::string> ExporttoCSVfile(TQuillbarrowDataModule &dm,
                                           const PriceExportTarget &target,
                                           bool ask,
                                           const std::function<void(const std::string &)> &loading)
{
    std::optional<std::string> written;
    guarded(dm.notifier(), kCommandCaption, [&] {
        const bool oneStock = target.kind == PriceExportTarget::Kind::Stock;
        const std::optional<ExportPlan> plan = oneStock ? stockPlan(dm, target.key)
                                                        : listPlan(dm, target);
        if (!plan)
            return;
        const std::string path = exportPath(dm, plan->name);
        // The question comes after exportPath, so an unusable file name is reported without
        // asking.
        if (ask
            && dm.notifier().question("Export to CSV File", plan->question, kYesNo) != Answer::Yes)
            return;
        if (!writeStocks(dm, *plan, path, !oneStock, loading))
            return;
        dm.notifier().information("Successful Completion", path + plan->completion);
        // Set only after the success box, as the last step.
        written = path;
    });
    return written;
}

} // namespace qb
