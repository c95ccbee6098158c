// THelpAboutForm: the about box, whose context menu is the password-locked maintenance menu. Every
// command runs one maintenance routine of the data module, on the main thread, writing its progress
// into the box's own log; the date panel takes the days of the commands that need them. When a
// command changed the stored lists, stocks or days, the stock view's tree and pages are rebuilt as the
// box closes, as after a download.
#pragma once

#include <QDialog>
#include <QString>
#include <functional>
#include <memory>
#include <string>

#include "platform/day_number.h"

class QFrame;
class QLabel;
class QListWidget;
class QMenu;
class QPushButton;
class QTextEdit;

namespace qb {
class TQuillbarrowDataModule;
}

namespace qb::ui {

class DatePicker;
class DialogRunner;
class WidgetProgressSink;

// What the about box works with. A window that does not exist yet leaves its command disabled.
struct MaintenanceEnvironment
{
    TQuillbarrowDataModule &dm;
    DialogRunner &dialogs;
    // Shows the Internet Download window modally; none: "Internet download" is disabled.
    std::function<void()> internetDownload;
    // Asks for an existing file (owner, caption, Qt filter); an empty name: cancelled.
    std::function<QString(QWidget *, const QString &, const QString &)> chooseFile;
    // The directory the help pages are read from, which the about text names.
    QString helpDirectory;
};

// The program's file question: an open-file dialog for an existing file.
QString chooseExistingFile(QWidget *owner, const QString &caption, const QString &filter);

class THelpAboutForm : public QDialog
{
    Q_OBJECT

public:
    explicit THelpAboutForm(MaintenanceEnvironment env, QWidget *owner = nullptr);
    ~THelpAboutForm() override;

    // The lock, run each time the menu is about to open: the password dialog; a refused entry or
    // Cancel removes every item of the menu for the rest of this showing.
    void PopupMenu1Popup();
    // "Calculate": hides the panel and runs the command of the panel's mode.
    void Button1Click();
    // Kept for the menu's first version-1 item, which loads nothing of its own.
    void LoadQuillbarrowVersion1Data(const std::string &text);
    // Closes the box; the stock view is rebuilt when a command changed what it shows.
    void done(int result) override;

    QListWidget *ListBox1;
    QTextEdit *Memo1;
    QFrame *Panel1;
    QLabel *Label1;
    DatePicker *DateTimePicker1;
    QLabel *Label2;
    DatePicker *DateTimePicker2;
    QPushButton *Button1;
    QMenu *PopupMenu1;
    // Which command "Calculate" runs: 1 the archive, 2 the copy into "Stock", 3 the deletion between
    // the dates; any other value nothing.
    int iPanelMode = 0;
    // A command changed what the stock view shows since the box was shown.
    bool bViewStale = false;

protected:
    void contextMenuEvent(QContextMenuEvent *event) override;

private:
    void addMenuItems();
    // Shows the log and runs the routine with it attached as the data module's progress log.
    void withLog(const std::function<void()> &routine);
    void addLogLine(const char *line);
    void showPanel(int mode, DayNumber start, DayNumber end);
    // The chosen file, or "" when the user cancelled.
    std::string askForFile(const char *caption, const char *filter);

    void Archive1Click();
    void RestoreArchive1Click();
    void LoadQuillbarrowVersion1Data1Click();
    void LoadVersion1Mainpfoonly1Click();
    void LoadVersion1Portfolio1Click();
    void LoadVersion1Transactions1Click();
    void ReconcileTransactions1Click();
    void DeleteAllDataandAllTables1Click();
    void DeleteAllTables1Click();
    void DeleteTransactionTable1Click();
    void DeletePortfolioList1Click();
    void DeletePortfolioContents1Click();
    void DeleteStockTable1Click();
    void DeleteSmsTable1Click();
    void DeleteMainpfoTable1Click();
    void DeleteBetweenDates1Click();
    void TestTransmittoFile1Click();
    void ShowDeviceControlBlock1Click();
    void RegeneratePFOList1Click();
    void RegeneratePortfolioContents1Click();
    void RegenerateStockTable1Click();
    void RegenerateTransactions1Click();
    void GenerateNewFile1Click();
    void Internetdownload1Click();
    void DelistAppNZSE1Click();
    void CopyToMultipleTables1Click();
    void CopyfromMultipletoSingle1Click();
    void CleanupPortfolioList1Click();
    void GetLastDaysData1Click();
    void TotalRecalculation1Click();
    void LoadNZSEfromtheirwebsite1Click();
    void RecalculateAllStock1Click();

    MaintenanceEnvironment env_;
    std::unique_ptr<WidgetProgressSink> log_; // ListBox1 as a progress log
};

} // namespace qb::ui
