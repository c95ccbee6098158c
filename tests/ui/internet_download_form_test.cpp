// The Internet Download window as the user meets it: the lists and groups to choose from, the grid with
// DAY1 the one column to edit, a download from the test data server over loopback TCP, a declined
// question; the previous-download window's file dialog; their pictures.
#include "ui/link/internet_download_form.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTest>
#include <QTimer>

#include "database/registry_keys.h"
#include "dialog_support.h"
#include "link/link_support.h"
#include "request.h"
#include "ui/date_picker.h"
#include "ui/link/day1_forms.h"
#include "ui/qdb_grid.h"
#include "view/portfolio_lists.h"

namespace qb::ui {
namespace {

using test::column;
using test::items;

class InternetDownloadFormTest : public test::DialogFixture
{
protected:
    void SetUp() override
    {
        test::addGroupedStocks(*this);
        addList(50, "P001", -1, "My shares");
        addContent("P001", "BHPASX");
    }
    // Connect in the window, shown, to the server, as the user does; returns when the download ended.
    void download(TInternetDownload &form, qb::test::InProcessServer &server)
    {
        registry.OpenKey(kProductKey, true);
        registry.WriteInteger("ServerPort", server.port());
        registry.CloseKey();
        form.show();
        form.Edit1->setText("127.0.0.1");
        QTest::mouseClick(form.Button1, Qt::LeftButton);
        server.report();
    }

