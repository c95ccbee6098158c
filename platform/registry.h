// The settings store: typed values under hierarchical keys, kept in one SQLite file, with the
// operations and failure rules of the registry class that the program was written against.
//
// - Two root keys, CurrentUser (the default) and LocalMachine. A key path is a list of names
//   separated by '\'; a path that starts with '\' is taken from the root, any other path from the
//   key currently open. Key and value names compare without regard to letter case.
// - OpenKey(path, create) opens (and with create makes, with every missing parent) a key and makes
//   it current; without create a missing key gives false and changes nothing. OpenKeyReadOnly opens
//   an existing key on which every write fails. CloseKey leaves no key current.
// - Value types: Integer (32-bit), String, Binary. A float is written as 8 bytes of Binary (the
//   double's bytes, little-endian) and a bool as the Integer 0 or 1, as the registry class does.
// - Reads throw RegistryError as the registry class does: ReadInteger/ReadBool of a missing value
//   "Failed to get data for 'X'", of another type "Invalid data type for 'X'"; ReadFloat of anything
//   but 8 bytes of Binary "Invalid data type for 'X'"; ReadString of a missing or empty value gives
//   "", of a non-text value "Invalid data type for 'X'"; ReadBinaryData of a missing value gives 0,
//   of a value longer than the buffer or not Binary "Invalid data type for 'X'". Writes with no key
//   open, on a read-only key or on a key deleted meanwhile throw "Failed to set data for 'X'".
// - One Registry object belongs to one thread (it holds the current key, like the class's objects);
//   any number of objects in any threads and processes may share the file: every write is its own
//   transaction and readers never wait for writers (WAL).
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/errors.h"
#include "platform/sql_value.h"

namespace qb {

class Database;

class RegistryError : public Error
{
public:
    explicit RegistryError(const std::string &message)
        : Error(message, "ERegistryException")
    {}
};

enum class RootKey { CurrentUser, LocalMachine };
enum class RegDataType { Unknown = 0, String = 1, Integer = 4, Binary = 3 };

// Where the store lives: $QUILLBARROW_REGISTRY, else $XDG_CONFIG_HOME (or ~/.config)
// "/Orvelle Systems Ltd/Quillbarrow/registry.db".
std::filesystem::path registryFilePath();

class Registry
{
public:
    // Opens the store at registryFilePath(), creating the file and its directory when missing.
    Registry();
    explicit Registry(const std::filesystem::path &file);
    ~Registry();
    Registry(const Registry &) = delete;
    Registry &operator=(const Registry &) = delete;

    const std::filesystem::path &file() const;

    void setRootKey(RootKey root); // closes the current key
    RootKey rootKey() const { return root_; }
    // The full path of the current key below its root ("" when none is open), e.g. "SOFTWARE\A".
    const std::string &currentPath() const { return currentPath_; }
    bool hasCurrentKey() const { return hasKey_; }

    bool OpenKey(std::string_view key, bool canCreate);
    bool OpenKeyReadOnly(std::string_view key);
    void CloseKey();
    bool CreateKey(std::string_view key);
    bool KeyExists(std::string_view key);
    // Deletes the key with all its subkeys and values; false when it does not exist.
    bool DeleteKey(std::string_view key);
    // Names of the current key's direct subkeys and of its values, in name order.
    std::vector<std::string> GetKeyNames();
    std::vector<std::string> GetValueNames();

    bool ValueExists(std::string_view name);
    bool DeleteValue(std::string_view name);
    // The stored size in bytes (an Integer is 4, a String its length + 1); -1 when missing.
    int GetDataSize(std::string_view name);
    RegDataType GetDataType(std::string_view name); // Unknown when missing

    void WriteInteger(std::string_view name, std::int32_t value);
    void WriteBool(std::string_view name, bool value);
    void WriteFloat(std::string_view name, double value);
    void WriteString(std::string_view name, std::string_view value);
    void WriteBinaryData(std::string_view name, const void *data, std::size_t size);

    std::int32_t ReadInteger(std::string_view name);
    bool ReadBool(std::string_view name);
    double ReadFloat(std::string_view name);
    std::string ReadString(std::string_view name);
    // Copies the value into buffer and returns its size: 0 when missing; throws when it is longer than
    // size or is not Binary.
    int ReadBinaryData(std::string_view name, void *buffer, std::size_t size);
    // The whole binary value (missing: empty), for callers that check the length themselves.
    Blob ReadBinary(std::string_view name);

private:
    struct Stored
    {
        RegDataType type;
        Blob data;
    };
    // The key path (root name first) that `key` names from the root or the current key.
    std::string resolve(std::string_view key) const;
    std::string currentFull() const;
    bool keyExistsFull(const std::string &full);
    void createKeyFull(const std::string &full);
    std::optional<Stored> load(std::string_view name);
    void store(std::string_view name, RegDataType type, const void *data, std::size_t size);

    std::unique_ptr<Database> db_;
    RootKey root_ = RootKey::CurrentUser;
    bool hasKey_ = false;
    bool readOnly_ = false;
    std::string currentPath_;
};

} // namespace qb
