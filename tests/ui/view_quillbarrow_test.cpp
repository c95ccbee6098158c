// The stock view's tree over a small data directory: loading, lazy filling and the guards, the
// popup menus, the drop, rename and key rules, and the portfolio and stock commands.
#include "ui/view/view_quillbarrow.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QListWidget>
#include <QMenu>
#include <QMimeData>
#include <QStandardItemModel>
#include <QTabWidget>
#include <QTest>
#include <fstream>

#include "analysis/packed_value.h"
#include "database/settings_records.h"
#include "graph/graph.h"
#include "graph/graph_support.h"
#include "platform/database.h"
#include "stock_view_support.h"
#include "ui/graph/graph_widget.h"
#include "ui/main_image_list.h"
#include "ui/perform_selection.h"
#include "ui/qdb_grid.h"
#include "ui/select_dialog.h"
#include "ui/view/investment_tree_widget.h"

namespace qb::ui {
namespace {

class ViewQuillbarrowTest : public test::StockViewFixture
{
protected:
    // The SERVICE values, as the loaded tree shows, are: 1 and 2 for services under Stocks, 0 for
    // delisted lists, -2 for user portfolios under Portfolios and -4 for other-investment
    // portfolios. The list "1ZNZSE" ends up under the "ZDELISTED" node.
    void SetUp() override
    {
        db().exec("DELETE FROM PFOList");
        addList(1, "ASX", 1, "Australia");
        addList(2, "NZSE", 2, "New Zealand");
        addList(3, "ZDELISTED", 0, "Delisted");
        addList(4, "1ZNZSE", 0, "NZSE delisted");
        addList(5, "P001", -2, "First");
        addList(6, "P002", -2, "Second");
        addList(7, "P003", -2, "Third");
        addList(8, "O001", -4, "Things");
        db().exec("UPDATE PFOList SET DESCBIT2 = 'Banks' WHERE CODE = 'ASX'");
        for (const char *abbrev : {"AAA", "BBB", "CCC"})
            addStock("ASX", abbrev, std::string(abbrev) + " Ltd");
        addStock("NZSE", "DDD", "DDD Ltd");
        addStock("1ZNZSE", "EEE", "EEE Ltd");
        // BIT2 puts BBB and CCC in the Banks group, which shows as group 2 under ASX.
        db().exec("UPDATE mainPFO SET BIT2 = 1 WHERE ABBREVPFO IN ('BBBASX', 'CCCASX')");
        // Portfolio P003 ("Third") holds one ASX stock and one NZSE stock.
        addContent("P003", "AAAASX");
        addContent("P003", "DDDNZSE");
    }

    void makeView() { StockViewFixture::makeView(700, 420); }

    // One line per node, two blanks of indent per level; a group's PFOINDEX and n after its text.
    std::string tree() const
    {
        std::string out;
        for (QTreeWidgetItemIterator it(view->TreeView1); *it; ++it) {
            out += std::string(static_cast<std::size_t>(nodeLevel(*it)) * 2, ' ')
                   + (*it)->text(0).toStdString();
            if (nodeKind(*it) == TreeNodeKind::Group)
                out += " [" + std::to_string(nodePfoIndex(*it)) + " "
                       + std::to_string(nodeGroup(*it)) + "]";
            out += "\n";
        }
        return out;
    }

