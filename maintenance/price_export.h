// The stock view's price export: one stock into "<list code>.csv", every stock into "Stocks.csv", or the
// stocks of a list or of one of its groups into a file named after it, all in the data directory and
// named through safeFileName. Each stock's price table is written row by row as AddToCSVFile writes
// it, the stock's ABBREV first.
#pragma once

#include <cstdint>
#include <cstdio>
#include <functional>
#include <optional>
#include <string>

namespace qb {

class TQuillbarrowDataModule;

// What is exported: one stock by its key, a list by its PFOINDEX (with group n, 0 the whole list),
// or every stock.
struct PriceExportTarget
{
    enum class Kind { Stock, List, All };
    Kind kind = Kind::All;
    std::string key;
    std::int64_t pfoIndex = 0;
    int group = 0;
};

// Writes the rows of the stock's own price table (as it stands, pending days not applied) into the
// stream; false after a reported failure ("ExporttoCSVfile").
bool ExportStockToCsv(TQuillbarrowDataModule &dm,
                      std::FILE *file,
                      const std::string &pfoCode,
                      const std::string &abbrevPfo,
                      const std::string &abbrev);

// The export command: asks first when `ask` is set (No leaves any file of that name as it was), then
// writes the stocks into "<file>.part", showing `loading` each list stock's key before its rows, and
// puts it in the file's place once every stock is in it. A completed export is announced ("Successful
// Completion"); a missing stock or list, a file that cannot be created and a failure part-way are
// reported instead, and leave any file of that name as it was. Returns the file written in full.
std::optional<std::string> ExporttoCSVfile(
    TQuillbarrowDataModule &dm,
    const PriceExportTarget &target,
    bool ask,
    const std::function<void(const std::string &)> &loading = {});

} // namespace qb
