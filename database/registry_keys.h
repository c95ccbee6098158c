// The program's keys in the settings store (under the LocalMachine root), and guarded access to one
// key for one operation: the key is closed again when the operation ends, and a failure of the store
// becomes the operation's "not read" or "not written".
#pragma once

#include <exception>
#include <optional>
#include <string_view>

#include "platform/registry.h"

namespace qb {

// Account number, data version, upload delay, SMS number, toolbar and trace settings.
inline constexpr std::string_view kProductKey = "\\SOFTWARE\\Orvelle Systems Ltd\\Quillbarrow";
// Technique parameters, selection settings, lights pattern, movie time.
inline constexpr std::string_view kSettingsKey
    = "\\SOFTWARE\\Orvelle Systems Ltd\\Quillbarrow\\2.0";

// Opens a key under LocalMachine and closes it again when the operation ends, also when it throws.
class OpenedKey
{
public:
    OpenedKey(Registry &registry, std::string_view key, bool canCreate)
        : registry_(registry)
    {
        registry_.setRootKey(RootKey::LocalMachine);
        opened_ = registry_.OpenKey(key, canCreate);
    }
    ~OpenedKey() { registry_.CloseKey(); }
    OpenedKey(const OpenedKey &) = delete;
    OpenedKey &operator=(const OpenedKey &) = delete;
    explicit operator bool() const { return opened_; }

private:
    Registry &registry_;
    bool opened_ = false;
};

// Runs `read` (which returns an optional: nullopt for a stored value it cannot use) with `key` open;
// nullopt too when the key does not open or the store throws.
template<class Read>
auto readInKey(Registry &registry, std::string_view key, bool canCreate, Read read)
    -> decltype(read())
{
    try {
        OpenedKey opened(registry, key, canCreate);
        if (!opened)
            return std::nullopt;
        return read();
    } catch (const std::exception &) {
        return std::nullopt;
    }
}

// Runs `write` with `key` open; true when the key opened and the write got through.
template<class Write>
bool writeInKey(Registry &registry, std::string_view key, bool canCreate, Write write)
{
    try {
        OpenedKey opened(registry, key, canCreate);
        if (!opened)
            return false;
        write();
        return true;
    } catch (const std::exception &) {
        return false;
    }
}

} // namespace qb
