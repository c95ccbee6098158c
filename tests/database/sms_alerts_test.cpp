// The SMS alert store: identifiers from the clock, the stored alert, status texts, and the statuses
// around an upload.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "database/schema.h"
#include "database/sms_alert_store.h"
#include "module_fixture_support.h"

namespace qb {
namespace {

// BHP is on ASX, whose list exists, and SAB is on JSE, whose list does not.
class SmsAlertsTest : public test::ModuleFixture
{
public:
    SmsAlertsTest()
    {
        addStock("ASX", "BHP");
        addStock("JSE", "SAB"); // its list is not in PFOList
    }
    std::string alerts()
    {
        return rows("SELECT UNIQUEID, STATUSCODE, STATUS FROM sms ORDER BY UNIQUEID");
    }
    // Inserts an alert directly, with the status text matching its code.
    void addAlert(std::int64_t id, int statusCode)
    {
        Statement(
            db(),
            "INSERT INTO sms(UNIQUEID, ABBREVPFO, STATUSCODE, STATUS) VALUES(:i, 'BHPASX', :c, :s)")
            .bind(":i", Value(id))
            .bind(":c", Value(statusCode))
            .bind(":s", Value(std::string(smsStatusText(statusCode))))
            .run();
    }
};

TEST_F(SmsAlertsTest, IdentifiersCountThousandthsOfADayFromTheMonthsStart)
{
    struct Case
    {
        DayNumber moment;
        std::vector<std::int64_t> ids; // of the alerts made at that moment, one after the other
    };
    // An identifier is the time since the start of the month in thousandths of a day: 1 March
    // 06:00 gives 250, and 3 March noon gives 2.5 days, or 2500. Alerts made at the same moment
    // count down from there.
    const std::vector<Case> cases = {
        {dayNumberFromDate(2024, 3, 1) + 0.25, {250}},
        {dayNumberFromDate(2024, 3, 3) + 0.5, {2500, 2499, 2498}},
        {dayNumberFromDate(2024, 3, 5) + (10 * 60 + 48) / 1440.0, {4450}}, // 4.45 days, not 4449
        {dayNumberFromDate(2024, 2, 29) + 0.9999, {28999}},
        {dayNumberFromDate(2024, 4, 1), {0}},
    };
    // 28.9999 days gives 28999, so the fraction is cut rather than rounded up. Yet 10:48 on 5
    // March must give 4450, though 0.45 of a day may fall just below it in binary.
    for (const Case &c : cases) {
        db().exec("DELETE FROM sms");
        clock.set(c.moment);
        for (std::size_t i = 0; i < c.ids.size(); ++i)
            ASSERT_TRUE(dm->NewSmsAlert("BHPASX", "021", "1", "2"));
        std::string expected;
        // The identifiers are listed in creation order but the rows sort ascending, so the
        // expectation is built in reverse.
        for (auto it = c.ids.rbegin(); it != c.ids.rend(); ++it)
            expected += std::to_string(*it) + ";";
        EXPECT_EQ(rows("SELECT UNIQUEID FROM sms ORDER BY UNIQUEID"), expected) << c.moment;
    }
}

TEST_F(SmsAlertsTest, AlertsMadeAtOnceByOtherProgramsTakeIdentifiersOfTheirOwn)
{
    // Each "program" has its own connection and the same clock: each must store its alert.
    constexpr int kPrograms = 8;
    std::atomic<int> stored{0};
    std::vector<std::thread> programs;
    for (int i = 0; i < kPrograms; ++i)
        programs.emplace_back([&] {
            // Each thread opens its own connection to the same file and calls the store directly
            // with the shared clock, so all eight ask for an identifier at the same moment.
            Database own(db().file());
            RecordingNotifier messages;
            if (SmsAlertStore(own, messages).add("BHPASX", "021", "1", "2", clock, dm->locale()))
                ++stored;
        });
    for (std::thread &program : programs)
        program.join();
    EXPECT_EQ(stored, kPrograms);
    // Eight distinct identifiers show that no two threads took the same one.
    EXPECT_EQ(rows("SELECT count(DISTINCT UNIQUEID) FROM sms"), std::to_string(kPrograms) + ";");
}

TEST_F(SmsAlertsTest, AnAlertKeepsItsStockListAndLevels)
{
    ASSERT_TRUE(dm->NewSmsAlert("BHPASX", "+64 21 555 0101", "12.345", "abc"));
    ASSERT_TRUE(dm->NewSmsAlert("BHPASX", "021", " 1e2 ", "-0.00005"));
    // The rows sort descending because the second alert, made at the same moment, gets the lower
    // identifier. "12.345" is kept and " 1e2 " reads as 100. "abc" and "-0.00005" are stored as 0
    // with no message. List code, service and short code come from the stock.
    EXPECT_EQ(rows("SELECT ABBREVPFO, STARTGAIN, STOPLOSS, EXPIRE, STATUS, STATUSCODE, SMSPHONE, "
                   "PFOCODE, SERVICE, "
                   "ABBREV FROM sms ORDER BY UNIQUEID DESC"),
              "BHPASX,12.345,0,45363,Upload Required,0,+64 21 555 0101,ASX,2,BHP;"
              "BHPASX,100,0,45363,Upload Required,0,021,ASX,2,BHP;");
    EXPECT_TRUE(notifier.messages().empty());
}

TEST_F(SmsAlertsTest, AStockOrListThatIsMissingStoresNothing)
{
    EXPECT_FALSE(dm->NewSmsAlert("XYZASX", "021", "1", "2"));
    EXPECT_FALSE(dm->NewSmsAlert("SABJSE", "021", "1", "2"));
    // A missing stock and a missing list give different messages, and neither stores a row.
    EXPECT_EQ(
        messages(),
        (std::vector<std::string>{"Error in Loading SMS Alert: Unable to locate PfoCode: XYZASX",
                                  "Error in Loading SMS Alert: Unable to locate JSE"}));
    EXPECT_EQ(alerts(), "");
}

TEST_F(SmsAlertsTest, StatusTexts)
{
    const std::vector<std::pair<int, const char *>> cases = {{0, "Upload Required"},
                                                             {1, "Confirmed"},
                                                             {2, "Delete Upload Reqd"},
                                                             {3, "SMS Message Sent"},
                                                             {4, "Waiting Confirm"},
                                                             {5, "Unknown"},
                                                             {-1, "Unknown"}};
    for (const auto &[code, text] : cases)
        EXPECT_EQ(dm->GetSmsStatusText(code), text) << code;
}

TEST_F(SmsAlertsTest, AnUploadMarksEveryAlertAndRestoresOrRemovesThem)
{
    addAlert(10, 0);
    addAlert(11, 1);
    addAlert(12, 2);
    const std::string before = alerts();

    // The upload failed before the server answered: every alert is as it was.
    ASSERT_TRUE(dm->SetSmsWaitConfirm());
    // Marking sets every alert to 4, whatever its code, confirmed ones included.
    EXPECT_EQ(alerts(), "10,4,Waiting Confirm;11,4,Waiting Confirm;12,4,Waiting Confirm;");
    // Restoring puts each alert back to the code it had before marking.
    ASSERT_TRUE(dm->RestoreSmsWaitConfirm());
    EXPECT_EQ(alerts(), before);

    // The server answered for 11 only: the alerts it did not take are removed.
    ASSERT_TRUE(dm->SetSmsWaitConfirm());
    // This update stands for the server confirming alert 11.
    db().exec("UPDATE sms SET STATUSCODE = 1, STATUS = 'Confirmed' WHERE UNIQUEID = 11");
    // Deleting removes the alerts still at 4 and leaves the confirmed one. The SmsTable cursor
    // also sees a single row.
    ASSERT_TRUE(dm->DeleteSmsWaitConfirm());
    EXPECT_EQ(alerts(), "11,1,Confirmed;");
    EXPECT_EQ(dm->SmsTable.RecordCount(), 1);
    ASSERT_TRUE(dm->RestoreSmsWaitConfirm()); // nothing is left to restore
    EXPECT_EQ(alerts(), "11,1,Confirmed;");
    EXPECT_TRUE(notifier.messages().empty());
}

TEST_F(SmsAlertsTest, MarkingForUploadIsAllOrNothing)
{
    addAlert(10, 0);
    addAlert(11, 1);
    addAlert(12, 3);
    // The trigger refuses only alert 12, so the unchanged alerts 10 and 11 show the marking is
    // undone as a whole, with one message.
    db().exec("CREATE TRIGGER refuse BEFORE UPDATE ON sms WHEN OLD.UNIQUEID = 12 BEGIN SELECT "
              "RAISE(ABORT, 'refused'); END");
    const std::string before = alerts();
    EXPECT_FALSE(dm->SetSmsWaitConfirm());
    EXPECT_EQ(alerts(), before);
    ASSERT_EQ(notifier.messages().size(), 1u);
    EXPECT_EQ(notifier.messages()[0].caption, "Error in SetSmsWaitConfirm");
}

TEST_F(SmsAlertsTest, MarkingForDeletionFindsTheAlertByItsIdentifier)
{
    addAlert(10, 1);
    addAlert(11, 1);
    dm->SetSmsDeleteUploadReqd(11);
    // An identifier with no alert changes nothing and raises no message.
    dm->SetSmsDeleteUploadReqd(99);
    EXPECT_EQ(alerts(), "10,1,Confirmed;11,2,Delete Upload Reqd;");
    EXPECT_TRUE(notifier.messages().empty());
}

} // namespace
} // namespace qb
