// The SMS alert dialog's levels and store: the telephone number joined as typed and remembered only
// once an alert is stored.
#include "view/new_sms_alert.h"

#include <gtest/gtest.h>

#include "database/module_fixture_support.h"
#include "database/settings_records.h"

namespace qb {
namespace {

class NewSmsAlertTest : public test::ModuleFixture
{
protected:
    void SetUp() override
    {
        // Clearing PFOList and adding list ASX with BHP leaves BHPASX, the abbreviation joined
        // with the list code, as the only stock an alert can name.
        db().exec("DELETE FROM PFOList");
        addList(1, "ASX", 1);
        addStock("ASX", "BHP", "BHP Billiton");
    }
};

TEST_F(NewSmsAlertTest, LevelsAsPlainText)
{
    // With no levels stored both texts are empty; after the update 1.25 and 40 come back as plain
    // numbers without trailing zeros.
    EXPECT_EQ(smsLevelTexts(*dm, "BHPASX").stopLoss, "");
    EXPECT_EQ(smsLevelTexts(*dm, "BHPASX").startGain, "");
    db().exec("UPDATE mainPFO SET STOPLOSS = 1.25, STARTGAIN = 40");
    EXPECT_EQ(smsLevelTexts(*dm, "BHPASX").stopLoss, "1.25");
    EXPECT_EQ(smsLevelTexts(*dm, "BHPASX").startGain, "40");
}

TEST_F(NewSmsAlertTest, TheNumberIsKeptOnlyAfterAStoredAlert)
{
    EXPECT_EQ(GetSmsCountryCode(registry), "61");
    // XYZASX names no stock, so the add fails, reports two messages, and leaves the remembered
    // country code 61 and the sample phone as they were.
    EXPECT_FALSE(AddSmsAlert(*dm, "XYZASX", "64", "21 555", "2", "1"));
    EXPECT_EQ(
        messages(),
        (std::vector<std::string>{"Error in Loading SMS Alert: Unable to locate PfoCode: XYZASX",
                                  "Sms Alert: Error Adding XYZASX"}));
    EXPECT_EQ(GetSmsCountryCode(registry), "61");
    EXPECT_EQ(GetSmsPhone(registry), GetSmsSamplePhone(registry));

    // Clearing the notifier keeps the failure's messages out of the success check below.
    notifier.clear();
    // The fourth and fifth arguments land in STARTGAIN and STOPLOSS, and the phone is stored as
    // the country code joined to the number: 64 and 21 555 give 6421 555.
    EXPECT_TRUE(AddSmsAlert(*dm, "BHPASX", "64", "21 555", "42.5", "38"));
    EXPECT_EQ(messages(), (std::vector<std::string>{"Sms Alert: Successfully Added BHPASX"}));
    EXPECT_EQ(rows("SELECT ABBREVPFO, SMSPHONE, STARTGAIN, STOPLOSS FROM sms"),
              "BHPASX,6421 555,42.5,38;");
    EXPECT_EQ(GetSmsCountryCode(registry), "64");
    EXPECT_EQ(GetSmsPhone(registry), "21 555");
}

} // namespace
} // namespace qb
