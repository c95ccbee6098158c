// The about box and its maintenance menu.
#include "ui/maintenance/help_about_form.h"

#include <QContextMenuEvent>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QTextEdit>
#include <filesystem>

#include "database/data_module.h"
#include "database/data_module_hooks.h"
#include "maintenance/archive_files.h"
#include "maintenance/delisting.h"
#include "maintenance/list_cleanup.h"
#include "maintenance/maintenance_lock.h"
#include "maintenance/menu_routines.h"
#include "maintenance/service_data.h"
#include "maintenance/table_copies.h"
#include "maintenance/version1_imports.h"
#include "platform/guarded.h"
#include "ui/command_line.h"
#include "ui/date_picker.h"
#include "ui/dialog_parts.h"
#include "ui/dialog_runner.h"
#include "ui/link/dcb_form.h"
#include "ui/maintenance/password_form.h"
#include "ui/widget_progress_sink.h"

namespace qb::ui {

namespace {

// The program, its version and maker, and where its help is.
QString aboutText(const QString &helpDirectory)
{
    // The version comes from kProgramVersion through arg.
    QString text = QString("Quillbarrow\nVersion %1\nShare-market analysis for private investors\n"
                           "Orvelle Systems Ltd\n\nHelp: Help, Contents on the main window's menu, "
                           "and the Help button of each window.")
                       .arg(kProgramVersion);
    // The help line is added only for a non-empty directory. cleanPath removes redundant
    // separators and "." and ".." parts before the path is shown.
    if (!helpDirectory.isEmpty())
        text += "\nThe help pages are in " + QDir::cleanPath(helpDirectory) + ".";
    return text;
}

// Whether a command changes what the stock view shows: its lists, stocks, days or transactions.
enum class Changes { Nothing, StoredData };

// The menu's items in their order: caption, object name, handler, what the command changes.
struct MenuItem
{
    const char *caption;
    const char *name;
    void (THelpAboutForm::*handler)();
    // StoredData items set bViewStale after their handler returns, which makes done reload the
    // tree.
    Changes changes;
};

} // namespace

QString chooseExistingFile(QWidget *owner, const QString &caption, const QString &filter)
{
    // An empty directory argument starts the chooser in the current directory. A cancelled chooser
    // gives an empty string.
    return QFileDialog::getOpenFileName(owner, caption, QString(), filter);
}

THelpAboutForm::THelpAboutForm(MaintenanceEnvironment env, QWidget *owner)
    : QDialog(owner)
    , ListBox1(new QListWidget(this))
    , Memo1(new QTextEdit(this))
    , Panel1(new QFrame(this))
    , Label1(new QLabel("Start Date", Panel1))
    , DateTimePicker1(new DatePicker(env.dm.locale(), Panel1))
    , Label2(new QLabel("End Date", Panel1))
    , DateTimePicker2(new DatePicker(env.dm.locale(), Panel1))
    , Button1(new QPushButton("Calculate", Panel1))
    , PopupMenu1(new QMenu(this))
    , env_(std::move(env))
    , log_(std::make_unique<WidgetProgressSink>(ListBox1, nullptr))
{
    setObjectName("HelpAboutForm");
    setWindowTitle(QString("Quillbarrow Version ") + kProgramVersion);
    setFixedSize(441, 281);
    ListBox1->setObjectName("ListBox1");
    ListBox1->setGeometry(8, 8, 425, 185);
    // ListBox1 and Memo1 share one rectangle. The memo shows the about text until a password is
    // accepted, and the list box appears when a routine logs.
    ListBox1->hide();
    Memo1->setObjectName("Memo1");
    Memo1->setGeometry(8, 8, 425, 185);
    Memo1->setReadOnly(true);
    Memo1->setPlainText(aboutText(env_.helpDirectory));
    // Selecting the whole document and merging an alignment centres every paragraph of the about
    // text at once.
    QTextCursor all(Memo1->document());
    all.select(QTextCursor::Document);
    QTextBlockFormat centred;
    centred.setAlignment(Qt::AlignHCenter);
    all.mergeBlockFormat(centred);
    Panel1->setObjectName("Panel1");
    Panel1->setFrameShape(QFrame::StyledPanel);
    Panel1->setGeometry(8, 200, 425, 73);
    // The panel stays hidden until showPanel sets a mode and its two dates.
    Panel1->hide();
    Label1->setObjectName("Label1");
    Label1->move(8, 8);
    Label2->setObjectName("Label2");
    Label2->move(144, 8);
    DateTimePicker1->setObjectName("DateTimePicker1");
    DateTimePicker1->setGeometry(8, 28, 121, 24);
    DateTimePicker2->setObjectName("DateTimePicker2");
    DateTimePicker2->setGeometry(144, 28, 121, 24);
    Button1->setObjectName("Button1");
    Button1->setGeometry(296, 28, 89, 25);
    connect(Button1, &QPushButton::clicked, this, &THelpAboutForm::Button1Click);
    PopupMenu1->setObjectName("PopupMenu1");
    addMenuItems();
}

THelpAboutForm::~THelpAboutForm()
{
    // The data module's pointer is cleared only while it still points at this form's sink. A sink
    // attached by anything else is left alone.
    if (env_.dm.ProgressListBox == log_.get())
        env_.dm.ProgressListBox = nullptr;
}

void THelpAboutForm::addMenuItems()
{
    using T = THelpAboutForm;
    // The array order is the menu order. The Changes value decides whether closing the form
    // reloads the tree.
    static const MenuItem kItems[] = {
        {"Archive", "Archive1", &T::Archive1Click, Changes::Nothing},
        {"Restore Archive", "RestoreArchive1", &T::RestoreArchive1Click, Changes::StoredData},
        {"Load Quillbarrow Version 1 Data",
         "LoadQuillbarrowVersion1Data1",
         &T::LoadQuillbarrowVersion1Data1Click,
         Changes::Nothing},
        {"Load Version 1 Mainpfo only",
         "LoadVersion1Mainpfoonly1",
         &T::LoadVersion1Mainpfoonly1Click,
         Changes::StoredData},
        {"Load Version 1 Portfolio",
         "LoadVersion1Portfolio1",
         &T::LoadVersion1Portfolio1Click,
         Changes::StoredData},
        {"Load Version 1 Transactions",
         "LoadVersion1Transactions1",
         &T::LoadVersion1Transactions1Click,
         Changes::StoredData},
        {"Reconcile Transactions",
         "ReconcileTransactions1",
         &T::ReconcileTransactions1Click,
         Changes::StoredData},
        {"Delete All Data and All Tables",
         "DeleteAllDataandAllTables1",
         &T::DeleteAllDataandAllTables1Click,
         Changes::StoredData},
        {"Delete All Tables", "DeleteAllTables1", &T::DeleteAllTables1Click, Changes::StoredData},
        {"Delete Transaction Table",
         "DeleteTransactionTable1",
         &T::DeleteTransactionTable1Click,
         Changes::StoredData},
        {"Delete Portfolio List",
         "DeletePortfolioList1",
         &T::DeletePortfolioList1Click,
         Changes::StoredData},
        {"Delete Portfolio Contents",
         "DeletePortfolioContents1",
         &T::DeletePortfolioContents1Click,
         Changes::StoredData},
        {"Delete Stock Table", "DeleteStockTable1", &T::DeleteStockTable1Click, Changes::StoredData},
        {"Delete Sms Table", "DeleteSmsTable1", &T::DeleteSmsTable1Click, Changes::StoredData},
        {"Delete Mainpfo Table",
         "DeleteMainpfoTable1",
         &T::DeleteMainpfoTable1Click,
         Changes::StoredData},
        {"Delete Between Dates",
         "DeleteBetweenDates1",
         &T::DeleteBetweenDates1Click,
         Changes::Nothing},
        {"Test Transmit to File",
         "TestTransmittoFile1",
         &T::TestTransmittoFile1Click,
         Changes::Nothing},
        {"Show Device Control Block",
         "ShowDeviceControlBlock1",
         &T::ShowDeviceControlBlock1Click,
         Changes::Nothing},
        {"Regenerate PFOList",
         "RegeneratePFOList1",
         &T::RegeneratePFOList1Click,
         Changes::StoredData},
        {"Regenerate  Portfolio Contents",
         "RegeneratePortfolioContents1",
         &T::RegeneratePortfolioContents1Click,
         Changes::StoredData},
        {"Regenerate Stock Table",
         "RegenerateStockTable1",
         &T::RegenerateStockTable1Click,
         Changes::StoredData},
        {"Regenerate Transactions",
         "RegenerateTransactions1",
         &T::RegenerateTransactions1Click,
         Changes::StoredData},
        {"Generate New File", "GenerateNewFile1", &T::GenerateNewFile1Click, Changes::Nothing},
        {"Internet download", "Internetdownload1", &T::Internetdownload1Click, Changes::Nothing},
        {"DelistAppNZSE", "DelistAppNZSE1", &T::DelistAppNZSE1Click, Changes::StoredData},
        {"Copy To Multiple Tables",
         "CopyToMultipleTables1",
         &T::CopyToMultipleTables1Click,
         Changes::StoredData},
        {"Copy from Multiple to Single",
         "CopyfromMultipletoSingle1",
         &T::CopyfromMultipletoSingle1Click,
         Changes::Nothing},
        {"Clean up Portfolio List",
         "CleanupPortfolioList1",
         &T::CleanupPortfolioList1Click,
         Changes::StoredData},
        {"Get Last Days Data", "GetLastDaysData1", &T::GetLastDaysData1Click, Changes::StoredData},
        {"Total Recalculation",
         "TotalRecalculation1",
         &T::TotalRecalculation1Click,
         Changes::StoredData},
        {"Load NZSE from their website",
         "LoadNZSEfromtheirwebsite1",
         &T::LoadNZSEfromtheirwebsite1Click,
         Changes::Nothing},
        {"Recalculate All Stock",
         "RecalculateAllStock1",
         &T::RecalculateAllStock1Click,
         Changes::StoredData},
    };
    for (const MenuItem &item : kItems) {
        // Captions carry no accelerators: "&" would be taken as one.
        QAction *action = PopupMenu1->addAction(QString(item.caption).replace("&", "&&"));
        action->setObjectName(item.name);
        // The item is captured by value, and bViewStale is set only after its handler has
        // returned.
        connect(action, &QAction::triggered, this, [this, item] {
            (this->*item.handler)();
            if (item.changes == Changes::StoredData)
                bViewStale = true;
        });
    }
    // Without the Internet Download window (a caller without windows) its command is disabled.
    PopupMenu1->findChild<QAction *>("Internetdownload1")
        ->setEnabled(static_cast<bool>(env_.internetDownload));
}

void THelpAboutForm::done(int result)
{
    // The dialog closes first. One tree reload then covers all stale commands of this showing,
    // provided the data module has hooks, and the flag is cleared for the next showing.
    QDialog::done(result);
    // As after a download: no node or page names a stock or list that a command moved or removed.
    if (bViewStale)
        if (DataModuleHooks *hooks = env_.dm.hooks())
            hooks->ReloadTree(env_.dm);
    bViewStale = false;
}

void THelpAboutForm::contextMenuEvent(QContextMenuEvent *event)
{
    // The password is asked before every popup. A refusal clears the menu, so it opens empty.
    PopupMenu1Popup();
    PopupMenu1->popup(event->globalPos());
}

void THelpAboutForm::PopupMenu1Popup()
{
    bool accepted = false;
    {
        // The block scopes the password form, so it is destroyed before the menu opens.
        TPasswordForm form(this);
        // When no maintenance lock is set, the form explains how to set one before asking.
        if (!maintenanceLockSet(env_.dm.registry()))
            form.ShowHowToSetAPassword();
        if (env_.dialogs.run(form) == QDialog::Accepted) {
            std::string entry = form.Password->text().toStdString();
            // The entry is checked against the settings store and today's day number. The
            // characters of the local copy are then overwritten with NULs.
            accepted = maintenanceEntryAccepted(env_.dm.registry(), entry, env_.dm.clock().now());
            entry.assign(entry.size(), '\0');
        }
        // The password field is cleared whether the entry was accepted or refused.
        form.Password->clear();
    }
    // The cleared items are not added again anywhere in this form, so every later popup of this
    // form is empty.
    if (accepted)
        Memo1->hide();
    else
        PopupMenu1->clear(); // the items are gone for the rest of this showing
}

void THelpAboutForm::LoadQuillbarrowVersion1Data(const std::string &) {}

void THelpAboutForm::withLog(const std::function<void()> &routine)
{
    // The log is shown before the routine starts, so lines appear as they are written.
    ListBox1->show();
    struct Attached
    {
        TQuillbarrowDataModule &dm;
        // Attached detaches the sink when withLog ends by any path, so the data module never keeps
        // the pointer past the routine.
        ~Attached() { dm.ProgressListBox = nullptr; }
    } attached{env_.dm};
    // The sink is attached after Attached exists, so its destructor always undoes this assignment.
    env_.dm.ProgressListBox = log_.get();
    guarded(env_.dm.notifier(), "Quillbarrow", routine);
}

void THelpAboutForm::addLogLine(const char *line)
{
    log_->logLine(line);
}

void THelpAboutForm::showPanel(int mode, DayNumber start, DayNumber end)
{
    // The mode picks what Calculate does: 1 writes the archive, 2 copies multiple tables to
    // single, 3 deletes between dates.
    iPanelMode = mode;
    DateTimePicker1->setDate(qtDate(start));
    DateTimePicker2->setDate(qtDate(end));
    Panel1->show();
}

std::string THelpAboutForm::askForFile(const char *caption, const char *filter)
{
    // Without a chooser the result is empty, and every caller then does nothing.
    if (!env_.chooseFile)
        return {};
    // encodeName turns the chosen name into the local file-system encoding.
    return QFile::encodeName(env_.chooseFile(this, caption, filter)).toStdString();
}

void THelpAboutForm::Button1Click()
{
    // The copy and the deletion take the two dates: a field that names no day is refused first.
    const bool datesUsed = iPanelMode == 2 || iPanelMode == 3;
    if (datesUsed
        && !checkDateFields(env_.dm.notifier(),
                            env_.dm.locale(),
                            {dateField("Start Date", *DateTimePicker1),
                             dateField("End Date", *DateTimePicker2)}))
        return;
    Panel1->hide();
    // Calculate is not a menu item, so it marks the view stale itself for the copy and the delete.
    bViewStale = bViewStale || datesUsed;
    const DayNumber start = dayNumberOf(DateTimePicker1->date());
    const DayNumber end = dayNumberOf(DateTimePicker2->date());
    TQuillbarrowDataModule &dm = env_.dm;
    switch (iPanelMode) {
    case 1:
        withLog([&] { WriteArchive(dm); });
        addLogLine("Complete");
        break;
    case 2:
        // The copy runs under withLog but also receives the sink directly, together with both day
        // numbers.
        withLog([&] { CopyFromMultipleToSingle(dm, *log_, start, end); });
        addLogLine("Complete");
        break;
    case 3:
        // The delete runs outside withLog, so no log is shown. Completion is reported in a message
        // box instead.
        dm.DeleteStockBetweenDates(start, end);
        dm.notifier().warning("Delete between dates", "Complete");
        break;
    default:
        break;
    }
}

void THelpAboutForm::Archive1Click()
{
    withLog([&] { WriteArchive(env_.dm); });
    addLogLine("Complete");
}

void THelpAboutForm::RestoreArchive1Click()
{
    withLog([&] { RestoreArchive(env_.dm); });
    addLogLine("Complete");
}

void THelpAboutForm::LoadQuillbarrowVersion1Data1Click()
{
    LoadQuillbarrowVersion1Data("");
}

void THelpAboutForm::LoadVersion1Mainpfoonly1Click()
{
    const std::string file = askForFile("Load Version 1 Mainpfo only",
                                        "Main Portfolio (Main.pf0);;All files (*)");
    if (file.empty())
        return;
    // result stays -1 unless the load returns. "Complete" is logged only when it equals
    // kVersion1Done.
    int result = -1;
    withLog([&] { result = LoadVersion1MainPfo(env_.dm, *log_, file); });
    if (result == kVersion1Done)
        addLogLine("Complete");
}

void THelpAboutForm::LoadVersion1Portfolio1Click()
{
    const std::string file = askForFile("Load Version 1 Portfolio",
                                        "Portfolio (*.pfo);;All files (*)");
    if (!file.empty())
        withLog([&] { LoadVersion1Portfolio(env_.dm, *log_, file); });
}

void THelpAboutForm::LoadVersion1Transactions1Click()
{
    const std::string file = askForFile("Load Version 1 Transactions",
                                        "Transactions (*.trn);;All files (*)");
    if (file.empty())
        return;
    withLog([&] {
        // The chosen file only picks the directory. Every transaction file that
        // Version1TransactionFiles lists there is loaded in turn.
        for (const std::filesystem::path &path :
             Version1TransactionFiles(std::filesystem::path(file).parent_path())) {
            const std::string base = path.stem().string();
            // The base name is the file's stem. A path with an empty stem is logged and skipped,
            // and the rest still load.
            if (base.empty()) {
                log_->logLine("Unable to compute trn filename " + path.string());
                continue;
            }
            log_->logLine(base);
            LoadVersion1Transactions(env_.dm, *log_, path.string(), base);
        }
    });
}

void THelpAboutForm::ReconcileTransactions1Click()
{
    // The sink is handed to the reconcile directly, without withLog, so ProgressListBox is not set
    // for it.
    ListBox1->show();
    guarded(env_.dm.notifier(), "Quillbarrow", [&] { env_.dm.ReconcileTransactions(*log_); });
}

void THelpAboutForm::DeleteAllDataandAllTables1Click()
{
    // The message reports "Complete" either way, adding "with errors" when the deletion did not
    // fully succeed.
    const bool whole = DeleteAllServiceData(env_.dm);
    env_.dm.notifier().warning("Delete All Data", whole ? "Complete" : "Complete with errors");
}

void THelpAboutForm::DeleteAllTables1Click()
{
    env_.dm.DeleteAllTables();
}

void THelpAboutForm::DeleteTransactionTable1Click()
{
    env_.dm.DeleteTransactionTable();
}

void THelpAboutForm::DeletePortfolioList1Click()
{
    env_.dm.DeletePortfolioListTable();
}

void THelpAboutForm::DeletePortfolioContents1Click()
{
    env_.dm.DeletePortfolioContentsTable();
}

void THelpAboutForm::DeleteStockTable1Click()
{
    env_.dm.DeleteStockTable();
}

void THelpAboutForm::DeleteSmsTable1Click()
{
    env_.dm.DeleteSmsTable();
}

void THelpAboutForm::DeleteMainpfoTable1Click()
{
    env_.dm.DeleteMainPfoTable();
}

void THelpAboutForm::DeleteBetweenDates1Click()
{
    // The panel opens in delete mode with fixed default days that the user can change before
    // pressing Calculate.
    showPanel(3, dayNumberFromDate(1995, 1, 1), dayNumberFromDate(1997, 1, 1));
}

void THelpAboutForm::TestTransmittoFile1Click()
{
    ListBox1->show();
    // The sink is passed directly, and unlike withLog nothing here is wrapped in guarded.
    TestTransmitToFile(env_.dm, *log_);
}

void THelpAboutForm::ShowDeviceControlBlock1Click()
{
    TDCBForm form(env_.dm, this);
    env_.dialogs.run(form);
}

void THelpAboutForm::RegeneratePFOList1Click()
{
    env_.dm.RegeneratePortfolioList();
}

void THelpAboutForm::RegeneratePortfolioContents1Click()
{
    guarded(env_.dm.notifier(), "Quillbarrow", [&] { env_.dm.RegeneratePortfolioContents(); });
}

void THelpAboutForm::RegenerateStockTable1Click()
{
    env_.dm.RegenerateStock();
}

void THelpAboutForm::RegenerateTransactions1Click()
{
    env_.dm.RegenerateTransactions();
}

void THelpAboutForm::GenerateNewFile1Click()
{
    const DayNumber now = env_.dm.clock().now();
    // Mode 1 ignores both dates, so the days set here only fill the pickers.
    showPanel(1, now - 96, now - 282);
}

void THelpAboutForm::Internetdownload1Click()
{
    if (env_.internetDownload)
        env_.internetDownload();
}

void THelpAboutForm::DelistAppNZSE1Click()
{
    // Delisting runs under withLog. "Complete" is logged after withLog returns.
    withLog([&] { DelistAppropriate(env_.dm, 1, 0); });
    addLogLine("Complete");
}

void THelpAboutForm::CopyToMultipleTables1Click()
{
    ListBox1->show();
    CopyAllStockData(env_.dm, *log_);
}

void THelpAboutForm::CopyfromMultipletoSingle1Click()
{
    const DayNumber now = env_.dm.clock().now();
    // Copy mode defaults span from 30 days before today to tomorrow. With today as day N, the
    // pickers show N-30 and N+1.
    showPanel(2, now - 30, now + 1);
}

void THelpAboutForm::CleanupPortfolioList1Click()
{
    CleanUpPortfolioList(env_.dm);
}

void THelpAboutForm::GetLastDaysData1Click()
{
    GetLastDaysData(env_.dm);
}

void THelpAboutForm::TotalRecalculation1Click()
{
    ListBox1->show();
    // The list box is shown first and the sink passed directly, so the recalculation's lines
    // appear there without withLog.
    TotalRecalculation(env_.dm, *log_);
}

void THelpAboutForm::LoadNZSEfromtheirwebsite1Click() {}

void THelpAboutForm::RecalculateAllStock1Click()
{
    env_.dm.RecalculateAllStock();
}

} // namespace qb::ui
