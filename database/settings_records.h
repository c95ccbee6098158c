// The settings records of the technical analysis, the signal search and the server link in the
// settings store: their readers, which never fail (a value that cannot be used gives its default),
// and their writers, which report failure only through their result. Each opens its key under the
// LocalMachine root and closes it before it returns; none shows a message.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "analysis/technique_parameters.h"
#include "database/selection_settings.h"

namespace qb {

class Registry;

// "AdvancedSelection" under the settings key (created when missing). True when the stored record was
// taken: exactly 312 bytes, and every validity rule holds; otherwise the defaults and false.
bool LoadAdvancedSelection(Registry &registry, TechniqueParameters &record);
bool SaveAdvancedSelection(Registry &registry, const TechniqueParameters &record);
// True when "AdvancedSelection" is stored but LoadAdvancedSelection cannot take it.
bool AdvancedSelectionUnreadable(Registry &registry);

// "AdvancedSelection" read in the layout of settings versions below 4.15 and carried over to the
// current one; when it is not exactly 312 bytes with the long-term moving average 1 period (old offset
// 12) in 2..1000, the old defaults carried over.
void LoadOldAdvancedSelection(Registry &registry, TechniqueParameters &record);

// The start-up's technique-parameter step for a stored data version below 4.15. Above 0 (settings of an
// older program) the stored record is carried over from the old layout, unless it already passes the
// current layout's test; at 0 (no account yet) the stored record or the defaults. Either way the result
// is stored; true when written.
bool UpgradeAdvancedSelection(Registry &registry, float version);

// "Selection" under the settings key (created when missing): true when exactly 20 bytes were stored,
// otherwise the defaults and false.
bool LoadSelection(Registry &registry, SelectionSettings &record);
bool SaveSelection(Registry &registry, const SelectionSettings &record);

// "Techniques" under the settings key (created when missing), cut or padded with '-' to 22 letters
// (a missing value gives 22 '-'), and true; the default pattern and false only when the key does not
// open or the value is not a text.
bool LoadTechniques(Registry &registry, std::string &pattern);
bool SaveTechniques(Registry &registry, std::string_view pattern);

// "UploadDelay" under the product key, which is never created here: 0 when it or the value is missing
// or unreadable. Set: false when the key is missing or the write fails.
std::int32_t GetUploadDelay(Registry &registry);
bool SetUploadDelay(Registry &registry, std::int32_t delay);

// The data server's TCP port: "ServerPort" under the product key (never created here) when it holds a
// port number 1..65535, else 6711.
inline constexpr std::uint16_t kDefaultServerPort = 6711;
std::uint16_t GetServerPort(Registry &registry);

// The address that the "server is down" line asks users to write to: "SupportEmail" under the product
// key when present and not empty, else kDefaultSupportEmail.
inline constexpr std::string_view kDefaultSupportEmail = "support@orvelle.example";
std::string GetSupportEmail(Registry &registry);

// The data server's host when no address file names one: "DefaultServer" under the product key when
// present and not empty, else kDefaultServerHost.
inline constexpr std::string_view kDefaultServerHost = "localhost";
std::string GetDefaultServer(Registry &registry);

// The telephone number of the data server's modem line: "DialNumber" under the product key, empty
// when missing or unreadable.
std::string GetDialNumber(Registry &registry);

// The device of serial port COM<port>: "CommDevice<port>" under the product key when present and not
// empty, else "/dev/ttyS<port - 1>".
std::string GetCommDevice(Registry &registry, int port);

// The SMS telephone number: "SmsCountryCode" ("61" when missing, empty or unreadable) and "SmsPhone"
// (when missing, empty or unreadable: the sample number, see GetSmsSamplePhone) under the product key.
// The setters write only when the product key exists and ignore failures.
std::string GetSmsCountryCode(Registry &registry);
std::string GetSmsPhone(Registry &registry);
void SetSmsCountryCode(Registry &registry, std::string_view code);
void SetSmsPhone(Registry &registry, std::string_view phone);

// The sample number shown until the user enters one: the setting "SmsSamplePhone" under the product
// key, when present and not empty, else kSmsSamplePhone.
inline constexpr std::string_view kSmsSamplePhone = "491570156";
std::string GetSmsSamplePhone(Registry &registry);

} // namespace qb
