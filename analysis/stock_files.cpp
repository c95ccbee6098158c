// Paths of a stock's own files.
#include "analysis/stock_files.h"

#include <algorithm>
#include <string>

#include "platform/errors.h"
#include "platform/safe_name.h"

namespace qb {

namespace {

// Computed at compile time over kStockFileExtensions: ".db-wal" and ".db-shm" give 7.
constexpr std::size_t kLongestExtension = [] {
    std::size_t longest = 0;
    for (std::string_view extension : kStockFileExtensions)
        longest = std::max(longest, extension.size());
    return longest;
}();

// The key as the name of the stock's files, when every one of them (the table's journal files
// included) can have its name.
std::optional<std::string> fileStem(std::string_view abbrevPfo)
{
    std::optional<std::string> stem = safeFileName(abbrevPfo);
    // The key is measured against the longest extension, so no stock gets some of its files but
    // not others.
    if (stem && stem->size() + kLongestExtension > kMaxFileNameLength)
        return std::nullopt;
    return stem;
}

} // namespace

std::optional<std::filesystem::path> stockFilePath(const std::filesystem::path &dataDir,
                                                   std::string_view listCode,
                                                   std::string_view abbrevPfo,
                                                   std::string_view extension)
{
    // The list code only has to pass safeFileName; no extension is added to it.
    const std::optional<std::string> dir = safeFileName(listCode);
    const std::optional<std::string> stem = fileStem(abbrevPfo);
    if (!dir || !stem)
        return std::nullopt;
    std::string file = *stem;
    file += extension;
    return dataDir / *dir / file;
}

std::vector<std::string> deleteStockFiles(const std::filesystem::path &dataDir,
                                          std::string_view listCode,
                                          std::string_view abbrevPfo)
{
    std::vector<std::string> failures;
    for (std::string_view extension : kStockFileExtensions) {
        const std::optional<std::filesystem::path> path = stockFilePath(dataDir,
                                                                        listCode,
                                                                        abbrevPfo,
                                                                        extension);
        // A key that cannot name a file fails for every extension alike, so nothing is deleted and
        // no failure is reported.
        if (!path)
            continue;
        std::error_code ec;
        // A missing file sets no error, so it is not reported.
        std::filesystem::remove(*path, ec);
        if (ec)
            failures.push_back("Unable to delete " + path->string() + ": " + ec.message());
    }
    return failures;
}

StockFiles stockFilesOf(const std::filesystem::path &qbPath, std::string_view abbrevPfo)
{
    // The state files go beside the .qb, named by the key's safe stem, while the table takes the
    // .qb's own stem.
    const std::filesystem::path dir = qbPath.parent_path();
    const std::optional<std::string> name = fileStem(abbrevPfo);
    if (!name)
        throw FormatError("Unable to name the files of stock \"" + std::string(abbrevPfo) + "\"");
    StockFiles files;
    files.qb = qbPath;
    files.tdf = dir / (*name + ".tdf");
    files.ndf = dir / (*name + ".ndf");
    files.table = qbPath;
    // "X.qb" becomes "X.db".
    files.table.replace_extension(".db");
    return files;
}

} // namespace qb
