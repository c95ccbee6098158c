// The stock view's Graph page commands and its mouse.
#include "ui/view/view_graph_commands.h"

#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QTabWidget>
#include <QTimer>
#include <QTreeWidgetItemIterator>
#include <filesystem>

#include "analysis/stock_files.h"
#include "database/data_module.h"
#include "graph/graph.h"
#include "platform/database.h"
#include "platform/errors.h"
#include "platform/guarded.h"
#include "platform/query.h"
#include "platform/table_def.h"
#include "ui/dialog_parts.h"
#include "ui/dialog_runner.h"
#include "ui/find_stock_dialog.h"
#include "ui/graph/graph_pointer.h"
#include "ui/graph/graph_props.h"
#include "ui/graph/graph_widget.h"
#include "ui/text_codec.h"
#include "ui/view/investment_tree_widget.h"
#include "view/level_lines.h"
#include "view/movie_time.h"

namespace qb::ui {

namespace {

// Returns the selected node's stock key, taken by stockNodeKey from the node's first-column text,
// or an empty string when nothing is selected. The key tags a dropped level line with the stock it
// belongs to.
std::string selectedKeyOf(const TViewQuillbarrow &view)
{
    const QTreeWidgetItem *node = view.selectedNode();
    return node ? stockNodeKey(toSingleByte(node->text(0))) : std::string();
}

} // namespace

// The object is parented to the view, so Qt deletes it with the view. The three controls are moved
// into a corner widget beside the page tabs. The pointer callbacks are wired only when the view
// has a GraphPointerRouter child; without one, this object handles no hints, moves or dropped
// lines.
ViewGraphCommands::ViewGraphCommands(TViewQuillbarrow &view,
                                     const ViewEnvironment &env,
                                     std::function<void(const std::string &)> status,
                                     std::function<void(bool)> movieButton)
    : QObject(&view)
    , view_(view)
    , env_(env)
    , status_(std::move(status))
    , movieButton_(std::move(movieButton))
{
    // The overlay's box and the movie's speed, when shown, stand beside the daily/weekly box.
    auto *corner = new QWidget(view_.PageControl1);
    corner->setObjectName("GraphControls");
    auto *row = new QHBoxLayout(corner);
    row->setContentsMargins(0, 0, 0, 0);
    view_.MovieSpeedEdit->setMaximumWidth(60);
    view_.MovieSpeedEdit->setToolTip("Movie Speed");
    // Adding each control to the row moves it into the corner widget. They appear left to right as
    // overlay box, speed edit, daily/weekly box.
    for (QWidget *control : {static_cast<QWidget *>(view_.OverlayCheckBox),
                             static_cast<QWidget *>(view_.MovieSpeedEdit),
                             static_cast<QWidget *>(view_.ComboBox1)})
        row->addWidget(control);
    view_.PageControl1->setCornerWidget(corner, Qt::TopRightCorner);
    if (auto *router = view_.findChild<GraphPointerRouter *>()) {
        router->setMovesWanted([this] { return stockGraphShown(); });
        router->setHintShown(
            [this](const std::string &hint, bool dateLineDrag) { hintShown(hint, dateLineDrag); });
        // The dropped line is stored against the selected stock's key among the graph's traces,
        // then the graph repaints so the stored line shows.
        router->setHorizontalLineDropped([this](qTrace &line) {
            StoreDroppedLevelLine(env_.dm, graph().Traces(), line, selectedKeyOf(view_));
            view_.pGraph->Repaint();
        });
    }
    connect(view_.ComboBox1, QOverload<int>::of(&QComboBox::currentIndexChanged), this, [this](int) {
        ComboBox1Change();
    });
    connect(view_.Timer1, &QTimer::timeout, this, [this] { Timer1Timer(); });
    // The filter is installed on the view itself, so eventFilter sees the view's own Close event.
    view_.installEventFilter(this);
    connect(view_.MovieSpeedEdit, &QLineEdit::textChanged, this, [this](const QString &) {
        MovieSpeedEditChange();
    });
    // The overlay box starts ticked, so the first overlay chosen through OverlayStock2Click gets
    // its trace added at once.
    view_.OverlayCheckBox->setChecked(true);
    connect(view_.OverlayCheckBox, &QCheckBox::clicked, this, [this](bool) {
        OverlayCheckBoxClick();
    });
}

void ViewGraphCommands::addTo(ViewPageCommands &commands)
{
    // Fills only four of the page command slots and leaves the rest as they were. The menu items
    // read these slots when triggered, so the commands work even if this runs after the menus are
    // wired.
    commands.expand = [this] { Expand1Click(); };
    commands.contract = [this] { Contract1Click(); };
    commands.overlayStock = [this] { OverlayStock2Click(); };
    commands.properties = [this] { Properties1Click(); };
}

TqGraph &ViewGraphCommands::graph() const
{
    return view_.pGraph->graph();
}

// Pointer moves act only when a node is selected, that node is a stock, and the graph is an XY
// graph. With a pie graph or a group node, moves are ignored.
bool ViewGraphCommands::stockGraphShown() const
{
    const QTreeWidgetItem *node = view_.selectedNode();
    return node && nodeKind(node) == TreeNodeKind::Stock && graph().Kind() == gkXY;
}

// Splits the hint at its first '|': the part before it becomes the graph's tooltip, and the part
// after it goes to the status callback. A hint with no '|' gets one in front. For example, "Close
// 12.5" during a date-line drag becomes "|Set Date - Close 12.5", giving an empty tooltip and the
// status "Set Date - Close 12.5". A hint "A|B" keeps its own split, so the drag prefix is not
// added.
void ViewGraphCommands::hintShown(const std::string &hint, bool dateLineDrag)
{
    std::string text = hint;
    if (text.find('|') == std::string::npos)
        text = (dateLineDrag ? "|Set Date - " : "|") + text;
    const std::size_t bar = text.find('|');
    view_.pGraph->setToolTip(fromSingleByte(text.substr(0, bar)));
    if (status_)
        status_(text.substr(bar + 1));
}

void ViewGraphCommands::Expand1Click()
{
    graph().ZoomIn();
}

void ViewGraphCommands::Contract1Click()
{
    graph().ZoomOut();
}

void ViewGraphCommands::ComboBox1Change()
{
    graph().SetTimeBase(view_.ComboBox1->currentIndex());
}

// A second call while the timer runs stops the movie. Otherwise the stored seconds set the
// interval (3 gives 3000 ms), and the speed edit is shown with that value.
void ViewGraphCommands::ToggleMovie()
{
    QTimer &timer = *view_.Timer1;
    if (timer.isActive()) {
        stopMovie();
        return;
    }
    const int seconds = LoadMovieTime(env_.registry);
    timer.setInterval(seconds * 1000);
    // A changed text stores the speed through the edit's handler.
    view_.MovieSpeedEdit->setText(QString::number(seconds));
    view_.MovieSpeedEdit->show();
    timer.start();
    if (movieButton_)
        movieButton_(true);
}

// Stops the timer, hides the speed edit and releases the main window's Movie button. This is
// shared by the toggle, the view's close and the end of the tree walk.
void ViewGraphCommands::stopMovie()
{
    view_.Timer1->stop();
    view_.MovieSpeedEdit->hide();
    if (movieButton_)
        movieButton_(false);
}

// Never consumes the event; it returns the base result, so the view still closes after the movie
// is stopped.
bool ViewGraphCommands::eventFilter(QObject *watched, QEvent *event)
{
    // A movie goes on only while the view shows it: walking the tree of a closed view would change
    // what it shows out of sight.
    if (watched == &view_ && event->type() == QEvent::Close && view_.Timer1->isActive())
        stopMovie();
    return QObject::eventFilter(watched, event);
}

// Each tick selects the item after the current one, in the iterator's depth-first order over the
// items in the tree. With no selection, the walk starts at top-level item 0 and selects that item
// itself rather than skipping it. Running past the last item ends the movie. Selecting a node
// shows it through the tree's change handler.
void ViewGraphCommands::Timer1Timer()
{
    QTreeWidgetItem *node = view_.selectedNode();
    QTreeWidgetItemIterator next(node ? node : view_.TreeView1->topLevelItem(0));
    if (node)
        ++next;
    if (!*next) {
        stopMovie();
        return;
    }
    view_.selectNode(*next);
}

// The text is turned into seconds by movieSecondsOfText. A failed save is reported under "Write
// Movie Time Error", but the timer interval is still updated.
void ViewGraphCommands::MovieSpeedEditChange()
{
    const int seconds = movieSecondsOfText(toSingleByte(view_.MovieSpeedEdit->text()));
    guarded(env_.notifier, "Write Movie Time Error", [&] { SaveMovieTime(env_.registry, seconds); });
    view_.Timer1->setInterval(seconds * 1000);
}

// The table path is built from the data directory, the code and the abbreviation, with a ".db"
// suffix. A path that cannot be built, or a file that does not exist, throws. The error is
// reported under "OpenExtraStockTable" and the method returns false before loadQuery is reached.
// The message names the path, or only the abbreviation when no path exists.
bool ViewGraphCommands::loadOverlay(const std::string &pfoCode, const std::string &abbrevPfo)
{
    return guarded(env_.notifier, "OpenExtraStockTable", [&] {
        const std::optional<std::filesystem::path> table = stockFilePath(env_.dm.sDataDirectory,
                                                                         pfoCode,
                                                                         abbrevPfo,
                                                                         ".db");
        if (!table || !std::filesystem::exists(*table))
            throw FileError("Table does not exist: " + (table ? table->string() : abbrevPfo));
        // Opens the table read-only. The closes are ordered by date so the overlay plots in time
        // order.
        Database stock(*table, Database::Mode::ReadOnly);
        Query closes(stock,
                     std::string("SELECT STKDATE, CLOSE FROM ") + kFileTableName
                         + " ORDER BY STKDATE");
        overlayData_.loadQuery(closes);
    });
}

// The dialog lives only in its own scope and is gone before the database work starts. Cancelling
// leaves the overlay as it was. An abbreviation with no mainPFO row is reported, and nothing else
// changes.
void ViewGraphCommands::OverlayStock2Click()
{
    std::string key;
    {
        TFindStockDialog dialog(DialogEnvironment{env_.dm, env_.help, env_.lists}, &view_);
        dialog.SetAsOverLayStock();
        if (env_.dialogs.run(dialog) != QDialog::Accepted)
            return;
        key = stockNodeKey(toSingleByte(dialog.ComboBox1->currentText()));
    }
    Statement stock(env_.dm.mainDatabase(), "SELECT PFOCODE FROM mainPFO WHERE ABBREVPFO = :sKey");
    stock.bind(":sKey", Value(key));
    if (!stock.step()) {
        env_.notifier.error("Error Locating Code", key + " could not be located in MainPFOTable.");
        return;
    }
    const std::string pfoCode = stock.column(0).toText();
    stock.reset();
    view_.OverlayCheckBox->setText(fromSingleByte(key));
    view_.OverlayCheckBox->show();

    // When a .qb path can be built for the stock, it is passed to AddToStock1IfReqd with the key.
    if (const auto qb = stockFilePath(env_.dm.sDataDirectory, pfoCode, key, ".qb"))
        env_.dm.AddToStock1IfReqd(key, qb->string());
    loadOverlay(pfoCode, key);
    qGraphTraces &traces = graph().Traces();
    // The data source is added once. Later overlays keep the same index and refill overlayData_ in
    // place.
    if (iOverlayDataSource < 0)
        iOverlayDataSource = graph().AddDataSource(overlayData_);
    // One overlay trace, named after the stock it now shows.
    traces.DeleteOverlayTrace(iOverlayDataSource, 1);
    // With the box unticked, the trace stays removed, but the box text already carries the new
    // name, so ticking it later adds the trace under that name.
    if (view_.OverlayCheckBox->isChecked())
        traces.AddOverlayTrace(iOverlayDataSource, 1, key);
    view_.refreshActivePage();
}

// Does nothing before the first overlay. Otherwise it rebuilds the one overlay trace, named from
// the box text set by OverlayStock2Click.
void ViewGraphCommands::OverlayCheckBoxClick()
{
    if (iOverlayDataSource < 0)
        return;
    qGraphTraces &traces = graph().Traces();
    traces.DeleteOverlayTrace(iOverlayDataSource, 1);
    if (view_.OverlayCheckBox->isChecked())
        traces.AddOverlayTrace(iOverlayDataSource, 1, toSingleByte(view_.OverlayCheckBox->text()));
    view_.pGraph->Repaint();
}

void ViewGraphCommands::Properties1Click()
{
    ShowGraphProperties(&view_, env_.registry, env_.help, env_.dialogs, env_.notifier, graph());
}

int ViewGraphCommands::GetOneXWidth() const
{
    return graph().OneXWidth;
}

} // namespace qb::ui
