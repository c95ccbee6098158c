// The modem settings file "phone.dat" in the data directory: i16 COM port, i32 baud rate, then the
// initialisation string, the telephone number and the reset string, each NUL-terminated (at most 50,
// 20 and 30 characters; the reset string may be missing). Little-endian, no header. Whatever a file
// does not hold whole and within its limits takes its default, and so does everything behind it.
#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace qb {

class TQuillbarrowDataModule;

inline constexpr const char *kPhoneSettingsFile = "phone.dat";
inline constexpr std::int16_t kDefaultCommPort = 2;
inline constexpr std::int32_t kDefaultBaudRate = 19200;
inline constexpr const char *kDefaultModemInit = "AT&FS0=0&G2&P1X4V1E0B0";
inline constexpr const char *kDefaultModemReset = "ATZ";
inline constexpr std::size_t kModemInitLimit = 50;
inline constexpr std::size_t kTelephoneLimit = 20;
inline constexpr std::size_t kModemResetLimit = 30;
// The rates a download may use.
inline constexpr std::array<std::int32_t, 11> kDialBaudRates
    = {2400, 4800, 9600, 14400, 19200, 38400, 56000, 57600, 115200, 128000, 256000};

struct DialSettings
{
    std::int16_t port = kDefaultCommPort;
    std::int32_t rate = kDefaultBaudRate;
    std::string init = kDefaultModemInit;
    std::string telephone; // the setting "DialNumber" unless the file holds one
    std::string reset = kDefaultModemReset;
};

// COM1 to COM8.
bool knownCommPort(int port);
bool knownBaudRate(std::int32_t rate);

// The settings of "phone.dat" over the defaults; a missing file gives the defaults.
DialSettings LoadDialSettings(TQuillbarrowDataModule &dm);
// Writes "phone.dat": a port or rate that is not known as its default, each string cut at its first
// NUL and its limit. False after the error box "Unable to open phone.dat for writing. Using
// defaults" ("File Open Error").
bool SavePhoneSettings(TQuillbarrowDataModule &dm, const DialSettings &settings);

} // namespace qb
