// Bytes as lower-case hexadecimal text and back, for the subcommands that print or take raw bytes.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace qbtool {

std::string toHex(std::span<const std::uint8_t> bytes);
// Two hex digits per byte, either case; false for anything else.
bool parseHex(std::string_view text, std::vector<std::uint8_t> &out);

} // namespace qbtool
