// The account number and the data version in the settings store (product key): the server link's
// values that the start-up reads.
#pragma once

#include <cstdint>

namespace qb {

class Notifier;
class Registry;

// "Id", the account number: 0 (no account yet) when the product key or the value is missing or cannot
// be read; the key is not created.
std::int32_t GetAccountId(Registry &registry);
// Writes "Id" under the product key, created when missing; false when that fails.
bool SetAccountId(Registry &registry, std::int32_t id);

// The data version: 0 without an account; with one, the stored "Version" as a 4-byte float, 2.0 when it
// cannot be read (or does not fit a float). Whenever the version found is below 4.2, "Version" is set to
// 4.2 as a float (which reads back as 4.19999980926..., so the write repeats at every call); the value
// found is returned, not the one written. Failures are reported through the notifier and give 0.
float GetVersion(Registry &registry, Notifier &notifier);

} // namespace qb
