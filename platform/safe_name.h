// File names made from outside text (a stock's key from the server or the user, a list name used as a
// file name) pass through safeFileName, so that nothing is ever written outside its directory.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace qb {

// The longest file name the file systems in use take, in bytes.
inline constexpr std::size_t kMaxFileNameLength = 255;

// One path component for the text: '/', '\\', '%', control characters (NUL included) and DEL are written
// as "%XX" (two upper-case hex digits), and "." and ".." have their dots so written; any other byte stays.
// Returns nullopt for an empty text or a result longer than 255 bytes.
std::optional<std::string> safeFileName(std::string_view text);

} // namespace qb
