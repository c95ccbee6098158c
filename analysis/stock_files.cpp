// Paths of a stock's own files.
#include "analysis/stock_files.h"

#include <string>

#include "platform/safe_name.h"

namespace qb {

std::optional<std::filesystem::path> stockFilePath(const std::filesystem::path &dataDir,
                                                   std::string_view listCode,
                                                   std::string_view abbrevPfo,
                                                   std::string_view extension)
{
    const std::optional<std::string> dir = safeFileName(listCode);
    const std::optional<std::string> stem = safeFileName(abbrevPfo);
    if (!dir || !stem)
        return std::nullopt;
    std::string file = *stem;
    file += extension;
    return dataDir / *dir / file;
}

} // namespace qb
