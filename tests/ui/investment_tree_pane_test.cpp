// The investment tree as the user reads and reaches it: every label whole in the pane the view starts
// with, the pane widened by its splitter and scrolled sideways when narrow; a second click renames
// only a list the user names, F2 renames as before, and an edit that changes nothing says nothing;
// the view's caption names what is shown, also after a rename or a deletion. With pictures of the
// tree.
#include <gtest/gtest.h>

#include <QLineEdit>
#include <QScrollBar>
#include <QSplitter>
#include <QTabWidget>
#include <QTest>

#include "stock_view_support.h"
#include "ui/view/investment_tree_widget.h"

namespace qb::ui {
namespace {

constexpr const char *kService = "ASX Australian Stock Exchange";
constexpr const char *kUsual = "WBCASX Westpac Banking Corporation";
constexpr const char *kLong = "ANZASX Australia and New Zealand Banking Group Limited";

class InvestmentTreePaneTest : public test::StockViewFixture
{
protected:
    void SetUp() override
    {
        db().exec("DELETE FROM PFOList");
        addList(1, "ASX", 1, "Australian Stock Exchange");
        addList(5, "P001", -2, "Retirement");
        addStock("ASX", "ANZ", "Australia and New Zealand Banking Group Limited");
        addStock("ASX", "BHP", "BHP Group Limited");
        addStock("ASX", "WBC", "Westpac Banking Corporation");
        addContent("P001", "BHPASX");
        makeView(1000, 600);
        view->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(view.get()));
        tree = view->TreeView1;
        for (const char *group : {kService, "Retirement"}) {
            select(group); // fills the group
            node(group)->setExpanded(true);
        }
        node("Portfolios")->setExpanded(true);
        QApplication::processEvents();
    }

    // The label with its picture fits the place the tree gives it.
    bool whole(const char *text) const
    {
        QTreeWidgetItem *item = node(text);
        return tree->sizeHintForIndex(tree->indexFromItem(item)).width()
               <= tree->visualItemRect(item).width();
    }
    // The label ends inside the pane as it is scrolled now.
    bool inView(const char *text) const
    {
        QTreeWidgetItem *item = node(text);
        return tree->visualItemRect(item).left()
                   + tree->sizeHintForIndex(tree->indexFromItem(item)).width()
               <= tree->viewport()->width();
    }
    int sideways() const { return tree->horizontalScrollBar()->maximum(); }

    // Drags the handle between the tree and the pages by dx pixels, as the user does.
    void dragSplitter(int dx)
    {
        QSplitterHandle *handle = view->findChild<QSplitter *>("Splitter1")->handle(1);
        const QPoint from = handle->rect().center();
        const QPoint to = from + QPoint(dx, 0);
        QTest::mousePress(handle, Qt::LeftButton, {}, from);
        QMouseEvent move(QEvent::MouseMove,
                         QPointF(to),
                         QPointF(handle->mapToGlobal(to)),
                         Qt::NoButton,
                         Qt::LeftButton,
                         Qt::NoModifier);
        QApplication::sendEvent(handle, &move);
        QTest::mouseRelease(handle, Qt::LeftButton, {}, to);
        QApplication::processEvents();
    }
    void click(const char *text)
    {
        QTest::mouseClick(tree->viewport(),
                          Qt::LeftButton,
                          {},
                          tree->visualItemRect(node(text)).center());
    }
    // The in-place editor when one is open.
    QLineEdit *editor() const
    {
        auto *focused = qobject_cast<QLineEdit *>(QApplication::focusWidget());
        return focused && tree->isAncestorOf(focused) ? focused : nullptr;
    }
    // A second click on the selected node, then as long as a rename waits to see that it was no
    // double click.
    void clickAgain(const char *text)
    {
        click(text);
        click(text);
        QTest::qWait(QApplication::doubleClickInterval() + 100);
    }

    // Enter ends the edit (the editor closes once the events have run).
    static void enter(QLineEdit *entry)
    {
        QTest::keyClick(entry, Qt::Key_Return);
        QApplication::processEvents();
    }

