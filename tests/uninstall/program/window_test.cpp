// The uninstaller's window offscreen: its controls, the question that blocks it, a whole removal, and
// Exit or close at any moment. Screenshots of named states go to $QB_SCREENSHOT_DIR when it is set.
#include "uninstall/program/uninstall_window.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QListWidget>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QStyle>
#include <QTest>
#include <QWindow>
#include <fstream>

#include "uninstall/uninstall_fixture.h"

namespace qb::uninstall {
namespace {

namespace fs = std::filesystem;
using test::Installation;

QApplication &app()
{
    static int argc = 1;
    static char name[] = "uninstall_program_tests";
    static char *argv[] = {name, nullptr};
    // Never destroyed: the input devices that window-system clicks create would outlive it at exit.
    static QApplication *instance = new QApplication(argc, argv);
    return *instance;
}

// The window with the box it shows, as a user sees them.
void saveScreenshot(UninstallWindow &window, const QString &name)
{
    const QString dir = qEnvironmentVariable("QB_SCREENSHOT_DIR");
    if (dir.isEmpty())
        return;
    QPixmap shot = window.grab();
    if (auto *box = window.findChild<QMessageBox *>(); box && box->isVisible()) {
        QPainter painter(&shot);
        const QPoint at((shot.width() - box->width()) / 2, (shot.height() - box->height()) / 2);
        painter.drawPixmap(at, box->grab());
    }
    QDir().mkpath(dir);
    shot.save(QDir(dir).filePath("uninstall-" + name + ".png"));
}

QMessageBox *waitForBox(UninstallWindow &window)
{
    QMessageBox *box = nullptr;
    const bool shown = QTest::qWaitFor(
        [&] {
            box = window.findChild<QMessageBox *>();
            return box != nullptr && box->isVisible();
        },
        10000);
    return shown ? box : nullptr;
}

QStringList logOf(const UninstallWindow &window)
{
    QStringList lines;
    for (int i = 0; i < window.logList()->count(); ++i)
        lines << window.logList()->item(i)->text();
    return lines;
}

bool waitForEnd(const UninstallWindow &window)
{
    return QTest::qWaitFor(
        [&] {
            const QStringList lines = logOf(window);
            return lines.size() >= 3
                   && lines.mid(lines.size() - 3) == QStringList{"Complete", " ", " "};
        },
        10000);
}

// A click where a user would click: through the window system, so a blocked window ignores it.
void clickExit(UninstallWindow &window)
{
    QTest::mouseClick(window.windowHandle(),
                      Qt::LeftButton,
                      {},
                      window.exitButton()->geometry().center());
}

TEST(UninstallWindow, ControlsKeepTheirPlacesWhenResized)
{
    app();
    Installation install;
    UninstallWindow window(install.places());
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    EXPECT_EQ(window.windowTitle(), "Uninstall Quillbarrow");
    EXPECT_EQ(window.size(), QSize(600, 600));
    EXPECT_TRUE(window.exitButton()->isDefault());
    EXPECT_EQ(window.exitButton()->text(), "Exit");

    const int barHeight = window.style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    for (const QSize size : {QSize(600, 600), QSize(820, 300), QSize(380, 760)}) {
        window.resize(size);
        QCoreApplication::processEvents();
        EXPECT_EQ(window.exitButton()->geometry(), QRect(250, 500, 100, 40));
        EXPECT_EQ(window.logList()->geometry(), QRect(10, 10, 570, 480));
        EXPECT_EQ(window.progressBar()->geometry(), QRect(0, 600 - barHeight, 600, barHeight));
    }
    window.resize(600, 600);
    saveScreenshot(window, "window");
}

// A window over a small installation, with its worker's question open.
class AskingWindow : public ::testing::Test
{
protected:
    void SetUp() override
    {
        app();
        install.addList("NZSE", {"AIRNZSE.db", "AIRNZSE.tdf"});
        install.addList("ASX", {"BHPASX.db"});
        install.setProductSettings();
        before = test::treeOf(install.root());
        window = std::make_unique<UninstallWindow>(install.places());
        window->show();
        box = waitForBox(*window);
        ASSERT_FALSE(box.isNull());
    }