    test::ScriptedDialogRunner dialogs;
};

TEST_F(InternetDownloadFormTest, ChoicesFillTheGridAndOnlyDay1IsEdited)
{
    TInternetDownload form(env, dialogs);
    showAndShoot(form, "internet-download-choosing");
    EXPECT_EQ(form.windowTitle(), "Internet Download");
    EXPECT_EQ(items(*form.ComboBox1),
              (QStringList{"Download all stocks",
                           "Australian Stock Exchange",
                           "New Zealand Stock Exchange",
                           "My shares"}));
    EXPECT_FALSE(form.ComboBox2->isVisible());
    EXPECT_FALSE(form.ListBox1->isVisible());
    EXPECT_EQ(form.Edit1->text(), "localhost"); // no address file: the default, no box
    EXPECT_TRUE(messages().empty());
    QAbstractItemModel &grid = *form.DBGrid1->model();
    EXPECT_EQ(column(grid, 0), (QStringList{"AIRNZSE", "BHPASX", "FBUNZSE"}));

    test::pick(*form.ComboBox1, 2);
    EXPECT_TRUE(form.ComboBox2->isVisible());
    EXPECT_EQ(items(*form.ComboBox2), (QStringList{"Whole Portfolio", "Banks", "Miners"}));
    test::pick(*form.ComboBox2, 2); // Miners: group 3
    EXPECT_EQ(column(grid, 0), QStringList{"FBUNZSE"});
    EXPECT_EQ(form.choice().narrowingGroup(), 3);
    showAndShoot(form, "internet-download-group");
    // Another list goes back to its whole list.
    test::pick(*form.ComboBox1, 3);
    EXPECT_FALSE(form.ComboBox2->isVisible());
    EXPECT_EQ(column(grid, 0), QStringList{"BHPASX"});
    test::pick(*form.ComboBox1, 2);
    EXPECT_EQ(form.ComboBox2->currentIndex(), 0);
    EXPECT_EQ(column(grid, 0), (QStringList{"AIRNZSE", "FBUNZSE"}));

    // The key cannot be edited; DAY1 is stored as soon as it is entered, and a text that is no
    // date gives the stored value back.
    EXPECT_FALSE(grid.flags(grid.index(0, TInternetDownload::AbbrevColumn)) & Qt::ItemIsEditable);
    EXPECT_FALSE(grid.flags(grid.index(0, TInternetDownload::DescriptionColumn))
                 & Qt::ItemIsEditable);
    EXPECT_TRUE(grid.flags(grid.index(0, TInternetDownload::Day1Column)) & Qt::ItemIsEditable);
    grid.setData(grid.index(0, TInternetDownload::Day1Column), "02/01/2024");
    EXPECT_EQ(rows("SELECT DAY1 FROM mainPFO WHERE ABBREVPFO = 'AIRNZSE'"),
              "45293;"); // 2 January 2024
    grid.setData(grid.index(0, TInternetDownload::Day1Column), "soon");
    EXPECT_EQ(grid.index(0, TInternetDownload::Day1Column).data().toString(), "02/01/2024");
    // Typed into the grid's own cell editor, the date is stored as the edit ends.
    form.activateWindow();
    const QPoint at = form.DBGrid1->visualRect(grid.index(1, TInternetDownload::Day1Column)).center();
    QTest::mouseClick(form.DBGrid1->viewport(), Qt::LeftButton, {}, at);
    QTest::mouseDClick(form.DBGrid1->viewport(), Qt::LeftButton, {}, at);
    auto *editor = qobject_cast<QLineEdit *>(QApplication::focusWidget());
    ASSERT_TRUE(editor && form.DBGrid1->isAncestorOf(editor));
    editor->selectAll();
    QTest::keyClicks(editor, "03/01/2024");
    QTest::keyClick(editor, Qt::Key_Return);
    QApplication::processEvents();
    EXPECT_EQ(rows("SELECT DAY1 FROM mainPFO WHERE ABBREVPFO = 'FBUNZSE'"), "45294;");
    EXPECT_FALSE(form.ListBox1->isVisible()) << "Enter ended the edit, not the window";

    // The CSV box's note.
    QTest::mouseClick(form.CheckBox1, Qt::LeftButton);
    ASSERT_EQ(messages().size(), 1u);
    EXPECT_EQ(messages()[0].rfind("Make CSV File: Note that making a csv file", 0), 0u);
}

TEST_F(InternetDownloadFormTest, Day1OpensOnTheChosenListAndTheGridShowsItsOk)
{
    TInternetDownload form(env, dialogs);
    form.show();
    test::pick(*form.ComboBox1, 2); // New Zealand Stock Exchange
    dialogs.script([&](QDialog &dialog) {
        auto &day1 = dynamic_cast<TDay1EditForm &>(dialog);
        dialog.show();
        EXPECT_EQ(day1.ComboBox1->currentText(), "New Zealand Stock Exchange");
        EXPECT_EQ(day1.ComboBox2->currentText(), "Whole Portfolio");
        day1.DateTimePicker1->setDate(QDate(2024, 1, 2));
        QTest::mouseClick(day1.OKBtn, Qt::LeftButton);
        return day1.result();
    });
    QTest::mouseClick(form.Day1Button, Qt::LeftButton);
    EXPECT_EQ(dialogs.runs, 1);
    EXPECT_EQ(column(*form.DBGrid1->model(), TInternetDownload::Day1Column),
              (QStringList{"02/01/2024", "02/01/2024"}));
    EXPECT_EQ(rows("SELECT ABBREV FROM mainPFO WHERE DAY1 = 45293 ORDER BY 1"), "AIR;FBU;");
}

// Every message Qt gives while it lives, debugging output aside.
class QtWarnings
{
public:
    QtWarnings()
        : previous_(qInstallMessageHandler(&record))
    {
        current_ = this;
    }
    ~QtWarnings()
    {
        qInstallMessageHandler(previous_);
        current_ = nullptr;
    }
    QStringList texts;

private:
    static void record(QtMsgType type, const QMessageLogContext &, const QString &text)
    {
        if (type != QtDebugMsg && type != QtInfoMsg)
            current_->texts.append(text);
    }
    static inline QtWarnings *current_ = nullptr;
    QtMessageHandler previous_;
};

// The cell editor of a stock's DAY1, opened as the user opens it.
QLineEdit *openDay1Editor(TInternetDownload &form, int row)
{
    const QPoint at = form.DBGrid1
                          ->visualRect(
                              form.DBGrid1->model()->index(row, TInternetDownload::Day1Column))
                          .center();
    QTest::mouseClick(form.DBGrid1->viewport(), Qt::LeftButton, {}, at);
    QTest::mouseDClick(form.DBGrid1->viewport(), Qt::LeftButton, {}, at);
    auto *editor = qobject_cast<QLineEdit *>(QApplication::focusWidget());
    return editor && form.DBGrid1->isAncestorOf(editor) ? editor : nullptr;
}

// The box that refuses the text typed into DAY1.
std::vector<std::string> day1Refusal(const std::string &typed)
{
    return {"Date Read Error: DAY1: \"" + typed
            + "\" is not a date. Please type a day that exists, in this form:\ndd/mm/yyyy"};
}

// A day that does not exist, typed into DAY1's cell, is refused by the column's name where the edit
// would end: the editor stays open with the text marked, nothing is stored, and Qt reports no editor
// closed while it still commits. Chosen elsewhere in the grid, it is refused by the same box. A day
// that exists is stored at once.
TEST_F(InternetDownloadFormTest, ADay1ThatDoesNotExistIsRefusedInItsCell)
{
    TInternetDownload form(env, dialogs);
    form.show();
    form.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
    QAbstractItemModel &grid = *form.DBGrid1->model();
    const QString shown = grid.index(0, TInternetDownload::Day1Column).data().toString();
    const std::string before = rows("SELECT ABBREVPFO, DAY1 FROM mainPFO ORDER BY 1");
    const auto refusal = day1Refusal;
    QtWarnings warnings;
    const struct
    {
        const char *typed;
        Qt::Key end;
    } cases[] = {{"31/02/2019", Qt::Key_Return},
                 {"29/02/2019", Qt::Key_Tab},
                 {"00/13/2019", Qt::Key_Tab}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.typed);
        notifier.clear();
        QLineEdit *editor = openDay1Editor(form, 0);
        ASSERT_NE(editor, nullptr);
        editor->selectAll();
        QTest::keyClicks(editor, c.typed);
        QTest::keyClick(editor, c.end);
        QApplication::processEvents();
        EXPECT_EQ(messages(), refusal(c.typed));
        EXPECT_EQ(QApplication::focusWidget(), editor) << "the editor closed";
        EXPECT_EQ(editor->text(), c.typed);
        EXPECT_TRUE(markedNotADate(*editor));
        EXPECT_EQ(rows("SELECT ABBREVPFO, DAY1 FROM mainPFO ORDER BY 1"), before);
        EXPECT_FALSE(form.ListBox1->isVisible()) << "Enter started the download";
        QTest::keyClick(editor, Qt::Key_Escape);
        QApplication::processEvents();
        EXPECT_EQ(grid.index(0, TInternetDownload::Day1Column).data().toString(), shown);
    }
    showAndShoot(form, "internet-download-day1-refused");

