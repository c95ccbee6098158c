// TViewQuillbarrow: the stock view, the one MDI child of the main window. On the left the investment
// tree (top nodes, a group node per list and per named group of a list, stock nodes filled in when a
// group is first selected or expanded), on the right the pages Graph, Financial, Data, Live and Sms.
// The tree is loaded, filled and guarded here, edited, dragged onto and commanded through its two
// popup menus; selecting a node fills the active page with the group or the stock it names. The
// commands of the pages come through ViewPageCommands; one not set leaves its item disabled.
#pragma once

#include <QWidget>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "graph/graph_data_set.h"
#include "platform/locale_format.h"
#include "ui/help_topics.h"
#include "view/investment_tree.h"
#include "view/signal_search.h"

class QAction;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QMenu;
class QTabWidget;
class QTimer;
class QTreeWidgetItem;

namespace qb {
struct GroupShown;
struct OverviewLabels;
class GraphLights;
class Notifier;
class PortfolioLists;
class Query;
class Registry;
class TQuillbarrowDataModule;
} // namespace qb

namespace qb::ui {

class DialogRunner;
class HelpService;
class IndexedTableModel;
class InvestmentTreeWidget;
class QueryModel;
class TMainForm;
class TqDbGrid;
class TqGraphWidget;
class TPerformSelection;
class TSelect;
enum class DropSource;

struct ViewEnvironment
{
    TQuillbarrowDataModule &dm;
    Notifier &notifier;
    DialogRunner &dialogs;
    HelpService &help;
    PortfolioLists &lists;
    Registry &registry;
    LocaleFormat locale;
    GraphLights *lights = nullptr; // the main window's signal lights
    // The main window whose indicator buttons, Collect Live Data button, lights and break-out states
    // the pages follow; none: they are left alone.
    TMainForm *mainForm = nullptr;
};

// The commands of the view's pages; each unset one leaves its menu item disabled (or, for the
// transactions, does nothing).
struct ViewPageCommands
{
    using Command = std::function<void()>;
    // The Financial page's Add To (the item's position among the user portfolios).
    std::function<void(int portfolioPosition)> allocateToPortfolioItem;
    // Allots the Financial grid's transactions to the portfolio.
    std::function<void(const std::string &portfolioCode)> allocateTransactionsToPortfolio;
    Command newTransaction, deleteTransaction;
    Command newSmsAlert, deleteSmsAlert, exportToCsv, readCsvFile, recalculate;
    Command contract, expand, overlayStock, properties;
    Command internet;
    // The objects behind these commands, children of the view. They watch the grids' events, so the
    // view deletes them before its own parts go.
    std::vector<QObject *> handlers;
};

class TViewQuillbarrow final : public QWidget, public SelectionTree
{
    Q_OBJECT

public:
    static constexpr int kHelpContext = helpContextOf(HelpTopic::StockView);

    // The constructor's steps: the tree (full, or only its three top nodes when "notree.dat" is in
    // the data directory), the graph on the Graph page, the two grids, the Live page's tab when
    // "LiveData.txt" is there.
    explicit TViewQuillbarrow(const ViewEnvironment &env, QWidget *parent = nullptr);
    ~TViewQuillbarrow() override;

    void setPageCommands(ViewPageCommands commands);

    // ---- components ----
    InvestmentTreeWidget *TreeView1;
    QTabWidget *PageControl1;
    QWidget *Graph, *Financial, *Data, *Live, *Sms;
    QWidget *Panel2;
    QLabel *Label7, *Label8, *Label9, *Label10, *Label11, *Label12;
    TqDbGrid *DBGrid1, *DBGrid2;
    QComboBox *ComboBox1;
    QLineEdit *MovieSpeedEdit;
    QCheckBox *OverlayCheckBox;
    QTimer *Timer1;
    QMenu *PopupMenu1, *PopupMenu2;
    QMenu *AddTo1Menu, *AddTo2Menu;
    QAction *AddTo2, *Contract1, *Expand1, *ExporttoCSVfile1, *NewSMSAlert2, *OverlayStock2,
        *Properties1;
    QAction *AddTo1, *Day11, *DeletePortfolio1, *DeleteSMSAlert1, *DeleteStock1, *DeleteStockData1,
        *DeleteTransaction1, *ExporttoCSVFile2, *Internet1, *NewOtherInvestment1,
        *NewOtherInvestmentPortfolio1, *NewPortfolio1, *NewSMSAlert1, *NewTransaction1,
        *ReadCSVFile1, *Recalculate1, *Select1;
    TqGraphWidget *pGraph;
    TqDbGrid *DataGrid, *FinancialGrid;

