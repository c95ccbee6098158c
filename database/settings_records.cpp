// Settings records in the settings store.
#include "database/settings_records.h"

#include <exception>

#include "database/registry_keys.h"
#include "platform/registry.h"

namespace qb {
namespace {

constexpr std::string_view kAdvancedSelection = "AdvancedSelection";

// Runs a read that yields nullopt when the stored value cannot be used; a failure (a value of another
// type, a store that cannot be read) gives nullopt too.
template <class Read>
auto tryRead(Read read) -> decltype(read()) {
  try {
    return read();
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

// Runs a write; true when it got through.
template <class Write>
bool writeSucceeded(Write write) {
  try {
    return write();
  } catch (const std::exception&) {
    return false;
  }
}

bool writeBinary(Registry& registry, std::string_view name, std::span<const std::uint8_t> bytes) {
  return writeSucceeded([&] {
    OpenedKey key(registry, kSettingsKey, true);
    if (key) registry.WriteBinaryData(name, bytes.data(), bytes.size());
    return static_cast<bool>(key);
  });
}

// The stored "AdvancedSelection" bytes, read under the settings key (created when missing).
Blob storedAdvancedSelection(Registry& registry) {
  OpenedKey key(registry, kSettingsKey, true);
  if (!key) return {};
  return registry.ReadBinary(kAdvancedSelection);
}

// A product-key string: the stored text unless it is missing, empty or unreadable.
std::string productString(Registry& registry, std::string_view name, std::string fallback) {
  return tryRead([&]() -> std::optional<std::string> {
           OpenedKey key(registry, kProductKey, false);
           if (!key) return std::nullopt;
           std::string text = registry.ReadString(name);
           if (text.empty()) return std::nullopt;
           return text;
         })
      .value_or(std::move(fallback));
}

void setProductString(Registry& registry, std::string_view name, std::string_view text) {
  writeSucceeded([&] {
    OpenedKey key(registry, kProductKey, false);
    if (key) registry.WriteString(name, text);
    return static_cast<bool>(key);
  });
}

}  // namespace

bool LoadAdvancedSelection(Registry& registry, TechniqueParameters& record) {
  const auto stored = tryRead([&]() -> std::optional<TechniqueParameters> {
    auto p = TechniqueParameters::fromBytes(storedAdvancedSelection(registry));
    if (p && p->findProblem()) return std::nullopt;
    return p;
  });
  record = stored.value_or(TechniqueParameters{});
  return stored.has_value();
}

bool SaveAdvancedSelection(Registry& registry, const TechniqueParameters& record) {
  return writeBinary(registry, kAdvancedSelection, record.toBytes());
}

void LoadOldAdvancedSelection(Registry& registry, TechniqueParameters& record) {
  const auto stored = tryRead([&]() -> std::optional<TechniqueParameters> {
    auto p = TechniqueParameters::fromOldLayoutBytes(storedAdvancedSelection(registry));
    if (p && !p->passesLayoutTest()) return std::nullopt;
    return p;
  });
  record = stored.value_or(TechniqueParameters::oldLayoutDefaults());
}

bool UpgradeAdvancedSelection(Registry& registry, float version) {
  const auto current = tryRead([&] { return TechniqueParameters::fromBytes(storedAdvancedSelection(registry)); });
  TechniqueParameters record;
  if (version > 0 && !(current && current->passesLayoutTest())) {
    LoadOldAdvancedSelection(registry, record);
  } else {
    LoadAdvancedSelection(registry, record);
  }
  return SaveAdvancedSelection(registry, record);
}

bool LoadSelection(Registry& registry, SelectionSettings& record) {
  const auto stored = tryRead([&]() -> std::optional<SelectionSettings> {
    OpenedKey key(registry, kSettingsKey, true);
    if (!key) return std::nullopt;
    return SelectionSettings::fromBytes(registry.ReadBinary("Selection"));
  });
  record = stored.value_or(SelectionSettings{});
  return stored.has_value();
}

bool SaveSelection(Registry& registry, const SelectionSettings& record) {
  return writeBinary(registry, "Selection", record.toBytes());
}

bool LoadTechniques(Registry& registry, std::string& pattern) {
  const auto stored = tryRead([&]() -> std::optional<std::string> {
    OpenedKey key(registry, kSettingsKey, true);
    if (!key) return std::nullopt;
    return registry.ReadString("Techniques");
  });
  pattern = normalisedLightsPattern(stored.value_or(std::string(kDefaultLightsPattern)));
  return stored.has_value();
}

bool SaveTechniques(Registry& registry, std::string_view pattern) {
  return writeSucceeded([&] {
    OpenedKey key(registry, kSettingsKey, true);
    if (key) registry.WriteString("Techniques", pattern);
    return static_cast<bool>(key);
  });
}

std::int32_t GetUploadDelay(Registry& registry) {
  return tryRead([&]() -> std::optional<std::int32_t> {
           OpenedKey key(registry, kProductKey, false);
           if (!key) return std::nullopt;
           return registry.ReadInteger("UploadDelay");
         })
      .value_or(0);
}

bool SetUploadDelay(Registry& registry, std::int32_t delay) {
  return writeSucceeded([&] {
    OpenedKey key(registry, kProductKey, false);
    if (key) registry.WriteInteger("UploadDelay", delay);
    return static_cast<bool>(key);
  });
}

std::string GetSmsCountryCode(Registry& registry) { return productString(registry, "SmsCountryCode", "61"); }

std::string GetSmsPhone(Registry& registry) {
  return productString(registry, "SmsPhone", GetSmsSamplePhone(registry));
}

void SetSmsCountryCode(Registry& registry, std::string_view code) {
  setProductString(registry, "SmsCountryCode", code);
}

void SetSmsPhone(Registry& registry, std::string_view phone) { setProductString(registry, "SmsPhone", phone); }

std::string GetSmsSamplePhone(Registry& registry) {
  return productString(registry, "SmsSamplePhone", std::string(kSmsSamplePhone));
}

}  // namespace qb
