// Database aliases: a name (a service code, "Quillbarrow") standing for a directory. They live in the
// settings store as String values of the key "\SOFTWARE\Orvelle Systems Ltd\Database Aliases" under
// LocalMachine, one value per alias; names compare without regard to letter case. Each operation opens
// that key itself and leaves the registry with no key open.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/registry.h"

namespace qb {

inline constexpr std::string_view kAliasKey = "\\SOFTWARE\\Orvelle Systems Ltd\\Database Aliases";

class Aliases
{
public:
    explicit Aliases(Registry &registry)
        : registry_(registry)
    {}

    bool exists(std::string_view name);
    std::optional<std::string> find(std::string_view name);
    // Adds the alias or points an existing one at the new directory.
    void add(std::string_view name, std::string_view directory);
    bool remove(std::string_view name);
    // Every alias with its directory, in name order.
    std::vector<std::pair<std::string, std::string>> list();

private:
    bool open(bool create);
    Registry &registry_;
};

} // namespace qb