    // ---- what the pages show ----
    // The queries of the pages, on the main database: a group's stocks (Data page), its holdings
    // (Financial page), the pie's worths, the live quotes and the SMS alerts.
    std::unique_ptr<Query> ViewMainDataQ, ViewMainFinancialQ, ViewMainGraphQ, LivePFOQuery,
        SmsQuery;
    // A stock's days as its Data page shows them (on the stock's own table).
    std::unique_ptr<Query> Stock1Rows;
    // The grids' models: the Data grid's; the Financial grid's for a group (its holdings) and for a
    // stock (its transactions, each row known by its INDEX); the Live and Sms grids'.
    QueryModel *ViewMainDataSource, *ViewMainFinancialSource, *LivePFOSource, *SmsSource;
    IndexedTableModel *TransactionSource;
    // The graph's data: the shown stock's price table, or a group's worths for the pie.
    GraphDataSet ViewMainGraphSource;

    // ---- members ----
    bool bLoadingTree = false;
    bool bDateLineStepped = false;
    bool bFirstStock = true;
    bool bActivated = false;
    bool bLiveData = false;
    QWidget *pPreviousPage = nullptr;
    QTreeWidgetItem *pStocksNode = nullptr, *pOtherInvestmentsNode = nullptr,
                    *pPortfoliosNode = nullptr, *pSelectionNode = nullptr;

    // ---- the tree ----
    void FormActivate();
    void LoadTree();
    // Builds the tree anew from the list table and chooses "Stocks", which the active page then
    // shows; nothing before the view's first activation.
    void ReloadTree();
    void ReDisplayTreeView();
    // Fills the active page for the node: a stock through ShowStock, a group (or top node) as a whole.
    void TreeView1Change(QTreeWidgetItem *node);
    // Fills the page just made active for the selection (a group's Graph page shows the stock under
    // the Data grid's or the Sms grid's cursor).
    void PageControl1Change();
    // Fills the active page for a stock node.
    void ShowStock(QTreeWidgetItem *node);
    // Fills the Sms page with the alerts of the node's list (every alert for a top node).
    void ShowSmsAlerts(QTreeWidgetItem *node);
    // ABBREVPFO of the stock shown; empty when a group is shown.
    const std::string &shownStock() const { return shownStock_; }
    void TreeView1Expanding(QTreeWidgetItem *node);
    // Drops the stock nodes of every group node of the list with this code.
    void UpdateTreeAbbrevs(const std::string &code);
    int SelectedPortfolioOrdinal() const;
    void SelectLastPortfolio();
    void SelectLastOtherInvestmentPortfolio();
    void PageControl1Changing();
    void FormResize();
    QTreeWidgetItem *selectedNode() const;
    void selectNode(QTreeWidgetItem *node);

    // ---- the lists ----
    std::string CreatePortfolio(const std::string &description);
    std::string CreateOtherInvestmentPortfolio(const std::string &description);
    void AddStockToPortfolio(const std::string &portfolioCode, const std::string &abbrevPfo);

    // ---- popup menus ----
    void PopupMenu1Popup();
    void PopupMenu2Popup();
    // The item's position in its "Add To" submenu.
    void AddToPortfolioClick(int position);

    // ---- editing, drag and drop ----
    void DataGridMouseDown(Qt::MouseButton button, QPoint at);
    void FinancialGridMouseDown(Qt::MouseButton button, QPoint at);
    void TreeView1DragDrop(DropSource source, QTreeWidgetItem *node);
    void TreeView1Edited(QTreeWidgetItem *node, QString &S);
    // True when the key was taken.
    bool TreeView1KeyDown(int key);

