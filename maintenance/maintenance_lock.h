// The lock of the maintenance menu: an entry opens it when it is the maintenance password or the day's
// maintenance code. The password is kept only as a salted PBKDF2-HMAC-SHA256 hash under the product
// key ("pbkdf2-sha256$<iterations>$<salt hex>$<hash hex>") and compared in constant time; the day's
// code is HMAC-SHA256 of the date "yyyymmdd" under the installation's key "MaintenanceCodeKey", its
// first four bytes big-endian with the top bit cleared, in decimal. No key: no day code; no hash: no
// password. Neither the entry nor the password is ever logged or kept in the clear.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/day_number.h"

namespace qb {

class Registry;

inline constexpr std::string_view kMaintenancePasswordValue = "MaintenancePassword";
inline constexpr std::string_view kMaintenanceCodeKeyValue = "MaintenanceCodeKey";
inline constexpr int kPasswordIterations = 100000;

// The stored form of the password, with a fresh random salt.
std::string hashMaintenancePassword(std::string_view password, int iterations = kPasswordIterations);
// True when the entry is the password the stored form was made from; false for a form that does not
// parse.
bool passwordMatches(std::string_view stored, std::string_view entry);
// The day's code under the key; nullopt for an empty key.
std::optional<std::int32_t> maintenanceDayCode(std::string_view key, DayNumber today);

// Stores the password's hash under the product key; false when the store cannot be written.
bool storeMaintenancePassword(Registry &registry, std::string_view password);
// The day's code from the stored key; nullopt when none is stored.
std::optional<std::int32_t> storedDayCode(Registry &registry, DayNumber today);
// Whether anything can open the menu: a password or a day-code key is stored.
bool maintenanceLockSet(Registry &registry);
// The whole rule: the entry equals the stored password exactly (letter case included), or, read as a
// whole decimal number, equals the day's code. Any failure counts as refused.
bool maintenanceEntryAccepted(Registry &registry, std::string_view entry, DayNumber today);

} // namespace qb
