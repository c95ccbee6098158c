// qbtool reg: prints the settings store, or sets one value in it.
#include <cstdio>
#include <string>

#include "command.h"
#include "hex_text.h"
#include "platform/number_format.h"
#include "platform/registry.h"

namespace qbtool {
namespace {

struct KeyName
{
    qb::RootKey root;
    // For example, "HKEY_CURRENT_USER\Software" gives CurrentUser with "\Software", "Software"
    // gives LocalMachine with "\Software", and an empty text gives "\".
    std::string path; // from the root, with a leading '\'
};

// "HKEY_CURRENT_USER\X", "HKEY_LOCAL_MACHINE\X" or, for the program's own keys, "\X" under LocalMachine.
KeyName parseKey(std::string text)
{
    // With no recognised prefix, the root stays LocalMachine.
    KeyName key{qb::RootKey::LocalMachine, {}};
    for (auto [prefix, root] : {std::pair{"HKEY_CURRENT_USER", qb::RootKey::CurrentUser},
                                std::pair{"HKEY_LOCAL_MACHINE", qb::RootKey::LocalMachine}}) {
        // rfind with position 0 matches only at the start, and the matched prefix is cut off
        // before the path is built.
        if (text.rfind(prefix, 0) == 0) {
            key.root = root;
            text.erase(0, std::string(prefix).size());
        }
    }
    key.path = text.empty() || text.front() != '\\' ? "\\" + text : text;
    return key;
}

const char *rootName(qb::RootKey root)
{
    return root == qb::RootKey::LocalMachine ? "HKEY_LOCAL_MACHINE" : "HKEY_CURRENT_USER";
}

void dumpKey(qb::Registry &reg, const std::string &path)
{
    // A key that cannot be opened is skipped without any output.
    if (!reg.OpenKeyReadOnly(path))
        return;
    // The separator is left out when the current path is empty, so the root prints as
    // "[HKEY_CURRENT_USER]".
    std::printf("[%s%s%s]\n",
                rootName(reg.rootKey()),
                reg.currentPath().empty() ? "" : "\\",
                reg.currentPath().c_str());
    for (const std::string &name : reg.GetValueNames()) {
        std::printf("  %s = ", name.c_str());
        switch (reg.GetDataType(name)) {
        case qb::RegDataType::Integer:
            std::printf("integer %d\n", reg.ReadInteger(name));
            break;
        case qb::RegDataType::String:
            std::printf("string \"%s\"\n", reg.ReadString(name).c_str());
            break;
        default: {
            qb::Blob bytes = reg.ReadBinary(name);
            std::printf("binary(%zu) %s", bytes.size(), toHex(bytes).c_str());
            // An 8-byte binary value is also shown as read by ReadFloat.
            if (bytes.size() == 8)
                std::printf(" (float %s)", qb::formatGeneral(reg.ReadFloat(name), 15).c_str());
            std::printf("\n");
        }
        }
    }
    for (const std::string &child : reg.GetKeyNames()) {
        // The root "\" takes no extra separator: "\" with "A" gives "\A", and "\A" with "B" gives
        // "\A\B".
        dumpKey(reg, (path == "\\" ? path : path + "\\") + child);
        // The recursive call opened the child, so this key is reopened, leaving the current key
        // here once the loop ends.
        reg.OpenKeyReadOnly(path);
    }
}

int runReg(Context &context)
{
    static const Command self{"reg",
                              "dump [KEY] | set KEY NAME integer|float|string|bool|binary VALUE",
                              "",
                              {}};
    auto &args = context.args;
    if (args.empty())
        return usageError(self);
    qb::Registry reg;
    // With no KEY, both roots are dumped from "\", CurrentUser first.
    if (args[0] == "dump" && args.size() <= 2) {
        if (args.size() == 2) {
            KeyName key = parseKey(args[1]);
            reg.setRootKey(key.root);
            // A missing key is reported with exit status 1 instead of printing nothing.
            if (!reg.KeyExists(key.path)) {
                std::fprintf(stderr, "qbtool reg: no key %s\n", args[1].c_str());
                return 1;
            }
            dumpKey(reg, key.path);
        } else {
            for (qb::RootKey root : {qb::RootKey::CurrentUser, qb::RootKey::LocalMachine}) {
                reg.setRootKey(root);
                dumpKey(reg, "\\");
            }
        }
        return 0;
    }
    if (args[0] == "set" && args.size() == 5) {
        KeyName key = parseKey(args[1]);
        reg.setRootKey(key.root);
        reg.OpenKey(key.path, true);
        const std::string &name = args[2];
        const std::string &type = args[3];
        const std::string &value = args[4];
        try {
            // std::stol reads a leading number, so "12abc" writes 12.
            if (type == "integer")
                reg.WriteInteger(name, static_cast<std::int32_t>(std::stol(value)));
            else if (type == "float")
                reg.WriteFloat(name, std::stod(value));
            else if (type == "string")
                reg.WriteString(name, value);
            else if (type == "bool")
                reg.WriteBool(name, value == "1" || value == "true");
            else if (type == "binary") {
                qb::Blob bytes;
                // Hex that parseHex refuses counts as a usage error.
                if (!parseHex(value, bytes))
                    return usageError(self);
                reg.WriteBinaryData(name, bytes.data(), bytes.size());
            } else {
                return usageError(self);
            }
        } catch (const std::logic_error &) { // stol/stod: not a number
            std::fprintf(stderr,
                         "qbtool reg: '%s' is not a valid %s\n",
                         value.c_str(),
                         type.c_str());
            return 2;
        }
        return 0;
    }
    return usageError(self);
}

// The usage text repeats the one in self.
QB_COMMAND("reg",
           "dump [KEY] | set KEY NAME integer|float|string|bool|binary VALUE",
           "prints the settings store ($QUILLBARROW_REGISTRY) or sets one value (binary as hex)",
           runReg);

} // namespace
} // namespace qbtool
