// The program's keys in the settings store (under the LocalMachine root), and the scoped opening of one
// key for one operation.
#pragma once

#include <string_view>

#include "platform/registry.h"

namespace qb {

// Account number, data version, upload delay, SMS number, toolbar and trace settings.
inline constexpr std::string_view kProductKey = "\\SOFTWARE\\Orvelle Systems Ltd\\Quillbarrow";
// Technique parameters, selection settings, lights pattern, movie time.
inline constexpr std::string_view kSettingsKey = "\\SOFTWARE\\Orvelle Systems Ltd\\Quillbarrow\\2.0";

// Opens a key under LocalMachine and closes it again when the operation ends, also when it throws.
class OpenedKey {
 public:
  OpenedKey(Registry& registry, std::string_view key, bool canCreate) : registry_(registry) {
    registry_.setRootKey(RootKey::LocalMachine);
    opened_ = registry_.OpenKey(key, canCreate);
  }
  ~OpenedKey() { registry_.CloseKey(); }
  OpenedKey(const OpenedKey&) = delete;
  OpenedKey& operator=(const OpenedKey&) = delete;
  explicit operator bool() const { return opened_; }

 private:
  Registry& registry_;
  bool opened_ = false;
};

}  // namespace qb