    // Returns an empty list when no node has that text, because the loop stops on a null parent.
    QStringList children(const char *text) const
    {
        QStringList out;
        QTreeWidgetItem *parent = node(text);
        for (int i = 0; parent && i < parent->childCount(); ++i)
            out << parent->child(i)->text(0);
        return out;
    }
    // Returns an empty string when nothing was shown, so table cases can use "" to mean "no
    // message".
    std::string lastMessage() const
    {
        const std::vector<std::string> all = messages();
        return all.empty() ? std::string() : all.back();
    }
};

TEST_F(ViewQuillbarrowTest, LoadsTheTreeFromTheListTable)
{
    makeView();
    // Named groups share their list's PFOINDEX and differ only by group number. The delisted
    // node's own text is "ZDELISTED Delisted Stocks", not the list's description.
    EXPECT_EQ(tree(),
              "Stocks\n"
              "  ASX Australia [1 0]\n"
              "    Banks [1 2]\n"
              "  NZSE New Zealand [2 0]\n"
              "  ZDELISTED Delisted Stocks [3 0]\n"
              "    NZSE delisted [4 0]\n"
              "Other Investments\n"
              "  Things [8 0]\n"
              "Portfolios\n"
              "  First [5 0]\n"
              "  Second [6 0]\n"
              "  Third [7 0]\n");
    EXPECT_EQ(view->pSelectionNode, nullptr);
    // The Live tab exists but stays hidden unless LiveData.txt is present, as the next test shows.
    EXPECT_EQ(view->PageControl1->count(), 5);
    EXPECT_FALSE(view->PageControl1->isTabVisible(view->PageControl1->indexOf(view->Live)));
}

TEST_F(ViewQuillbarrowTest, WithNoTreeMarkerOnlyTheTopNodesUntilTheFirstReload)
{
    // The two empty marker files are enough: notree.dat limits the tree to its top nodes, and
    // LiveData.txt makes the Live tab visible.
    std::ofstream(data / "notree.dat") << "";
    std::ofstream(data / "LiveData.txt") << "";
    view = std::make_unique<TViewQuillbarrow>(viewEnvironment());
    EXPECT_EQ(tree(), "Stocks\nOther Investments\nPortfolios\n");
    EXPECT_TRUE(view->PageControl1->isTabVisible(view->PageControl1->indexOf(view->Live)));
    view->ReloadTree(); // not activated yet: nothing
    EXPECT_EQ(tree(), "Stocks\nOther Investments\nPortfolios\n");
    // ReloadTree only rebuilds after FormActivate; the call before it left the three top nodes
    // alone.
    view->FormActivate();
    view->ReloadTree();
    EXPECT_EQ(view->TreeView1->topLevelItemCount(), 3);
    // The three children under Stocks are ASX, NZSE and the delisted node. Reloading then selects
    // the Stocks node.
    EXPECT_EQ(children("Stocks").size(), 3);
    EXPECT_EQ(view->selectedNode(), view->pStocksNode);
}

TEST_F(ViewQuillbarrowTest, GroupsFillOnceWithTheirStocksAfterTheirNamedGroups)
{
    makeView();
    select("ASX Australia");
    EXPECT_EQ(children("ASX Australia"),
              (QStringList{"Banks", "AAAASX AAA Ltd", "BBBASX BBB Ltd", "CCCASX CCC Ltd"}));
    // Expanding the group and selecting it again add nothing: a group fills once, with its named
    // groups ahead of its stocks.
    view->TreeView1Expanding(node("ASX Australia"));
    select("Stocks");
    select("ASX Australia");
    EXPECT_EQ(children("ASX Australia").size(), 4);

    view->TreeView1Expanding(node("Banks"));
    EXPECT_EQ(children("Banks"), (QStringList{"BBBASX BBB Ltd", "CCCASX CCC Ltd"}));

    // Three shown, five listed: the last two are appended and nothing is renamed.
    db().exec("UPDATE mainPFO SET DESCRIP = 'Renamed' WHERE ABBREVPFO = 'AAAASX'");
    addStock("ASX", "FFF", "FFF Ltd");
    addStock("ASX", "GGG", "GGG Ltd");
    // Rows beyond the ones already shown are appended in list order. Existing nodes keep their
    // text, so AAA is not renamed.
    view->TreeView1Expanding(node("ASX Australia"));
    EXPECT_EQ(children("ASX Australia"),
              (QStringList{"Banks",
                           "AAAASX AAA Ltd",
                           "BBBASX BBB Ltd",
                           "CCCASX CCC Ltd",
                           "FFFASX FFF Ltd",
                           "GGGASX GGG Ltd"}));
    EXPECT_TRUE(messages().empty());
}

TEST_F(ViewQuillbarrowTest, TheDelistedNodeShowsItsOwnListAndAMissingRowIsASearchError)
{
    // A stock listed under ZDELISTED itself shows after that node's sub-list nodes.
    addStock("ZDELISTED", "ZZZ", "ZZZ Ltd");
    makeView();
    select("ZDELISTED Delisted Stocks");
    EXPECT_EQ(children("ZDELISTED Delisted Stocks"),
              (QStringList{"NZSE delisted", "ZZZZDELISTED ZZZ Ltd"}));

    db().exec("DELETE FROM PFOList WHERE CODE = 'NZSE'");
    select("NZSE New Zealand");
    // The number in the message is the missing list's PFOINDEX, and the group gets no children.
    EXPECT_EQ(lastMessage(), "Search Error: 2 - unable to locate pfoindex in Mainpfotable");
    EXPECT_TRUE(children("NZSE New Zealand").isEmpty());
}

TEST_F(ViewQuillbarrowTest, UpdateTreeAbbrevsDropsTheStockNodesOfTheList)
{
    makeView();
    select("Third");
    EXPECT_EQ(children("Third").size(), 2);
    // Adding a stock clears the portfolio's stock nodes; they come back, now three, on the next
    // expansion.
    view->AddStockToPortfolio("P003", "CCCASX");
    EXPECT_TRUE(children("Third").isEmpty());
    view->TreeView1Expanding(node("Third"));
    EXPECT_EQ(children("Third"),
              (QStringList{"AAAASX AAA Ltd", "CCCASX CCC Ltd", "DDDNZSE DDD Ltd"}));

    // An unknown code reports an error and leaves the filled portfolio's nodes in place.
    view->UpdateTreeAbbrevs("NOPE");
    EXPECT_EQ(lastMessage(),
              "UpdateTreeAbbrevs Search Error: NOPE - unable to locate code in pfolisttable");
    EXPECT_EQ(children("Third").size(), 3);
}

TEST_F(ViewQuillbarrowTest, SelectedPortfolioOrdinal)
{
    makeView();
    const struct
    {
        const char *node;
        int ordinal;
    } cases[] = {{"AAAASX AAA Ltd", -1}, {"Portfolios", 0}, {"First", 0}, {"DDDNZSE DDD Ltd", 2}};
    // Selecting these two first fills both groups, so the stock nodes in the cases exist.
    select("ASX Australia");
    select("Third");
    for (const auto &c : cases) {
        select(c.node);
        EXPECT_EQ(view->SelectedPortfolioOrdinal(), c.ordinal) << c.node;
    }
}

TEST_F(ViewQuillbarrowTest, PopupMenusListTheirItemsAndOnlyUserPortfoliosToAddTo)
{
    // S001 is a run list (SERVICE -3). It and the -4 list "Things" must stay out of the Add To
    // menu.
    addList(9, "S001", -3, "Run");
    makeView();
    QStringList tree, graph;
    for (QAction *item : view->PopupMenu2->actions())
        tree << item->text();
    for (QAction *item : view->PopupMenu1->actions())
        graph << item->text();
    // Both menus list their items in alphabetical order.
    EXPECT_EQ(tree,
              (QStringList{"Add To",
                           "Day1",
                           "Delete Portfolio",
                           "Delete SMS Alert",
                           "Delete Stock",
                           "Delete Stock Data",
                           "Delete Transaction",
                           "Export to CSV File",
                           "Internet...",
                           "New Other Investment",
                           "New Other Investment Portfolio",
                           "New Portfolio",
                           "New SMS Alert",
                           "New Transaction",
                           "Read CSV File...",
                           "Recalculate",
                           "Select..."}));
    EXPECT_EQ(graph,
              (QStringList{"Add To",
                           "Contract",
                           "Expand",
                           "Export to CSV file",
                           "New SMS Alert",
                           "Overlay Stock...",
                           "Properties..."}));
    // Commands whose parts are not there yet stay disabled.
    EXPECT_FALSE(view->Internet1->isEnabled());

    select("Portfolios");
    view->PopupMenu2Popup();
    QStringList addTo;
    for (QAction *item : view->AddTo1Menu->actions())
        addTo << item->text();
    // Only the three -2 portfolios are offered, in their list order.
    EXPECT_EQ(addTo, (QStringList{"First", "Second", "Third"}));
    EXPECT_FALSE(view->DeleteStock1->isEnabled());
    EXPECT_FALSE(view->DeleteTransaction1->isEnabled());
    select("ASX Australia");
    select("BBBASX BBB Ltd");
    view->PopupMenu2Popup();
    EXPECT_TRUE(view->DeleteStock1->isEnabled());
}

TEST_F(ViewQuillbarrowTest, AddToAddsTheStockOrTheGroupAndNothingForATopNode)
{
    makeView();
    select("Stocks");
    // The index picks a user portfolio: 0 is P001, 1 is P002. On a top node nothing is added.
    view->AddToPortfolioClick(0);
    EXPECT_EQ(rows("SELECT COUNT(*) FROM PFO WHERE PFO = 'P001'"), "0;");
    select("Banks");
    view->AddToPortfolioClick(0);
    // On a named group, every stock in that group is added.
    EXPECT_EQ(rows("SELECT ABBREVPFO FROM PFO WHERE PFO = 'P001' ORDER BY 1"), "BBBASX;CCCASX;");
    select("ASX Australia");
    select("AAAASX AAA Ltd");
    view->AddToPortfolioClick(1);
    EXPECT_EQ(rows("SELECT ABBREVPFO FROM PFO WHERE PFO = 'P002'"), "AAAASX;");
}

TEST_F(ViewQuillbarrowTest, DropsAddOnlyToPortfoliosFromTheViewsGrids)
{
    makeView();
    select("ASX Australia");
    select("BBBASX BBB Ltd");
    const struct
    {
        DropSource source;
        const char *target;
        const char *message; // "" for none
        const char *added;   // the stock added to P001, "" for none
    } cases[] = {
        {DropSource::DataGrid,
         "Things",
         "Add Stock Error: Stocks can only be added to portfolios",
         ""},
        {DropSource::DataGrid,
         "NZSE New Zealand",
         "Add Stock Error: Stocks can only be added to portfolios",
         ""},
        {DropSource::Other,
         "First",
         "Drag Drop Error: Stocks cannot be added to portfolios from this source",
         ""},
        {DropSource::FinancialGrid, "First", "", ""},
        {DropSource::DataGrid, "First", "", "BBBASX;"},
    };
    for (const auto &c : cases) {
        notifier.clear();
        view->TreeView1DragDrop(c.source, node(c.target));
        EXPECT_EQ(lastMessage(), c.message) << c.target;
        EXPECT_EQ(rows("SELECT ABBREVPFO FROM PFO WHERE PFO = 'P001'"), c.added) << c.target;
    }
    // The data grid's MIME payload decodes back to DataGrid, while plain text of a stock code
    // counts as Other.
    EXPECT_EQ(dropSourceOf(std::unique_ptr<QMimeData>(viewDragMime(kDataGridSource)).get()),
              DropSource::DataGrid);
    QMimeData text;
    text.setText("CCCASX");
    EXPECT_EQ(dropSourceOf(&text), DropSource::Other);

    // On "Portfolios" itself: a new portfolio holding the stock.
    view->TreeView1DragDrop(DropSource::DataGrid, view->pPortfoliosNode);
    EXPECT_EQ(rows("SELECT DESCRIP, ABBREVPFO FROM PFOList JOIN PFO ON PFO = CODE "
                   "WHERE DESCRIP = 'New Portfolio'"),
              "New Portfolio,BBBASX;");
}

// The handler writes the text to show back through the reference, restoring the old text when an
// edit is refused.
TEST_F(ViewQuillbarrowTest, OnlyPortfolioNamesCanBeEdited)
{
    makeView();
    select("ASX Australia");
    const struct
    {
        const char *node;
        const char *typed;
        const char *shown;
        const char *message;
    } cases[] = {
        {"Stocks",
         "Shares",
         "Stocks",
         "Read Only Branch: Editing is not permitted on the top level branches"},
        {"AAAASX AAA Ltd", "X", "AAAASX AAA Ltd", ""},
        {"ASX Australia",
         "Mine",
         "ASX Australia",
         "Edit Error: Stock names supplied by Quillbarrow cannot be changed"},
        {"Banks",
         "Mine",
         "Banks",
         "Edit Error: Stock names supplied by Quillbarrow cannot be changed"},
        {"First", "Savings", "Savings", ""},
    };
    // Each case starts with a cleared notifier, so lastMessage() shows only that edit's message.
    for (const auto &c : cases) {
        notifier.clear();
        QString text = c.typed;
        view->TreeView1Edited(node(c.node), text);
        EXPECT_EQ(text.toStdString(), c.shown) << c.node;
        EXPECT_EQ(lastMessage(), c.message) << c.node;
    }
    // An accepted rename is stored in PFOList.DESCRIP.
    EXPECT_EQ(rows("SELECT DESCRIP FROM PFOList WHERE CODE = 'P001'"), "Savings;");

    // A list row gone: nothing stored, the old text stays.
    db().exec("DELETE FROM PFOList WHERE CODE = 'P002'");
    QString text = "Gone";
    view->TreeView1Edited(node("Second"), text);
    EXPECT_EQ(text, "Second");
    // The number is the portfolio's PFOINDEX, 6; the rename is refused because its list row is
    // gone.
    EXPECT_EQ(lastMessage(), "Search Error: 6 - unable to locate pfoindex in Mainpfotable");
}

TEST_F(ViewQuillbarrowTest, InsertAndDeleteKeys)
{
    makeView();
    select("Stocks");
    notifier.clear();
    // A true result means the view handled the key itself.
    EXPECT_TRUE(view->TreeView1KeyDown(Qt::Key_Delete));
    EXPECT_EQ(lastMessage(), "Delete: Quillbarrow supplied nodes may not be deleted");

    // Insert on "Stocks" makes a user portfolio and selects it on the Data page.
    EXPECT_TRUE(view->TreeView1KeyDown(Qt::Key_Insert));
    // The new list's SERVICE follows the top node: -2 under Stocks, and -4 under Other Investments
    // further down.
    EXPECT_EQ(rows("SELECT SERVICE FROM PFOList WHERE DESCRIP = 'New Portfolio'"), "-2;");
    EXPECT_EQ(view->selectedNode()->text(0), "New Portfolio");
    EXPECT_EQ(view->PageControl1->currentWidget(), view->Data);
    select("Other Investments");
    view->TreeView1KeyDown(Qt::Key_Insert);
    EXPECT_EQ(rows("SELECT SERVICE FROM PFOList WHERE DESCRIP = 'New Investment Portfolio'"), "-4;");
    EXPECT_EQ(view->selectedNode()->text(0), "New Investment Portfolio");

    // Delete on a portfolio asks, then deletes it and rebuilds the tree.
    select("Second");
    notifier.script({Answer::Yes});
    view->TreeView1KeyDown(Qt::Key_Delete);
    EXPECT_EQ(lastMessage(), "Delete Portfolio: Do you wish to delete 'Second'");
    EXPECT_EQ(rows("SELECT COUNT(*) FROM PFOList WHERE CODE = 'P002'"), "0;");
    EXPECT_FALSE(children("Portfolios").contains("Second"));

    // Without a date line Left is left to the tree.
    EXPECT_FALSE(view->TreeView1KeyDown(Qt::Key_Left));
}

// Puts five consecutive days, starting at 45000, in the graph in place of the stock's prices, and
// sets the date line on the fourth day.
TEST_F(ViewQuillbarrowTest, LeftStepsTheDateLineAndOnTheGraphPageKeepsTheStock)
{
    makeView();
    select("ASX Australia");
    select("AAAASX AAA Ltd");
    // The graph shows other days than the stock's from here on.
    const std::filesystem::path prices = dir / "prices.db";
    qb::test::writePriceTable(prices, qb::test::consecutiveDays(45000, 5));
    GraphDataSet days;
    {
        Database db(prices);
        days.loadStockPriceTable(db);
    }
    TqGraph &graph = view->pGraph->graph();
    graph.SetDataSource(&days);
    qTrace *line = graph.Traces().SetDateLine(45003);
    line->Lastx = 1; // drawn by the last paint

    // On the Graph page a Left that moved the line is the tree's no more.
    EXPECT_TRUE(view->TreeView1KeyDown(Qt::Key_Left));
    EXPECT_TRUE(view->bDateLineStepped);
    EXPECT_EQ(line->FloatValue, 45002.0f);
    // Right moves the line forward again but returns false.
    EXPECT_FALSE(view->TreeView1KeyDown(Qt::Key_Right));
    EXPECT_EQ(line->FloatValue, 45003.0f);
    // On another page the tree moves the selection as well.
    view->PageControl1->setCurrentWidget(view->Data);
    // Off the Graph page the line still moves, but false lets the tree handle the key too.
    EXPECT_FALSE(view->TreeView1KeyDown(Qt::Key_Left));
    EXPECT_EQ(line->FloatValue, 45002.0f);
    // The local data set is detached before it goes out of scope while the view lives on.
    graph.SetDataSource(nullptr);
}

TEST_F(ViewQuillbarrowTest, DeletePortfolioRefusesServicesAndDelistedLists)
{
    makeView();
    // Services, a named group, a delisted list and the delisted node are all refused, so the list
    // count stays at eight.
    for (const char *list :
         {"ASX Australia", "Banks", "NZSE delisted", "ZDELISTED Delisted Stocks"}) {
        select(list);
        notifier.clear();
        view->DeletePortfolio1Click();
        EXPECT_EQ(lastMessage(), "Delete: Quillbarrow supplied portfolios may not be deleted")
            << list;
    }
    EXPECT_EQ(rows("SELECT COUNT(*) FROM PFOList"), "8;");
    select("Things");
    // An other-investment portfolio asks under a longer caption; No keeps all eight lists.
    notifier.script({Answer::No});
    view->DeletePortfolio1Click();
    EXPECT_EQ(lastMessage(),
              "Delete Portfolio and Associated Investments: Do you wish to delete 'Things'");
    EXPECT_EQ(rows("SELECT COUNT(*) FROM PFOList"), "8;");
}

TEST_F(ViewQuillbarrowTest, DeleteStockTakesItOutOfAPortfolioOnly)
{
    makeView();
    select("ASX Australia");
    select("AAAASX AAA Ltd");
    view->DeleteStock1Click();
    EXPECT_EQ(lastMessage(), "Delete: Quillbarrow supplied stocks may not be deleted");
    select("Third");
    select("AAAASX AAA Ltd");
    // Third's own first child is selected directly, because the same text also names the stock
    // under ASX Australia.
    view->selectNode(node("Third")->child(0));
    notifier.script({Answer::Yes});
    view->DeleteStock1Click();
    EXPECT_EQ(lastMessage(),
              "Delete Stock from Portfolio Third: Do you wish to delete 'AAAASX AAA Ltd'");
    EXPECT_EQ(rows("SELECT ABBREVPFO FROM PFO WHERE PFO = 'P003'"), "DDDNZSE;");
    EXPECT_EQ(children("Third"), (QStringList{"DDDNZSE DDD Ltd"}));
    // Only the PFO row for P003 goes; the stock's mainPFO row stays.
    EXPECT_EQ(rows("SELECT COUNT(*) FROM mainPFO WHERE ABBREVPFO = 'AAAASX'"), "1;");
}

TEST_F(ViewQuillbarrowTest, NewPortfolioTwiceSelectsTheSecond)
{
    makeView();
    view->NewPortfolio1Click();
    view->NewPortfolio1Click();
    EXPECT_EQ(rows("SELECT COUNT(*) FROM PFOList WHERE DESCRIP = 'New Portfolio'"), "2;");
    QTreeWidgetItem *portfolios = view->pPortfoliosNode;
    // Each new portfolio is appended under Portfolios, and the latest one is selected.
    EXPECT_EQ(view->selectedNode(), portfolios->child(portfolios->childCount() - 1));
    EXPECT_EQ(view->selectedNode()->text(0), "New Portfolio");

    select("Portfolios");
    // A new other investment needs an other-investment portfolio selected, so Portfolios is
    // refused.
    view->NewOtherInvestment1Click();
    EXPECT_EQ(lastMessage(),
              "Adding Other Investments: Select the Other Investment Portfolio to add a new Other "
              "Investment");
}

TEST_F(ViewQuillbarrowTest, FindWalksTheListsInTheTreesOrder)
{
    // Delisted lists stand under the delisted node in reverse order: 2ZASX before 1ZNZSE.
    addList(9, "2ZASX", 0, "ASX delisted");
    addStock("2ZASX", "FFF", "FFF Ltd");
    makeView();
    EXPECT_EQ(children("ZDELISTED Delisted Stocks"), (QStringList{"ASX delisted", "NZSE delisted"}));
    // A delisted stock in no portfolio, from the root and every node before its list.
    for (const char *start : {"Stocks",
                              "ASX Australia",
                              "Banks",
                              "NZSE New Zealand",
                              "ZDELISTED Delisted Stocks",
                              "ASX delisted"}) {
        select(start);
        EXPECT_TRUE(view->FindStockInTree("EEE1ZNZSE")) << start;
        ASSERT_EQ(view->selectedNode()->text(0), "EEE1ZNZSE EEE Ltd") << start;
        EXPECT_EQ(view->selectedNode()->parent()->text(0), "NZSE delisted") << start;
    }
    // From the delisted node, FFF is found in ASX delisted, which stands first under that node.
    select("ZDELISTED Delisted Stocks");
    EXPECT_TRUE(view->FindStockInTree("FFF2ZASX"));
    ASSERT_EQ(view->selectedNode()->text(0), "FFF2ZASX FFF Ltd");
    EXPECT_EQ(view->selectedNode()->parent()->text(0), "ASX delisted");
    // Lists before the start are not searched, and the selection stays.
    select("NZSE delisted");
    // A search that fails leaves the current selection as it was.
    EXPECT_FALSE(view->FindStockInTree("FFF2ZASX"));
    EXPECT_EQ(view->selectedNode()->text(0), "NZSE delisted");

    select("ASX Australia");
    // From the service node, the first hit is CCC in the list itself, ahead of its place under
    // Banks.
    EXPECT_TRUE(view->FindStockInTree("CCCASX"));
    EXPECT_EQ(view->selectedNode()->parent()->text(0), "ASX Australia");
    // Again from the stock itself: its place in the named group.
    EXPECT_TRUE(view->FindStockInTree("CCCASX"));
    EXPECT_EQ(view->selectedNode()->text(0), "CCCASX CCC Ltd");
    EXPECT_EQ(view->selectedNode()->parent()->text(0), "Banks");
    // Then nowhere after it: the selection stays.
    EXPECT_FALSE(view->FindStockInTree("CCCASX"));
    EXPECT_EQ(view->selectedNode()->parent()->text(0), "Banks");
    // None of the searches showed a message, whether it found the stock or not.
    EXPECT_TRUE(messages().empty());
}

TEST_F(ViewQuillbarrowTest, DeleteStockDataGuards)
{
    makeView();
    select("ASX Australia");
    // The guards are checked in this order: Data page shown, stock selected, grid not empty. Only
    // then does it ask and look up the date.
    view->DeleteStockData1Click();
    EXPECT_EQ(lastMessage(),
              "Delete Stock Date: To delete stock data for a particular date the Data tab must be "
              "selected.");
    view->PageControl1->setCurrentWidget(view->Data);
    view->DeleteStockData1Click();
    EXPECT_EQ(lastMessage(),
              "Delete Stock Date: To delete a stock date a stock must be selected in the tree.");
    select("AAAASX AAA Ltd");
    view->DeleteStockData1Click();
    EXPECT_EQ(lastMessage(), "Delete Stock Date: There is no data to delete.");

    QStandardItemModel days(1, 1);
    days.setData(days.index(0, 0), 45005.0);
    view->DataGrid->setModel(&days);
    notifier.script({Answer::Yes});
    view->DeleteStockData1Click();
    // Only the message's prefix is compared; the date text that follows is not checked.
    EXPECT_EQ(lastMessage().rfind("Delete Stock Date Error: AAAASX - unable to locate date ", 0),
              0u);
    view->DataGrid->setModel(nullptr);
}

TEST_F(ViewQuillbarrowTest, ScreenshotOfAServiceExpanded)
{
    makeView();
    view->show();
    select("ASX Australia");
    node("ASX Australia")->setExpanded(true);
    node("Portfolios")->setExpanded(true);
    EXPECT_EQ(children("ASX Australia").size(), 4);
    QApplication::processEvents();
    // The screenshot shows ASX Australia expanded with its named group and stocks, and Portfolios
    // expanded.
    test::saveScreenshot(*view, "stock-view-tree");
}

// ---- the signal search from the tree ----

class ViewSearchTest : public ViewQuillbarrowTest
{
protected:
    // Every stock gets the same packed short-volume pair, and only AAA and CCC get iDmShort 66, so
    // a search over ASX finds those two. Techniques are saved as "B" before the view is built.
    void SetUp() override
    {
        ViewQuillbarrowTest::SetUp();
        // Every stock trades enough; AAA and CCC show a buy on the first light.
        db().exec("UPDATE mainPFO SET fVaShort = " + std::to_string(PackValuePair(5000.0f, 0.0f)));
        db().exec("UPDATE mainPFO SET iDmShort = 66 WHERE ABBREVPFO IN ('AAAASX', 'CCCASX')");
        EXPECT_TRUE(SaveTechniques(registry, "B"));
        makeView();
        view->setSearchWindows(&selectDialog, &performSelection);
    }
    // Runs Select with the dialog's page as it stands, accepted.
    void search(const char *node)
    {
        select(node);
        // The select dialog is accepted with whatever page and settings it has, so the run uses
        // the saved selection.
        dialogs.script([](QDialog &) { return QDialog::Accepted; });
        view->Select1Click();
    }

