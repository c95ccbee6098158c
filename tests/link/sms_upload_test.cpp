// The SMS alert upload's Connect course against the test data server over loopback TCP: the alerts
// after a whole reply, the server's message, the declined question, the failures before and after
// the reply began, the worker started after an upload and the pauses of a slow upload.
#include <gtest/gtest.h>

#include "database/module_fixture_support.h"
#include "database/schema.h"
#include "database/settings_records.h"
#include "link/internet_address.h"
#include "link/request_files.h"
#include "link/sms_upload.h"
#include "link_support.h"
#include "platform/registry.h"
#include "request.h"

namespace qb {
namespace {

using Lines = std::vector<std::string>;
using namespace std::chrono_literals;

// The window's controls as the course leaves them.
class SmsTestWindow final : public test::LinkTestWindow<SmsUploadWindow>
{
public:
    void showUploading() override { state = "uploading"; }
};

class SmsUploadTest : public test::ModuleFixture
{
public:
    SmsUploadTest()
        : test::ModuleFixture(&monotonic)
    {
        hooks = &recordedHooks;
        restart();
        recordedHooks.calls.clear(); // the worker of the start
        addList(50, "ASX", 2);
        addStock("ASX", "BHP");
        addStock("ASX", "RIO");
        // Upload required, confirmed, deletion asked for, message sent.
        addAlert(100, "BHP", 0);
        addAlert(101, "BHP", 1);
        addAlert(102, "RIO", 2);
        addAlert(103, "RIO", 3);
    }

    void addAlert(std::int32_t id, const std::string &abbrev, std::int32_t status)
    {
        test::addSmsAlert(db(), id, abbrev, "ASX", status, 2);
    }

    // One Connect against a server with these options; true after "Download complete".
    bool connect(qbserver::ServerOptions options)
    {
        test::InProcessServer server(std::move(options));
        SmsUploadCourse course(*dm, window, test::kTestTimeouts);
        course.ServerPort = server.port();
        const bool complete = course.Button1Click();
        if (course.decoder().BlocksDecoded > 0 || complete)
            report = server.report();
        return complete;
    }

    std::string statuses()
    {
        return rows("SELECT UNIQUEID, STATUSCODE, STATUS FROM sms ORDER BY UNIQUEID");
    }
    bool requestWritten() const { return std::filesystem::exists(data / kRequestFile); }

