// The account number and the data version in a real settings store.
#include "database/data_version.h"

#include <gtest/gtest.h>

#include <optional>

#include "database/registry_keys.h"
#include "database/settings_support.h"
#include "platform/notifier.h"
#include "platform/registry.h"
#include "temp_dir.h"

namespace qb {
namespace {

// gtest builds a new fixture for each test, so every test gets its own TempDir and registry file,
// and no stored values pass between tests.
class DataVersionTest : public ::testing::Test
{
protected:
    // Both helpers set the LocalMachine root first because the root is state kept on reg between
    // calls.
    bool productKeyExists()
    {
        reg.setRootKey(RootKey::LocalMachine);
        return reg.KeyExists(kProductKey);
    }
    void openProductKey()
    {
        reg.setRootKey(RootKey::LocalMachine);
        // ASSERT_TRUE inside a void helper returns only from the helper, so the calling test goes
        // on after a failure.
        ASSERT_TRUE(reg.OpenKey(kProductKey, true));
    }

    test::TempDir dir;
    // Declared after dir because members are built in declaration order, and reg needs dir's path.
    Registry reg{dir / "registry.db"};
    RecordingNotifier notifier;
};

TEST_F(DataVersionTest, AccountId)
{
    EXPECT_EQ(GetAccountId(reg), 0);
    EXPECT_FALSE(productKeyExists()); // not created by reading
    EXPECT_TRUE(SetAccountId(reg, 123456));
    EXPECT_EQ(GetAccountId(reg), 123456);
    // The key is opened for writing so that the id can be replaced by text with the same digits.
    openProductKey();
    reg.WriteString("Id", "123456");
    EXPECT_EQ(GetAccountId(reg), 0); // not an integer
}

// 4.2 stored as a float reads back below 4.2 as a double, so it is written at every call.
constexpr double kStoredCurrentVersion = static_cast<double>(4.2f);

TEST_F(DataVersionTest, VersionFoundAndVersionStored)
{
    // Missing writes no Version value, AsFloat writes stored as a float, and AsText writes the
    // text "4.5".
    enum Stored { Missing, AsFloat, AsText };
    struct Case
    {
        const char *name;
        std::optional<std::int32_t> account;
        Stored kind;
        double stored;
        // What GetVersion gives. It is 0 for a missing, zero or negative account, and 2 for a
        // valid account whose version is missing or unreadable.
        float returned;
        // The Version value read back afterwards. Only 4.5, which is newer than the current
        // version, is left as it was.
        double storedAfter;
    } cases[] = {
        {"no account", std::nullopt, Missing, 0, 0.0f, kStoredCurrentVersion},
        {"account 0", 0, AsFloat, 3.0, 0.0f, kStoredCurrentVersion},
        {"negative account", -7, AsFloat, 3.0, 0.0f, kStoredCurrentVersion},
        {"no version", 42, Missing, 0, 2.0f, kStoredCurrentVersion},
        {"version not a float", 42, AsText, 0, 2.0f, kStoredCurrentVersion},
        {"version beyond a float", 42, AsFloat, 1e300, 2.0f, kStoredCurrentVersion},
        {"older version returned once", 42, AsFloat, 3.5, 3.5f, kStoredCurrentVersion},
        {"4.15 as a double", 42, AsFloat, 4.15, 4.15f, kStoredCurrentVersion},
        {"current version", 42, AsFloat, kStoredCurrentVersion, 4.2f, kStoredCurrentVersion},
        {"newer version kept", 42, AsFloat, 4.5, 4.5f, 4.5},
    };
    for (const Case &c : cases) {
        reg.setRootKey(RootKey::LocalMachine);
        // The key is deleted so that each case starts without the previous case's account or
        // version.
        reg.DeleteKey(kProductKey);
        if (c.account) {
            ASSERT_TRUE(SetAccountId(reg, *c.account));
        }
        if (c.kind != Missing) {
            openProductKey();
            if (c.kind == AsFloat)
                reg.WriteFloat("Version", c.stored);
            if (c.kind == AsText)
                reg.WriteString("Version", "4.5");
        }
        // In "older version returned once", the stored 3.5 is returned, and Version then reads
        // kStoredCurrentVersion.
        EXPECT_EQ(GetVersion(reg, notifier), c.returned) << c.name;
        openProductKey();
        EXPECT_EQ(reg.ReadFloat("Version"), c.storedAfter) << c.name;
    }
    // No case reports a message, not even the unreadable or out-of-range versions.
    EXPECT_TRUE(notifier.messages().empty());
}

TEST_F(DataVersionTest, AFailingStoreIsReportedAndGivesZero)
{
    ASSERT_TRUE(SetAccountId(reg, 42));
    test::breakSettingsStore(reg.file());
    EXPECT_EQ(GetAccountId(reg), 0);
    EXPECT_FALSE(SetAccountId(reg, 42));
    EXPECT_EQ(GetVersion(reg, notifier), 0.0f);
    // Only GetVersion reports; the failed account read and write add no message.
    ASSERT_EQ(notifier.messages().size(), 1u);
    const auto &message = notifier.messages()[0];
    EXPECT_EQ(message.kind, MessageKind::Error);
    EXPECT_EQ(message.caption, "Error Setting Version - Returning to Defaults");
    // rfind with position 0 equals 0 only when the text begins with the prefix, so the rest of the
    // message is left unchecked.
    EXPECT_EQ(message.text.rfind("Exception type DatabaseError returned error message: ", 0), 0u)
        << message.text;
}

} // namespace
} // namespace qb
