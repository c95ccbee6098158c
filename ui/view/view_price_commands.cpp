// The stock view's price-file, recalculation and SMS alert commands.
#include "ui/view/view_price_commands.h"

#include <QApplication>
#include <QFileDialog>
#include <QKeyEvent>
#include <QTabWidget>
#include <QTreeWidgetItem>
#include <optional>

#include "analysis/stock_files.h"
#include "database/data_module.h"
#include "maintenance/price_csv_file.h"
#include "maintenance/price_export.h"
#include "platform/database.h"
#include "platform/guarded.h"
#include "ui/busy_cursor.h"
#include "ui/dialog_parts.h"
#include "ui/dialog_runner.h"
#include "ui/new_sms_form.h"
#include "ui/qdb_grid.h"
#include "ui/text_codec.h"
#include "ui/view/investment_tree_widget.h"

namespace qb::ui {

namespace {

constexpr const char *kDeleteSmsCaption = "Delete Sms Alert";

} // namespace

// The object is parented to the view. The filter on the Sms grid sends that grid's key presses to
// DBGrid2KeyPress.
ViewPriceCommands::ViewPriceCommands(TViewQuillbarrow &view,
                                     const ViewEnvironment &env,
                                     std::function<void(const std::string &)> status)
    : QObject(&view)
    , view_(view)
    , env_(env)
    , status_(std::move(status))
{
    view_.DBGrid2->installEventFilter(this);
}

// Every lambda captures this, so each is callable only while the object lives. The view's
// destructor empties its commands as it deletes the handlers.
void ViewPriceCommands::addTo(ViewPageCommands &commands)
{
    commands.exportToCsv = [this] { ExporttoCSVfile1Click(); };
    commands.readCsvFile = [this] { ReadCSVFile1Click(); };
    commands.recalculate = [this] { Recalculate1Click(); };
    commands.newSmsAlert = [this] { NewSMSAlert1Click(); };
    commands.deleteSmsAlert = [this] { DeleteSMSAlert1Click(); };
}

// The key is empty when nothing is selected. Recalculate and New SMS Alert run without a selection
// check and pass that empty key on.
std::string ViewPriceCommands::selectedKey() const
{
    const QTreeWidgetItem *node = view_.selectedNode();
    return node ? stockNodeKey(toSingleByte(node->text(0))) : std::string();
}

void ViewPriceCommands::ExporttoCSVfile1Click()
{
    QTreeWidgetItem *node = view_.selectedNode();
    if (!node)
        return;
    // A stock node exports that one stock, and a group node below the top level exports its list
    // and group. A top node leaves the target as PriceExportTarget's default.
    PriceExportTarget target;
    if (nodeKind(node) == TreeNodeKind::Stock)
        target = {PriceExportTarget::Kind::Stock, selectedKey(), 0, 0};
    else if (nodeLevel(node) > 0)
        target = {PriceExportTarget::Kind::List, "", nodePfoIndex(node), nodeGroup(node)};
    // Each progress text goes to the status bar when one was given. processEvents lets it repaint
    // while the export runs in this thread.
    ExporttoCSVfile(env_.dm, target, true, [this](const std::string &text) {
        if (status_)
            status_(text);
        QApplication::processEvents();
    });
}

void ViewPriceCommands::ReadCSVFile1Click()
{
    const QTreeWidgetItem *node = view_.selectedNode();
    // Only a stock node has a table to read into, so this is checked before the file dialog opens.
    if (!node || nodeKind(node) != TreeNodeKind::Stock) {
        env_.notifier.error("Read CSV File",
                            "This function will read the contents of a csv file only to a single "
                            "stock. Click on the stock in the tree you wish to load");
        return;
    }
    QFileDialog dialog(&view_);
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setNameFilters({"CSV Files (*.csv)", "All files (*)"});
    // Cancelling, or accepting with no file chosen, leaves the stock and the page unchanged.
    if (env_.dialogs.run(dialog) != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return;
    ReadCSVFile(env_.dm, selectedKey(), toSingleByte(dialog.selectedFiles().front()));
    // The stock's table changed under the page that shows it.
    view_.refreshActivePage();
}

void ViewPriceCommands::Recalculate1Click()
{
    {
        // The inner block ends the busy cursor and the statement before the page is refreshed.
        BusyCursor busy;
        const std::string key = selectedKey();
        Statement stock(env_.dm.mainDatabase(),
                        "SELECT PFOCODE FROM mainPFO WHERE ABBREVPFO = :sKey");
        stock.bind(":sKey", Value(key));
        // When no mainPFO row has the key (as with an empty key and no selection), an error is
        // shown and nothing is recalculated, but the page is still refreshed.
        if (!stock.step()) {
            env_.notifier.error("Error Locating Code",
                                key + " could not be located in MainPFOTable.");
        } else {
            const std::string code = stock.column(0).toText();
            stock.reset();
            guarded(env_.notifier, "Recalculation Error", [&] {
                // stockFilePath builds the stock's .qb path in the data directory from its code
                // and key. It returns nullopt when the key cannot form a file name.
                const std::optional<std::filesystem::path> qb
                    = stockFilePath(env_.dm.sDataDirectory, code, key, ".qb");
                if (!qb)
                    throw FileError("'" + key + "' cannot be used as a file name");
                env_.dm.RecalculateStock1(key, qb->string());
            });
        }
    }
    // The page shows the stock's table as the recalculation left it.
    view_.refreshActivePage();
}

void ViewPriceCommands::NewSMSAlert1Click()
{
    // The page is refreshed whatever the dialog returns.
    TNewSmsForm dialog(DialogEnvironment{env_.dm, env_.help, env_.lists}, &view_);
    dialog.SetStock(selectedKey());
    env_.dialogs.run(dialog);
    view_.refreshActivePage();
}

void ViewPriceCommands::DeleteSMSAlert1Click()
{
    // The alert is read from the Sms grid's current row, so that grid must be the one on show.
    if (view_.PageControl1->currentWidget() != view_.Sms) {
        env_.notifier.error(kDeleteSmsCaption,
                            "To delete a Sms Alert the Sms tab must be selected.");
        return;
    }
    const QAbstractItemModel *alerts = view_.DBGrid2->model();
    if (!alerts || alerts->rowCount() == 0) {
        env_.notifier.warning(kDeleteSmsCaption, "There are no Sms Alerts to delete.");
        return;
    }
    // The grid's columns start with ABBREVPFO and UNIQUEID.
    const int row = std::max(view_.DBGrid2->currentIndex().row(), 0);
    const std::string stock = toSingleByte(alerts->index(row, 0).data(Qt::DisplayRole).toString());
    bool isNumber = false;
    // The id is read before the question but checked only after a Yes, so answering No never
    // raises the ConvertError.
    const qlonglong uniqueId = alerts->index(row, 1).data(Qt::EditRole).toLongLong(&isNumber);
    if (env_.notifier.question(kDeleteSmsCaption,
                               "Do you wish to delete the Sms alert for " + stock
                                   + ". Note that for this to take effect then it must be "
                                     "uploaded to the server",
                               kYesNo)
        != Answer::Yes)
        return;
    if (!isNumber)
        throw ConvertError("'" + toSingleByte(alerts->index(row, 1).data().toString())
                           + "' is not a valid integer value");
    // This marks the alert for deletion at the next upload rather than removing the row, as the
    // question tells the user.
    env_.dm.SetSmsDeleteUploadReqd(uniqueId);
    view_.refreshActivePage();
}

bool ViewPriceCommands::DBGrid2KeyPress(const QString &key)
{
    if (key == ".")
        DeleteSMSAlert1Click();
    else if (key == "-")
        NewSMSAlert1Click();
    else
        return false;
    return true;
}

bool ViewPriceCommands::eventFilter(QObject *watched, QEvent *event)
{
    // Only key presses on the Sms grid are handled here. A "." or "-" returns true so the grid
    // never sees it. taken stays false unless DBGrid2KeyPress returns, so then the grid gets the
    // key.
    if (watched == view_.DBGrid2 && event->type() == QEvent::KeyPress) {
        const QString text = static_cast<QKeyEvent *>(event)->text();
        bool taken = false;
        guarded(env_.notifier, "Quillbarrow", [&] { taken = DBGrid2KeyPress(text); });
        return taken;
    }
    return QObject::eventFilter(watched, event);
}

} // namespace qb::ui