    // Another row chosen while the cell holds such a text: the grid ends the edit, storing nothing.
    notifier.clear();
    QLineEdit *editor = openDay1Editor(form, 0);
    ASSERT_NE(editor, nullptr);
    editor->selectAll();
    QTest::keyClicks(editor, "31/02/2019");
    QTest::mouseClick(form.DBGrid1->viewport(),
                      Qt::LeftButton,
                      {},
                      form.DBGrid1->visualRect(grid.index(1, TInternetDownload::AbbrevColumn))
                          .center());
    QApplication::processEvents();
    EXPECT_EQ(messages(), refusal("31/02/2019"));
    EXPECT_EQ(rows("SELECT ABBREVPFO, DAY1 FROM mainPFO ORDER BY 1"), before);
    EXPECT_EQ(grid.index(0, TInternetDownload::Day1Column).data().toString(), shown);

    // A day that exists, ended with Tab.
    editor = openDay1Editor(form, 0);
    ASSERT_NE(editor, nullptr);
    editor->selectAll();
    QTest::keyClicks(editor, "28/02/2019");
    QTest::keyClick(editor, Qt::Key_Tab);
    QApplication::processEvents();
    EXPECT_EQ(rows("SELECT DAY1 FROM mainPFO WHERE ABBREVPFO = 'AIRNZSE'"), "43524;");
    EXPECT_EQ(grid.index(0, TInternetDownload::Day1Column).data().toString(), "28/02/2019");
    EXPECT_TRUE(warnings.texts.isEmpty()) << warnings.texts.join('\n').toStdString();
}

// Connect clicked while DAY1's cell is still being typed into ends the edit first, as Enter does: a
// day that does not exist is refused there and nothing is requested; a day that exists is stored and
// asked from.
TEST_F(InternetDownloadFormTest, ConnectEndsTheDay1EditFirst)
{
    TInternetDownload form(env, dialogs);
    form.show();
    form.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
    const std::string before = rows("SELECT ABBREVPFO, DAY1 FROM mainPFO ORDER BY 1");
    const QString shown
        = form.DBGrid1->model()->index(0, TInternetDownload::Day1Column).data().toString();
    // Were a download to start, it would fail at once on a port that refuses it.
    const qb::test::RefusingPort refusing;
    ASSERT_TRUE(writeInKey(registry, kProductKey, false, [&] {
        registry.WriteInteger("ServerPort", refusing.port());
    }));
    form.Edit1->setText("127.0.0.1");
    for (const char *typed : {"31/02/2019", "29/02/2019", "15/13/2019"}) {
        SCOPED_TRACE(typed);
        notifier.clear();
        QLineEdit *editor = openDay1Editor(form, 0);
        ASSERT_NE(editor, nullptr);
        editor->selectAll();
        QTest::keyClicks(editor, typed);
        QTest::mouseClick(form.Button1, Qt::LeftButton);
        QApplication::processEvents();
        EXPECT_EQ(messages(), day1Refusal(typed));
        EXPECT_FALSE(form.ListBox1->isVisible()) << "the download started";
        EXPECT_FALSE(std::filesystem::exists(data / "quill.tx"));
        EXPECT_EQ(rows("SELECT ABBREVPFO, DAY1 FROM mainPFO ORDER BY 1"), before);
        EXPECT_EQ(QApplication::focusWidget(), editor) << "the editor closed";
        EXPECT_EQ(editor->text(), typed);
        // Escape drops the text.
        QTest::keyClick(editor, Qt::Key_Escape);
        QApplication::processEvents();
        EXPECT_EQ(form.DBGrid1->model()->index(0, TInternetDownload::Day1Column).data().toString(),
                  shown);
    }

    qbserver::ServerOptions options;
    options.market = {qbserver::syntheticService(1, "NZSE", 4, 10)};
    qb::test::InProcessServer server(options);
    QLineEdit *editor = openDay1Editor(form, 0);
    ASSERT_NE(editor, nullptr);
    editor->selectAll();
    QTest::keyClicks(editor, "28/02/2019");
    ASSERT_TRUE(writeInKey(registry, kProductKey, false, [&] {
        registry.WriteInteger("ServerPort", server.port());
    }));
    QTest::mouseClick(form.Button1, Qt::LeftButton);
    const qbserver::SessionReport report = server.report();
    EXPECT_TRUE(report.ok) << report.problem;
    // (The server does not list AIR: the download moves it to the delisted list after.)
    const auto request = std::get<qbserver::DownloadRequest>(qbserver::parseRequest(report.request));
    std::vector<std::string> asked;
    for (const auto &list : request.lists)
        for (const auto &stock : list.stocks)
            if (stock.abbrev == "AIR")
                asked.push_back(stock.abbrev + " " + std::to_string(static_cast<int>(stock.day1)));
    EXPECT_EQ(asked, std::vector<std::string>{"AIR 43524"});
}

// A DAY1 is a whole day, also the one a stock new to the catalogue gets.
TEST_F(InternetDownloadFormTest, ADay1IsAWholeDay)
{
    qbserver::ServerOptions options;
    // Two stocks listed without days yet.
    options.market = {qbserver::syntheticService(1, "NZSE", 2, 0)};
    qb::test::InProcessServer server(options);
    TInternetDownload form(env, dialogs);
    download(form, server);
    // The window opened again: the stocks new to the catalogue in the list of New Zealand.
    form.hide();
    form.show();
    test::pick(*form.ComboBox1, 2);
    QAbstractItemModel &grid = *form.DBGrid1->model();
    const QStringList days = column(grid, TInternetDownload::Day1Column);
    // The clock's 5 March 2024 noon less 180 days.
    EXPECT_EQ(days, QStringList(days.size(), "07/09/2023")) << days.join('|').toStdString();
    EXPECT_FALSE(days.isEmpty());
    EXPECT_EQ(rows("SELECT COUNT(*) FROM mainPFO WHERE DAY1 <> 45176 AND PFOCODE = 'NZSE'"), "0;");
}

TEST_F(InternetDownloadFormTest, AWindowTallerThanTheScreenIsFittedToIt)
{
    TInternetDownload form(env, dialogs);
    const int height = form.height();
    form.FitToScreen(height + 50); // fits: unchanged
    EXPECT_EQ(form.height(), height);
    form.FitToScreen(300);
    EXPECT_LE(form.height(), 300);
    for (const QWidget *control : {static_cast<QWidget *>(form.Button1),
                                   static_cast<QWidget *>(form.CancelBtn),
                                   static_cast<QWidget *>(form.Panel2)})
        EXPECT_LE(control->geometry().bottom(), form.height())
            << control->objectName().toStdString();
    EXPECT_LT(form.Panel2->geometry().bottom(), form.Button1->geometry().top());
}

TEST_F(InternetDownloadFormTest, ADownloadFromTheServer)
{
    qbserver::ServerOptions options;
    options.market = {qbserver::syntheticService(1, "NZSE", 4, 10)};
    options.maxData = 200;
    qb::test::InProcessServer server(options);
    TInternetDownload form(env, dialogs);
    download(form, server);
    showAndShoot(form, "internet-download-done");
    EXPECT_TRUE(form.ListBox1->isVisible());
    EXPECT_FALSE(form.DBGrid1->isVisible());
    EXPECT_FALSE(form.Button1->isVisible());
    EXPECT_EQ(form.CancelBtn->text(), "Close");
    EXPECT_TRUE(
        form.ListBox1->item(form.ListBox1->count() - 1)->text().endsWith("Download complete"));
    EXPECT_TRUE(form.Label3->isVisible());
    EXPECT_TRUE(std::filesystem::exists(form.ReceivedFileName()));

    // The next activation chooses again.
    form.hide();
    form.show();
    EXPECT_TRUE(form.DBGrid1->isVisible());
    EXPECT_EQ(form.CancelBtn->text(), "Cancel");
    EXPECT_EQ(form.Edit1->text(), "127.0.0.1");
    QTest::mouseClick(form.CancelBtn, Qt::LeftButton);
    EXPECT_FALSE(form.isVisible());
    EXPECT_EQ(form.result(), QDialog::Rejected);
}

TEST_F(InternetDownloadFormTest, AFirstDownloadLeavesNoBusyBar)
{
    // A first download: no holding to reconcile, no list in the reply.
    db().exec("DELETE FROM PFO");
    qb::test::InProcessServer server({});
    TInternetDownload form(env, dialogs);
    download(form, server);
    EXPECT_EQ(test::logTexts(*form.ListBox1).last(), "Download complete");
    EXPECT_TRUE(form.ProgressBar1->isVisible());
    // Nothing to count: an empty bar, not Qt's busy one (a range of none) that never ends.
    EXPECT_LT(form.ProgressBar1->minimum(), form.ProgressBar1->maximum());
}

TEST_F(InternetDownloadFormTest, DecliningTheQuestionLeavesAnEmptyLogAndClose)
{
    notifier.script({Answer::Cancel});
    TInternetDownload form(env, dialogs);
    form.show();
    form.ListBox1->addItem("an old line");
    QTest::mouseClick(form.Button1, Qt::LeftButton);
    EXPECT_EQ(form.ListBox1->count(), 0);
    EXPECT_TRUE(form.ListBox1->isVisible());
    EXPECT_EQ(form.CancelBtn->text(), "Close");
    EXPECT_FALSE(std::filesystem::exists(data / "quill.tx"));
}

TEST_F(InternetDownloadFormTest, CancelDuringTheDownloadAsksForABreak)
{
    qbserver::ServerOptions options;
    options.market = {qbserver::syntheticService(1, "NZSE", 4, 10)};
    qb::test::InProcessServer server(options);
    TInternetDownload form(env, dialogs);
    form.show();
    form.Edit1->setText("127.0.0.1");
    // The user's click reaches the window at the download's first pause.
    QTimer::singleShot(0, &form, [&] { QTest::mouseClick(form.CancelBtn, Qt::LeftButton); });
    QTest::mouseClick(form.Button1, Qt::LeftButton);
    EXPECT_TRUE(form.isVisible()); // the first Cancel only asks for the break
    EXPECT_EQ(form.CancelBtn->text(), "Close");
    const QStringList texts = test::logTexts(*form.ListBox1);
    EXPECT_TRUE(texts.contains("User break...")) << texts.join('|').toStdString();
    EXPECT_EQ(texts.last(), "Complete with errors...");
    QTest::mouseClick(form.CancelBtn, Qt::LeftButton);
    EXPECT_FALSE(form.isVisible());
}

// The worker that the window's activation stops runs again after a Connect or when the window closes
// without one.
class DownloadWorkerTest : public qb::test::ModuleFixture
{
protected:
    DownloadWorkerTest()
    {
        test::app();
        hooks = &recorded;
        restart();
        recorded.calls.clear();
    }
    int workerStarts() const
    {
        return static_cast<int>(
            std::count(recorded.calls.begin(), recorded.calls.end(), "start worker"));
    }
    qb::test::RecordingModuleHooks recorded;
};

TEST_F(DownloadWorkerTest, ClosingWithoutAConnectStartsTheWorkerAgain)
{
    HelpService help(notifier, QString(), [](const QUrl &, const HelpService::NotOpened &) {});
    PortfolioLists lists(*dm);
    test::ScriptedDialogRunner dialogs;
    TInternetDownload form({*dm, help, lists}, dialogs);
    form.show();
    EXPECT_FALSE(dm->bBackgroundLoading());
    QTest::mouseClick(form.CancelBtn, Qt::LeftButton);
    EXPECT_EQ(workerStarts(), 1);

    notifier.script({Answer::Cancel});
    form.show();
    QTest::mouseClick(form.Button1, Qt::LeftButton); // declined: the course starts it
    QTest::mouseClick(form.CancelBtn, Qt::LeftButton);
    EXPECT_EQ(workerStarts(), 2);
}

class UnzipPreviousDownloadTest : public qb::test::ModuleFixture
{
protected:
    UnzipPreviousDownloadTest()
    {
        test::app();
        hooks = &loaders;
        restart();
    }
    qb::test::RecordingLoaderHooks loaders;
};

TEST_F(UnzipPreviousDownloadTest, ACancelledFileDialogStartsNoLoader)
{
    TUnzipPreviousDownload window(*dm);
    EXPECT_EQ(window.windowTitle(), "Unzip Previous Download");
    EXPECT_EQ(window.size(), QSize(504, 393));
    window.ListBox1->addItem("kept");
    QString chosen;
    window.setFileChooser([&](QWidget *) { return chosen; });
    window.LoadPreviousDownload(false);
    EXPECT_TRUE(loaders.started.empty());
    EXPECT_EQ(window.ListBox1->count(), 1);
    window.LoadPreviousDownload(true);
    EXPECT_EQ(window.ListBox1->count(), 0);
    EXPECT_TRUE(loaders.started.empty());

    chosen = QString::fromStdString((data / "20240305120000.rvb").string());
    window.LoadPreviousDownload(true);
    EXPECT_EQ(loaders.started,
              std::vector<std::string>{(data / "20240305120000.rvb").string() + " resynchronised"});
    window.SetWaitButton();
    EXPECT_EQ(window.CancelBtn->text(), "Wait...");
    window.SetCloseButton();
    QTest::mouseClick(window.CancelBtn, Qt::LeftButton);
    EXPECT_EQ(window.result(), QDialog::Rejected);
}

} // namespace
} // namespace qb::ui
