// Database aliases in the settings store.
#include "platform/aliases.h"

namespace qb {

// Every method below calls this and then closes the key, whether or not the open succeeded. With
// `create` false, a missing key makes the open fail, and the caller reports "no alias".
bool Aliases::open(bool create)
{
    registry_.setRootKey(RootKey::LocalMachine);
    return registry_.OpenKey(kAliasKey, create);
}

bool Aliases::exists(std::string_view name)
{
    const bool found = open(false) && registry_.ValueExists(name);
    registry_.CloseKey();
    return found;
}

std::optional<std::string> Aliases::find(std::string_view name)
{
    std::optional<std::string> directory;
    // Only a String value counts as an alias. A value of another type under the same name gives no
    // directory, just as a missing value does.
    if (open(false) && registry_.GetDataType(name) == RegDataType::String)
        directory = registry_.ReadString(name);
    registry_.CloseKey();
    return directory;
}

void Aliases::add(std::string_view name, std::string_view directory)
{
    // The key is opened with create set, so the first alias ever added makes the key itself.
    open(true);
    registry_.WriteString(name, directory);
    registry_.CloseKey();
}

bool Aliases::remove(std::string_view name)
{
    const bool removed = open(false) && registry_.DeleteValue(name);
    registry_.CloseKey();
    return removed;
}

std::vector<std::pair<std::string, std::string>> Aliases::list()
{
    std::vector<std::pair<std::string, std::string>> all;
    if (open(false)) {
        for (std::string &name : registry_.GetValueNames()) {
            // Values that are not strings are passed over, as find does.
            if (registry_.GetDataType(name) != RegDataType::String)
                continue;
            std::string directory = registry_.ReadString(name);
            all.emplace_back(std::move(name), std::move(directory));
        }
    }
    registry_.CloseKey();
    return all;
}

} // namespace qb