    test::SkippingClock monotonic;
    test::RecordingModuleHooks recordedHooks;
    SmsTestWindow window;
    qbserver::SessionReport report;
};

const std::string kBefore = "100,0,Upload Required;101,1,Confirmed;102,2,Delete Upload Reqd;"
                            "103,3,SMS Message Sent;";
const std::string kWaiting = "100,4,Waiting Confirm;101,4,Waiting Confirm;"
                             "102,4,Waiting Confirm;103,4,Waiting Confirm;";

TEST_F(SmsUploadTest, AWholeReplyLeavesTheAlertsTheServerHolds)
{
    dm->MainPFOTable.setFilter("ABBREVPFO = 'BHPASX'");
    ASSERT_EQ(dm->MainPFOTable.RecordCount(), 1);
    qbserver::ServerOptions options;
    options.maxData = 40; // a block ends after every few fields
    options.reply.heldSmsAlerts = {{"RIOASX", 500, "021", 45400.25f, 3.5f, 2.25f, 1},
                                   {"BHPASX", 600, "021", 45400, 1, 1, 4},
                                   {"XYZASX", 700, "021", 45400, 1, 1, 1}};
    ASSERT_TRUE(connect(options));
    EXPECT_EQ(window.texts(),
              (Lines{"Zipping request...",
                     "UpLoading SMS Alerts",
                     "LoadSmsReturn unable to Locate AbbrevPfo XYZASX",
                     "Download complete"}));
    EXPECT_EQ(window.state, "done");
    EXPECT_EQ(report.mode, kPlainModeByte);
    EXPECT_GT(report.replyBlocks, 5u);
    // The request carried each alert's status from before the upload.
    const auto request = std::get<qbserver::SmsRequest>(qbserver::parseRequest(report.request));
    ASSERT_EQ(request.alerts.size(), 4u);
    EXPECT_EQ(request.alerts[2].statusCode, 2);
    // Returned alerts rewritten, the new one added with its stock's list and service; the one whose
    // deletion was asked for and the one returned as waiting are gone.
    EXPECT_EQ(rows("SELECT UNIQUEID, ABBREVPFO, STATUSCODE, STATUS, EXPIRE, STARTGAIN, STOPLOSS, "
                   "PFOCODE, ABBREV, SERVICE FROM sms ORDER BY UNIQUEID"),
              "100,BHPASX,1,Confirmed,45360,12.5,9.25,ASX,BHP,2;"
              "101,BHPASX,1,Confirmed,45360,12.5,9.25,ASX,BHP,2;"
              "103,RIOASX,3,SMS Message Sent,45360,12.5,9.25,ASX,RIO,2;"
              "500,RIOASX,1,Confirmed,45400.25,3.5,2.25,ASX,RIO,2;");
    EXPECT_EQ(dm->MainPFOTable.RecordCount(), 2); // the filter cleared
    EXPECT_EQ(LoadInternetAddress(*dm), "127.0.0.1");
}

TEST_F(SmsUploadTest, TheWorkerIsStartedOnlyWhenNoneRuns)
{
    ASSERT_TRUE(connect({}));
    EXPECT_EQ(recordedHooks.calls, Lines{}); // the worker of the start still runs

    dm->StopBackGroundLoadAndWait();
    addAlert(104, "BHP", 0);
    ASSERT_TRUE(connect({}));
    EXPECT_EQ(recordedHooks.calls, Lines{"start worker"});
}

TEST_F(SmsUploadTest, TheServersMessageLeavesEveryAlertWaiting)
{
    qbserver::ServerOptions options;
    options.reply.message = "Your subscription has expired";
    EXPECT_FALSE(connect(options));
    EXPECT_EQ(window.texts(),
              (Lines{"Zipping request...",
                     "UpLoading SMS Alerts",
                     "Your subscription has expired",
                     "Complete with errors..."}));
    EXPECT_EQ(statuses(), kWaiting);
    EXPECT_EQ(window.state, "done");
}

TEST_F(SmsUploadTest, CancelInTheQuestionChangesNothing)
{
    dm->MainPFOTable.setFilter("ABBREVPFO = 'BHPASX'");
    ASSERT_EQ(dm->MainPFOTable.RecordCount(), 1);
    notifier.script({Answer::Cancel});
    SmsUploadCourse course(*dm, window, test::kTestTimeouts);
    EXPECT_FALSE(course.Button1Click());
    ASSERT_EQ(notifier.messages().size(), 1u);
    EXPECT_EQ(notifier.messages()[0].caption, "Internet Download");
    EXPECT_EQ(notifier.messages()[0].text,
              "Please connect to the internet and click 'Ok' when the connection is established");
    EXPECT_EQ(window.texts(), Lines{});
    EXPECT_FALSE(requestWritten());
    EXPECT_EQ(statuses(), kBefore);
    EXPECT_EQ(dm->MainPFOTable.RecordCount(), 2); // the filter cleared
    EXPECT_EQ(window.state, "done");
}

TEST_F(SmsUploadTest, FailuresBeforeTheReplyGiveTheAlertsTheirStatusBack)
{
    struct Case
    {
        const char *name;
        std::string address;
        std::vector<qbserver::Fault> faults;
        std::string firstFailureLine;
        std::string rows;
    };
    const std::vector<Case> cases = {
        {"empty address", "", {}, "Exception type ", kBefore},
        {"no first reply byte",
         "127.0.0.1",
         {qbserver::parseFault("no-first-byte")},
         "The Quillbarrow server is not responding quickly enough",
         kBefore},
        // The reply began: the alerts wait for the next upload.
        {"second block broken",
         "127.0.0.1",
         {qbserver::parseFault("crc-high@1")},
         "CRC failure",
         kWaiting},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        window.address = c.address;
        qbserver::ServerOptions options;
        options.maxData = 40;
        options.faults = c.faults;
        EXPECT_FALSE(connect(options));
        const Lines texts = window.texts();
        ASSERT_GE(texts.size(), 3u);
        EXPECT_EQ(texts.back(), "Complete with errors...");
        bool found = false;
        for (const std::string &text : texts)
            found = found || text.starts_with(c.firstFailureLine);
        EXPECT_TRUE(found);
        EXPECT_EQ(statuses(), c.rows);
        // Set the statuses back for the next case.
        db().exec("DELETE FROM sms");
        addAlert(100, "BHP", 0);
        addAlert(101, "BHP", 1);
        addAlert(102, "RIO", 2);
        addAlert(103, "RIO", 3);
        notifier.clear();
    }
}

TEST_F(SmsUploadTest, ARefusedConnectionIsLoggedAndTheStatusesComeBack)
{
    const test::RefusingPort refusing;
    SmsUploadCourse course(*dm, window, test::kTestTimeouts);
    course.ServerPort = refusing.port();
    EXPECT_FALSE(course.Button1Click());
    EXPECT_EQ(window.texts(),
              (Lines{"Zipping request...",
                     "Error - Connection Refused. Probably there are too many other users "
                     "connected to Quillbarrow",
                     "try again shortly...",
                     "Complete with errors..."}));
    EXPECT_EQ(statuses(), kBefore);
}

TEST_F(SmsUploadTest, ASlowUploadPausesAfterEveryBlock)
{
    // Enough alerts for a request of several blocks.
    for (int id = 200; id < 260; ++id)
        addAlert(id, "BHP", 0);
    for (const int delay : {300, 0}) {
        SCOPED_TRACE(delay);
        ASSERT_TRUE(SetUploadDelay(registry, delay));
        const auto before = monotonic.skipped();
        ASSERT_TRUE(connect({}));
        EXPECT_EQ(report.mode, kPlainModeByte);
        ASSERT_GE(report.requestBlocks, 2u);
        const auto paused = monotonic.skipped() - before;
        // Each pause ends once its time has passed on the clock, which also runs on its own.
        if (delay == 0)
            EXPECT_LT(paused, 100ms);
        else
            EXPECT_GE(paused, (300ms - 5ms) * report.requestBlocks);
    }
}

} // namespace
} // namespace qb