    InvestmentTreeWidget *tree = nullptr;
};

TEST_F(InvestmentTreePaneTest, LabelsAreWholeAndTheNarrowPaneScrollsSideways)
{
    test::saveScreenshot(*view, "investment-tree");
    // The pane starts wide enough for a usual stock; every label is whole.
    for (const char *text : {kService, kUsual, "BHPASX BHP Group Limited", "Retirement", kLong}) {
        EXPECT_TRUE(whole(text)) << text;
        EXPECT_EQ(inView(text), text != kLong) << text;
    }
    EXPECT_GE(tree->width(), tree->usualPaneWidth());
    // A longer one is reached by scrolling sideways.
    EXPECT_GT(sideways(), 0);
    tree->horizontalScrollBar()->setValue(sideways());
    EXPECT_TRUE(inView(kLong));
    tree->horizontalScrollBar()->setValue(0);

    // Widened by the splitter, the pane shows it without scrolling.
    const int before = tree->width();
    dragSplitter(200);
    EXPECT_EQ(tree->width(), before + 200);
    EXPECT_EQ(sideways(), 0);
    EXPECT_TRUE(inView(kLong));
    test::saveScreenshot(*view, "investment-tree-widened");

    // Narrowed, the labels stay whole and the pane scrolls.
    dragSplitter(-350);
    EXPECT_LT(tree->width(), before);
    EXPECT_TRUE(whole(kUsual));
    EXPECT_FALSE(inView(kUsual));
    EXPECT_GT(sideways(), 0);
    tree->horizontalScrollBar()->setValue(sideways());
    EXPECT_TRUE(inView(kUsual));
    EXPECT_TRUE(messages().empty());
}

TEST_F(InvestmentTreePaneTest, ASecondClickRenamesOnlyAListTheUserNames)
{
    for (const char *text : {"BHPASX BHP Group Limited", kService, "Stocks"}) {
        click(text);
        clickAgain(text);
        EXPECT_EQ(editor(), nullptr) << text;
        // The arrow keys reach the tree and the graph.
        EXPECT_EQ(QApplication::focusWidget(), tree) << text;
    }
    click("Retirement"); // another node chosen: nothing was edited, nothing is said
    EXPECT_TRUE(messages().empty());

    clickAgain("Retirement");
    // The edit starts on a timer, which a loaded machine may run late.
    ASSERT_TRUE(QTest::qWaitFor([&] { return editor() != nullptr; }, 5000));
    QLineEdit *entry = editor();
    entry->selectAll();
    QTest::keyClicks(entry, "Pension");
    enter(entry);
    EXPECT_EQ(rows("SELECT DESCRIP FROM PFOList WHERE CODE = 'P001'"), "Pension;");
    EXPECT_EQ(tree->currentItem()->text(0).toStdString(), "Pension");
    EXPECT_EQ(view->windowTitle().toStdString(), "Pension");
    EXPECT_TRUE(messages().empty());
}

TEST_F(InvestmentTreePaneTest, F2RenamesAndAnEditThatChangesNothingSaysNothing)
{
    const struct
    {
        const char *node;
        const char *typed; // nullptr: Enter at once
        const char *message;
    } cases[] = {
        {kService, nullptr, ""},
        {"Stocks", nullptr, ""},
        {"BHPASX BHP Group Limited", nullptr, ""},
        {kService, "Mine", "Edit Error: Stock names supplied by Quillbarrow cannot be changed"},
        {"Stocks", "Shares", "Read Only Branch: Editing is not permitted on the top level branches"},
    };
    for (const auto &c : cases) {
        notifier.clear();
        click(c.node);
        QTest::keyClick(tree, Qt::Key_F2);
        QLineEdit *entry = editor();
        ASSERT_NE(entry, nullptr) << c.node;
        if (c.typed) {
            entry->selectAll();
            QTest::keyClicks(entry, c.typed);
        }
        enter(entry);
        EXPECT_EQ(editor(), nullptr) << c.node;
        EXPECT_EQ(node(c.node)->text(0).toStdString(), c.node);
        const std::vector<std::string> shown = messages();
        EXPECT_EQ(shown.empty() ? std::string() : shown.back(), c.message) << c.node;
        EXPECT_LE(shown.size(), 1u) << c.node;
    }
    EXPECT_EQ(rows("SELECT DESCRIP FROM PFOList ORDER BY PFOINDEX"),
              "Australian Stock Exchange;Retirement;");
}

TEST_F(InvestmentTreePaneTest, TheCaptionNamesWhatIsShown)
{
    StockViewFixture::makeView(800, 500);
    EXPECT_EQ(view->windowTitle().toStdString(), "Stocks");
    view->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(view.get()));
    tree = view->TreeView1;
    for (const char *top : {"Stocks", "Portfolios"})
        node(top)->setExpanded(true);
    const struct
    {
        const char *node, *caption;
    } cases[] = {
        {"Retirement", "Retirement"},
        {"Portfolios", "Portfolios"},
        {kService, "Australian Stock Exchange"},
        {"BHPASX BHP Group Limited", "BHP Group Limited"},
        {"Stocks", "Stocks"},
    };
    for (const auto &c : cases) {
        if (c.node == std::string("BHPASX BHP Group Limited"))
            node(kService)->setExpanded(true);
        click(c.node);
        EXPECT_EQ(view->windowTitle().toStdString(), c.caption) << c.node;
    }

    // A deleted portfolio's name goes with it.
    click("Retirement");
    notifier.script({Answer::Yes});
    QTest::keyClick(tree, Qt::Key_Delete);
    EXPECT_EQ(rows("SELECT COUNT(*) FROM PFOList WHERE CODE = 'P001'"), "0;");
    EXPECT_EQ(view->windowTitle().toStdString(), "Stocks");
}

} // namespace
} // namespace qb::ui
