// The stock view's pages over a small data directory with the main window beside it: a group's
// stocks, holdings, live rows, alerts and pie; a stock's days, price graph with its lines and lights,
// and transactions with their totals; the refill after a page change.
#include <gtest/gtest.h>

#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QTabWidget>
#include <fstream>

#include "analysis/stock_files.h"
#include "database/registry_keys.h"
#include "graph/graph.h"
#include "graph/graph_support.h"
#include "main_form_support.h"
#include "platform/database.h"
#include "stock_view_support.h"
#include "ui/graph/graph_widget.h"
#include "ui/qdb_grid.h"
#include "ui/view/investment_tree_widget.h"
#include "ui/view/view_quillbarrow.h"
#include "ui/view/view_targets.h"
#include "view/portfolio_lists.h"

namespace qb::ui {
namespace {

class ViewPagesTest : public test::MainFormFixture
{
protected:
    void SetUp() override
    {
        db().exec("DELETE FROM PFOList");
        addList(1, "ASX", 1, "Australia");
        addList(2, "NZSE", 2, "New Zealand");
        addList(4, "1ZNZSE", 0, "NZSE delisted"); // no "ZDELISTED" row
        addList(5, "P003", -2, "Third");
        addList(8, "O001", -4, "Things");
        db().exec("UPDATE PFOList SET DESCBIT2 = 'Banks' WHERE CODE = 'ASX'");
        addStock("ASX", "AAA", "AAA Ltd", 2.5, kLastDay);
        addStock("ASX", "BBB", "BBB Ltd", 4, kLastDay);
        addStock("ASX", "CCC", "CCC Ltd", 1, kLastDay);
        addStock("NZSE", "DDD", "DDD Ltd", 3, kLastDay);
        addStock("O001", "GOLD", "Gold", 10, kLastDay);
        addStock("1ZNZSE", "EEE", "EEE Ltd");
        db().exec("UPDATE mainPFO SET BIT2 = 1 WHERE ABBREVPFO IN ('BBBASX', 'CCCASX')");
        addContent("P003", "AAAASX");
        addContent("P003", "DDDNZSE");
        addContent("O001", "GOLDO001");
        for (const char *key : {"AAAASX", "BBBASX"})
            writePrices("ASX", key);
        writePrices("NZSE", "DDDNZSE");
        writePrices("O001", "GOLDO001");
    }

    void makeView()
    {
        view = std::make_unique<TViewQuillbarrow>(ViewEnvironment{
            *dm, notifier, dialogs, help, lists, registry, {}, form.get(), form.get()});
        MainFormTargets targets;
        addStockViewTargets(targets, *view);
        form->SetTargets(std::move(targets));
        view->resize(800, 500);
        view->FormActivate();
    }
    void TearDown() override
    {
        form->SetTargets({});
        view.reset();
    }

    // Twelve weeks of weekdays ending on kLastDay's week, prices rising with the row.
    void writePrices(const std::string &code, const std::string &key)
    {
        const auto file = stockFilePath(data, code, key, ".db");
        std::filesystem::create_directories(file->parent_path());
        qb::test::writePriceTable(*file, qb::test::weekdays(qb::test::kMonday, 12));
    }

    QTreeWidgetItem *node(const char *text) const { return test::findNode(*view, text); }
    void select(const char *text) { view->selectNode(node(text)); }
    // Selects the node with the page already active.
    void show(QWidget *page, const char *text)
    {
        view->PageControl1->setCurrentWidget(page);
        select(text);
    }
    // A grid's column as "a,b,c".
    static std::string column(const TqDbGrid &grid, int c)
    {
        std::string out;
        const QAbstractItemModel *model = grid.model();
        for (int row = 0; row < model->rowCount(); ++row) {
            if (row > 0)
                out += ',';
            out += model->index(row, c).data().toString().toStdString();
        }
        return out;
    }
    static std::string headers(const TqDbGrid &grid)
    {
        std::string out;
        const QAbstractItemModel *model = grid.model();
        for (int c = 0; c < model->columnCount(); ++c) {
            if (c > 0)
                out += ',';
            out += model->headerData(c, Qt::Horizontal).toString().toStdString();
        }
        return out;
    }
    // Bought, sold, worth, dividends and gain as the Financial page shows them.
    std::string totals() const
    {
        std::string out;
        for (QLabel *label :
             {view->Label7, view->Label8, view->Label9, view->Label10, view->Label11})
            out += label->text().toStdString() + "|";
        return out;
    }
    std::string lastMessage() const
    {
        const std::vector<std::string> all = messages();
        return all.empty() ? std::string() : all.back();
    }
    std::string traceNames() const
    {
        std::string out;
        const qGraphTraces &traces = view->pGraph->graph().Traces();
        for (int i = 0; i < traces.Count(); ++i)
            out += traces.Item(i)->Description + " ";
        return out;
    }
    TqGraph &graph() { return view->pGraph->graph(); }

