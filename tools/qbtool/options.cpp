// Taking options out of the arguments.
#include "options.h"

#include <algorithm>
#include <charconv>

namespace qbtool {

// Only the first NAME is taken; any later NAME and its value stay in args.
std::optional<std::string> takeOption(std::vector<std::string> &args, std::string_view name)
{
    // The bound stops before the last element, so a NAME at the very end has no value, is left in
    // args and gives nullopt.
    for (std::size_t i = 0; i + 1 < args.size(); ++i) {
        if (args[i] != name)
            continue;
        // The value is copied before the erase, which removes both the NAME and its value.
        std::string value = args[i + 1];
        args.erase(args.begin() + static_cast<std::ptrdiff_t>(i),
                   args.begin() + static_cast<std::ptrdiff_t>(i + 2));
        return value;
    }
    return std::nullopt;
}

bool takeFlag(std::vector<std::string> &args, std::string_view name)
{
    // std::remove keeps the order of the remaining arguments.
    const auto end = std::remove(args.begin(), args.end(), name);
    const bool found = end != args.end();
    args.erase(end, args.end());
    return found;
}

namespace {

template<class T>
std::optional<T> parsed(std::string_view text, int base)
{
    T value = 0;
    const char *end = text.data() + text.size();
    const auto [at, error] = std::from_chars(text.data(), end, value, base);
    // Text with anything after the number, such as "12x" or a "0x" prefix, is refused, and so is a
    // number outside T's range.
    if (text.empty() || error != std::errc() || at != end)
        return std::nullopt;
    return value;
}

} // namespace

std::optional<std::int32_t> parseInt32(std::string_view text)
{
    return parsed<std::int32_t>(text, 10);
}

std::optional<std::uint32_t> parseHex32(std::string_view text)
{
    return parsed<std::uint32_t>(text, 16);
}

} // namespace qbtool
