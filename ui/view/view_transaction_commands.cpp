// The stock view's Financial grid commands on transactions.
#include "ui/view/view_transaction_commands.h"

#include <QItemSelectionModel>
#include <QLabel>
#include <QTabWidget>
#include <QTreeWidgetItem>

#include "database/data_module.h"
#include "platform/clock.h"
#include "platform/database.h"
#include "platform/day_number.h"
#include "platform/locale_format.h"
#include "ui/busy_cursor.h"
#include "ui/date_cell_delegate.h"
#include "ui/dialog_parts.h"
#include "ui/dialog_runner.h"
#include "ui/new_transaction_form.h"
#include "ui/qdb_grid.h"
#include "ui/text_codec.h"
#include "ui/view/indexed_table_model.h"
#include "ui/view/investment_tree_widget.h"
#include "view/financial_overview.h"
#include "view/portfolio_lists.h"
#include "view/transaction_allocation.h"
#include "view/transaction_grid.h"

namespace qb::ui {

namespace {

// The caption of every message Delete Transaction shows.
constexpr const char *kDeleteCaption = "Delete Transaction";
// A stock's transactions show their date first (a group's rows in that column are never edited).
constexpr int kTrnDateColumn = 0;

// The stock key in the node's text. An empty string when there is no node.
std::string keyOf(const QTreeWidgetItem *node)
{
    return node ? stockNodeKey(toSingleByte(node->text(0))) : std::string();
}

// False for a null node.
bool isStock(const QTreeWidgetItem *node)
{
    return node && nodeKind(node) == TreeNodeKind::Stock;
}

} // namespace

// Parented to the view, so it is destroyed with it.
ViewTransactionCommands::ViewTransactionCommands(TViewQuillbarrow &view, const ViewEnvironment &env)
    : QObject(&view)
    , view_(view)
    , env_(env)
{
    // The date is typed into the date picker; a refused one stays in the open editor.
    view_.FinancialGrid->setItemDelegateForColumn(kTrnDateColumn,
                                                  new DateCellDelegate("TrnDate",
                                                                       env_.notifier,
                                                                       env_.locale,
                                                                       view_.FinancialGrid));
    // The field handler is there while the grid, or the editor of its cell, has the focus.
    connect(view_.FinancialGrid, &TqDbGrid::entered, this, [this] { FinancialGridEnter(); });
    connect(view_.FinancialGrid, &TqDbGrid::exited, this, [this] { FinancialGridExit(); });
    // The grid may already have the focus; no entered signal comes for that, so the handler is set
    // now.
    if (view_.FinancialGrid->holdsFocus())
        FinancialGridEnter();
    // Each showing of a stock's transactions resets the model; the grid's selection follows it.
    connect(view_.TransactionSource, &QAbstractItemModel::modelReset, this, [this] {
        followCurrentCell();
    });
    // Follows the selection model the grid has now. Later resets follow the one they bring.
    followCurrentCell();
}

void ViewTransactionCommands::addTo(ViewPageCommands &commands)
{
    commands.newTransaction = [this] { NewTransaction1Click(); };
    commands.deleteTransaction = [this] { DeleteTransaction1Click(); };
    commands.allocateTransactionsToPortfolio = [this](const std::string &code) {
        AllocateTransactionsToPortfolio(code);
    };
    commands.allocateToPortfolioItem = [this](int position) {
        AllocateToPortfolioItemClick(position);
    };
}

// Clearing the entered column makes the next current-cell move count as entering a column, even
// the same one. UniqueConnection keeps a reused selection model from being connected twice.
void ViewTransactionCommands::followCurrentCell()
{
    enteredColumn_ = -1;
    if (QItemSelectionModel *selection = view_.FinancialGrid->selectionModel())
        connect(selection,
                &QItemSelectionModel::currentChanged,
                this,
                &ViewTransactionCommands::currentCellChanged,
                Qt::UniqueConnection);
}

void ViewTransactionCommands::currentCellChanged(const QModelIndex &current)
{
    // Only a move to another column enters it; moving along a column keeps the transaction found
    // when the column was entered.
    if (current.column() == enteredColumn_)
        return;
    enteredColumn_ = current.column();
    FinancialGridColEnter(current);
}

bool ViewTransactionCommands::showsTransactions() const
{
    return view_.FinancialGrid->model() == view_.TransactionSource;
}

// With no current index the row is -1, so max gives 0. For example, 3 rows and no current cell
// give row 0.
int ViewTransactionCommands::currentRow() const
{
    const QAbstractItemModel *model = view_.FinancialGrid->model();
    if (!model || model->rowCount() == 0)
        return -1;
    return std::max(view_.FinancialGrid->currentIndex().row(), 0);
}

// Clears the matched transaction first, so every early return leaves none matched. For a stock's
// transaction cell, it reads the column's field, the row's INDEX and TRANSTYPE, and asks
// columnEditRefusal whether that type may change the field. A refusal makes the rows read-only,
// turns off editing and shows the reason.
void ViewTransactionCommands::FinancialGridColEnter(const QModelIndex &current)
{
    iEditedTransIndex = -1;
    sEditedTransType.assign(1, 'U');
    if (!isStock(view_.selectedNode()) || !showsTransactions() || !current.isValid())
        return;
    IndexedTableModel &rows = *view_.TransactionSource;
    // at throws std::out_of_range for a column beyond the listed columns.
    const std::string field = rows.rows().columns.at(static_cast<std::size_t>(current.column()));
    iEditedTransIndex = rows.rowKey(current.row());
    sEditedTransType = rows.value(current.row(), "TRANSTYPE").toText();
    const std::optional<std::string> refusal = columnEditRefusal(field, sEditedTransType);
    // Tab from an edit opens the next cell's editor unless its cells are read-only.
    rows.setReadOnly(refusal.has_value());
    view_.FinancialGrid->setEditTriggers(refusal ? QAbstractItemView::NoEditTriggers
                                                 : QAbstractItemView::DoubleClicked
                                                       | QAbstractItemView::EditKeyPressed
                                                       | QAbstractItemView::AnyKeyPressed);
    if (refusal)
        env_.notifier.error("Modify Error", *refusal);
}

void ViewTransactionCommands::FinancialGridEnter()
{
    // The current year is taken once on entering, so every edit made during this focus uses it.
    const int year = dateFromDayNumber(env_.dm.clock().now()).year;
    // The editor returns false to refuse an edit. It refuses when no stock is selected or when
    // editTransactionField gives a reason, which is then shown. After a stored edit the overview
    // labels are worked out again.
    view_.TransactionSource->setEditor(
        [this, year](std::int64_t index, const std::string &column, const std::string &text) {
            if (!isStock(view_.selectedNode()))
                return false;
            BusyCursor busy;
            if (const std::optional<std::string> refusal
                = editTransactionField(env_.dm, index, column, text, year)) {
                env_.notifier.error("Modify Error", *refusal);
                return false;
            }
            RecomputeFinancialOverview();
            return true;
        });
}

void ViewTransactionCommands::FinancialGridExit()
{
    // Removes the editor that FinancialGridEnter set.
    view_.TransactionSource->setEditor({});
}

// Only for a selected stock. A parent group below the root level limits the totals to that group's
// pfo index; otherwise they cover all the stock's transactions.
void ViewTransactionCommands::RecomputeFinancialOverview()
{
    QTreeWidgetItem *node = view_.selectedNode();
    if (!isStock(node))
        return;
    std::optional<std::int64_t> group;
    if (QTreeWidgetItem *parent = node->parent(); parent && nodeLevel(parent) > 0)
        group = nodePfoIndex(parent);
    const OverviewLabels labels = stockFinancialOverview(env_.dm.mainDatabase(),
                                                         env_.notifier,
                                                         keyOf(node),
                                                         group);
    // Labels 7 to 12 get bought, sold, worth, dividends, gain and rate, in that order.
    const std::pair<QLabel *, const std::string *> shown[] = {{view_.Label7, &labels.bought},
                                                              {view_.Label8, &labels.sold},
                                                              {view_.Label9, &labels.worth},
                                                              {view_.Label10, &labels.dividends},
                                                              {view_.Label11, &labels.gain},
                                                              {view_.Label12, &labels.rate}};
    for (const auto &[label, text] : shown)
        label->setText(fromSingleByte(*text));
}

// The dialog starts on the selected stock's key (empty with no node) and the selected portfolio.
// The page is refreshed whatever the dialog's result.
void ViewTransactionCommands::NewTransaction1Click()
{
    TNewTransactionForm dialog(DialogEnvironment{env_.dm, env_.help, env_.lists}, &view_);
    dialog.SetStock(keyOf(view_.selectedNode()));
    dialog.SetPortfolio(view_.SelectedPortfolioOrdinal());
    env_.dialogs.run(dialog);
    view_.refreshActivePage();
}

// The checks run in order: the Financial page, then a selected stock, then a row to delete. Each
// failure shows its own message and stops.
void ViewTransactionCommands::DeleteTransaction1Click()
{
    QTreeWidgetItem *node = view_.selectedNode();
    if (view_.PageControl1->currentWidget() != view_.Financial) {
        env_.notifier.error(kDeleteCaption,
                            "To delete a transaction the Financial tab must be selected.");
        return;
    }
    if (!isStock(node)) {
        env_.notifier.error(kDeleteCaption,
                            "To delete a transaction a stock must be selected in the tree.");
        return;
    }
    // A grid that shows another model counts as having no transactions.
    const int row = showsTransactions() ? currentRow() : -1;
    if (row < 0) {
        env_.notifier.warning(kDeleteCaption, "There are no transactions to delete.");
        return;
    }
    const std::string stock = keyOf(node);
    IndexedTableModel &rows = *view_.TransactionSource;
    // TrnDate is read as a number and formatted with the locale for the question.
    const std::string date = formatDate(rows.value(row, "TrnDate").toFloat(), env_.locale);
    if (env_.notifier.question(kDeleteCaption,
                               "Do you wish to delete the transaction on " + date
                                   + " for the stock " + stock,
                               kYesNo)
        != Answer::Yes)
        return;
    // The row shown goes, not the first of its date.
    if (!deleteTransaction(env_.dm, rows.rowKey(row))) {
        env_.notifier.error("Delete Transaction Error", stock + " - unable to locate date " + date);
        return;
    }
    // Shows the stock again, so the grid and the totals reload without the deleted row.
    view_.TreeView1Change(node);
}

// Builds the allotment source from the selected node. For a stock, the current transaction's INDEX
// is set only when such a row exists. For a group, the stock comes from the first column of the
// current row. The page is refreshed only when the allotment reports success.
void ViewTransactionCommands::AllocateTransactionsToPortfolio(const std::string &portfolioCode)
{
    QTreeWidgetItem *node = view_.selectedNode();
    if (!node)
        return;
    AllocationSource source;
    source.stockNode = isStock(node);
    source.underStocks = topNodeOf(node) == view_.pStocksNode;
    QTreeWidgetItem *group = groupNodeOf(node);
    source.groupPfoIndex = nodePfoIndex(group);
    source.groupText = toSingleByte(node->text(0));
    const int row = currentRow();
    if (source.stockNode) {
        source.stock = keyOf(node);
        if (row >= 0 && showsTransactions())
            source.index = view_.TransactionSource->rowKey(row);
    } else if (row >= 0) {
        // A group's Financial page lists its stocks, the key first.
        const QAbstractItemModel &stocks = *view_.FinancialGrid->model();
        source.stock = toSingleByte(stocks.index(row, 0).data().toString());
    }
    if (qb::AllocateTransactionsToPortfolio(env_.dm, env_.lists, source, portfolioCode))
        view_.refreshActivePage();
}

void ViewTransactionCommands::AllocateToPortfolioItemClick(int position)
{
    // The user portfolios are read anew at each call. A position outside the list does nothing.
    const std::vector<PortfolioEntry> portfolios = UserPortfolios(env_.dm.mainDatabase());
    if (position >= 0 && position < static_cast<int>(portfolios.size()))
        AllocateTransactionsToPortfolio(portfolios[static_cast<std::size_t>(position)].code);
}

} // namespace qb::ui
