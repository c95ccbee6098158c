// Taking options out of the arguments.
#include "options.h"

#include <algorithm>

namespace qbtool {

std::optional<std::string> takeOption(std::vector<std::string> &args, std::string_view name)
{
    for (std::size_t i = 0; i + 1 < args.size(); ++i) {
        if (args[i] != name)
            continue;
        std::string value = args[i + 1];
        args.erase(args.begin() + static_cast<std::ptrdiff_t>(i),
                   args.begin() + static_cast<std::ptrdiff_t>(i + 2));
        return value;
    }
    return std::nullopt;
}

bool takeFlag(std::vector<std::string> &args, std::string_view name)
{
    const auto end = std::remove(args.begin(), args.end(), name);
    const bool found = end != args.end();
    args.erase(end, args.end());
    return found;
}

} // namespace qbtool
