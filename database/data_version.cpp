// Account number and data version.
#include "database/data_version.h"

#include <cfloat>
#include <cmath>
#include <exception>

#include "database/registry_keys.h"
#include "platform/errors.h"
#include "platform/notifier.h"

namespace qb {
namespace {

// Written as the stored version whenever the one read is below 4.2.
constexpr float kCurrentVersion = 4.2f;

// The stored version, or 2.0 when it is not there, not a float, or beyond a float's range.
float storedVersion(Registry &registry)
{
    try {
        const double stored = registry.ReadFloat("Version");
        // A value beyond a float's range would overflow the cast, so it falls to 2.0. A NaN also
        // fails this comparison and gives 2.0.
        if (std::fabs(stored) <= FLT_MAX)
            return static_cast<float>(stored);
    } catch (const RegistryError &) {
    }
    return 2.0f;
}

} // namespace

std::int32_t GetAccountId(Registry &registry)
{
    // Gives 0 when readInKey yields no value, and a caller takes 0 as no account.
    return readInKey(registry,
                     kProductKey,
                     false,
                     [&] { return std::optional(registry.ReadInteger("Id")); })
        .value_or(0);
}

bool SetAccountId(Registry &registry, std::int32_t id)
{
    return writeInKey(registry, kProductKey, true, [&] { registry.WriteInteger("Id", id); });
}

float GetVersion(Registry &registry, Notifier &notifier)
{
    float version = 0;
    try {
        // With no account id above 0 the version stays 0, so the current version is written below.
        if (GetAccountId(registry) > 0) {
            OpenedKey key(registry, kProductKey, true);
            if (key)
                version = storedVersion(registry);
        }
    } catch (const std::exception &e) {
        notifier.error("Error Reading Settings - Returning to Defaults", exceptionText(e));
        version = 0;
    }

    // Compared as a double: a stored 4.2 (a float) counts as below.
    if (static_cast<double>(version) < 4.2) {
        try {
            OpenedKey key(registry, kProductKey, true);
            if (key) {
                // The version returned is the one read, not 4.2. For example, a stored 2.0 writes
                // 4.2, but 2.0 goes back to the caller; a failed write returns 0.
                registry.WriteFloat("Version", kCurrentVersion);
            } else {
                notifier.error("Error Setting Version", "Unable to open registry setting");
            }
        } catch (const std::exception &e) {
            notifier.error("Error Setting Version - Returning to Defaults", exceptionText(e));
            version = 0;
        }
    }
    return version;
}

} // namespace qb