    Installation install;
    std::vector<std::string> before;
    std::unique_ptr<UninstallWindow> window;
    QPointer<QMessageBox> box;
};

TEST_F(AskingWindow, TheQuestionBlocksTheWindowAndNoEndsTheRun)
{
    EXPECT_EQ(box->windowTitle(), "Remove Quillbarrow");
    EXPECT_EQ(box->text(), "Do you wish to Delete all Quillbarrow files");
    EXPECT_EQ(box->icon(), QMessageBox::Question);
    EXPECT_EQ(box->standardButtons(), QMessageBox::Yes | QMessageBox::No);
    EXPECT_EQ(box->parentWidget(), window.get());
    saveScreenshot(*window, "question");

    QSignalSpy exitClicks(window->exitButton(), &QPushButton::clicked);
    clickExit(*window);
    QCoreApplication::processEvents();
    EXPECT_EQ(exitClicks.count(), 0);
    EXPECT_TRUE(window->isVisible());

    box->button(QMessageBox::No)->click();
    ASSERT_TRUE(waitForEnd(*window));
    EXPECT_EQ(logOf(*window), QStringList({"Complete", " ", " "}));
    EXPECT_EQ(test::treeOf(install.root()), before);

    clickExit(*window);
    EXPECT_FALSE(window->isVisible());
}

TEST_F(AskingWindow, YesRemovesTheInstallation)
{
    box->button(QMessageBox::Yes)->click();
    ASSERT_TRUE(waitForEnd(*window));
    EXPECT_EQ(logOf(*window),
              QStringList({"Locating Directories...",
                           "Settings store located",
                           "Deleting Directory ASX",
                           "Deleting Directory NZSE",
                           "Removing Quillbarrow from the applications menu",
                           "Removing Quillbarrow from the settings store",
                           "Complete",
                           " ",
                           " "}));
    // The last directory emptied was the menu folder, with one file.
    EXPECT_EQ(window->progressBar()->maximum(), 1);
    EXPECT_EQ(window->progressBar()->value(), 1);
    EXPECT_FALSE(fs::exists(install.data()));
    EXPECT_FALSE(fs::exists(install.store()));
    saveScreenshot(*window, "complete");
}

TEST_F(AskingWindow, ClosingWhileTheQuestionIsOpenEndsAtOnceAndRemovesNothing)
{
    window->close();
    EXPECT_FALSE(window->isVisible());
    EXPECT_TRUE(box.isNull() || !box->isVisible());
    QCoreApplication::processEvents();
    EXPECT_TRUE(logOf(*window).isEmpty());
    EXPECT_EQ(test::treeOf(install.root()), before);
}

TEST(UninstallWindow, ExitEndsARunningRemovalPromptly)
{
    app();
    Installation install;
    std::vector<std::string> files;
    for (int i = 0; i < 3000; ++i)
        files.push_back(std::to_string(i) + ".db");
    install.addList("ASX", files);
    test::writeFile(install.root() / "outside.txt", "keep");
    fs::create_symlink(install.root() / "outside.txt", install.data() / "ASX" / "link");

    UninstallWindow window(install.places());
    window.show();
    QMessageBox *box = waitForBox(window);
    ASSERT_NE(box, nullptr);
    box->button(QMessageBox::Yes)->click();
    window.exitButton()->click(); // returns once the worker has stopped
    EXPECT_FALSE(window.isVisible());
    std::ifstream outside(install.root() / "outside.txt");
    std::string kept;
    outside >> kept;
    EXPECT_EQ(kept, "keep");
}

TEST(UninstallWindow, ClosingBeforeTheQuestionShowsEndsAtOnce)
{
    app();
    Installation install;
    const auto before = test::treeOf(install.root());
    {
        UninstallWindow window(install.places());
        window.show();
        window.close(); // the worker may already wait for the box that the window has not shown
        EXPECT_FALSE(window.isVisible());
        QCoreApplication::processEvents(); // a late request for the box shows none
        EXPECT_EQ(window.findChild<QMessageBox *>(), nullptr);
    }
    EXPECT_EQ(test::treeOf(install.root()), before);
}

TEST_F(AskingWindow, TheLogKeepsItsLastTenLinesInView)
{
    // The worker waits on its question meanwhile.
    QListWidget *list = window->logList();
    const auto topRow = [&] {
        QCoreApplication::processEvents();
        return list->indexAt(QPoint(1, 1)).row();
    };

    // Rows of a tenth of the list's height: the eleventh line makes lines 2 to 11 the top ones.
    list->setStyleSheet(
        QString("QListWidget::item { height: %1px; }").arg(list->viewport()->height() / 10));
    for (int n = 1; n <= 10; ++n)
        window->AddLogLine(QString("line %1").arg(n));
    EXPECT_EQ(topRow(), 0);
    window->AddLogLine("line 11");
    EXPECT_EQ(topRow(), 1);
    window->AddLogLine("line 12");
    EXPECT_EQ(topRow(), 2);

    // With the usual rows, however many lines come, the last ten stay in view.
    list->setStyleSheet({});
    list->clear();
    for (int n = 1; n <= 60; ++n) {
        window->AddLogLine(QString("line %1").arg(n));
        QCoreApplication::processEvents();
        for (int row = std::max(0, n - 10); row < n; ++row)
            ASSERT_TRUE(list->viewport()->rect().contains(list->visualItemRect(list->item(row))))
                << "line " << row + 1 << " of " << n;
    }
    saveScreenshot(*window, "log");
}

} // namespace
} // namespace qb::uninstall
