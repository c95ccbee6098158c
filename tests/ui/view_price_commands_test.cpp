// The stock view's price-file, recalculation and SMS alert commands on a small data directory: the
// export each node makes, a CSV file read into the selected stock through the file dialog, the
// recalculation of a stock or of a group's first word, and the Sms grid's keys and guards.
#include "ui/view/view_price_commands.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QFileDialog>
#include <QStandardItemModel>
#include <QTabWidget>
#include <QTest>
#include <fstream>

#include "analysis/stock_files.h"
#include "platform/database.h"
#include "stock_view_support.h"
#include "ui/new_sms_form.h"
#include "ui/qdb_grid.h"
#include "ui/view/investment_tree_widget.h"

namespace qb::ui {
namespace {

class ViewPriceCommandsTest : public test::StockViewFixture
{
protected:
    // Builds one list, ASX, whose DESCBIT2 names a group "Banks". It adds two stocks, AAA and BBB,
    // and gives each its own price table holding one row. BIT2 is set only on BBBASX, so the Banks
    // export expects BBB's row and nothing else.
    void SetUp() override
    {
        db().exec("DELETE FROM PFOList");
        addList(1, "ASX", 1, "Australia");
        db().exec("UPDATE PFOList SET DESCBIT2 = 'Banks' WHERE CODE = 'ASX'");
        for (const char *abbrev : {"AAA", "BBB"}) {
            addStock("ASX", abbrev, std::string(abbrev) + " Ltd");
            // The table's name is the abbreviation with the list code appended, so AAA gives
            // "AAAASX".
            const auto table = *stockFilePath(data, "ASX", std::string(abbrev) + "ASX", ".db");
            ASSERT_TRUE(dm->CreateStockTable(table.string()));
            // Stock1 is closed before the same file is opened through its own Database handle for
            // the insert.
            dm->Stock1.Close();
            // The export test expects this day to come out as 20010305, written as the first field
            // after the abbreviation.
            Database(table).exec("INSERT INTO data (STKDATE, OPEN, LOW, HIGH, CLOSE, VOLUME) "
                                 "VALUES (36955, 1.5, 1.25, 2, 1.75, 12000)");
        }
        db().exec("UPDATE mainPFO SET BIT2 = 1 WHERE ABBREVPFO = 'BBBASX'");
        makeView(700, 420);
        // Status texts are collected in order, so a test can check which stocks an export loaded
        // and in what sequence.
        commands = addCommands(
            new ViewPriceCommands(*view, viewEnvironment(), [this](const std::string &text) {
                statusTexts.push_back(text);
            }));
    }
    // Selects the group, runs the tree's expanding handler on it, and then selects the stock node
    // by its text.
    void selectStock(const char *group, const char *stock)
    {
        select(group);
        view->TreeView1Expanding(node(group));
        select(stock);
    }
    // Answers Yes and clears what the last command showed.
    void yes()
    {
        notifier.clear();
        notifier.script({Answer::Yes});
    }
    // Reads the file in binary, so the "\r\n" line ends are compared exactly as they were written;
    // a missing file gives an empty string.
    std::string fileOf(const std::string &name) const
    {
        std::ifstream in(data / name, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

    ViewPriceCommands *commands = nullptr; // the view's child
    std::vector<std::string> statusTexts;
};

// The file is named after the node: a stock node uses its list code, a named group uses the
// group's name, and the top node gives "Stocks". The Stocks file holds every stock's rows, AAA
// before BBB.
TEST_F(ViewPriceCommandsTest, EachNodeExportsItsOwnFile)
{
    const std::string aaa = "AAA,20010305,1.5,1.25,2,1.75,12000\r\n";
    const std::string bbb = "BBB,20010305,1.5,1.25,2,1.75,12000\r\n";
    struct Case
    {
        const char *group, *stock, *file;
        std::string rows;
    } cases[] = {
        {"ASX Australia", "AAAASX AAA Ltd", "ASX.csv", aaa},
        {"Banks", nullptr, "Banks.csv", bbb},
        {"Stocks", nullptr, "Stocks.csv", aaa + bbb},
    };
    for (const Case &c : cases) {
        if (c.stock)
            selectStock(c.group, c.stock);
        else
            select(c.group);
        // Each export asks one question and then reports success, so the scripted Yes has to be
        // queued before every trigger.
        yes();
        view->ExporttoCSVfile1->trigger();
        EXPECT_EQ(fileOf(c.file), c.rows) << c.file;
        // The two messages are the question and the completion notice.
        ASSERT_EQ(notifier.messages().size(), 2u) << c.file;
        EXPECT_EQ(notifier.messages().back().caption, "Successful Completion");
    }
    // The single-stock export posts no status. The Banks export loads BBBASX, and the Stocks
    // export loads AAAASX and then BBBASX.
    EXPECT_EQ(statusTexts,
              (std::vector<std::string>{"Loading BBBASX", "Loading AAAASX", "Loading BBBASX"}));
}

TEST_F(ViewPriceCommandsTest, ReadCsvFileAsksForAFileOfTheSelectedStock)
{
    // With only a group selected, the command refuses with a message and opens no dialog.
    select("ASX Australia");
    view->ReadCSVFile1->trigger();
    EXPECT_EQ(messages(),
              std::vector<std::string>{
                  "Read CSV File: This function will read the contents of a csv file only to a "
                  "single stock. Click on the stock in the tree you wish to load"});

    const std::filesystem::path csv = dir / "prices.csv";
    // The file has a header and one row; its Close column, 2.5, is the value expected in
    // mainPFO.PRICE afterwards.
    std::ofstream(csv) << "Date,Open,Low,High,Close,Volume\n12/03/2001,2,2,3,2.5,100\n";
    QStringList filters;
    // The dialog hook records the offered filters, checks that only an existing file can be
    // chosen, picks the CSV and accepts.
    dialogs.script([&](QDialog &dialog) {
        auto &files = dynamic_cast<QFileDialog &>(dialog);
        filters = files.nameFilters();
        EXPECT_EQ(files.fileMode(), QFileDialog::ExistingFile);
        files.selectFile(QString::fromStdString(csv.string()));
        return int(QDialog::Accepted);
    });
    selectStock("ASX Australia", "AAAASX AAA Ltd");
    view->ReadCSVFile1->trigger();
    EXPECT_EQ(filters, (QStringList{"CSV Files (*.csv)", "All files (*)"}));
    // rows() ends each value with ";", so "2.5;" means a single row holding the imported close.
    EXPECT_EQ(rows("SELECT PRICE FROM mainPFO WHERE ABBREVPFO = 'AAAASX'"), "2.5;");
}

TEST_F(ViewPriceCommandsTest, RecalculateNamesTheSelectedNodesFirstWord)
{
    // On a group, the node's first word, "ASX", is looked up as a stock code and is not found,
    // which gives the error below.
    select("ASX Australia");
    view->Recalculate1->trigger();
    EXPECT_EQ(messages(),
              std::vector<std::string>{
                  "Error Locating Code: ASX could not be located in MainPFOTable."});

    notifier.clear();
    selectStock("ASX Australia", "AAAASX AAA Ltd");
    view->Recalculate1->trigger();
    EXPECT_TRUE(messages().empty());
    // A recalculated stock has CALCD set to 1, and a ".qb" file appears beside its price table.
    EXPECT_EQ(rows("SELECT CALCD FROM mainPFO WHERE ABBREVPFO = 'AAAASX'"), "1;");
    EXPECT_TRUE(std::filesystem::exists(*stockFilePath(data, "ASX", "AAAASX", ".qb")));
}

TEST_F(ViewPriceCommandsTest, SmsGridKeys)
{
    selectStock("ASX Australia", "AAAASX AAA Ltd");
    // The alert's unique id is read back from the sms table, because the grid's second column has
    // to hold it.
    ASSERT_TRUE(dm->NewSmsAlert("AAAASX", "021", "1", "2"));
    std::string uniqueId = rows("SELECT UNIQUEID FROM sms");
    uniqueId.pop_back(); // its ";"
    // Column 0 holds the stock's abbreviation and column 1 the alert's unique id.
    QStandardItemModel alerts(0, 2);
    view->DBGrid2->setModel(&alerts);

    // "." away from the Sms page, then on an empty grid.
    view->PageControl1->setCurrentWidget(view->Financial);
    QTest::keyClicks(view->DBGrid2, ".");
    view->PageControl1->setCurrentWidget(view->Sms);
    QTest::keyClicks(view->DBGrid2, ".");
    EXPECT_EQ(messages(),
              (std::vector<std::string>{
                  "Delete Sms Alert: To delete a Sms Alert the Sms tab must be selected.",
                  "Delete Sms Alert: There are no Sms Alerts to delete."}));

    alerts.appendRow(
        {new QStandardItem("AAAASX"), new QStandardItem(QString::fromStdString(uniqueId))});
    view->DBGrid2->setCurrentIndex(alerts.index(0, 0));
    notifier.clear();
    // ".." presses the key twice. The first question gets No and leaves the alert. The second gets
    // Yes, which marks the row for deletion on upload instead of removing it.
    notifier.script({Answer::No, Answer::Yes});
    QTest::keyClicks(view->DBGrid2, "..");
    EXPECT_EQ(messages(),
              std::vector<std::string>(2,
                                       "Delete Sms Alert: Do you wish to delete the Sms alert for "
                                       "AAAASX. Note that for this to take effect then it must be "
                                       "uploaded to the server"));
    EXPECT_EQ(rows("SELECT STATUS FROM sms"), "Delete Upload Reqd;");

    // "-" opens the new alert's dialog on the selected stock.
    selectStock("ASX Australia", "BBBASX BBB Ltd");
    view->PageControl1->setCurrentWidget(view->Sms);
    int offered = -1;
    dialogs.script([&](QDialog &dialog) {
        offered = dynamic_cast<TNewSmsForm &>(dialog).stockPosition();
        return int(QDialog::Rejected);
    });
    QTest::keyClicks(view->DBGrid2, "-");
    // The dialog is opened on the selected stock's position in the list: AAAASX is 0 and BBBASX is
    // 1.
    EXPECT_EQ(offered, 1); // BBBASX, after AAAASX
}

} // namespace
} // namespace qb::ui
