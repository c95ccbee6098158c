// Settings records in the settings store.
#include "database/settings_records.h"

#include "database/registry_keys.h"

namespace qb {
namespace {

constexpr std::string_view kAdvancedSelection = "AdvancedSelection";

std::optional<TechniqueParameters> storedTechniqueParameters(Registry &registry, bool oldLayout)
{
    // Either layout's parser and readInKey report failure as nullopt, so callers see a key that
    // does not open and an unusable record alike.
    return readInKey(registry, kSettingsKey, true, [&] {
        const Blob bytes = registry.ReadBinary(kAdvancedSelection);
        return oldLayout ? TechniqueParameters::fromOldLayoutBytes(bytes)
                         : TechniqueParameters::fromBytes(bytes);
    });
}

bool writeBinary(Registry &registry, std::string_view name, std::span<const std::uint8_t> bytes)
{
    return writeInKey(registry, kSettingsKey, true, [&] {
        registry.WriteBinaryData(name, bytes.data(), bytes.size());
    });
}

// A product-key string: the stored text unless it is missing, empty or unreadable.
std::string productString(Registry &registry, std::string_view name, std::string fallback)
{
    return readInKey(registry,
                     kProductKey,
                     false,
                     [&]() -> std::optional<std::string> {
                         // An empty text is turned into nullopt, so an empty value falls back just
                         // as a missing one does.
                         std::string text = registry.ReadString(name);
                         if (text.empty())
                             return std::nullopt;
                         return text;
                     })
        .value_or(std::move(fallback));
}

void setProductString(Registry &registry, std::string_view name, std::string_view text)
{
    // writeInKey's result is dropped, so a failed write goes unreported.
    writeInKey(registry, kProductKey, false, [&] { registry.WriteString(name, text); });
}

} // namespace

bool LoadAdvancedSelection(Registry &registry, TechniqueParameters &record)
{
    auto stored = storedTechniqueParameters(registry, false);
    // A record that parses but breaks a validity rule (findProblem reports one) is discarded too,
    // so record then gets the defaults and the result is false.
    if (stored && stored->findProblem())
        stored.reset();
    record = stored.value_or(TechniqueParameters{});
    return stored.has_value();
}

bool AdvancedSelectionUnreadable(Registry &registry)
{
    const bool stored = readInKey(registry, kSettingsKey, false, [&] {
                            return std::optional(registry.ValueExists(kAdvancedSelection));
                        }).value_or(false);
    TechniqueParameters ignored;
    // A missing value, or a settings key that does not open, gives false; only a stored value that
    // the loader rejects gives true.
    return stored && !LoadAdvancedSelection(registry, ignored);
}

bool SaveAdvancedSelection(Registry &registry, const TechniqueParameters &record)
{
    return writeBinary(registry, kAdvancedSelection, record.toBytes());
}

void LoadOldAdvancedSelection(Registry &registry, TechniqueParameters &record)
{
    auto stored = storedTechniqueParameters(registry, true);
    // An old-layout record that fails passesLayoutTest is replaced by the old defaults, not the
    // current ones.
    if (stored && !stored->passesLayoutTest())
        stored.reset();
    record = stored.value_or(TechniqueParameters::oldLayoutDefaults());
}

bool UpgradeAdvancedSelection(Registry &registry, float version)
{
    const auto current = storedTechniqueParameters(registry, false);
    TechniqueParameters record;
    // Worked cases: version 0 always takes the current loader; version 4.1 with a stored record
    // passing the current test also does; version 4.1 with no record, or one failing the test,
    // reads the old layout. The test here is passesLayoutTest only, so LoadAdvancedSelection may
    // still reject the record through findProblem and save the defaults.
    if (version > 0 && !(current && current->passesLayoutTest())) {
        LoadOldAdvancedSelection(registry, record);
    } else {
        LoadAdvancedSelection(registry, record);
    }
    // The record is written back in every case, so the current layout is what gets stored; the
    // result reports only that write.
    return SaveAdvancedSelection(registry, record);
}

bool LoadSelection(Registry &registry, SelectionSettings &record)
{
    const auto stored = readInKey(registry, kSettingsKey, true, [&] {
        return SelectionSettings::fromBytes(registry.ReadBinary("Selection"));
    });
    // record is always assigned: a value not exactly 20 bytes long, or a key that does not open,
    // leaves the defaults in it.
    record = stored.value_or(SelectionSettings{});
    return stored.has_value();
}

bool SaveSelection(Registry &registry, const SelectionSettings &record)
{
    return writeBinary(registry, "Selection", record.toBytes());
}

bool LoadTechniques(Registry &registry, std::string &pattern)
{
    const auto stored = readInKey(registry, kSettingsKey, true, [&] {
        return std::optional(registry.ReadString("Techniques"));
    });
    // The pattern is normalised even when read, so a stored text of any length comes back as 22
    // letters.
    pattern = normalisedLightsPattern(stored.value_or(std::string(kDefaultLightsPattern)));
    return stored.has_value();
}

bool SaveTechniques(Registry &registry, std::string_view pattern)
{
    return writeInKey(registry, kSettingsKey, true, [&] {
        registry.WriteString("Techniques", pattern);
    });
}

std::int32_t GetUploadDelay(Registry &registry)
{
    return readInKey(registry,
                     kProductKey,
                     false,
                     [&] { return std::optional(registry.ReadInteger("UploadDelay")); })
        .value_or(0);
}

bool SetUploadDelay(Registry &registry, std::int32_t delay)
{
    return writeInKey(registry, kProductKey, false, [&] {
        registry.WriteInteger("UploadDelay", delay);
    });
}

std::uint16_t GetServerPort(Registry &registry)
{
    const std::optional<std::int32_t> port = readInKey(registry, kProductKey, false, [&] {
        return std::optional(registry.ReadInteger("ServerPort"));
    });
    // Values outside the range fall back: 0 or 70000 give kDefaultServerPort, as does a missing
    // value.
    if (port && *port >= 1 && *port <= 65535)
        return static_cast<std::uint16_t>(*port);
    return kDefaultServerPort;
}

std::string GetSupportEmail(Registry &registry)
{
    return productString(registry, "SupportEmail", std::string(kDefaultSupportEmail));
}

std::string GetDefaultServer(Registry &registry)
{
    return productString(registry, "DefaultServer", std::string(kDefaultServerHost));
}

std::string GetDialNumber(Registry &registry)
{
    return productString(registry, "DialNumber", "");
}

std::string GetCommDevice(Registry &registry, int port)
{
    // The fallback counts from 0 while the setting's name counts from 1: port 1 reads CommDevice1
    // and falls back to /dev/ttyS0.
    return productString(registry,
                         "CommDevice" + std::to_string(port),
                         "/dev/ttyS" + std::to_string(port - 1));
}

std::string GetSmsCountryCode(Registry &registry)
{
    return productString(registry, "SmsCountryCode", "61");
}

std::string GetSmsPhone(Registry &registry)
{
    // The sample number is read first, as the fallback argument, so the product key is opened for
    // it even when SmsPhone is set.
    return productString(registry, "SmsPhone", GetSmsSamplePhone(registry));
}

void SetSmsCountryCode(Registry &registry, std::string_view code)
{
    setProductString(registry, "SmsCountryCode", code);
}

void SetSmsPhone(Registry &registry, std::string_view phone)
{
    setProductString(registry, "SmsPhone", phone);
}

std::string GetSmsSamplePhone(Registry &registry)
{
    return productString(registry, "SmsSamplePhone", std::string(kSmsSamplePhone));
}

} // namespace qb
