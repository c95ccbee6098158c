// The dial-up download windows as the user meets them: the modem settings of "phone.dat" in the
// controls, the lists and groups to choose from with the grid of their stocks (DAY1 the one column to
// edit), a download over a pseudo-terminal to the fake modem, and Cancel during one; their pictures.
#include "ui/link/dial_server_form.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTest>
#include <QTimer>
#include <fstream>

#include "database/data_module_hooks.h"
#include "database/registry_keys.h"
#include "dialog_support.h"
#include "link/dial_download.h"
#include "link/modem_support.h"
#include "ui/qdb_grid.h"
#include "view/portfolio_lists.h"

namespace qb::ui {
namespace {

using test::column;
using test::items;
using test::lines;

class DialServerTest : public qb::test::ModemFixture
{
protected:
    DialServerTest()
    {
        test::app();
        std::filesystem::create_directories(dir / "help");
        // Writes a page for context 3 in the directory that help is given; the Help click at the
        // end of the choosing test expects that page's name.
        std::ofstream(dir / "help" / "context-3.html") << "<p/>";
        link.reset();
        // The loader hooks are set before restart(), and loader.started is what the download tests
        // later read to see which reply files were loaded.
        hooks = &loader;
        restart();
        // Both lists and env are built from *dm, so they are made only after restart().
        lists = std::make_unique<PortfolioLists>(*dm);
        env = std::make_unique<DialogEnvironment>(DialogEnvironment{*dm, help, *lists});
        registry.setRootKey(RootKey::LocalMachine);
        EXPECT_TRUE(registry.OpenKey(std::string(kProductKey), true));
        registry.WriteString("DialNumber", "5550100");
        // The support address is the one the break test expects in the final "For help email" line
        // of the log.
        registry.WriteString("SupportEmail", "help@example.org");
        registry.CloseKey();
        // NZSE names groups 1 and 3, the portfolio group 3; FBU and BHP are in group 3.
        test::addGroupedStocks(*this);
        addStock("ASX", "CBA", "Commonwealth Bank");
        db().exec("UPDATE mainPFO SET BIT3 = 1 WHERE ABBREV = 'BHP'");
        addList(50, "P001", -1, "My shares");
        db().exec("UPDATE PFOList SET DESCBIT3 = 'Resources' WHERE CODE = 'P001'");
        addContent("P001", "BHPASX");
        addContent("P001", "CBAASX");
        addContent("P001", "AIRNZSE");
    }
    std::unique_ptr<TDialServer> makeWindow()
    {
        auto window = std::make_unique<TDialServer>(*env, dialogs);
        // Every window gets the fixture's port opener, so its calls go to the pseudo-terminal the
        // fake modem listens on.
        window->setPortOpener(opener);
        return window;
    }
    // The 1-based list-table row of the list.
    int rowOf(const std::string &code)
    {
        // The codes come back as "CODE;" pieces in the order the table returns them, e.g.
        // "ASX;NZSE;P001;".
        const std::string all = rows("SELECT CODE FROM PFOList");
        int row = 1;
        // Steps through the pieces, counting from 1. With "ASX;NZSE;P001;", "P001" is found on the
        // third pass and 3 is returned; a code not present, or an empty table, gives 0.
        for (std::size_t at = 0; at < all.size(); ++row) {
            const std::size_t end = all.find(';', at);
            if (all.substr(at, end - at) == code)
                return row;
            at = end + 1;
        }
        return 0;
    }

