// TViewQuillbarrow: the stock view, the one MDI child of the main window. On the left the investment
// tree (top nodes, a group node per list and per named group of a list, stock nodes filled in when a
// group is first selected or expanded), on the right the pages Graph, Financial, Data, Live and Sms.
// This unit is the frame: the tree with its loading, filling and guards, its editing, drag and drop,
// the two popup menus and the portfolio and stock commands of the tree. What the pages show comes
// with the pages (ViewPageCommands); a command whose part is not there yet stays disabled.
#pragma once

#include <QWidget>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "platform/locale_format.h"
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
class GraphLights;
class Notifier;
class PortfolioLists;
class Registry;
class TQuillbarrowDataModule;
} // namespace qb

namespace qb::ui {

class DialogRunner;
class HelpService;
class InvestmentTreeWidget;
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
};

// The commands of the view's pages and of the parts that come later; each unset one leaves its menu
// item disabled (or, for showStock and the transactions, does nothing).
struct ViewPageCommands
{
    using Command = std::function<void()>;
    // Fills the pages for a stock node.
    std::function<void(QTreeWidgetItem *stock)> showStock;
    // The Financial page's Add To (the item's position among the user portfolios).
    std::function<void(int portfolioPosition)> allocateToPortfolioItem;
    // Allots the Financial grid's transactions to the portfolio.
    std::function<void(const std::string &portfolioCode)> allocateTransactionsToPortfolio;
    Command newTransaction, deleteTransaction;
    Command newSmsAlert, deleteSmsAlert, exportToCsv, readCsvFile, recalculate;
    Command contract, expand, overlayStock, properties;
    Command internet;
};

class TViewQuillbarrow final : public QWidget, public SelectionTree
{
    Q_OBJECT

public:
    static constexpr int kHelpContext = 8;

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
    void ReloadTree();
    void ReDisplayTreeView();
    void TreeView1Change(QTreeWidgetItem *node);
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
};

} // namespace qb::ui
