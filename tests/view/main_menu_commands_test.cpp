// The upload delay switch in a real settings store and the guarantee of a portfolio name update over a
// running data module.
#include "view/main_menu_commands.h"

#include <gtest/gtest.h>

#include "database/module_fixture_support.h"
#include "database/registry_keys.h"
#include "database/settings_records.h"

namespace qb {
namespace {

class MainMenuCommandsTest : public test::ModuleFixture
{};

TEST_F(MainMenuCommandsTest, UploadDelaySwitchesBetween300And0)
{
    // A value that was never stored reads as 0.
    ASSERT_EQ(GetUploadDelay(registry), 0); // missing
    EXPECT_TRUE(ToggleUploadDelay(registry));
    EXPECT_EQ(GetUploadDelay(registry), 300);
    EXPECT_FALSE(ToggleUploadDelay(registry));
    EXPECT_EQ(GetUploadDelay(registry), 0);

    // A stored -4 is neither 0 nor 300, and toggling it reports true.
    ASSERT_TRUE(SetUploadDelay(registry, -4));
    EXPECT_TRUE(ToggleUploadDelay(registry));
}

TEST_F(MainMenuCommandsTest, UploadDelayCheckFollowsWhatIsStored)
{
    // Without the product key nothing can be written, so the item stays unchecked.
    registry.setRootKey(RootKey::LocalMachine);
    // With the product key deleted, the toggle cannot write. It reports false, and the delay still
    // reads 0.
    ASSERT_TRUE(registry.DeleteKey(kProductKey));
    EXPECT_FALSE(ToggleUploadDelay(registry));
    EXPECT_EQ(GetUploadDelay(registry), 0);
}

TEST_F(MainMenuCommandsTest, GuaranteeMovesEveryServiceAndDelistedListBack)
{
    db().exec("DELETE FROM PFOList");
    addList(1, "ASX", 1);
    addList(2, "1ZASX", 0);
    addList(3, "P001", -2);
    addList(4, "S001", -3);
    db().exec("UPDATE PFOList SET RECEIVED = 45000.25 WHERE CODE <> '1ZASX'");
    // Positions the module's cursor before the update, so the Locate below shows whether it sees
    // rows written afterwards.
    dm->PFOListTable.First();

    GuaranteePortfolioNameUpdate(*dm);
    // ASX moves back 365 days, from 45000.25 to 44635.25. 1ZASX was left out of the date update
    // and ends at -365. The portfolio and the selection list keep their dates.
    EXPECT_EQ(rows("SELECT CODE, RECEIVED FROM PFOList ORDER BY PFOINDEX"),
              "ASX,44635.25;1ZASX,-365;P001,45000.25;S001,45000.25;");
    ASSERT_EQ(messages().size(), 1u);
    // The success message is a warning.
    EXPECT_EQ(notifier.messages()[0].kind, MessageKind::Warning);
    EXPECT_EQ(
        messages()[0],
        "Guarantee Portfolio Name Update: The next time you connect to the Quillbarrow server, "
        "Quillbarrow supplied portfolios will be updated.");
    // The list table's cursor sees the new dates.
    ASSERT_TRUE(dm->PFOListTable.Locate("CODE", {Value("ASX")}));
    EXPECT_EQ(dm->PFOListTable.FieldByName("RECEIVED").asFloat(), 44635.25);
}

TEST_F(MainMenuCommandsTest, GuaranteeWithoutSuppliedListsChangesNothing)
{
    db().exec("DELETE FROM PFOList");
    addList(3, "P001", -2);
    GuaranteePortfolioNameUpdate(*dm);
    ASSERT_EQ(messages().size(), 1u);
    // With only portfolios present, nothing qualifies and the message is an error.
    EXPECT_EQ(notifier.messages()[0].kind, MessageKind::Error);
    EXPECT_EQ(
        messages()[0],
        "Guarantee Portfolio Name Update: No Quillbarrow supplied portfolios present. Connect "
        "to the internet and download new data");
}

TEST_F(MainMenuCommandsTest, GuaranteeFailureChangesNothing)
{
    db().exec("DELETE FROM PFOList");
    addList(1, "ASX", 1);
    addList(2, "NZSE", 2);
    db().exec("UPDATE PFOList SET RECEIVED = 45000");
    // The second row's update fails: the first must not stay changed.
    db().exec("CREATE TRIGGER refuse BEFORE UPDATE ON PFOList WHEN OLD.CODE = 'NZSE' "
              "BEGIN SELECT RAISE(ABORT, 'refused'); END");
    GuaranteePortfolioNameUpdate(*dm);
    // ASX keeps 45000 as well, so the change to the first row is undone when the NZSE row is
    // refused.
    EXPECT_EQ(rows("SELECT CODE, RECEIVED FROM PFOList ORDER BY PFOINDEX"), "ASX,45000;NZSE,45000;");
    ASSERT_EQ(messages().size(), 1u);
    // rfind from position 0 checks only that the message starts with this text. The rest comes
    // from the database's error.
    EXPECT_EQ(messages()[0].rfind("Guarantee Portfolio Name Update: Exception type ", 0), 0u)
        << messages()[0];
}

} // namespace
} // namespace qb