    static inline const DayNumber kLastDay = qb::test::kMonday + 7 * 11 + 4;
    PortfolioLists lists{*dm};
    std::unique_ptr<TViewQuillbarrow> view;
};

TEST_F(ViewPagesTest, DataPageListsAGroupsStocksAndAStocksDays)
{
    makeView();
    show(view->Data, "ASX Australia");
    EXPECT_EQ(headers(*view->DataGrid), "ABBREVPFO,DESCRIP,PRICE,RECDATE,DAY1");
    EXPECT_EQ(column(*view->DataGrid, 0), "AAAASX,BBBASX,CCCASX");
    EXPECT_EQ(column(*view->DataGrid, 2), "2.50,4.00,1.00");
    EXPECT_EQ(view->windowTitle(), "Australia");
    // The group's stocks join the tree once.
    EXPECT_EQ(node("ASX Australia")->childCount(), 4);
    select("NZSE New Zealand");
    select("ASX Australia");
    EXPECT_EQ(node("ASX Australia")->childCount(), 4);

    // Each node's list: a named group, a portfolio, a delisted list, every stock under "Stocks";
    // nothing under the other top nodes or the delisted lists' node that stands for no list.
    const std::pair<const char *, const char *> lists[] = {
        {"Banks", "BBBASX,CCCASX"},
        {"Third", "AAAASX,DDDNZSE"},
        {"NZSE delisted", "EEE1ZNZSE"},
        {"ZDELISTED Delisted Stocks", ""},
        {"Stocks", "AAAASX,BBBASX,CCCASX,DDDNZSE,EEE1ZNZSE,GOLDO001"},
        {"Portfolios", ""},
        {"Other Investments", ""},
    };
    for (const auto &[group, keys] : lists) {
        select(group);
        EXPECT_EQ(column(*view->DataGrid, 0), keys) << group;
    }

    // A stock: its days in six columns, the newest current; a group again rebuilds the five.
    select("AAAASX AAA Ltd");
    EXPECT_EQ(headers(*view->DataGrid), "StkDate,Open,Low,High,Close,Volume");
    EXPECT_EQ(view->DataGrid->model()->rowCount(), 60);
    EXPECT_EQ(view->DataGrid->currentIndex().row(), 59);
    EXPECT_EQ(view->DataGrid->model()->index(59, 4).data().toString(), "60.00");
    EXPECT_EQ(view->shownStock(), "AAAASX");
    select("BBBASX BBB Ltd");
    EXPECT_EQ(view->DataGrid->model()->columnCount(), 6);
    select("NZSE New Zealand");
    EXPECT_EQ(headers(*view->DataGrid), "ABBREVPFO,DESCRIP,PRICE,RECDATE,DAY1");
    EXPECT_EQ(view->shownStock(), "");
    EXPECT_TRUE(messages().empty()) << lastMessage();
}

TEST_F(ViewPagesTest, AGroupWhoseListRowWentShowsSearchErrorAndKeepsThePage)
{
    makeView();
    show(view->Data, "ASX Australia");
    db().exec("DELETE FROM PFOList WHERE CODE = 'NZSE'");
    select("NZSE New Zealand");
    EXPECT_EQ(lastMessage(), "Search Error: 2 - unable to locate pfoindex in Mainpfotable");
    EXPECT_EQ(column(*view->DataGrid, 0), "AAAASX,BBBASX,CCCASX");
    EXPECT_EQ(view->windowTitle(), "Australia");
    EXPECT_NE(node("NZSE New Zealand"), nullptr);
}

TEST_F(ViewPagesTest, FinancialTotalsOfGroupsAndStocks)
{
    // 100 bought at 2.00 with 30 commission for the portfolio; a price of 2.50.
    addTransaction("AAAASX", "B", qb::test::kMonday, 100, 2.0, 30, "P003");
    dm->ReconcileStockTransactions("AAAASX");
    // A search run holding the stock.
    addList(9, "S001", -3, "Run");
    addContent("S001", "AAAASX");
    makeView();
    view->PageControl1->setCurrentWidget(view->Financial);

    // The rate depends on the days between: only whether one shows is fixed here.
    struct Case
    {
        const char *node;
        const char *totals;
        bool rate;
    };
    const Case cases[] = {
        {"Third", "230.00|0.00|250.00|0.00|8.7% (20.00)|", true},
        {"AAAASX AAA Ltd", "230.00|0.00|250.00|0.00|8.7% (20.00)|", true},
        {"ASX Australia", "230.00|0.00|250.00|0.00|8.7% (20.00)|", true},
        {"BBBASX BBB Ltd", "0.00|0.00|0.00|0.00|0.0% (0.00)|", false},
        {"Run", "0.00|0.00|0.00|0.00|0.0% (0.00)|", false},
    };
    for (const Case &c : cases) {
        select(c.node);
        EXPECT_EQ(totals(), c.totals) << c.node;
        EXPECT_EQ(!view->Label12->text().isEmpty(), c.rate) << c.node;
    }
    // Under the run its holdings are listed all the same.
    select("Run");
    EXPECT_EQ(column(*view->FinancialGrid, 0), "AAAASX");

    // Through its service the stock's quantity is mainPFO's, not the portfolio's.
    db().exec("UPDATE mainPFO SET QUANTITY = 50 WHERE ABBREVPFO = 'AAAASX'");
    select("ASX Australia");
    view->refreshActivePage();
    EXPECT_EQ(view->Label9->text(), "125.00");
    EXPECT_EQ(column(*view->FinancialGrid, 0), "AAAASX");

    // A stock under a portfolio shows the portfolio's transactions only; under its service, all.
    addTransaction("AAAASX", "S", qb::test::kMonday + 3, 20, 2.2);
    select("Third");
    view->TreeView1->setCurrentItem(node("Third")->child(0));
    EXPECT_EQ(column(*view->FinancialGrid, 4), "100");
    EXPECT_EQ(headers(*view->FinancialGrid),
              "TrnDate,Boughtfor,Dividend,SoldFor,Quantity,UnitPrice,Comm,ImpCredit,TaxDeducted");
    select("ASX Australia");
    view->TreeView1->setCurrentItem(node("ASX Australia")->child(1));
    EXPECT_EQ(column(*view->FinancialGrid, 4), "100,20");
    EXPECT_EQ(view->Label8->text(), "44.00");
    EXPECT_TRUE(messages().empty()) << lastMessage();
}

TEST_F(ViewPagesTest, LivePageOfAPortfolioAddsLiveRowsAndOfAServiceShowsWhy)
{
    std::ofstream(data / "LiveData.txt") << "";
    makeView();
    show(view->Live, "Third");
    EXPECT_TRUE(view->PageControl1->isTabVisible(view->PageControl1->indexOf(view->Live)));
    EXPECT_EQ(rows("SELECT ABBREVPFO, ABBREV, PFOCODE, INTERNET FROM livePFO ORDER BY ABBREVPFO"),
              "AAAASX,AAA,P003,quotes.example.net;DDDNZSE,DDD,P003,quotes.example.net;");
    EXPECT_EQ(column(*view->DBGrid1, 0), "AAAASX,DDDNZSE");
    EXPECT_EQ(column(*view->DBGrid1, 8), "quotes.example.net,quotes.example.net");

    // The setting names the source of rows added later; rows there keep theirs.
    {
        OpenedKey key(registry, kProductKey, true);
        registry.WriteString("LiveQuoteSource", "quotes.other.example");
    }
    addContent("P003", "BBBASX");
    select("Things");
    select("Third");
    EXPECT_EQ(rows("SELECT ABBREVPFO, INTERNET FROM livePFO ORDER BY ABBREVPFO"),
              "AAAASX,quotes.example.net;BBBASX,quotes.other.example;DDDNZSE,quotes.example.net;"
              "GOLDO001,quotes.other.example;");

    notifier.clear();
    select("ASX Australia");
    EXPECT_EQ(messages().front(),
              "Get Live Data: Live data can only be retrieved from a user defined portfolio or "
              "other investment");
    EXPECT_FALSE(view->PageControl1->isTabVisible(view->PageControl1->indexOf(view->Live)));
}

TEST_F(ViewPagesTest, SmsPageShowsTheAlertsOfTheNodesList)
{
    db().exec("INSERT INTO sms (UNIQUEID, ABBREVPFO, PFOCODE, STATUS) VALUES "
              "(1, 'CCCASX', 'ASX', 'New'), (2, 'AAAASX', 'ASX', 'New'), "
              "(3, 'DDDNZSE', 'NZSE', 'New')");
    makeView();
    view->PageControl1->setCurrentWidget(view->Sms);
    const std::pair<const char *, const char *> cases[] = {
        {"Banks", "AAAASX,CCCASX"}, // a named group shows its whole list's
        {"Portfolios", "AAAASX,CCCASX,DDDNZSE"},
        {"NZSE New Zealand", "DDDNZSE"},
        {"Third", ""},
    };
    for (const auto &[shown, keys] : cases) {
        select(shown);
        EXPECT_EQ(column(*view->DBGrid2, 0), keys) << shown;
    }
    select("NZSE New Zealand");
    view->TreeView1->setCurrentItem(node("DDDNZSE DDD Ltd"));
    EXPECT_EQ(column(*view->DBGrid2, 0), "DDDNZSE");
}

TEST_F(ViewPagesTest, GraphPageShowsAGroupsPieAndAStocksPriceGraph)
{
    db().exec("UPDATE PFO SET QUANTITY = 10");
    db().exec("UPDATE mainPFO SET STOPLOSS = 1.5, SLDATE = " + std::to_string(qb::test::kMonday)
              + ", STARTGAIN = 70 WHERE ABBREVPFO = 'AAAASX'");
    makeView();
    show(view->Graph, "Third");
    EXPECT_EQ(graph().Kind(), gkPie);
    GraphDataSet *pie = graph().GetDataSource();
    ASSERT_NE(pie, nullptr);
    EXPECT_EQ(pie->RecordCount(), 2);
    EXPECT_FALSE(form->toolButton(9)->isVisible());

    // The first stock: price bars, volume, the three lines; the toolbar's traces come back.
    view->TreeView1->setCurrentItem(node("Third")->child(0));
    EXPECT_EQ(graph().Kind(), gkXY);
    EXPECT_FALSE(view->bFirstStock);
    EXPECT_EQ(graph().GetDataSource()->RecordCount(), 60);
    EXPECT_EQ(qb::test::traceLayout(graph().Traces()).substr(0, 28), "1:TrOpenLowHighClose 5:TrBar");
    double date = 0;
    float level = 0;
    ASSERT_NE(graph().Traces().GetStopLoss(date, level), nullptr);
    EXPECT_EQ(level, 1.5f);
    EXPECT_EQ(date, qb::test::kMonday);
    ASSERT_NE(graph().Traces().GetStartGain(date, level), nullptr);
    EXPECT_EQ(level, 70.0f);
    EXPECT_TRUE(view->ComboBox1->isVisibleTo(view.get()));
    EXPECT_EQ(form->targets().shownStock(), "AAAASX");

    // The next stock keeps the indicator traces and the Gann lines and drops the free-style lines.
    graph().Traces().AddIndicator(Indicator::Ma1Short);
    graph().Traces().AddNumberedLine(0, "GannST", 1, 1, 2, 2, clRed, 1);
    graph().Traces().AddNumberedLine(0, "FreeStyle", 1, 1, 2, 2, clRed, 1);
    view->TreeView1->setCurrentItem(node("DDDNZSE DDD Ltd"));
    EXPECT_EQ(view->shownStock(), "DDDNZSE");
    EXPECT_NE(qb::test::traceLayout(graph().Traces()).find("6:TrMvgAvg"), std::string::npos);
    EXPECT_EQ(traceNames().find("FreeStyle"), std::string::npos) << traceNames();
    EXPECT_NE(traceNames().find("GannST1"), std::string::npos) << traceNames();
    // With a break-out flag set every drawn line goes and the Gann lines are drawn anew.
    graph().Traces().AddNumberedLine(0, "FreeStyle", 1, 1, 2, 2, clRed, 1);
    form->bBreakOutST = true;
    view->TreeView1->setCurrentItem(node("Third")->child(0));
    EXPECT_EQ(traceNames().find("GannST1"), std::string::npos) << traceNames();
    EXPECT_EQ(traceNames().find("FreeStyle"), std::string::npos) << traceNames();
    form->bBreakOutST = false;
    // Back from a pie the volume bars are asked for again, but stay one trace.
    select("ASX Australia");
    EXPECT_EQ(graph().Kind(), gkPie);
    view->TreeView1->setCurrentItem(node("BBBASX BBB Ltd"));
    EXPECT_EQ(graph().Kind(), gkXY);
    const std::string layout = qb::test::traceLayout(graph().Traces());
    EXPECT_EQ(layout.find("5:TrBar"), layout.rfind("5:TrBar")) << layout;

    // An other investment is drawn as a close line.
    select("Things");
    view->TreeView1->setCurrentItem(node("GOLDO001 Gold"));
    EXPECT_EQ(qb::test::traceLayout(graph().Traces()).substr(0, 9), "4:TrLine ");
    EXPECT_TRUE(messages().empty()) << lastMessage();
}

// With the short-term Gann lines on, a stock shown after a group's pie gets its own Gann lines; the
// Gann and free-style lines drawn for the stock before the pie are gone.
TEST_F(ViewPagesTest, AStockShownAfterAPieDrawsItsOwnGannLinesOnly)
{
    // One swing each: a high candidate (state 10) confirmed later (state 13) makes one GannST line
    // from the first day to the candidate's day.
    const std::vector<DayNumber> days = qb::test::weekdays(qb::test::kMonday, 12);
    const auto swing = [&](const char *key, int candidate, int confirmed) {
        Database table(*stockFilePath(data, "ASX", key, ".db"));
        Statement set(table,
                      "UPDATE " + quoteName(kFileTableName)
                          + " SET BOSHORT = :state WHERE STKDATE = :day");
        for (const auto &[row, state] : {std::pair{candidate, 10}, std::pair{confirmed, 13}})
            set.bind(":state", Value(state))
                .bind(":day", Value(days[static_cast<std::size_t>(row)]))
                .run();
    };
    swing("AAAASX", 3, 5);
    swing("BBBASX", 20, 25);
    GraphDisplayOptions gannOn{};
    gannOn[27] = 1; // ToolButton28, the short-term Gann lines
    ASSERT_TRUE(WriteToolBarState(registry, gannOn, 1));
    const auto drawnLines = [&] {
        std::string out;
        const qGraphTraces &traces = graph().Traces();
        for (int i = 0; i < traces.Count(); ++i)
            if (const qTrace &t = *traces.Item(i); t.TraceType() == TrDateToDate)
                out += t.Description + " " + std::to_string(int(t.DateValue1 - days[0])) + ";";
        return out;
    };

    makeView();
    show(view->Graph, "ASX Australia");
    view->TreeView1->setCurrentItem(node("AAAASX AAA Ltd"));
    ASSERT_TRUE(form->toolButton(28)->isChecked());
    graph().Traces().AddFreeStyleLine(0, days[1], 2, days[9], 8);
    EXPECT_EQ(drawnLines(), "GannST1 3;FreeStyle1 11;");

    select("ASX Australia");
    ASSERT_EQ(graph().Kind(), gkPie);
    view->TreeView1->setCurrentItem(node("BBBASX BBB Ltd"));
    EXPECT_EQ(drawnLines(), "GannST1 28;"); // day 20 is four weeks on: 28 days after the first
    view->show();
    QApplication::processEvents();
    test::saveScreenshot(*view, "stock-view-gann-lines-after-pie");
    EXPECT_TRUE(messages().empty()) << lastMessage();
}

TEST_F(ViewPagesTest, AStockGoneFromTheStockListIsReportedAndItsLinesLieAtZero)
{
    db().exec("UPDATE mainPFO SET STOPLOSS = 1.5 WHERE ABBREVPFO = 'BBBASX'");
    makeView();
    show(view->Graph, "ASX Australia");
    view->TreeView1->setCurrentItem(node("BBBASX BBB Ltd"));
    db().exec("DELETE FROM mainPFO WHERE ABBREVPFO = 'AAAASX'");
    view->TreeView1->setCurrentItem(node("AAAASX AAA Ltd"));
    EXPECT_EQ(messages().front(),
              "Error Locating Code: AAAASX could not be located in MainPFOTable.");
    double date = 1;
    float level = 1;
    ASSERT_NE(graph().Traces().GetStopLoss(date, level), nullptr);
    EXPECT_EQ(level, 0.0f);
    EXPECT_EQ(date, 0.0);
}

TEST_F(ViewPagesTest, SwitchingToTheGraphPageShowsTheStockUnderTheGridsCursor)
{
    db().exec("INSERT INTO sms (UNIQUEID, ABBREVPFO, PFOCODE) VALUES (1, 'DDDNZSE', 'NZSE')");
    makeView();
    show(view->Data, "ASX Australia");
    view->DataGrid->setCurrentIndex(view->DataGrid->model()->index(1, 0));
    view->PageControl1->setCurrentWidget(view->Graph);
    EXPECT_EQ(view->selectedNode()->text(0), "BBBASX BBB Ltd");
    EXPECT_EQ(graph().Kind(), gkXY);
    EXPECT_EQ(view->shownStock(), "BBBASX");

    // From the Sms page the alert's stock is found from "Stocks".
    show(view->Sms, "NZSE New Zealand");
    view->DBGrid2->setCurrentIndex(view->DBGrid2->model()->index(0, 0));
    view->PageControl1->setCurrentWidget(view->Graph);
    EXPECT_EQ(view->selectedNode()->text(0), "DDDNZSE DDD Ltd");
    EXPECT_EQ(view->shownStock(), "DDDNZSE");
    EXPECT_TRUE(messages().empty()) << lastMessage();
}

// A grid that was never clicked stands on its first row, as the grid's data set does: the Graph page
// shows that row's stock, not the group's pie.
TEST_F(ViewPagesTest, TheGraphPageFromAnUntouchedGridShowsItsFirstRowsStock)
{
    db().exec("INSERT INTO sms (UNIQUEID, ABBREVPFO, PFOCODE) VALUES (1, 'DDDNZSE', 'NZSE')");
    makeView();
    show(view->Data, "ASX Australia");
    EXPECT_EQ(view->DataGrid->currentIndex().row(), 0);
    view->PageControl1->setCurrentWidget(view->Graph);
    EXPECT_EQ(view->selectedNode()->text(0), "AAAASX AAA Ltd");
    EXPECT_EQ(graph().Kind(), gkXY);

    show(view->Sms, "NZSE New Zealand");
    view->PageControl1->setCurrentWidget(view->Graph);
    EXPECT_EQ(view->selectedNode()->text(0), "DDDNZSE DDD Ltd");
    EXPECT_EQ(view->shownStock(), "DDDNZSE");
    EXPECT_EQ(graph().Kind(), gkXY);
    EXPECT_TRUE(messages().empty()) << lastMessage();
}

TEST_F(ViewPagesTest, Screenshots)
{
    addTransaction("AAAASX", "B", qb::test::kMonday, 100, 2.0, 30, "P003");
    db().exec("UPDATE PFO SET QUANTITY = 100");
    db().exec("UPDATE mainPFO SET QUANTITY = 100 WHERE ABBREVPFO = 'AAAASX'");
    db().exec("UPDATE mainPFO SET STOPLOSS = 20, STARTGAIN = 50 WHERE ABBREVPFO = 'AAAASX'");
    makeView();
    view->show();
    show(view->Graph, "Third");
    QApplication::processEvents();
    test::saveScreenshot(*view, "stock-view-group-pie");
    view->TreeView1->setCurrentItem(node("Third")->child(0));
    QApplication::processEvents();
    test::saveScreenshot(*view, "stock-view-stock-graph");
    view->PageControl1->setCurrentWidget(view->Financial);
    QApplication::processEvents();
    test::saveScreenshot(*view, "stock-view-stock-financial");
    select("Third");
    QApplication::processEvents();
    test::saveScreenshot(*view, "stock-view-group-financial");
}

} // namespace
} // namespace qb::ui
