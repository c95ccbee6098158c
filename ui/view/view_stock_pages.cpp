// The stock view's pages for a stock: its days (Data), its price graph with the stop-loss, start-gain
// and date lines and the signal lights (Graph), its alerts (Sms) and its transactions with their totals
// (Financial). The Data and Graph pages bring the stock's price table up to date first.
#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QTabWidget>

#include "analysis/stock_files.h"
#include "analysis/stock_price_table.h"
#include "database/data_module.h"
#include "database/schema.h"
#include "graph/graph.h"
#include "platform/guarded.h"
#include "platform/query.h"
#include "ui/busy_cursor.h"
#include "ui/graph/graph_widget.h"
#include "ui/main_form.h"
#include "ui/qdb_grid.h"
#include "ui/text_codec.h"
#include "ui/view/indexed_table_model.h"
#include "ui/view/investment_tree_widget.h"
#include "ui/view/query_model.h"
#include "ui/view/view_quillbarrow.h"
#include "view/financial_overview.h"

namespace qb::ui {

namespace {

// The Data page's columns of a stock, in the grid's order.
const std::vector<std::string> &stockDataColumns()
{
    static const std::vector<std::string> columns
        = {"StkDate", "Open", "Low", "High", "Close", "Volume"};
    return columns;
}

// The Financial grid's columns of a stock.
const std::vector<std::string> &transactionColumns()
{
    static const std::vector<std::string> columns = {"TrnDate",
                                                     "Boughtfor",
                                                     "Dividend",
                                                     "SoldFor",
                                                     "Quantity",
                                                     "UnitPrice",
                                                     "Comm",
                                                     "ImpCredit",
                                                     "TaxDeducted"};
    return columns;
}

// The toolbar's break-out buttons.
constexpr int kBreakOutShortButton = 28;
constexpr int kBreakOutLongButton = 29;

} // namespace

void TViewQuillbarrow::ShowStock(QTreeWidgetItem *node)
{
    showCollectLiveData(false);
    BusyCursor busy;
    guarded(notifier_, "ShowStock 1", [&] {
        const std::string abbrevPfo = stockNodeKey(toSingleByte(node->text(0)));
        shownStock_ = abbrevPfo;
        stockLines_ = {};
        Table &stocks = dm_.MainPFOTable;
        if (!stocks.Active())
            stocks.Open();
        if (stocks.Locate("ABBREVPFO", {Value(abbrevPfo)})) {
            setWindowTitle(fromSingleByte(stocks.FieldByName("DESCRIP").asString()));
            stockLines_.slDate = stocks.FieldByName("SLDATE").asDateTime();
            stockLines_.stopLoss = static_cast<float>(stocks.FieldByName("STOPLOSS").asFloat());
            stockLines_.sgDate = stocks.FieldByName("SGDATE").asDateTime();
            stockLines_.startGain = static_cast<float>(stocks.FieldByName("STARTGAIN").asFloat());
            stockLines_.pfoCode = stocks.FieldByName("PFOCODE").asString();
        } else {
            notifier_.error("Error Locating Code",
                            abbrevPfo + " could not be located in MainPFOTable.");
        }
        stockShown_ = true;
        updateCommandStates();

        // The stock's state file; a stock no list names has none.
        const std::optional<std::filesystem::path> qb = stockFilePath(dm_.sDataDirectory,
                                                                      stockLines_.pfoCode,
                                                                      abbrevPfo,
                                                                      ".qb");
        const std::string qbPath = qb ? qb->string() : std::string();
        QWidget *page = PageControl1->currentWidget();
        if (page == Data) {
            showStockData(abbrevPfo, qbPath);
            return;
        }
        // The Data grid does not repaint while another page is filled.
        DataGrid->hide();
        if (page == Graph)
            guarded(notifier_, "ShowStock 3", [&] { showStockGraph(node, abbrevPfo, qbPath); });
        else if (page == Sms)
            ShowSmsAlerts(node);
        else
            showStockFinancial(node, abbrevPfo);
    });
    DataGrid->show();
}

bool TViewQuillbarrow::bringStockUpToDate(const std::string &abbrevPfo, const std::string &qbPath)
{
    if (qbPath.empty())
        return false;
    dm_.AddToStock1IfReqd(abbrevPfo, qbPath);
    // A failed update leaves the table as it was: the page shows what it holds.
    return dm_.Stock1.Active() && dm_.Stock1.file() == stockFilesOf(qbPath, abbrevPfo).table;
}

void TViewQuillbarrow::showStockData(const std::string &abbrevPfo, const std::string &qbPath)
{
    DataGrid->show();
    showIndicatorButtons(false);
    ComboBox1->hide();
    guarded(notifier_, "ShowStock 2", [&] {
        guarded(notifier_, "ShowStock 5", [&] {
            bool open = false;
            guarded(notifier_, "ShowStock 10", [&] {
                open = bringStockUpToDate(abbrevPfo, qbPath);
            });
            guarded(notifier_, "ShowStock 6", [&] {
                guarded(notifier_, "ShowStock 8", [&] {
                    ViewMainDataSource->clear();
                    Stock1Rows.reset();
                    if (!open)
                        return;
                    Stock1Rows = std::make_unique<Query>(dm_.Stock1.database(),
                                                         "SELECT STKDATE, OPEN, LOW, HIGH, CLOSE, "
                                                         "VOLUME FROM "
                                                             + std::string(kFileTableName)
                                                             + " ORDER BY STKDATE, rowid");
                    Stock1Rows->Open();
                });
                guarded(notifier_, "ShowStock 7", [&] {
                    if (Stock1Rows)
                        ViewMainDataSource->show(*Stock1Rows, stockDataColumns());
                });
            });
            // The newest days: the last row current and in view.
            if (const int rows = ViewMainDataSource->rowCount(); rows > 0) {
                DataGrid->setCurrentIndex(ViewMainDataSource->index(rows - 1, 0));
                DataGrid->scrollToBottom();
            }
        });
    });
}

void TViewQuillbarrow::loadStockGraphData(bool open)
{
    TqGraph &graph = pGraph->graph();
    if (open)
        ViewMainGraphSource.loadStockPriceTable(dm_.Stock1.database());
    graph.SetDataSource(open ? &ViewMainGraphSource : nullptr);
}

void TViewQuillbarrow::showStockGraph(QTreeWidgetItem *node,
                                      const std::string &abbrevPfo,
                                      const std::string &qbPath)
{
    // A closed view's tree takes no focus: the focus would make the closed window the active one,
    // which names its stock in the main window's caption.
    if (TreeView1->isVisible())
        TreeView1->setFocus();
    loadStockGraphData(bringStockUpToDate(abbrevPfo, qbPath));
    TqGraph &graph = pGraph->graph();
    qGraphTraces &traces = graph.Traces();
    const bool otherInvestment = topNodeOf(node) == pOtherInvestmentsNode;
    const auto priceTrace = [&] {
        if (otherInvestment)
            traces.ShowPriceLine();
        else
            traces.ShowPriceOhlc();
    };
    const auto lines = [&] {
        traces.SetStopLoss(stockLines_.slDate, stockLines_.stopLoss);
        traces.SetStartGain(stockLines_.sgDate, stockLines_.startGain);
        traces.SetDateLine(0);
    };
    // The lines drawn on the stock shown before go; this stock's Gann and break-out lines are drawn
    // when the toolbar asks for them.
    const auto drawnLines = [&] {
        const bool shortDown = mainForm_
                               && mainForm_->toolButton(kBreakOutShortButton)->isChecked();
        const bool longDown = mainForm_ && mainForm_->toolButton(kBreakOutLongButton)->isChecked();
        const bool shortFlag = mainForm_ && mainForm_->bBreakOutST;
        const bool longFlag = mainForm_ && mainForm_->bBreakOutLT;
        if (shortDown || shortFlag || longDown || longFlag) {
            traces.DeleteDrawnLines();
            graph.AddGann(shortDown, shortFlag, longDown, longFlag);
        } else {
            traces.DeleteFreeStyleLines();
        }
    };
    if (graph.Kind() == gkXY) {
        priceTrace();
        drawnLines();
        lines();
        graph.Rescale();
    } else {
        priceTrace();
        traces.AddVolumeBars();
        // A group's pie came between: the traces still hold the lines of the stock shown before it.
        drawnLines();
        lines();
        if (bFirstStock) {
            bFirstStock = false;
            if (mainForm_)
                mainForm_->RestoreToolBarState();
        }
        graph.SetKind(gkXY);
    }
    if (mainForm_)
        mainForm_->DisplayStockLights();
    showCollectLiveData(false);
    showIndicatorButtons(true);
    ComboBox1->show();
}

void TViewQuillbarrow::showStockFinancial(QTreeWidgetItem *node, const std::string &abbrevPfo)
{
    setFinancialLabels({});
    FinancialGrid->setModel(TransactionSource);
    showIndicatorButtons(false);
    ComboBox1->hide();

    IndexedRows rows{kTransTable,
                     "ABBREVPFO = :sAbbrevPfo",
                     {{"sAbbrevPfo", Value(abbrevPfo)}},
                     "TRNDATE",
                     transactionColumns(),
                     "INDEX",
                     {"TRANSTYPE", "ABBREVPFO", "AUXPFOCODE"}};
    // Under a user portfolio or a selection run only the transactions allotted to it count.
    std::optional<std::int64_t> groupIndex;
    QTreeWidgetItem *group = node->parent();
    if (group && nodeLevel(group) > 0 && nodePfoIndex(group) != 0) {
        if (const std::optional<ListRow> list = listOfNode(group)) {
            groupIndex = list->pfoIndex;
            if (topNodeOf(node) != pOtherInvestmentsNode && list->service < 0) {
                rows.filter += " AND AUXPFOCODE = :sAuxPfoCode";
                rows.params.emplace_back("sAuxPfoCode", Value(list->code));
            }
        }
    }
    TransactionSource->show(dm_.mainDatabase(), std::move(rows));
    setFinancialLabels(stockFinancialOverview(dm_.mainDatabase(), notifier_, abbrevPfo, groupIndex));
}

} // namespace qb::ui
