// Where a stock's own files lie: its price table "<ABBREVPFO>.db" and its state files ".tdf", ".qb" and
// ".ndf", in the subdirectory of the data directory named by the code of the stock's list. Both names
// come from outside text, so both go through safeFileName.
#pragma once

#include <array>
#include <filesystem>
#include <optional>
#include <string_view>

namespace qb {

// Every file a stock owns, SQLite's side files of its price table included.
inline constexpr std::array<std::string_view, 6> kStockFileExtensions
    = {".db", ".db-wal", ".db-shm", ".tdf", ".qb", ".ndf"};

// "<dataDir>/<listCode>/<abbrevPfo><extension>" with the code and the key made safe; nullopt when either
// cannot name a file (empty, or too long).
std::optional<std::filesystem::path> stockFilePath(const std::filesystem::path &dataDir,
                                                   std::string_view listCode,
                                                   std::string_view abbrevPfo,
                                                   std::string_view extension);

} // namespace qb
