// The maintenance lock's password hash, day code and rule.
#include "maintenance/maintenance_lock.h"

#include <charconv>
#include <limits>
#include <vector>

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <openssl/rand.h>

#include "database/registry_keys.h"
#include "platform/errors.h"

namespace qb {
namespace {

// The first field of the stored form; a form with any other scheme never matches.
constexpr std::string_view kScheme = "pbkdf2-sha256";
constexpr std::size_t kSaltBytes = 16;
// The length stored by hashMaintenancePassword; passwordMatches instead derives as many bytes as
// the stored hash holds.
constexpr std::size_t kHashBytes = 32;

using Bytes = std::vector<unsigned char>;

std::string hex(const Bytes &bytes)
{
    // Lowercase, high nibble first, so the byte 0xa5 becomes "a5".
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string text;
    for (unsigned char b : bytes) {
        text += kDigits[b >> 4];
        text += kDigits[b & 15];
    }
    return text;
}

std::optional<Bytes> fromHex(std::string_view text)
{
    // Empty or odd-length text is refused. Each pair must parse whole in base 16, so a sign or a
    // non-hex character in any pair gives nullopt.
    if (text.empty() || text.size() % 2 != 0)
        return std::nullopt;
    Bytes bytes;
    for (std::size_t i = 0; i < text.size(); i += 2) {
        unsigned value = 0;
        const auto [end, ec] = std::from_chars(text.data() + i, text.data() + i + 2, value, 16);
        if (ec != std::errc() || end != text.data() + i + 2)
            return std::nullopt;
        bytes.push_back(static_cast<unsigned char>(value));
    }
    return bytes;
}

Bytes pbkdf2(std::string_view password, const Bytes &salt, int iterations, std::size_t length)
{
    Bytes out(length);
    // OpenSSL gives 1 on success; any other result throws rather than return unfilled bytes.
    if (PKCS5_PBKDF2_HMAC(password.data(),
                          static_cast<int>(password.size()),
                          salt.data(),
                          static_cast<int>(salt.size()),
                          iterations,
                          EVP_sha256(),
                          static_cast<int>(out.size()),
                          out.data())
        != 1)
        throw Error("The password could not be hashed");
    return out;
}

// "a$b$c$d" split at '$'.
std::vector<std::string_view> fields(std::string_view text)
{
    std::vector<std::string_view> parts;
    std::size_t start = 0;
    // Text without '$' gives one part and "a$$b" gives an empty middle part, so the count check in
    // passwordMatches sees every separator.
    for (std::size_t at; (at = text.find('$', start)) != std::string_view::npos; start = at + 1)
        parts.push_back(text.substr(start, at - start));
    parts.push_back(text.substr(start));
    return parts;
}

std::optional<std::string> storedString(Registry &registry, std::string_view name)
{
    // A missing value gives nullopt rather than an empty string, so callers can tell absent from
    // empty.
    return readInKey(registry, kProductKey, false, [&]() -> std::optional<std::string> {
        if (!registry.ValueExists(name))
            return std::nullopt;
        return registry.ReadString(name);
    });
}

// The entry as a whole decimal number in the range of a signed 32-bit integer.
std::optional<std::int32_t> wholeNumber(std::string_view entry)
{
    // One '+' is allowed and a '-' parses as negative. Blanks are refused, and a value outside the
    // 32-bit range makes from_chars fail, giving nullopt.
    if (!entry.empty() && entry.front() == '+')
        entry.remove_prefix(1);
    std::int32_t value = 0;
    const auto [end, ec] = std::from_chars(entry.data(), entry.data() + entry.size(), value);
    if (entry.empty() || ec != std::errc() || end != entry.data() + entry.size())
        return std::nullopt;
    return value;
}

} // namespace

std::string hashMaintenancePassword(std::string_view password, int iterations)
{
    Bytes salt(kSaltBytes);
    // RAND_bytes gives 1 only on success; without a salt nothing is hashed.
    if (RAND_bytes(salt.data(), static_cast<int>(salt.size())) != 1)
        throw Error("No random salt could be made");
    // The shape is pbkdf2-sha256$100000$<32 hex digits of salt>$<64 hex digits of hash> for the
    // default count.
    return std::string(kScheme) + "$" + std::to_string(iterations) + "$" + hex(salt) + "$"
           + hex(pbkdf2(password, salt, iterations, kHashBytes));
}

bool passwordMatches(std::string_view stored, std::string_view entry)
{
    // Exactly four parts and the known scheme are needed; otherwise it returns false before any
    // hashing.
    const std::vector<std::string_view> parts = fields(stored);
    if (parts.size() != 4 || parts[0] != kScheme)
        return false;
    int iterations = 0;
    const auto [end, ec] = std::from_chars(parts[1].data(),
                                           parts[1].data() + parts[1].size(),
                                           iterations);
    const std::optional<Bytes> salt = fromHex(parts[2]);
    const std::optional<Bytes> hash = fromHex(parts[3]);
    // The count must parse whole and be at least 1, and both hex fields must decode.
    if (ec != std::errc() || end != parts[1].data() + parts[1].size() || iterations < 1 || !salt
        || !hash)
        return false;
    // The entry is derived with the stored salt and count, to the stored hash's length.
    // CRYPTO_memcmp looks at every byte, so the time taken does not show where a mismatch lies. A
    // failure in pbkdf2 throws out of this function.
    const Bytes derived = pbkdf2(entry, *salt, iterations, hash->size());
    return CRYPTO_memcmp(derived.data(), hash->data(), hash->size()) == 0;
}

std::optional<std::int32_t> maintenanceDayCode(std::string_view key, DayNumber today)
{
    // An empty key gives no code, so an empty stored key never opens the lock.
    if (key.empty())
        return std::nullopt;
    const std::string message = yyyymmdd(today);
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    // HMAC gives null on failure, and fewer than 4 bytes could not fill the word.
    if (!HMAC(EVP_sha256(),
              key.data(),
              static_cast<int>(key.size()),
              reinterpret_cast<const unsigned char *>(message.data()),
              message.size(),
              digest,
              &length)
        || length < 4)
        return std::nullopt;
    // The first four digest bytes are read big-endian. Clearing the top bit keeps the code in 0 to
    // 2147483647, so it fits int32 and is never negative. Example: bytes 80 00 00 01 give
    // 0x80000001, masked to 1.
    const std::uint32_t word = (std::uint32_t(digest[0]) << 24) | (std::uint32_t(digest[1]) << 16)
                               | (std::uint32_t(digest[2]) << 8) | std::uint32_t(digest[3]);
    return static_cast<std::int32_t>(word & 0x7fffffffu);
}

bool storeMaintenancePassword(Registry &registry, std::string_view password)
{
    // Hashed before the key is opened, so a hashing failure throws without touching the store.
    const std::string stored = hashMaintenancePassword(password);
    return writeInKey(registry, kProductKey, true, [&] {
        registry.WriteString(kMaintenancePasswordValue, stored);
    });
}

std::optional<std::int32_t> storedDayCode(Registry &registry, DayNumber today)
{
    const std::optional<std::string> key = storedString(registry, kMaintenanceCodeKeyValue);
    return key ? maintenanceDayCode(*key, today) : std::nullopt;
}

bool maintenanceLockSet(Registry &registry)
{
    const auto stored = [&](std::string_view name) {
        const std::optional<std::string> value = storedString(registry, name);
        // A value that is stored but empty counts as not set.
        return value && !value->empty();
    };
    return stored(kMaintenancePasswordValue) || stored(kMaintenanceCodeKeyValue);
}

bool maintenanceEntryAccepted(Registry &registry, std::string_view entry, DayNumber today)
{
    try {
        const std::optional<std::string> stored = storedString(registry, kMaintenancePasswordValue);
        // The password is tried first, and a stored form that does not parse falls through to the
        // day code.
        if (stored && passwordMatches(*stored, entry))
            return true;
        // The entry "007" or "+7" reads 7 and matches a code of 7.
        const std::optional<std::int32_t> number = wholeNumber(entry);
        const std::optional<std::int32_t> code = storedDayCode(registry, today);
        return number && code && *number == *code;
    } catch (const std::exception &) {
        return false;
    }
}

} // namespace qb
