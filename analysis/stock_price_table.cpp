// The price-table layout.
#include "analysis/stock_price_table.h"

#include "platform/aliases.h"
#include "platform/database.h"
#include "platform/errors.h"

namespace qb {

// The definition is built once by a function-local static initialiser on the first call, and every
// caller shares that one object. The field order here must match the StockPriceField numbers,
// because the graph's traces address fields by number.
const TableDef &stockPriceTableDef()
{
    static const TableDef def = [] {
        TableDef d;
        d.name = kFileTableName;
        d.fields = {{"STKDATE", FieldType::DateTime, 0},
                    {"OPEN", FieldType::Currency, 0},
                    {"LOW", FieldType::Currency, 0},
                    {"HIGH", FieldType::Currency, 0},
                    {"CLOSE", FieldType::Currency, 0},
                    {"VOLUME", FieldType::Integer, 0}};
        // These 26 indicator columns follow the six price columns as floats, giving the 32 fields
        // of kStockPriceFieldCount. Inserting or reordering a name here shifts every later field
        // number in the header's enum.
        for (const char *name :
             {"MA1SHORT", "MA1LONG", "MA2SHORT", "MA2LONG", "EMA1SHORT", "EMA1LONG", "EMA2SHORT",
              "EMA2LONG", "PSSHORT", "PSLONG",   "VSSHORT", "VSLONG",    "DMSHORT",  "DMLONG",
              "RSISHORT", "RSILONG", "VASHORT",  "VALONG",  "MAESHORT",  "MAELONG",  "CDSHORT",
              "CDLONG",   "BBSHORT", "BBLONG",   "BOSHORT", "BOLONG"})
            d.fields.push_back({name, FieldType::Float, 0});
        // The single index keys the rows by STKDATE.
        d.indexes = {{"StockIndex", {"STKDATE"}, ixPrimary}};
        return d;
    }();
    return def;
}

void createStockPriceFile(const std::filesystem::path &path)
{
    Database db(path);
    createTable(db, stockPriceTableDef());
    // SQLite will not change page_size while the database is in WAL mode, so the journal is set to
    // DELETE first. VACUUM then rebuilds the file at 16384-byte pages, and WAL is turned back on
    // for later use.
    db.exec("PRAGMA journal_mode=DELETE; PRAGMA page_size=16384; VACUUM; PRAGMA journal_mode=WAL;");
}

std::string makeStockPriceTable(const std::filesystem::path &dataDirectory,
                                const std::filesystem::path &table,
                                Registry *aliases)
{
    // Both paths are normalised so that "a/./b" and "a/b" compare equal. For example, with data
    // directory "/d" and table "/d/ASX/BHP.db", relative is "ASX". "/d/BHP.db" gives ".", and
    // "/e/BHP.db" gives "../e" or an empty path on another root.
    const std::filesystem::path file = table.lexically_normal();
    const std::filesystem::path dataDir = dataDirectory.lexically_normal();
    const std::filesystem::path relative = file.parent_path().lexically_relative(dataDir);
    if (relative.empty() || *relative.begin() == "..")
        throw FormatError("Unable to determine Service Code");
    if (relative == ".")
        throw FormatError("Zero Length Service Code");
    // Only the first component becomes the code: "/d/ASX/sub/BHP.db" yields "ASX" while the file
    // still goes into "ASX/sub".
    const std::string code = relative.begin()->string();
    if (aliases) {
        Aliases listAliases(*aliases);
        // An existing alias is kept as it is, even if it names another directory.
        if (!listAliases.exists(code))
            listAliases.add(code, (dataDir / code).string());
    }
    std::filesystem::create_directories(file.parent_path());
    // The new file must not meet the journal of a table it replaces.
    for (const char *side : {"-wal", "-shm"}) {
        std::error_code ignored;
        std::filesystem::remove(file.string() + side, ignored);
    }
    // overwrite_existing replaces a table already at the path, and a missing template makes
    // copy_file throw.
    std::filesystem::copy_file(dataDir / kMasterStockFile,
                               file,
                               std::filesystem::copy_options::overwrite_existing);
    return code;
}

std::string stockPriceInsertSql()
{
    const TableDef &def = stockPriceTableDef();
    std::string columns, values;
    // Placeholders are numbered from 1 in field order, so field i binds as ?(i+1): STKDATE is ?1
    // and BOLONG is ?32.
    for (std::size_t i = 0; i < def.fields.size(); ++i) {
        if (i > 0) {
            columns += ", ";
            values += ", ";
        }
        columns += quoteName(def.fields[i].name);
        values += sqlParameter(i + 1);
    }
    return "INSERT INTO " + quoteName(def.name) + "(" + columns + ") VALUES(" + values + ")";
}

} // namespace qb
