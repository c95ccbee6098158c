// Where a stock's own files lie: its price table "<ABBREVPFO>.db" and its state files ".tdf", ".qb" and
// ".ndf", in the subdirectory of the data directory named by the code of the stock's list. Both names
// come from outside text, so both go through safeFileName. And a stock as its recalculation and update
// see it.
#pragma once

#include <array>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "analysis/stock_key.h"

namespace qb {

// Every file a stock owns, SQLite's side files of its price table included.
inline constexpr std::array<std::string_view, 6> kStockFileExtensions
    = {".db", ".db-wal", ".db-shm", ".tdf", ".qb", ".ndf"};

// "<dataDir>/<listCode>/<abbrevPfo><extension>" with the code and the key made safe; nullopt when either
// cannot name a file (empty, or too long for the key's longest file name, "<key>.db-wal").
std::optional<std::filesystem::path> stockFilePath(const std::filesystem::path &dataDir,
                                                   std::string_view listCode,
                                                   std::string_view abbrevPfo,
                                                   std::string_view extension);

// Deletes every file the stock owns (kStockFileExtensions) that is there; the texts of the files that
// could not be deleted.
std::vector<std::string> deleteStockFiles(const std::filesystem::path &dataDir,
                                          std::string_view listCode,
                                          std::string_view abbrevPfo);

// A stock's files: the state files in the directory of the ".qb" named by the stock's key (made safe;
// FormatError for a key that cannot name a file), and the price table named as the ".qb" with the
// extension "db".
struct StockFiles
{
    std::filesystem::path qb, tdf, ndf, table;
};
StockFiles stockFilesOf(const std::filesystem::path &qbPath, std::string_view abbrevPfo);

// A stock as the units that recalculate and update it take it: its files, the data directory (which
// received-file names in its pending list are relative to), its key, and its list, in which its
// received blocks must name it (blockNamesStock).
struct StockToUpdate
{
    StockFiles files;
    std::filesystem::path dataDirectory;
    std::string abbrevPfo;
    StockList list;
};

} // namespace qb
