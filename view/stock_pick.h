// Stock pick lists hold one line "ABBREVPFO DESCRIP" per stock; the chosen stock is read back from it.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace qb {

// The text before the first blank of the line; nullopt when the line holds no blank.
std::optional<std::string> keyBeforeBlank(std::string_view line);

} // namespace qb
