// The lock of the maintenance menu: the stored password hash, the day's code, and the whole rule with
// settings missing, wrong letter case and entries that are no number.
#include <gtest/gtest.h>

#include "database/registry_keys.h"
#include "maintenance/maintenance_lock.h"
#include "platform/registry.h"
#include "temp_dir.h"

namespace qb {
namespace {

// The 0.4 puts the moment inside the day; kToday + 1 falls on the next date, whose code must
// differ.
const DayNumber kToday = dayNumberFromDate(2026, 12, 15) + 0.4;

TEST(MaintenanceLockTest, TheHashHoldsNoClearTextAndMatchesOnlyItsPassword)
{
    // 1000 is the iteration count, and it shows up as the second field of the stored text.
    const std::string stored = hashMaintenancePassword("Secret7", 1000);
    EXPECT_TRUE(stored.starts_with("pbkdf2-sha256$1000$"));
    EXPECT_EQ(stored.find("Secret7"), std::string::npos);
    // The same password hashed twice gives two different texts, so matching has to read the salt
    // back from the stored text.
    EXPECT_NE(stored, hashMaintenancePassword("Secret7", 1000)); // salted
    EXPECT_TRUE(passwordMatches(stored, "Secret7"));
    // Each wrong entry is refused: other letter cases, a shorter or longer password, and the empty
    // entry.
    for (const char *wrong : {"secret7", "SECRET7", "Secret", "Secret77", ""})
        EXPECT_FALSE(passwordMatches(stored, wrong)) << wrong;
    // These must be refused rather than matched: an empty text, a field missing, another scheme, a
    // count that is no number or is zero, and a salt that is not hex.
    for (const char *damaged : {"",
                                "pbkdf2-sha256$1000$00",
                                "md5$1000$00$00",
                                "pbkdf2-sha256$x$00$00",
                                "pbkdf2-sha256$0$00$00",
                                "pbkdf2-sha256$1000$0g$00"})
        EXPECT_FALSE(passwordMatches(damaged, "Secret7")) << damaged;
}

TEST(MaintenanceLockTest, TheDayCodeIsTheKeyedHashOfTheDate)
{
    // HMAC-SHA256("key", "20261215") begins 0xb0267305; the top bit cleared.
    EXPECT_EQ(maintenanceDayCode("key", kToday), 0x30267305);
    EXPECT_NE(maintenanceDayCode("key", kToday + 1), maintenanceDayCode("key", kToday));
    EXPECT_NE(maintenanceDayCode("other", kToday), maintenanceDayCode("key", kToday));
    // An empty key gives no code at all, so no code can open the menu while the key is empty.
    EXPECT_EQ(maintenanceDayCode("", kToday), std::nullopt);
}

TEST(MaintenanceLockTest, TheRuleAcceptsThePasswordOrTheDaysCodeOnly)
{
    test::TempDir dir;
    Registry registry(dir / "registry.db");
    // Nothing stored: nothing opens the menu.
    EXPECT_FALSE(maintenanceEntryAccepted(registry, "", kToday));
    // With nothing stored, not even "0" is accepted, though an unset code might be taken for 0.
    EXPECT_FALSE(maintenanceEntryAccepted(registry, "0", kToday));

    ASSERT_TRUE(storeMaintenancePassword(registry, "Secret7"));
    ASSERT_TRUE(writeInKey(registry, kProductKey, false, [&] {
        registry.WriteString(kMaintenanceCodeKeyValue, "key");
    }));
    // The code is entered as its decimal text.
    const std::string code = std::to_string(*maintenanceDayCode("key", kToday));
    struct Case
    {
        std::string entry;
        bool accepted;
    };
    // A leading plus still reads as the same number; a trailing blank, an added digit, another
    // day's code, letters and a number too large for the code are all refused.
    for (const Case &c : {Case{"Secret7", true},
                          Case{"secret7", false},
                          Case{code, true},
                          Case{"+" + code, true},
                          Case{code + " ", false},
                          Case{code + "0", false},
                          Case{std::to_string(*maintenanceDayCode("key", kToday + 1)), false},
                          Case{"abc", false},
                          Case{"99999999999", false},
                          Case{"", false}})
        EXPECT_EQ(maintenanceEntryAccepted(registry, c.entry, kToday), c.accepted) << c.entry;
}

} // namespace
} // namespace qb