    // ---- commands ----
    bool FindStockInTree(const std::string &abbrevPfo);
    void NewPortfolio1Click();
    void NewOtherInvestmentPortfolio1Click();
    void NewOtherInvestment1Click();
    void DeletePortfolio1Click();
    void DeleteStock1Click();
    void DeleteStockData1Click();
    void Day11Click();

    // ---- the signal search ----
    // The search's windows, made once at start-up; Select stays disabled without them.
    void setSearchWindows(TSelect *select, TPerformSelection *performSelection);
    // Asks for the search's settings and searches the list of the selected node (every stock for a
    // top node); the runs that find something appear under "Selection".
    void Select1Click();
    void AddSelectionRun(const std::string &runName, std::int64_t pfoIndex) override;
    void AddSelectionStock(const std::string &abbrevPfo) override;
    // Selects the last run's first stock on the Graph page.
    void LoadLastSelection() override;
    // Fills the active page again for the selected node.
    void refreshActivePage();

protected:
    void showEvent(QShowEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void buildPages();
    void buildMenus();
    void bindCommands();
    void updateCommandStates();
    void addTopNodes(const std::vector<TreeNode> &nodes);
    // The list row of a group node; nullopt after "Search Error".
    std::optional<ListRow> listOfNode(QTreeWidgetItem *group, const char *tail = nullptr);
    // Adds the group's stocks that it does not show yet.
    void fillGroup(QTreeWidgetItem *group, const ListRow &list);
    void rebuildAddToMenu(QMenu &menu);
    QTreeWidgetItem *groupNodeFor(std::int64_t pfoIndex, int group) const;
    void insertKey(QTreeWidgetItem *node);
    void startGridDrag(TqDbGrid &grid, const char *gridName);
    // The first column of the Data grid's current row.
    std::string dataGridCurrentKey() const;

    // ---- the pages (view_group_pages.cpp, view_stock_pages.cpp) ----
    void makePageData();
    // Fills the active page for a group or top node.
    void showGroup(QTreeWidgetItem *node);
    void showGroupPage(QTreeWidgetItem *node, const GroupShown &group);
    void showEmptyPage(QTreeWidgetItem *node);
    void showGroupData(const GroupShown &group);
    void showGroupFinancial(const GroupShown &group);
    void showGroupLive(const GroupShown &group);
    void showGroupGraph(const GroupShown &group);
    void showStockData(const std::string &abbrevPfo, const std::string &qbPath);
    void showStockGraph(QTreeWidgetItem *node,
                        const std::string &abbrevPfo,
                        const std::string &qbPath);
    void showStockFinancial(QTreeWidgetItem *node, const std::string &abbrevPfo);
    void setFinancialLabels(const OverviewLabels &labels);
    // AddToStock1IfReqd for the stock; whether Stock1 is then open on the stock's own table.
    bool bringStockUpToDate(const std::string &abbrevPfo, const std::string &qbPath);
    // The graph shows the stock's price table, read again from Stock1 (none when it is not open).
    void loadStockGraphData(bool open);
    // The main window's buttons, when there is one.
    void showIndicatorButtons(bool show);
    void showCollectLiveData(bool show);

    TQuillbarrowDataModule &dm_;
    Notifier &notifier_;
    DialogRunner &dialogs_;
    HelpService &help_;
    PortfolioLists &lists_;
    ViewPageCommands commands_;
    // A press on a grid that may start a drag: the grid and where.
    TqDbGrid *dragGrid_ = nullptr;
    QPoint dragStart_;
    QWidget *activePage_ = nullptr;
    TSelect *select_ = nullptr;
    TPerformSelection *performSelection_ = nullptr;
    TMainForm *mainForm_ = nullptr;
    LocaleFormat locale_;
    std::string shownStock_;
    bool stockShown_ = false;
    Registry &registry_;
    // The shown stock's lines, read from its mainPFO row.
    struct StockLines
    {
        double slDate = 0, sgDate = 0;
        float stopLoss = 0, startGain = 0;
        std::string pfoCode;
    } stockLines_;
};

} // namespace qb::ui
