// The stock view's two popup menus, their "Add To" submenus of the user portfolios, the enabling of
// their items, and the wiring of the tree's and the commands' events.
#include <QAction>
#include <QMenu>
#include <QTabWidget>

#include "database/data_module.h"
#include "database/schema.h"
#include "platform/guarded.h"
#include "ui/graph/graph_widget.h"
#include "ui/text_codec.h"
#include "ui/view/investment_tree_widget.h"
#include "ui/view/view_quillbarrow.h"
#include "view/portfolio_lists.h"

namespace qb::ui {

namespace {

// Each item gets an object name, so it can be found by that name later.
QAction *addItem(QMenu *menu, const char *name, const char *caption)
{
    QAction *action = menu->addAction(caption);
    action->setObjectName(name);
    return action;
}

// The item runs the command when it is set; an unset one leaves the item disabled.
void bindItem(QAction *action, const std::function<void()> &command, bool allowed = true)
{
    // For example, Contract with its command set but no stock shown stays disabled, and any item
    // whose command is unset stays disabled whatever it is allowed.
    action->setEnabled(allowed && static_cast<bool>(command));
}

} // namespace

// PopupMenu1 holds the graph items and PopupMenu2 the tree items, and both are owned by the view.
// The two "Add To" submenus start empty and are filled each time their menu pops up. bindCommands
// connects these pointers, so this must run first.
void TViewQuillbarrow::buildMenus()
{
    PopupMenu1 = new QMenu(this);
    PopupMenu1->setObjectName("PopupMenu1");
    AddTo2Menu = new QMenu("Add To", PopupMenu1);
    AddTo2 = PopupMenu1->addMenu(AddTo2Menu);
    AddTo2->setObjectName("AddTo2");
    Contract1 = addItem(PopupMenu1, "Contract1", "Contract");
    Expand1 = addItem(PopupMenu1, "Expand1", "Expand");
    ExporttoCSVfile1 = addItem(PopupMenu1, "ExporttoCSVfile1", "Export to CSV file");
    NewSMSAlert2 = addItem(PopupMenu1, "NewSMSAlert2", "New SMS Alert");
    OverlayStock2 = addItem(PopupMenu1, "OverlayStock2", "Overlay Stock...");
    Properties1 = addItem(PopupMenu1, "Properties1", "Properties...");

    PopupMenu2 = new QMenu(this);
    PopupMenu2->setObjectName("PopupMenu2");
    AddTo1Menu = new QMenu("Add To", PopupMenu2);
    AddTo1 = PopupMenu2->addMenu(AddTo1Menu);
    AddTo1->setObjectName("AddTo1");
    Day11 = addItem(PopupMenu2, "Day11", "Day1");
    DeletePortfolio1 = addItem(PopupMenu2, "DeletePortfolio1", "Delete Portfolio");
    DeleteSMSAlert1 = addItem(PopupMenu2, "DeleteSMSAlert1", "Delete SMS Alert");
    DeleteStock1 = addItem(PopupMenu2, "DeleteStock1", "Delete Stock");
    DeleteStockData1 = addItem(PopupMenu2, "DeleteStockData1", "Delete Stock Data");
    DeleteTransaction1 = addItem(PopupMenu2, "DeleteTransaction1", "Delete Transaction");
    ExporttoCSVFile2 = addItem(PopupMenu2, "ExporttoCSVFile2", "Export to CSV File");
    Internet1 = addItem(PopupMenu2, "Internet1", "Internet...");
    NewOtherInvestment1 = addItem(PopupMenu2, "NewOtherInvestment1", "New Other Investment");
    NewOtherInvestmentPortfolio1 = addItem(PopupMenu2,
                                           "NewOtherInvestmentPortfolio1",
                                           "New Other Investment Portfolio");
    NewPortfolio1 = addItem(PopupMenu2, "NewPortfolio1", "New Portfolio");
    NewSMSAlert1 = addItem(PopupMenu2, "NewSMSAlert1", "New SMS Alert");
    NewTransaction1 = addItem(PopupMenu2, "NewTransaction1", "New Transaction");
    ReadCSVFile1 = addItem(PopupMenu2, "ReadCSVFile1", "Read CSV File...");
    Recalculate1 = addItem(PopupMenu2, "Recalculate1", "Recalculate");
    Select1 = addItem(PopupMenu2, "Select1", "Select...");
}

void TViewQuillbarrow::bindCommands()
{
    connect(TreeView1, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem *node) {
        TreeView1Change(node);
    });
    connect(TreeView1, &QTreeWidget::itemExpanded, this, [this](QTreeWidgetItem *node) {
        TreeView1Expanding(node);
    });
    TreeView1->keyDown = [this](int key) { return TreeView1KeyDown(key); };
    TreeView1->dropped = [this](DropSource source, QTreeWidgetItem *node) {
        TreeView1DragDrop(source, node);
    };
    TreeView1->edited = [this](QTreeWidgetItem *node, QString &text) {
        TreeView1Edited(node, text);
    };
    // Only the lists the user names (those outside "Stocks") take a new name from a second click.
    TreeView1->renamesOnClick = [this](QTreeWidgetItem *node) {
        return nodeKind(node) == TreeNodeKind::Group && nodeLevel(node) > 0
               && topNodeOf(node) != pStocksNode;
    };
    // The tree menu refreshes its "Add To" list and item states before it opens, at the point
    // under the mouse.
    TreeView1->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(TreeView1, &QWidget::customContextMenuRequested, this, [this](const QPoint &at) {
        PopupMenu2Popup();
        PopupMenu2->exec(TreeView1->viewport()->mapToGlobal(at));
    });

