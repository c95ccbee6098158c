// Options in a subcommand's arguments: "NAME VALUE" pairs and lone flags, taken out wherever they
// stand so that what remains are the positional arguments; and the plain numbers they give.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qbtool {

// The value after the first NAME, both taken out; nullopt when NAME is not followed by a value.
std::optional<std::string> takeOption(std::vector<std::string> &args, std::string_view name);
// True when the flag was there; every occurrence is taken out.
bool takeFlag(std::vector<std::string> &args, std::string_view name);

// A whole decimal number of 32 bits.
std::optional<std::int32_t> parseInt32(std::string_view text);
// Up to 8 hex digits (32 bits), without a prefix.
std::optional<std::uint32_t> parseHex32(std::string_view text);

} // namespace qbtool