    qb::test::RecordingLoaderHooks loader;
    HelpService help{notifier,
                     QString::fromStdString((dir / "help").string()),
                     [this](const QUrl &url, const HelpService::NotOpened &) {
                         // Only the file name of each requested page is recorded, and nothing is
                         // opened, so the test can compare names such as "context-3.html".
                         helpPages.push_back(url.fileName().toStdString());
                     }};
    std::vector<std::string> helpPages;
    std::unique_ptr<PortfolioLists> lists;
    std::unique_ptr<DialogEnvironment> env;
    test::ScriptedDialogRunner dialogs;
};

TEST_F(DialServerTest, ThePhoneSettingsFillTheControls)
{
    ASSERT_TRUE(SavePhoneSettings(*dm, {3, 14400, "ATE0V1", "5550123", ""}));
    const std::unique_ptr<TDialServer> window = makeWindow();
    EXPECT_EQ(window->windowTitle(), "Dial Quillbarrow");
    EXPECT_EQ(window->ComboBox1->currentText(), "COM3");
    EXPECT_EQ(window->ComboBox2->currentText(), "14400");
    // The rate box offers 11 rates, 14400 among them.
    EXPECT_EQ(items(*window->ComboBox2).size(), 11);
    EXPECT_EQ(window->Edit1->text(), "");
    EXPECT_EQ(window->Edit2->text(), "ATE0V1");
    EXPECT_EQ(window->Edit3->text(), "5550123");
    EXPECT_EQ(window->ServerAddress, "localhost");
    EXPECT_TRUE(messages().empty());

    // A port or rate the boxes do not offer is shown when the window is made.
    for (const auto &[port, rate, message] : {std::tuple{9, 19200, "Error: Unknown COM port"},
                                              {2, 12345, "Error: Unknown Baud Rate"}}) {
        // phone.dat is written byte by byte: the port is in the first byte and the rate is split
        // into a low and a high byte. Each case gives exactly one value the boxes lack, so each
        // raises just one box.
        std::ofstream file(data / kPhoneSettingsFile, std::ios::binary);
        const char bytes[] = {static_cast<char>(port),
                              0,
                              static_cast<char>(rate & 0xff),
                              static_cast<char>(rate >> 8),
                              0,
                              0,
                              'A',
                              'T',
                              0,
                              '1',
                              0};
        file.write(bytes, sizeof bytes);
        file.close();
        notifier.clear();
        // The window is discarded at once; the box is expected while it is being made.
        makeWindow();
        EXPECT_EQ(messages(), std::vector<std::string>{message});
    }
}

TEST_F(DialServerTest, TheChoiceSetsTheRequestAndTheGrid)
{
    const std::unique_ptr<TDialServer> window = makeWindow();
    test::showAndShoot(*window, "dial-server-choosing");
    EXPECT_EQ(items(*window->ComboBox3),
              (QStringList{"Download all stocks",
                           "Australian Stock Exchange",
                           "New Zealand Stock Exchange",
                           "My shares"}));
    QAbstractItemModel &grid = *window->qDbGrid1->model();

    // entry is the item picked in the list box and groupItem the item in the group box. list is
    // the code whose table row SelectedPfoIndex should hold, and group is the expected GroupBit.
    struct Case
    {
        const char *what;
        int entry;
        int groupItem; // -1: none chosen
        QStringList groups;
        QStringList stocks;
        const char *list; // its row is requested; "" all stocks
        int group;
    };
    const Case cases[] = {
        {"all stocks", 0, -1, {}, {"AIRNZSE", "BHPASX", "CBAASX", "FBUNZSE"}, "", 0},
        {"a service's group 3", 2, 2, {"Whole Portfolio", "Banks", "Miners"}, {"FBUNZSE"}, "NZSE", 3},
        {"a portfolio's group 3", 3, 1, {"Whole Portfolio", "Resources"}, {"BHPASX"}, "P001", 3},
        {"a service whole", 1, -1, {"Whole Portfolio"}, {"BHPASX", "CBAASX"}, "ASX", 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        test::pick(*window->ComboBox3, c.entry);
        if (c.groupItem >= 0)
            test::pick(*window->ComboBox4, c.groupItem);
        // The group box is shown only for a chosen list, not for "Download all stocks".
        EXPECT_EQ(window->ComboBox4->isVisible(), c.entry > 0);
        if (c.entry > 0) {
            EXPECT_EQ(items(*window->ComboBox4), c.groups);
        }
        EXPECT_EQ(column(grid, TDialServer::AbbrevColumn), c.stocks);
        // "All stocks" requests row 0; any other list requests its 1-based row in PFOList.
        EXPECT_EQ(window->SelectedPfoIndex, *c.list ? rowOf(c.list) : 0);
        EXPECT_EQ(window->GroupBit, c.group);
    }
    // Another list goes back to its whole list.
    test::pick(*window->ComboBox3, 2);
    test::pick(*window->ComboBox4, 2);
    test::pick(*window->ComboBox3, 3);
    // NZSE with Miners followed by My shares: the group returns to the whole list and the grid
    // shows all three of its stocks.
    EXPECT_EQ(window->GroupBit, 0);
    EXPECT_EQ(window->ComboBox4->currentIndex(), 0);
    EXPECT_EQ(column(grid, TDialServer::AbbrevColumn), (QStringList{"AIRNZSE", "BHPASX", "CBAASX"}));

    // SetSelection chooses the list and group at the next showing.
    window->hide();
    // The window is hidden first because SetSelection only takes effect at the next showing; (2,
    // 3) chooses NZSE and its group 3, Miners.
    window->SetSelection(2, 3);
    window->show();
    EXPECT_EQ(window->ComboBox3->currentIndex(), 2);
    EXPECT_EQ(window->ComboBox4->currentText(), "Miners");
    EXPECT_EQ(column(grid, TDialServer::AbbrevColumn), QStringList{"FBUNZSE"});
    test::showAndShoot(*window, "dial-server-group");

    QTest::mouseClick(window->Help, Qt::LeftButton);
    EXPECT_EQ(helpPages, std::vector<std::string>{"context-3.html"});
}

TEST_F(DialServerTest, OnlyDay1IsEditedAndStoredAtOnce)
{
    const std::unique_ptr<TDialServer> window = makeWindow();
    window->show();
    QAbstractItemModel &grid = *window->qDbGrid1->model();
    // Row 0 is AIRNZSE, the first of all stocks. Only its DAY1 cell is editable.
    for (const int column :
         {TDialServer::AbbrevColumn, TDialServer::RecDateColumn, TDialServer::DescriptionColumn})
        EXPECT_FALSE(grid.flags(grid.index(0, column)) & Qt::ItemIsEditable) << column;
    EXPECT_TRUE(grid.flags(grid.index(0, TDialServer::Day1Column)) & Qt::ItemIsEditable);
    // A dd/mm/yyyy date is written to mainPFO as soon as it is set, with no OK: 02/01/2024 is
    // stored as 45293.
    grid.setData(grid.index(0, TDialServer::Day1Column), "02/01/2024");
    EXPECT_EQ(rows("SELECT DAY1 FROM mainPFO WHERE ABBREVPFO = 'AIRNZSE'"), "45293;");
    // Text that is not a date is refused: the cell keeps its last date and the table is unchanged.
    grid.setData(grid.index(0, TDialServer::Day1Column), "soon");
    EXPECT_EQ(grid.index(0, TDialServer::Day1Column).data().toString(), "02/01/2024");
    EXPECT_EQ(rows("SELECT DAY1 FROM mainPFO WHERE ABBREVPFO = 'AIRNZSE'"), "45293;");
}

qbserver::ReplyContent replyOf(std::size_t size)
{
    qbserver::ReplyContent reply;
    // Fills the reply with a fixed pattern that wraps within a byte, e.g. i = 40 gives 283, stored
    // as 27, so a test can ask for any length.
    for (std::size_t i = 0; i < size; ++i)
        reply.bytes.push_back(static_cast<std::uint8_t>(i * 7 + 3));
    return reply;
}

TEST_F(DialServerTest, ADownloadRewritesThePhoneSettingsAndClosesWithItsResult)
{
    qbserver::ServerOptions options = qb::test::modemOptions(device);
    // This 2500-byte reply arrives in the 3 reply blocks checked below.
    options.fixedReply = replyOf(2500);
    qb::test::InProcessModem modem(options);
    const std::unique_ptr<TDialServer> window = makeWindow();
    window->show();
    test::pick(*window->ComboBox3, 2);
    // The values typed here are what the download saves: Edit2 as init, Edit3 as telephone and
    // Edit1 as reset, the same mapping the first test reads back.
    window->Edit1->setText("");
    window->Edit2->setText("ATE0V1");
    window->Edit3->setText("5550123");

    // Answers Yes to the single "Attention" box that comes before dialling. The click returns only
    // when the call has ended, so everything after it checks the finished download.
    notifier.script({Answer::Yes});
    QTest::mouseClick(window->Dial, Qt::LeftButton);
    ASSERT_EQ(notifier.messages().size(), 1u);
    EXPECT_EQ(notifier.messages()[0].caption, "Attention");
    // After a download, Cancel becomes Close, and the grid and Button1 give way to the log in
    // ListBox1.
    EXPECT_EQ(window->CancelBtn->text(), "Close");
    EXPECT_FALSE(window->Running);
    EXPECT_FALSE(window->qDbGrid1->isVisible());
    EXPECT_FALSE(window->Button1->isVisible());
    EXPECT_TRUE(window->ListBox1->isVisible());
    EXPECT_FALSE(lines(*window->ListBox1).contains("Complete with errors"));
    EXPECT_EQ(loader.started,
              std::vector<std::string>{(data / kDialReplyFile).string() + " resynchronised"});
    const qbserver::CallReport report = modem.report();
    // The second event the modem saw is the dial command, carrying the number from Edit3.
    EXPECT_EQ(report.events.at(1), "ATDT5550123");
    EXPECT_EQ(report.replyBlocks, 3u);
    const DialSettings saved = LoadDialSettings(*dm);
    EXPECT_EQ(saved.init, "ATE0V1");
    EXPECT_EQ(saved.telephone, "5550123");
    EXPECT_EQ(saved.reset, "");
    test::showAndShoot(*window, "dial-server-downloaded");

    QTest::mouseClick(window->CancelBtn, Qt::LeftButton);
    // Closing after a download without errors counts as Accepted.
    EXPECT_EQ(window->result(), QDialog::Accepted);
}

TEST_F(DialServerTest, CancelDuringADownloadBreaksAfterTheStepAndHangsUp)
{
    qbserver::ServerOptions options = qb::test::modemOptions(device);
    options.fixedReply = replyOf(5000);
    qb::test::InProcessModem modem(options);
    const std::unique_ptr<TDialServer> window = makeWindow();
    window->show();

    // Cancel is pressed once the first reply block is in.
    QTimer press;
    // The timer fires while the call runs and looks for "Received Block 1" in the log. It stops
    // itself first, so Cancel is clicked only once.
    QObject::connect(&press, &QTimer::timeout, [&] {
        for (const QString &line : lines(*window->ListBox1))
            if (line.endsWith("Received Block 1")) {
                press.stop();
                QTest::mouseClick(window->CancelBtn, Qt::LeftButton);
                EXPECT_TRUE(window->isVisible()); // it only asks for the break
            }
    });
    press.start(1);
    notifier.script({Answer::Yes});
    QTest::mouseClick(window->Dial, Qt::LeftButton);
    const QStringList shown = lines(*window->ListBox1);
    ASSERT_GE(shown.size(), 5);
    // The log must end with "User Break", "Terminating Call", one line that is not checked, and
    // then the two closing lines.
    EXPECT_EQ(shown.mid(shown.size() - 5, 2), (QStringList{"User Break", "Terminating Call"}));
    EXPECT_EQ(shown.mid(shown.size() - 2),
              (QStringList{"Complete with errors", "For help email help@example.org"}));
    const qbserver::CallReport report = modem.report();
    EXPECT_TRUE(report.hungUp);
    // Nothing was loaded, because the call was broken before its reply was complete.
    EXPECT_TRUE(loader.started.empty());
    EXPECT_EQ(window->CancelBtn->text(), "Close");
    test::showAndShoot(*window, "dial-server-break");

    QTest::mouseClick(window->CancelBtn, Qt::LeftButton);
    EXPECT_FALSE(window->isVisible());
    // Closing after a broken call counts as Rejected, unlike the finished download above.
    EXPECT_EQ(window->result(), QDialog::Rejected);
}

} // namespace
} // namespace qb::ui
