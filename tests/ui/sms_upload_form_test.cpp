// The SMS alert upload window as the user meets it: the alerts in a grid that cannot be edited, an
// upload to the test data server over loopback TCP with Cancel doing nothing meanwhile, a declined
// question; the main window's command; their pictures.
#include "ui/link/sms_upload_form.h"

#include <gtest/gtest.h>

#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include "database/registry_keys.h"
#include "database/schema.h"
#include "dialog_support.h"
#include "link/link_support.h"
#include "ui/qdb_grid.h"

namespace qb::ui {
namespace {

using test::column;
using test::logTexts;

class SmsUploadFormTest : public test::DialogFixture
{
protected:
    void SetUp() override
    {
        addStock("ASX", "RIO");
        addStock("NZSE", "AIR");
        qb::test::addSmsAlert(db(), 7, "RIO", "ASX", 0);
        qb::test::addSmsAlert(db(), 9, "AIR", "NZSE", 1);
    }
};

TEST_F(SmsUploadFormTest, TheAlertsAreShownAndUploaded)
{
    qb::test::InProcessServer server({});
    TSmsUploadForm form(*dm);
    form.setServerPort(server.port());
    showAndShoot(form, "sms-upload-alerts");
    EXPECT_EQ(form.windowTitle(), "SMS Alert Upload to the Quillbarrow Server");
    EXPECT_FALSE(form.ListBox1->isVisible());
    EXPECT_EQ(form.Edit1->text(), "localhost"); // no address file: the default, no box
    QAbstractItemModel &grid = *form.DBGrid1->model();
    EXPECT_EQ(column(grid, 0), (QStringList{"AIRNZSE", "RIOASX"}));
    EXPECT_EQ(column(grid, 5), (QStringList{"Confirmed", "Upload Required"}));
    EXPECT_FALSE(grid.flags(grid.index(0, 5)) & Qt::ItemIsEditable);

    form.Edit1->setText("127.0.0.1");
    // A Cancel while the upload runs does nothing.
    QTimer::singleShot(0, &form, [&] {
        EXPECT_TRUE(form.uploading());
        QTest::mouseClick(form.CancelBtn, Qt::LeftButton);
    });
    QTest::mouseClick(form.Button1, Qt::LeftButton);
    server.report();
    showAndShoot(form, "sms-upload-done");
    EXPECT_TRUE(form.isVisible());
    EXPECT_TRUE(form.ListBox1->isVisible());
    EXPECT_FALSE(form.DBGrid1->isVisible());
    EXPECT_FALSE(form.Button1->isVisible());
    EXPECT_FALSE(form.Button2->isVisible());
    EXPECT_EQ(form.CancelBtn->text(), "Close");
    EXPECT_EQ(logTexts(*form.ListBox1).last(), "Download complete");
    // Both alerts confirmed by the server.
    EXPECT_EQ(rows("SELECT UNIQUEID, STATUSCODE FROM sms ORDER BY UNIQUEID"), "7,1;9,1;");
    // The grid is not read again.
    EXPECT_EQ(column(grid, 5), (QStringList{"Confirmed", "Upload Required"}));
    QTest::mouseClick(form.CancelBtn, Qt::LeftButton);
    EXPECT_FALSE(form.isVisible());
    EXPECT_EQ(form.result(), QDialog::Rejected);
}

TEST_F(SmsUploadFormTest, DecliningTheQuestionLeavesAnEmptyLogAndClose)
{
    notifier.script({Answer::Cancel});
    TSmsUploadForm form(*dm);
    form.show();
    form.ListBox1->addItem("an old line");
    QTest::mouseClick(form.Button1, Qt::LeftButton);
    EXPECT_EQ(form.ListBox1->count(), 0);
    EXPECT_TRUE(form.ListBox1->isVisible());
    EXPECT_EQ(form.CancelBtn->text(), "Close");
    EXPECT_FALSE(std::filesystem::exists(data / "quill.tx"));
    EXPECT_EQ(rows("SELECT UNIQUEID, STATUSCODE FROM sms ORDER BY UNIQUEID"), "7,0;9,1;");
}

TEST_F(SmsUploadFormTest, AnUnreadableAddressFileSaysSo)
{
    // A directory where the address file should be cannot be read.
    std::filesystem::create_directory(data / "inet.dat");
    TSmsUploadForm form(*dm);
    form.show();
    EXPECT_EQ(form.Edit1->text(), "");
    EXPECT_EQ(
        messages(),
        (std::vector<std::string>{"Error Reading String: Unable to read file string",
                                  "Error Loading inet.dat: Unable to load internet address."}));
}

} // namespace
} // namespace qb::ui
