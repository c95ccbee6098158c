// The stock view's dispatcher and its pages for a group: the group's stocks (Data), its holdings with
// their totals (Financial), the live quotes of a portfolio (Live), the alerts of its list (Sms) and a
// pie of its holdings' worth (Graph); the refill after a page change.
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QTabWidget>

#include "database/data_module.h"
#include "database/registry_keys.h"
#include "database/schema.h"
#include "graph/graph.h"
#include "platform/database.h"
#include "platform/guarded.h"
#include "platform/query.h"
#include "ui/graph/graph_widget.h"
#include "ui/main_form.h"
#include "ui/qdb_grid.h"
#include "ui/text_codec.h"
#include "ui/view/indexed_table_model.h"
#include "ui/view/investment_tree_widget.h"
#include "ui/view/query_model.h"
#include "ui/view/view_quillbarrow.h"
#include "view/financial_overview.h"
#include "view/page_queries.h"
#include "view/stock_list_queries.h"

namespace qb::ui {

namespace {

// "Stocks" shows every stock as a data service's list with an empty code does.
constexpr std::int32_t kEveryStockService = 1;
// The quote source of new live rows: a setting, with this default.
constexpr const char *kLiveQuoteSourceValue = "LiveQuoteSource";
constexpr const char *kDefaultLiveQuoteSource = "quotes.example.net";

// Built once on the first call. These are the Data grid's columns for a group, in this order.
const std::vector<std::string> &groupDataColumns()
{
    static const std::vector<std::string> columns = {"ABBREVPFO",
                                                     "DESCRIP",
                                                     "PRICE",
                                                     "RECDATE",
                                                     "DAY1"};
    return columns;
}

// Reads the setting under the product key. A value that is missing or empty gives the default
// source.
std::string liveQuoteSource(Registry &registry)
{
    const std::optional<std::string> stored
        = readInKey(registry, kProductKey, false, [&]() -> std::optional<std::string> {
              if (!registry.ValueExists(kLiveQuoteSourceValue))
                  return std::nullopt;
              std::string value = registry.ReadString(kLiveQuoteSourceValue);
              return value.empty() ? std::nullopt : std::optional<std::string>(std::move(value));
          });
    return stored.value_or(kDefaultLiveQuoteSource);
}

} // namespace

void TViewQuillbarrow::showIndicatorButtons(bool show)
{
    if (mainForm_)
        mainForm_->ShowIndicatorButtons(show);
}

void TViewQuillbarrow::showCollectLiveData(bool show)
{
    if (mainForm_)
        mainForm_->ShowCollectLiveData(show);
}

// bDateLineStepped is cleared on every change, even while the tree loads. bLoadingTree stops any
// showing during a fill. Errors from the inner guard are reported under "Tree Change Error" and do
// not skip the Graph page update that follows.
void TViewQuillbarrow::TreeView1Change(QTreeWidgetItem *node)
{
    bDateLineStepped = false;
    if (bLoadingTree || !node)
        return;
    guarded(notifier_, "TViewQuillbarrow::TreeView1Change Error", [&] {
        guarded(notifier_, "Tree Change Error", [&] {
            if (nodeKind(node) == TreeNodeKind::Stock) {
                ShowStock(node);
                return;
            }
            showGroup(node);
        });
        if (PageControl1->currentWidget() == Graph)
            pGraph->update();
    });
}

// Clears the stock state and hides the stock-only buttons and the daily/weekly box.
// updateCommandStates then disables the graph-only items because stockShown_ is false. A list node
// whose list cannot be found returns here, leaving the title and page as they were.
void TViewQuillbarrow::showGroup(QTreeWidgetItem *node)
{
    shownStock_.clear();
    stockShown_ = false;
    showIndicatorButtons(false);
    showCollectLiveData(false);
    ComboBox1->hide();
    updateCommandStates();

    std::optional<ListRow> list;
    // "Stocks" shows every stock; the other top nodes, and the delisted lists' node when no
    // "ZDELISTED" row exists, stand for no list and show empty pages.
    if (nodeLevel(node) > 0 && nodePfoIndex(node) != 0) {
        list = listOfNode(node);
        if (!list)
            return;
        setWindowTitle(fromSingleByte(list->description));
    } else {
        // A node that stands for no list names itself.
        setWindowTitle(node->text(0));
    }
    // There are three cases: a list node shows its own list, "Stocks" shows every stock with an
    // empty code and group 0, and any other node shows empty pages.
    if (list)
        showGroupPage(node, GroupShown{list->code, list->service, nodeGroup(node)});
    else if (node == pStocksNode)
        showGroupPage(node, GroupShown{std::string(), kEveryStockService, 0});
    else
        showEmptyPage(node);
    // The Live tab shows only when live data is on and the node has a list whose service is
    // negative. "Stocks" and the other top nodes hide it.
    PageControl1->setTabVisible(PageControl1->indexOf(Live), bLiveData && list && list->service < 0);
    // A list node's stocks are filled on demand, the first time the node is shown with no stock
    // children.
    if (list && stockChildCount(node) == 0)
        fillGroup(node, *list);
}

// Dispatches on the current tab. Any page other than Data, Financial, Live or Sms gets the pie of
// the group's worth.
void TViewQuillbarrow::showGroupPage(QTreeWidgetItem *node, const GroupShown &group)
{
    QWidget *page = PageControl1->currentWidget();
    if (page == Data)
        showGroupData(group);
    else if (page == Financial)
        showGroupFinancial(group);
    else if (page == Live)
        showGroupLive(group);
    else if (page == Sms)
        ShowSmsAlerts(node);
    else
        showGroupGraph(group);
}

// On the graph page, the graph is detached from its data source and rescaled, so no earlier pie
// stays drawn.
void TViewQuillbarrow::showEmptyPage(QTreeWidgetItem *node)
{
    QWidget *page = PageControl1->currentWidget();
    if (page == Data)
        ViewMainDataSource->clear();
    else if (page == Financial) {
        FinancialGrid->setModel(ViewMainFinancialSource);
        ViewMainFinancialSource->clear();
        setFinancialLabels({});
    } else if (page == Live)
        LivePFOSource->clear();
    else if (page == Sms)
        ShowSmsAlerts(node);
    else {
        TqGraph &graph = pGraph->graph();
        if (graph.Kind() != gkPie)
            graph.SetKind(gkPie);
        graph.SetDataSource(nullptr);
        graph.Rescale();
    }
}

// A negative service means a portfolio list; other services use the group query with the node's
// group number.
void TViewQuillbarrow::showGroupData(const GroupShown &group)
{
    if (group.service < 0)
        QueryPortfolioStocks(*ViewMainDataQ, group.code, group.n);
    else
        QueryGroupStocks(*ViewMainDataQ, group.code, group.n);
    ViewMainDataSource->show(*ViewMainDataQ, groupDataColumns());
}

// The labels are cleared first so old totals never sit beside new holdings. OtherInvestments is
// tested before the negative-service case, so it always gets its own query.
void TViewQuillbarrow::showGroupFinancial(const GroupShown &group)
{
    FinancialGrid->setModel(ViewMainFinancialSource);
    setFinancialLabels({});
    if (group.service == ServiceKind::OtherInvestments)
        QueryOtherInvestmentHoldings(*ViewMainFinancialQ, group.code);
    else if (group.service < 0)
        QueryPortfolioHoldings(*ViewMainFinancialQ, group.code);
    else
        QueryGroupHoldings(*ViewMainFinancialQ, group.code, group.n);
    ViewMainFinancialSource->show(*ViewMainFinancialQ);
    // The holdings paint before the totals are worked out.
    QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    // The totals are worked out from the main database for the same group after the grid has
    // painted.
    setFinancialLabels(groupFinancialOverview(dm_.mainDatabase(), notifier_, group));
}

// The Collect button follows bLiveData even for a list that cannot give live data. Such a list
// gets only an information message and an unchanged grid. For a portfolio, rows for the quote
// source are added before the quotes are queried.
void TViewQuillbarrow::showGroupLive(const GroupShown &group)
{
    showCollectLiveData(bLiveData);
    if (group.service >= 0) {
        notifier_.information("Get Live Data",
                              "Live data can only be retrieved from a user defined portfolio or "
                              "other investment");
        return;
    }
    AddLivePortfolioRows(dm_.mainDatabase(), group.code, liveQuoteSource(registry_));
    QueryLiveQuotes(*LivePFOQuery, group.code);
    LivePFOSource->show(*LivePFOQuery);
}

// The kind is set only when it differs. The graph keeps a pointer to ViewMainGraphSource, a member
// that outlives this call, and Rescale fits the new worth values.
void TViewQuillbarrow::showGroupGraph(const GroupShown &group)
{
    TqGraph &graph = pGraph->graph();
    if (graph.Kind() != gkPie)
        graph.SetKind(gkPie);
    if (group.service < 0)
        QueryPortfolioWorth(*ViewMainGraphQ, group.code, group.n);
    else
        QueryGroupWorth(*ViewMainGraphQ, group.code, group.n);
    ViewMainGraphSource.loadQuery(*ViewMainGraphQ);
    graph.SetDataSource(&ViewMainGraphSource);
    graph.Rescale();
}

// A top-level node shows every alert, and a stock node shows its parent list's alerts. A list that
// cannot be found leaves the grid and title unchanged.
void TViewQuillbarrow::ShowSmsAlerts(QTreeWidgetItem *node)
{
    if (!node)
        return;
    if (nodeLevel(node) == 0) {
        QueryAllSmsAlerts(*SmsQuery);
    } else {
        QTreeWidgetItem *group = nodeKind(node) == TreeNodeKind::Stock ? node->parent() : node;
        const std::optional<ListRow> list = listOfNode(group);
        if (!list)
            return;
        setWindowTitle(fromSingleByte(list->description));
        QueryListSmsAlerts(*SmsQuery, list->code);
    }
    SmsSource->show(*SmsQuery);
}

// A default-built labels set, as passed by showEmptyPage and showGroupFinancial, blanks all six
// totals.
void TViewQuillbarrow::setFinancialLabels(const OverviewLabels &labels)
{
    Label7->setText(fromSingleByte(labels.bought));
    Label8->setText(fromSingleByte(labels.sold));
    Label9->setText(fromSingleByte(labels.worth));
    Label10->setText(fromSingleByte(labels.dividends));
    Label11->setText(fromSingleByte(labels.gain));
    Label12->setText(fromSingleByte(labels.rate));
}

// On moving to Graph with a group node selected, the view tries to jump to the stock under the
// previous page's current row. From Data, the key comes from the grid's current row; from Sms, it
// comes from the first column. Finding the stock selects it, and that selection already shows it,
// so the method returns to avoid a second refresh. From Sms, "Stocks" is selected first, so a key
// that is not found leaves "Stocks" shown. In every other case the selected node is refreshed for
// the new page.
void TViewQuillbarrow::PageControl1Change()
{
    guarded(notifier_, "TViewQuillbarrow::PageControl1Change Error", [&] {
        QTreeWidgetItem *node = selectedNode();
        if (PageControl1->currentWidget() == Graph && node
            && nodeKind(node) != TreeNodeKind::Stock) {
            if (pPreviousPage == Data) {
                if (const std::string key = dataGridCurrentKey();
                    !key.empty() && FindStockInTree(key))
                    return; // selecting the stock showed it
            } else if (pPreviousPage == Sms) {
                const QModelIndex current = DBGrid2->currentIndex();
                const std::string key = current.isValid() ? toSingleByte(
                                            SmsSource->index(current.row(), 0).data().toString())
                                                          : std::string();
                selectNode(pStocksNode);
                if (!key.empty() && FindStockInTree(key))
                    return;
            }
        }
        TreeView1Change(selectedNode());
    });
}

} // namespace qb::ui