    // Each handler runs inside guarded, so an exception is reported under "Quillbarrow" instead of
    // leaving the slot.
    const auto on = [this](QAction *action, auto handler) {
        connect(action, &QAction::triggered, this, [this, handler] {
            guarded(notifier_, "Quillbarrow", [&] { (this->*handler)(); });
        });
    };
    on(NewPortfolio1, &TViewQuillbarrow::NewPortfolio1Click);
    on(NewOtherInvestmentPortfolio1, &TViewQuillbarrow::NewOtherInvestmentPortfolio1Click);
    on(NewOtherInvestment1, &TViewQuillbarrow::NewOtherInvestment1Click);
    on(DeletePortfolio1, &TViewQuillbarrow::DeletePortfolio1Click);
    on(DeleteStock1, &TViewQuillbarrow::DeleteStock1Click);
    on(DeleteStockData1, &TViewQuillbarrow::DeleteStockData1Click);
    on(Day11, &TViewQuillbarrow::Day11Click);
    on(Select1, &TViewQuillbarrow::Select1Click);
    Select1->setEnabled(false);

    // The items of the later parts run whatever command is set when they are chosen.
    const std::pair<QAction *, ViewPageCommands::Command ViewPageCommands::*> later[] = {
        {Contract1, &ViewPageCommands::contract},
        {Expand1, &ViewPageCommands::expand},
        {ExporttoCSVfile1, &ViewPageCommands::exportToCsv},
        {ExporttoCSVFile2, &ViewPageCommands::exportToCsv},
        {NewSMSAlert1, &ViewPageCommands::newSmsAlert},
        {NewSMSAlert2, &ViewPageCommands::newSmsAlert},
        {OverlayStock2, &ViewPageCommands::overlayStock},
        {Properties1, &ViewPageCommands::properties},
        {DeleteSMSAlert1, &ViewPageCommands::deleteSmsAlert},
        {DeleteTransaction1, &ViewPageCommands::deleteTransaction},
        {Internet1, &ViewPageCommands::internet},
        {NewTransaction1, &ViewPageCommands::newTransaction},
        {ReadCSVFile1, &ViewPageCommands::readCsvFile},
        {Recalculate1, &ViewPageCommands::recalculate},
    };
    // The slot is read through the member pointer each time the item is triggered, so a command
    // set after wiring still runs, and an unset slot does nothing. The explicit member capture
    // copies the structured binding into the lambda.
    for (const auto &[action, member] : later)
        connect(action, &QAction::triggered, this, [this, member = member] {
            if (const ViewPageCommands::Command &command = commands_.*member)
                guarded(notifier_, "Quillbarrow", command);
        });
}