    MainImageList images;
    TSelect selectDialog{SelectionDialogEnvironment{*dm, dialogs, help, images}};
    TPerformSelection performSelection{*dm};
};

TEST_F(ViewSearchTest, SearchesTheSelectedGroupAndShowsTheRunLast)
{
    select("ASX Australia");
    // Banks holds BBB and CCC, and only CCC matches.
    search("Banks");
    ASSERT_NE(view->pSelectionNode, nullptr);
    // The selection node is added as a fourth top-level item, after the three fixed ones.
    EXPECT_EQ(view->TreeView1->topLevelItem(3), view->pSelectionNode);
    ASSERT_EQ(view->pSelectionNode->childCount(), 1);
    QTreeWidgetItem *run = view->pSelectionNode->child(0);
    EXPECT_EQ(nodeKind(run), TreeNodeKind::Group);
    // The run's group node takes the PFOINDEX of the new SERVICE -3 list row.
    EXPECT_EQ(rows("SELECT PFOINDEX FROM PFOList WHERE SERVICE = -3"),
              std::to_string(nodePfoIndex(run)) + ";");
    ASSERT_EQ(run->childCount(), 1);
    EXPECT_EQ(run->child(0)->text(0), "CCCASX CCC Ltd");
    EXPECT_EQ(view->selectedNode(), run->child(0));
    // After a run the match is selected, the Graph page is shown and the log window is visible.
    EXPECT_EQ(view->PageControl1->currentWidget(), view->Graph);
    EXPECT_TRUE(performSelection.isVisible());

    // A stock node searches its own list: the portfolio's two stocks, one of them a match.
    select("Third");
    // From a stock under Third, the search covers Third's two stocks, and AAA matches. The second
    // run is appended as the selection node's second child.
    search("DDDNZSE DDD Ltd");
    EXPECT_EQ(view->pSelectionNode->childCount(), 2);
    EXPECT_EQ(view->pSelectionNode->child(1)->child(0)->text(0), "AAAASX AAA Ltd");
}

TEST_F(ViewSearchTest, EachSearchComesToTheFrontWithAnEmptyLog)
{
    view->show();
    search("ASX Australia");
    // The first run's log names each matching stock, so AAAASX must appear in it.
    const QStringList first = test::lines(*performSelection.ListBox1);
    EXPECT_TRUE(first.contains("AAAASX")) << first.join('|').toStdString();

    // The user goes back to the view; the next search, which finds nothing, comes to the front
    // again and lists only its own lines.
    view->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(view.get()));
    search("NZSE New Zealand");
    EXPECT_TRUE(QTest::qWaitForWindowActive(&performSelection));
    // The log was cleared before this run, so it holds only this run's "Complete", with no line
    // left over from the first search.
    EXPECT_EQ(test::lines(*performSelection.ListBox1), QStringList{"Complete"});
    EXPECT_EQ(lastMessage().rfind("No Entries Matched the set criteria: ", 0), 0u);
}

TEST_F(ViewSearchTest, BreakOutAndSearchesWithoutMatchesAddNoNode)
{
    // A run without matches adds no selection node, but it still shows the log window.
    search("NZSE New Zealand");
    EXPECT_EQ(view->pSelectionNode, nullptr);
    EXPECT_TRUE(performSelection.isVisible());

    SelectionSettings settings;
    // The BreakOut technique is saved and the dialog's Advanced page is made current before the
    // next search.
    settings.technique = static_cast<std::int32_t>(SignalTechnique::BreakOut);
    ASSERT_TRUE(SaveSelection(registry, settings));
    selectDialog.PageControl1->setCurrentIndex(1);
    ASSERT_EQ(selectDialog.activePageCaption(), "Advanced");
    search("Stocks");
    EXPECT_EQ(view->pSelectionNode, nullptr);
    // Neither run added a node, so only the three fixed top-level items remain.
    EXPECT_EQ(view->TreeView1->topLevelItemCount(), 3);
}

} // namespace
} // namespace qb::ui
