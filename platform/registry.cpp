// The settings store over SQLite.
#include "platform/registry.h"

#include <cstring>

#include "platform/data_dir.h"
#include "platform/database.h"

namespace qb {

namespace {

const char *rootName(RootKey root)
{
    // Any root other than LocalMachine is the current user's.
    return root == RootKey::LocalMachine ? "HKEY_LOCAL_MACHINE" : "HKEY_CURRENT_USER";
}

// The non-empty names of a '\'-separated path, joined again with single separators.
std::string normalise(std::string_view path)
{
    std::string out;
    std::size_t start = 0;
    while (start <= path.size()) {
        std::size_t end = path.find('\\', start);
        if (end == std::string_view::npos)
            end = path.size();
        if (end > start) {
            if (!out.empty())
                out += '\\';
            out.append(path.substr(start, end - start));
        }
        start = end + 1;
    }
    return out;
}

std::string quoted(std::string_view name)
{
    return "'" + std::string(name) + "'";
}

// Direct children of `parent` among key paths: those with parent + '\' in front and no further '\'.
constexpr const char *kChildCondition = "length(path) > length(:parent) + 1 AND substr(path, 1, "
                                        "length(:parent) + 1) = (:parent || '\\') "
                                        "COLLATE NOCASE";

bool storeMade(Database &db)
{
    Statement tables(db,
                     "SELECT count(*) FROM sqlite_master WHERE type = 'table' AND name IN "
                     "('reg_keys', 'reg_values')");
    // A store counts as made only when both tables exist.
    return tables.step() && tables.columnInteger(0) == 2;
}

} // namespace

std::filesystem::path registryFilePath()
{
    // The environment variable names the file directly and skips the folder rules below.
    if (auto file = processEnvironment("QUILLBARROW_REGISTRY"))
        return *file;
    std::filesystem::path base;
    // A relative XDG_CONFIG_HOME is ignored; without HOME the current folder's .config is used.
    if (auto xdg = processEnvironment("XDG_CONFIG_HOME");
        xdg && std::filesystem::path(*xdg).is_absolute())
        base = *xdg;
    else if (auto home = processEnvironment("HOME"))
        base = std::filesystem::path(*home) / ".config";
    else
        base = std::filesystem::current_path() / ".config";
    return base / "Orvelle Systems Ltd" / "Quillbarrow" / "registry.db";
}

Registry::Registry()
    : Registry(registryFilePath())
{}

Registry::Registry(const std::filesystem::path &file)
{
    std::error_code ec;
    // Any error from creating the folders stays in ec and is not checked here.
    if (file.has_parent_path())
        std::filesystem::create_directories(file.parent_path(), ec);
    db_ = std::make_unique<Database>(file);
    // A store made before is only read here, so that one the user may not write can still be read.
    if (storeMade(*db_))
        return;
    // Both tables and the two root keys are made in one transaction, so a store that has one table
    // but not the other is completed here too.
    Transaction t(*db_);
    db_->exec("CREATE TABLE IF NOT EXISTS reg_keys(path TEXT PRIMARY KEY COLLATE NOCASE);"
              "CREATE TABLE IF NOT EXISTS reg_values(key TEXT NOT NULL COLLATE NOCASE, name TEXT "
              "NOT NULL COLLATE NOCASE,"
              " type INTEGER NOT NULL, data BLOB NOT NULL, PRIMARY KEY(key, name));"
              "INSERT OR IGNORE INTO reg_keys(path) VALUES('HKEY_CURRENT_USER'), "
              "('HKEY_LOCAL_MACHINE');");
    t.commit();
}

Registry::~Registry() = default;

const std::filesystem::path &Registry::file() const
{
    return db_->file();
}

void Registry::setRootKey(RootKey root)
{
    CloseKey();
    root_ = root;
}

std::string Registry::currentFull() const
{
    std::string full = rootName(root_);
    if (!currentPath_.empty())
        full += '\\' + currentPath_;
    return full;
}

std::string Registry::resolve(std::string_view key) const
{
    // A leading '\' resolves from the root; otherwise the key resolves from the open key, or from
    // the root when none is open. With Software\A open, 'B' gives HKEY_CURRENT_USER\Software\A\B
    // and '\B' gives HKEY_CURRENT_USER\B.
    const bool fromRoot = !key.empty() && key.front() == '\\';
    std::string base = (fromRoot || !hasKey_) ? std::string(rootName(root_)) : currentFull();
    std::string rest = normalise(key);
    return rest.empty() ? base : base + '\\' + rest;
}

bool Registry::keyExistsFull(const std::string &full)
{
    // The statement is cached and reused, so it is reset after the step for its next use; the
    // NOCASE column makes the match case-insensitive.
    Statement &s = db_->cached("SELECT 1 FROM reg_keys WHERE path = :path");
    s.bind(1, Value(full));
    const bool found = s.step();
    s.reset();
    return found;
}

void Registry::createKeyFull(const std::string &full)
{
    Transaction t(*db_);
    Statement &s = db_->cached("INSERT OR IGNORE INTO reg_keys(path) VALUES(:path)");
    // Each prefix up to a separator is inserted first: for HKEY_CURRENT_USER\A\B that is the root,
    // then ...\A, then the full path; OR IGNORE leaves existing keys as they are.
    for (std::size_t cut = full.find('\\'); cut != std::string::npos;
         cut = full.find('\\', cut + 1)) {
        s.bind(1, Value(full.substr(0, cut)));
        s.run();
    }
    s.bind(1, Value(full));
    s.run();
    t.commit();
}

bool Registry::OpenKey(std::string_view key, bool canCreate)
{
    const std::string full = resolve(key);
    if (!keyExistsFull(full)) {
        if (!canCreate)
            return false;
        createKeyFull(full);
    }
    const std::size_t rootLength = std::strlen(rootName(root_));
    // The open path is kept without the root and in the caller's spelling; opening a root leaves
    // it empty.
    currentPath_ = full.size() > rootLength ? full.substr(rootLength + 1) : std::string();
    hasKey_ = true;
    // Reopening through OpenKey always makes the key writable again.
    readOnly_ = false;
    return true;
}

bool Registry::OpenKeyReadOnly(std::string_view key)
{
    if (!OpenKey(key, false))
        return false;
    // Set only after a successful open, so a failed OpenKeyReadOnly leaves the previous key and
    // its mode as they were.
    readOnly_ = true;
    return true;
}

void Registry::CloseKey()
{
    hasKey_ = false;
    readOnly_ = false;
    currentPath_.clear();
}

bool Registry::CreateKey(std::string_view key)
{
    // Creates the key and its ancestors without changing which key is open.
    createKeyFull(resolve(key));
    return true;
}

bool Registry::KeyExists(std::string_view key)
{
    return keyExistsFull(resolve(key));
}

bool Registry::DeleteKey(std::string_view key)
{
    const std::string full = resolve(key);
    // A resolved path without a separator is a root name alone.
    if (full.find('\\') == std::string::npos || !keyExistsFull(full))
        return false; // never a root
    Transaction t(*db_);
    // The condition matches every path below the key, not only direct children, so the whole
    // subtree of keys goes.
    Statement &keys = db_->cached(std::string("DELETE FROM reg_keys WHERE path = :parent OR (")
                                  + kChildCondition + ")");
    keys.bind(":parent", Value(full));
    keys.run();
    // Values of the key and of every key below it go too, in the same transaction as the keys.
    Statement &values = db_->cached(
        "DELETE FROM reg_values WHERE key = :parent OR (length(key) > length(:parent) + 1 AND "
        "substr(key, 1, length(:parent) + 1) = (:parent || '\\') COLLATE NOCASE)");
    values.bind(":parent", Value(full));
    values.run();
    t.commit();
    return true;
}

std::vector<std::string> Registry::GetKeyNames()
{
    std::vector<std::string> names;
    if (!hasKey_)
        return names;
    const std::string parent = currentFull();
    Statement &s = db_->cached(std::string("SELECT path FROM reg_keys WHERE ") + kChildCondition
                               + " ORDER BY path COLLATE NOCASE");
    s.bind(":parent", Value(parent));
    while (s.step()) {
        // The match includes deeper descendants, so the parent prefix and its separator are cut
        // off, and only names without a further '\' are kept.
        std::string child = s.column(0).toText().substr(parent.size() + 1);
        if (child.find('\\') == std::string::npos)
            names.push_back(std::move(child));
    }
    s.reset();
    return names;
}

std::vector<std::string> Registry::GetValueNames()
{
    std::vector<std::string> names;
    if (!hasKey_)
        return names;
    Statement &s = db_->cached(
        "SELECT name FROM reg_values WHERE key = :key ORDER BY name COLLATE NOCASE");
    // Lists the values of the open key only, sorted case-insensitively.
    s.bind(1, Value(currentFull()));
    while (s.step())
        names.push_back(s.column(0).toText());
    s.reset();
    return names;
}

std::optional<Registry::Stored> Registry::load(std::string_view name)
{
    if (!hasKey_)
        return std::nullopt;
    Statement &s = db_->cached(
        "SELECT type, data FROM reg_values WHERE key = :key AND name = :name");
    s.bind(1, Value(currentFull()));
    s.bind(2, Value(std::string(name)));
    std::optional<Stored> out;
    // The stored type integer is cast back as it is; absent values give nullopt.
    if (s.step())
        out = Stored{static_cast<RegDataType>(s.columnInteger(0)), s.column(1).toBlob()};
    s.reset();
    return out;
}

void Registry::store(std::string_view name, RegDataType type, const void *data, std::size_t size)
{
    // Writing needs an open key that was not opened read-only.
    if (!hasKey_ || readOnly_)
        throw RegistryError("Failed to set data for " + quoted(name));
    const auto *bytes = static_cast<const std::uint8_t *>(data);
    // The insert selects a row only while the open key still exists in reg_keys; an existing value
    // of that name gets the new type and data.
    Statement &s = db_->cached(
        "INSERT INTO reg_values(key, name, type, data) SELECT :key, :name, :type, :data "
        "WHERE EXISTS (SELECT 1 FROM reg_keys WHERE path = :key) "
        "ON CONFLICT(key, name) DO UPDATE SET type = excluded.type, data = excluded.data");
    s.bind(":key", Value(currentFull()));
    s.bind(":name", Value(std::string(name)));
    s.bind(":type", Value(static_cast<int>(type)));
    s.bind(":data", Value(Blob(bytes, bytes + size)));
    // A key deleted since it was opened yields no row, so run() reports 0 and the write throws.
    if (s.run() != 1)
        throw RegistryError("Failed to set data for " + quoted(name));
}

bool Registry::ValueExists(std::string_view name)
{
    return load(name).has_value();
}

bool Registry::DeleteValue(std::string_view name)
{
    if (!hasKey_ || readOnly_)
        return false;
    Statement &s = db_->cached("DELETE FROM reg_values WHERE key = :key AND name = :name");
    s.bind(1, Value(currentFull()));
    s.bind(2, Value(std::string(name)));
    // False also when no such value existed.
    return s.run() == 1;
}

int Registry::GetDataSize(std::string_view name)
{
    auto v = load(name);
    if (!v)
        return -1;
    // A String counts one byte more than it stores, like a terminating null: 'abc' gives 4.
    return static_cast<int>(v->data.size()) + (v->type == RegDataType::String ? 1 : 0);
}

RegDataType Registry::GetDataType(std::string_view name)
{
    auto v = load(name);
    return v ? v->type : RegDataType::Unknown;
}

void Registry::WriteInteger(std::string_view name, std::int32_t value)
{
    std::uint8_t bytes[4];
    const auto u = static_cast<std::uint32_t>(value);
    // Little-endian: 258 is stored as 02 01 00 00, and -1 as FF FF FF FF.
    for (int i = 0; i < 4; ++i)
        bytes[i] = static_cast<std::uint8_t>(u >> (8 * i));
    store(name, RegDataType::Integer, bytes, 4);
}

void Registry::WriteBool(std::string_view name, bool value)
{
    WriteInteger(name, value ? 1 : 0);
}

void Registry::WriteFloat(std::string_view name, double value)
{
    std::uint64_t u;
    // The double's 8 bytes go little-endian under the Binary type, so ReadBinary and
    // ReadBinaryData read it as plain bytes too.
    std::memcpy(&u, &value, 8);
    std::uint8_t bytes[8];
    for (int i = 0; i < 8; ++i)
        bytes[i] = static_cast<std::uint8_t>(u >> (8 * i));
    store(name, RegDataType::Binary, bytes, 8);
}

void Registry::WriteString(std::string_view name, std::string_view value)
{
    // Stored without a terminating byte.
    store(name, RegDataType::String, value.data(), value.size());
}

void Registry::WriteBinaryData(std::string_view name, const void *data, std::size_t size)
{
    store(name, RegDataType::Binary, data, size);
}

std::int32_t Registry::ReadInteger(std::string_view name)
{
    auto v = load(name);
    if (!v)
        throw RegistryError("Failed to get data for " + quoted(name));
    // Only an Integer of exactly 4 bytes is read; a Binary value or a String of digits throws.
    if (v->type != RegDataType::Integer || v->data.size() != 4)
        throw RegistryError("Invalid data type for " + quoted(name));
    std::uint32_t u = 0;
    for (int i = 0; i < 4; ++i)
        u |= static_cast<std::uint32_t>(v->data[i]) << (8 * i);
    return static_cast<std::int32_t>(u);
}

bool Registry::ReadBool(std::string_view name)
{
    return ReadInteger(name) != 0;
}

double Registry::ReadFloat(std::string_view name)
{
    auto v = load(name);
    if (!v)
        throw RegistryError("Failed to get data for " + quoted(name));
    // Needs Binary of exactly 8 bytes, which any 8-byte binary write also satisfies.
    if (v->type != RegDataType::Binary || v->data.size() != 8)
        throw RegistryError("Invalid data type for " + quoted(name));
    std::uint64_t u = 0;
    for (int i = 0; i < 8; ++i)
        u |= static_cast<std::uint64_t>(v->data[i]) << (8 * i);
    double d;
    std::memcpy(&d, &u, 8);
    return d;
}

std::string Registry::ReadString(std::string_view name)
{
    auto v = load(name);
    // A missing value reads as an empty text rather than an error, unlike ReadInteger and
    // ReadFloat.
    if (!v || (v->type == RegDataType::String && v->data.empty()))
        return {};
    if (v->type != RegDataType::String)
        throw RegistryError("Invalid data type for " + quoted(name));
    return std::string(v->data.begin(), v->data.end());
}

int Registry::ReadBinaryData(std::string_view name, void *buffer, std::size_t size)
{
    auto v = load(name);
    if (!v)
        return 0;
    // A buffer smaller than the data throws the same error as a wrong type; the return is the byte
    // count, 0 for a missing value.
    if (v->type != RegDataType::Binary || v->data.size() > size)
        throw RegistryError("Invalid data type for " + quoted(name));
    if (!v->data.empty())
        std::memcpy(buffer, v->data.data(), v->data.size());
    return static_cast<int>(v->data.size());
}

Blob Registry::ReadBinary(std::string_view name)
{
    auto v = load(name);
    if (!v)
        return {};
    if (v->type != RegDataType::Binary)
        throw RegistryError("Invalid data type for " + quoted(name));
    // Unlike ReadBinaryData there is no size limit; a missing value gives an empty blob.
    return std::move(v->data);
}

} // namespace qb