// Delete Transaction and Delete Stock are not set here; PopupMenu2Popup sets them when the tree
// menu opens.
void TViewQuillbarrow::updateCommandStates()
{
    // Contract, Expand and Overlay Stock work on the stock's price graph; Recalculate takes the selected
    // node's first word and says when no stock has that key.
    bindItem(Contract1, commands_.contract, stockShown_);
    bindItem(Expand1, commands_.expand, stockShown_);
    bindItem(ExporttoCSVfile1, commands_.exportToCsv);
    bindItem(ExporttoCSVFile2, commands_.exportToCsv);
    bindItem(NewSMSAlert1, commands_.newSmsAlert);
    bindItem(NewSMSAlert2, commands_.newSmsAlert);
    bindItem(OverlayStock2, commands_.overlayStock, stockShown_);
    bindItem(Properties1, commands_.properties);
    bindItem(DeleteSMSAlert1, commands_.deleteSmsAlert);
    bindItem(Internet1, commands_.internet);
    bindItem(NewTransaction1, commands_.newTransaction);
    bindItem(ReadCSVFile1, commands_.readCsvFile);
    bindItem(Recalculate1, commands_.recalculate);
}

// Clears the submenu's old items and adds one per user portfolio. Each item captures its index,
// not the portfolio code, so AddToPortfolioClick reads the list again and checks the index against
// it.
void TViewQuillbarrow::rebuildAddToMenu(QMenu &menu)
{
    menu.clear();
    const std::vector<PortfolioEntry> portfolios = UserPortfolios(dm_.mainDatabase());
    for (std::size_t i = 0; i < portfolios.size(); ++i) {
        QAction *item = menu.addAction(fromSingleByte(portfolios[i].description));
        connect(item, &QAction::triggered, this, [this, i] {
            guarded(notifier_, "Quillbarrow", [&] { AddToPortfolioClick(static_cast<int>(i)); });
        });
    }
}

void TViewQuillbarrow::PopupMenu1Popup()
{
    rebuildAddToMenu(*AddTo2Menu);
}

// Delete Transaction needs the Financial page, a selected stock and a set command. Delete Stock
// needs only a selected stock.
void TViewQuillbarrow::PopupMenu2Popup()
{
    rebuildAddToMenu(*AddTo1Menu);
    QTreeWidgetItem *node = selectedNode();
    const bool stock = node && nodeKind(node) == TreeNodeKind::Stock;
    DeleteTransaction1->setEnabled(PageControl1->currentWidget() == Financial && stock
                                   && commands_.deleteTransaction);
    DeleteStock1->setEnabled(stock);
}

// On the Financial page, the index goes to the allocate command, if one is set, and nothing else
// happens. Otherwise an index outside the current list is ignored; with two portfolios, position 2
// does nothing. No selection or a top-level node is ignored too. A stock node adds its key, and a
// list node adds its whole group.
void TViewQuillbarrow::AddToPortfolioClick(int position)
{
    if (PageControl1->currentWidget() == Financial) {
        if (commands_.allocateToPortfolioItem)
            commands_.allocateToPortfolioItem(position);
        return;
    }
    const std::vector<PortfolioEntry> portfolios = UserPortfolios(dm_.mainDatabase());
    if (position < 0 || position >= static_cast<int>(portfolios.size()))
        return;
    const std::string &target = portfolios[static_cast<std::size_t>(position)].code;
    QTreeWidgetItem *node = selectedNode();
    if (!node || nodeLevel(node) == 0)
        return;
    if (nodeKind(node) == TreeNodeKind::Stock) {
        AddStockToPortfolio(target, stockNodeKey(toSingleByte(node->text(0))));
        return;
    }
    if (const std::optional<ListRow> list = listOfNode(node))
        lists_.AddGroupToPortfolio(target, list->service, list->code, nodeGroup(node));
}

} // namespace qb::ui
