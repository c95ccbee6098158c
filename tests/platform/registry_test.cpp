// The settings store: keys, typed values, the registry class's failure rules, aliases, sharing.
#include "platform/registry.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <thread>

#include "platform/access_support.h"
#include "platform/aliases.h"
#include "temp_dir.h"

namespace qb {
namespace {

// Each test gets a fresh temporary directory and a Registry kept in registry.db inside it, so no
// test sees another's keys.
class RegistryTest : public ::testing::Test
{
protected:
    test::TempDir dir;
    // Declared after dir: members are initialised in declaration order, so the directory exists
    // before the store opens its file.
    Registry reg{dir / "registry.db"};
};

TEST_F(RegistryTest, OpenKeyCreatesOnlyWhenAsked)
{
    reg.setRootKey(RootKey::LocalMachine);
    // With create false a missing key fails, and the next two checks show it makes no parent key
    // and leaves no current key.
    EXPECT_FALSE(reg.OpenKey("\\SOFTWARE\\Orvelle Systems Ltd\\Quillbarrow", false));
    EXPECT_FALSE(reg.KeyExists("\\SOFTWARE"));
    EXPECT_FALSE(reg.hasCurrentKey());
    ASSERT_TRUE(reg.OpenKey("\\SOFTWARE\\Orvelle Systems Ltd\\Quillbarrow", true));
    // The current path drops the leading backslash and keeps the case the key was created with.
    EXPECT_EQ(reg.currentPath(), "SOFTWARE\\Orvelle Systems Ltd\\Quillbarrow");
    EXPECT_TRUE(reg.KeyExists("\\software\\ORVELLE SYSTEMS LTD")); // parents made, case ignored
    // A relative path goes from the current key.
    ASSERT_TRUE(reg.OpenKey("2.0", true));
    // The relative name "2.0" is appended below the key opened just before.
    EXPECT_EQ(reg.currentPath(), "SOFTWARE\\Orvelle Systems Ltd\\Quillbarrow\\2.0");
    // The other root does not see these keys.
    reg.setRootKey(RootKey::CurrentUser);
    // Only LocalMachine was written, so the CurrentUser root has no SOFTWARE key.
    EXPECT_FALSE(reg.KeyExists("\\SOFTWARE"));
}

TEST_F(RegistryTest, TypedValuesRoundTrip)
{
    ASSERT_TRUE(reg.OpenKey("\\K", true));
    reg.WriteInteger("I", -7);
    reg.WriteBool("B", true);
    reg.WriteFloat("F", 4.2);
    reg.WriteString("S", "text");
    const std::uint8_t bytes[3] = {1, 0, 255};
    reg.WriteBinaryData("Bin", bytes, 3);
    EXPECT_EQ(reg.ReadInteger("I"), -7);
    EXPECT_TRUE(reg.ReadBool("B"));
    EXPECT_EQ(reg.ReadFloat("F"), 4.2);
    // Value names match without regard to case, so "s" reads the value written as "S".
    EXPECT_EQ(reg.ReadString("s"), "text");
    // An integer takes 4 bytes; the string "text" takes 5, its 4 characters plus one more byte.
    EXPECT_EQ(reg.GetDataSize("I"), 4);
    EXPECT_EQ(reg.GetDataSize("F"), 8); // a float is 8 bytes of binary
    EXPECT_EQ(reg.GetDataType("F"), RegDataType::Binary);
    EXPECT_EQ(reg.GetDataSize("S"), 5);
    EXPECT_EQ(reg.GetDataSize("Bin"), 3);
    // A missing value reports -1 instead of throwing.
    EXPECT_EQ(reg.GetDataSize("missing"), -1);
    std::uint8_t out[8] = {};
    // The buffer holds 8 bytes, but the count returned is the 3 bytes stored.
    EXPECT_EQ(reg.ReadBinaryData("Bin", out, sizeof out), 3);
    EXPECT_EQ(std::memcmp(out, bytes, 3), 0);
    // The float's bytes are the double's, little-endian.
    EXPECT_EQ(reg.ReadBinaryData("F", out, 8), 8);
    double d;
    std::memcpy(&d, out, 8);
    EXPECT_EQ(d, 4.2);
    // Names come back sorted, whatever order they were written in.
    EXPECT_EQ(reg.GetValueNames(), (std::vector<std::string>{"B", "Bin", "F", "I", "S"}));
    reg.WriteInteger("I", 9); // overwrite, also with another type
    EXPECT_EQ(reg.ReadInteger("I"), 9);
    reg.WriteString("I", "now text");
    // Writing a new type under an existing name replaces the value's type along with its data.
    EXPECT_EQ(reg.GetDataType("I"), RegDataType::String);
}

TEST_F(RegistryTest, ReadsFailAsTheRegistryClassDoes)
{
    ASSERT_TRUE(reg.OpenKey("\\K", true));
    reg.WriteInteger("Int", 1);
    reg.WriteString("Str", "x");
    reg.WriteString("Empty", "");
    const std::uint8_t four[4] = {1, 2, 3, 4};
    reg.WriteBinaryData("Four", four, 4);
    struct Case
    {
        const char *what;
        std::function<void()> read;
        const char *message; // nullptr: no failure
    };
    // small is shorter than the 4 bytes stored under "Four", and that short read fails as a wrong
    // type instead of copying 2 bytes.
    std::uint8_t small[2];
    std::uint8_t big[16];
    // Reading a missing value throws for integers, bools and floats, but gives "" for strings and
    // 0 for binary data. A float read needs exactly 8 binary bytes, so 4 bytes or an integer are
    // refused.
    const Case cases[] = {
        {"missing integer", [&] { reg.ReadInteger("None"); }, "Failed to get data for 'None'"},
        {"integer of a string", [&] { reg.ReadInteger("Str"); }, "Invalid data type for 'Str'"},
        {"bool of binary", [&] { reg.ReadBool("Four"); }, "Invalid data type for 'Four'"},
        {"missing float", [&] { reg.ReadFloat("None"); }, "Failed to get data for 'None'"},
        {"float of 4 bytes", [&] { reg.ReadFloat("Four"); }, "Invalid data type for 'Four'"},
        {"float of an integer", [&] { reg.ReadFloat("Int"); }, "Invalid data type for 'Int'"},
        {"string of an integer", [&] { reg.ReadString("Int"); }, "Invalid data type for 'Int'"},
        {"missing string", [&] { EXPECT_EQ(reg.ReadString("None"), ""); }, nullptr},
        {"empty string", [&] { EXPECT_EQ(reg.ReadString("Empty"), ""); }, nullptr},
        {"binary into a short buffer",
         [&] { reg.ReadBinaryData("Four", small, 2); },
         "Invalid data type for 'Four'"},
        {"binary of a string",
         [&] { reg.ReadBinaryData("Str", big, 16); },
         "Invalid data type for 'Str'"},
        {"missing binary", [&] { EXPECT_EQ(reg.ReadBinaryData("None", big, 16), 0); }, nullptr},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Cases with no message must run without any exception.
        if (c.message == nullptr) {
            EXPECT_NO_THROW(c.read());
            continue;
        }
        try {
            c.read();
            // Reached only when the read returned normally, which these cases count as a failure.
            ADD_FAILURE() << "no exception";
        } catch (const RegistryError &e) {
            EXPECT_STREQ(e.what(), c.message);
            // Besides the message, each error names its kind, and every case here expects the same
            // kind.
            EXPECT_EQ(e.kind(), "ERegistryException");
        }
    }
}

TEST_F(RegistryTest, WritesNeedAWritableExistingKey)
{
    EXPECT_THROW(reg.WriteInteger("X", 1), RegistryError); // no key open
    ASSERT_TRUE(reg.OpenKey("\\K", true));
    reg.WriteInteger("X", 1);
    // Read-only access still reads, but writes throw and DeleteValue returns false.
    ASSERT_TRUE(reg.OpenKeyReadOnly("\\K"));
    EXPECT_EQ(reg.ReadInteger("X"), 1);
    EXPECT_THROW(reg.WriteInteger("X", 2), RegistryError);
    EXPECT_FALSE(reg.DeleteValue("X"));
    // A key deleted by someone else takes no more values.
    ASSERT_TRUE(reg.OpenKey("\\K", false));
    // A second Registry on the same file deletes the key this one still holds as current.
    Registry other(reg.file());
    ASSERT_TRUE(other.DeleteKey("\\K"));
    EXPECT_THROW(reg.WriteInteger("X", 3), RegistryError);
}

TEST_F(RegistryTest, DeleteKeyTakesSubkeysAndValuesOnly)
{
    ASSERT_TRUE(reg.OpenKey("\\A\\B\\C", true));
    reg.WriteInteger("v", 1);
    ASSERT_TRUE(reg.OpenKey("\\A\\B2", true)); // a sibling whose name starts like B
    reg.WriteInteger("v", 2);
    ASSERT_TRUE(reg.OpenKey("\\A", false));
    // Only direct children are listed, sorted; C under B is not among them.
    EXPECT_EQ(reg.GetKeyNames(), (std::vector<std::string>{"B", "B2"}));
    // The path matches in any case; B goes with its subkey C and C's value, while B2 stays though
    // its name starts with "B".
    EXPECT_TRUE(reg.DeleteKey("\\a\\b"));
    EXPECT_FALSE(reg.KeyExists("\\A\\B\\C"));
    EXPECT_FALSE(reg.KeyExists("\\A\\B"));
    EXPECT_EQ(reg.GetKeyNames(), (std::vector<std::string>{"B2"}));
    ASSERT_TRUE(reg.OpenKey("\\A\\B2", false));
    EXPECT_EQ(reg.ReadInteger("v"), 2);
    // Recreating the key finds none of the old values.
    ASSERT_TRUE(reg.OpenKey("\\A\\B\\C", true));
    // The recreated C is a new, empty key.
    EXPECT_FALSE(reg.ValueExists("v"));
    EXPECT_FALSE(reg.DeleteKey("\\Nothing"));
    EXPECT_FALSE(reg.DeleteKey("\\")); // never the root
}

TEST_F(RegistryTest, ValuesPersistAndAreSharedBetweenThreads)
{
    ASSERT_TRUE(reg.OpenKey("\\Shared", true));
    // The writer opens its own Registry on the same file, with the path captured by value, and
    // writes n0 to n9 twenty times each.
    std::thread writer([path = reg.file()] {
        Registry own(path);
        ASSERT_TRUE(own.OpenKey("\\Shared", false));
        for (int i = 0; i < 200; ++i) {
            std::string name = "n";
            name += std::to_string(i % 10);
            own.WriteInteger(name, i);
        }
    });
    // Meanwhile the main thread lists and reads the names; every value written is a whole i from 0
    // up, so each read must succeed and be at least 0.
    for (int i = 0; i < 200; ++i) {
        auto names = reg.GetValueNames();
        for (const std::string &n : names)
            EXPECT_GE(reg.ReadInteger(n), 0);
    }
    writer.join();
    Registry reopened(reg.file());
    ASSERT_TRUE(reopened.OpenKey("\\Shared", false));
    // The last write to n9 was at i = 199 (199 % 10 = 9), and a Registry opened fresh after the
    // join still reads it from the file.
    EXPECT_EQ(reopened.ReadInteger("n9"), 199);
}

TEST_F(RegistryTest, AliasesAddFindDeleteList)
{
    // The aliases are kept in the same store as reg.
    Aliases aliases(reg);
    EXPECT_FALSE(aliases.exists("Quillbarrow"));
    EXPECT_EQ(aliases.find("Quillbarrow"), std::nullopt);
    aliases.add("Quillbarrow", "/data");
    aliases.add("ASX", "/data/ASX");
    // Names match in any case, so this replaces the target of "ASX" instead of adding a second
    // alias.
    aliases.add("asx", "/data/ASX2"); // the same alias, pointed elsewhere
    EXPECT_TRUE(aliases.exists("QUILLBARROW"));
    EXPECT_EQ(aliases.find("ASX"), "/data/ASX2");
    using List = std::vector<std::pair<std::string, std::string>>;
    // The listing is sorted and keeps the name as first added, "ASX", with the latest target.
    EXPECT_EQ(aliases.list(), (List{{"ASX", "/data/ASX2"}, {"Quillbarrow", "/data"}}));
    // Removal also ignores case: it succeeds once, and the second call finds nothing to remove.
    EXPECT_TRUE(aliases.remove("Asx"));
    EXPECT_FALSE(aliases.remove("Asx"));
    EXPECT_EQ(aliases.list(), (List{{"Quillbarrow", "/data"}}));
    // The alias calls leave reg with no current key.
    EXPECT_FALSE(reg.hasCurrentKey());
}

TEST(RegistryFile, AStoreThatIsNoDatabaseIsNamedAndAReadOnlyOneIsRead)
{
    test::TempDir dir;
    const std::filesystem::path junk = dir / "junk.db", kept = dir / "kept.db";
    // The temporary stream writes the text and closes the file at the end of the statement.
    std::ofstream(junk) << "settings written by something else entirely, long enough to be read";
    try {
        Registry unreadable(junk);
        ADD_FAILURE() << "a file that is no database opened";
    } catch (const DatabaseDamaged &e) {
        // The error message has to contain the path of the file that failed to open.
        EXPECT_NE(std::string(e.what()).find(junk.string()), std::string::npos) << e.what();
    }
    {
        Registry store(kept);
        ASSERT_TRUE(store.OpenKey("\\SOFTWARE\\Quillbarrow", true));
        store.WriteInteger("Port", 6711);
    }
    // The directory is opened to all users and the file left readable by everyone but writable by
    // no one.
    test::openToEveryone(dir.path());
    std::filesystem::permissions(kept,
                                 std::filesystem::perms::owner_read
                                     | std::filesystem::perms::group_read
                                     | std::filesystem::perms::others_read);
    // Under test::runUnprivileged the file can only be read: the store still opens and reads, but
    // a write throws Error.
    test::runUnprivileged([&] {
        Registry store(kept);
        ASSERT_TRUE(store.OpenKey("\\SOFTWARE\\Quillbarrow", false));
        EXPECT_EQ(store.ReadInteger("Port"), 6711);
        EXPECT_THROW(store.WriteInteger("Port", 1), Error);
    });
}

TEST(RegistryLocation, EnvironmentNamesTheFile)
{
    ::setenv("QUILLBARROW_REGISTRY", "/tmp/somewhere/reg.db", 1);
    // When the variable is set, it names the file exactly as given.
    EXPECT_EQ(registryFilePath(), "/tmp/somewhere/reg.db");
    ::unsetenv("QUILLBARROW_REGISTRY");
    ::setenv("XDG_CONFIG_HOME", "/cfg", 1);
    // Without it, the file lies under XDG_CONFIG_HOME in a vendor directory and then a product
    // directory.
    EXPECT_EQ(registryFilePath(), "/cfg/Orvelle Systems Ltd/Quillbarrow/registry.db");
    ::unsetenv("XDG_CONFIG_HOME");
}

} // namespace
} // namespace qb
