// "phone.dat".
#include "link/dial_settings.h"

#include <algorithm>
#include <cstdio>
#include <optional>

#include "database/data_module.h"
#include "database/settings_records.h"
#include "platform/binary_io.h"

namespace qb {
namespace {

std::string phoneFile(const TQuillbarrowDataModule &dm)
{
    std::string name = kPhoneSettingsFile;
    dm.MakeDataPath(name);
    return name;
}

// A NUL-terminated string of at most `limit` characters; nullopt when the file ends (or fails)
// before its NUL or the string is longer.
std::optional<std::string> readText(std::FILE *file, std::size_t limit)
{
    std::string text;
    for (;;) {
        // EOF stands for both the end of the file and a read error.
        const int c = std::fgetc(file);
        if (c == EOF)
            return std::nullopt;
        if (c == 0)
            return text;
        // The limit is checked before the character is added: with limit 20, twenty characters and
        // then a NUL pass, and a twenty-first character fails.
        if (text.size() == limit)
            return std::nullopt;
        text += static_cast<char>(c);
    }
}

template<class T>
std::optional<T> readNumber(std::FILE *file)
{
    unsigned char bytes[sizeof(T)];
    if (std::fread(bytes, 1, sizeof bytes, file) != sizeof bytes)
        return std::nullopt;
    std::uint32_t value = 0;
    // Little-endian: bytes[0] is least significant, so an int16 stored as 02 00 reads as 2. The
    // last cast wraps values too large for T.
    for (std::size_t i = sizeof bytes; i-- > 0;)
        value = (value << 8) | bytes[i];
    return static_cast<T>(value);
}

// The text up to its first NUL and at most `limit` characters.
std::string bounded(const std::string &text, std::size_t limit)
{
    // find gives npos when there is no NUL, so min then takes the limit.
    return text.substr(0, std::min(text.find('\0'), limit));
}

} // namespace

bool knownCommPort(int port)
{
    return port >= 1 && port <= 8;
}

bool knownBaudRate(std::int32_t rate)
{
    return std::find(kDialBaudRates.begin(), kDialBaudRates.end(), rate) != kDialBaudRates.end();
}

DialSettings LoadDialSettings(TQuillbarrowDataModule &dm)
{
    DialSettings settings;
    // The number is first taken from the setting, so a file that ends before its telephone number
    // leaves that in place.
    settings.telephone = GetDialNumber(dm.registry());
    const UniqueFile file = openFile(phoneFile(dm), "rb");
    if (!file)
        return settings;
    // Fields are read in file order; at the first failure, whatever has been set so far is
    // returned.
    const std::optional<std::int16_t> port = readNumber<std::int16_t>(file.get());
    if (!port)
        return settings;
    settings.port = *port;
    const std::optional<std::int32_t> rate = readNumber<std::int32_t>(file.get());
    if (!rate)
        return settings;
    settings.rate = *rate;
    const std::optional<std::string> init = readText(file.get(), kModemInitLimit);
    if (!init)
        return settings;
    const std::optional<std::string> telephone = readText(file.get(), kTelephoneLimit);
    if (!telephone)
        return settings;
    const std::optional<std::string> reset = readText(file.get(), kModemResetLimit);
    // init and telephone are assigned only once both have been read, so a bad telephone number
    // also leaves the default init. The reset string is optional.
    settings.init = *init;
    settings.telephone = *telephone;
    if (reset)
        settings.reset = *reset;
    return settings;
}

bool SavePhoneSettings(TQuillbarrowDataModule &dm, const DialSettings &settings)
{
    const UniqueFile file = openFile(phoneFile(dm), "wb");
    if (!file) {
        dm.notifier().error("File Open Error",
                            "Unable to open phone.dat for writing. Using defaults");
        return false;
    }
    // A port or rate that is not known is written as its default, so port 9 is stored as 2.
    const std::uint16_t port = static_cast<std::uint16_t>(
        knownCommPort(settings.port) ? settings.port : kDefaultCommPort);
    const std::uint32_t rate = static_cast<std::uint32_t>(
        knownBaudRate(settings.rate) ? settings.rate : kDefaultBaudRate);
    // Little-endian: port 2 gives 02 00, and rate 19200 (0x4B00) gives 00 4B 00 00.
    std::string bytes{static_cast<char>(port & 0xFF), static_cast<char>(port >> 8)};
    for (int shift = 0; shift < 32; shift += 8)
        bytes += static_cast<char>((rate >> shift) & 0xFF);
    for (const auto &[text, limit] : {std::pair{&settings.init, kModemInitLimit},
                                      std::pair{&settings.telephone, kTelephoneLimit},
                                      std::pair{&settings.reset, kModemResetLimit}}) {
        // Each string is cut and then ended with a NUL, so readText can read it back within its
        // limit.
        bytes += bounded(*text, limit);
        bytes += '\0';
    }
    std::fwrite(bytes.data(), 1, bytes.size(), file.get());
    // Success is judged by the stream's error flag after the write.
    return std::ferror(file.get()) == 0;
}

} // namespace qb
