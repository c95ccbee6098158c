// The Financial grid on a stock's transactions, offscreen: the column rule as a column is entered, an
// edit stored through the grid while it has the focus (and refused without it), an edit typed into
// the grid's own cell editor and ended with Enter, Tab or a click elsewhere, the overview worked
// out again, Delete Transaction on one of two rows of a date, and the shown row allotted to a
// portfolio from the Add To menu.
#include "ui/view/view_transaction_commands.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>
#include <QTabWidget>
#include <QTest>

#include "stock_view_support.h"
#include "ui/new_transaction_form.h"
#include "ui/qdb_grid.h"
#include "ui/view/indexed_table_model.h"
#include "ui/view/investment_tree_widget.h"

namespace qb::ui {
namespace {

class ViewTransactionCommandsTest : public test::StockViewFixture
{
protected:
    void SetUp() override
    {
        db().exec("DELETE FROM PFOList");
        addList(1, "ASX", 1, "Australia");
        addList(2, "P001", -2, "Mine");
        addList(3, "P002", -2, "Other");
        addStock("ASX", "ABC", "ABC Ltd", 2.5, kDay + 10);
        // Two buys of one date, told apart only by their INDEX, and a sale.
        addTransaction("ABCASX", "B", kDay, 100, 1.50, 30);
        addTransaction("ABCASX", "B", kDay, 100, 1.50, 30);
        addTransaction("ABCASX", "S", kDay + 1, 50, 3, 10);
        dm->ReconcileStockTransactions("ABCASX");
        makeView(760, 420);
        commands = addCommands(new ViewTransactionCommands(*view, viewEnvironment()));
        view->PageControl1->setCurrentWidget(view->Financial);
    }
    void showStock()
    {
        select("ASX Australia");
        view->TreeView1Expanding(node("ASX Australia"));
        select("ABCASX ABC Ltd");
        ASSERT_EQ(view->FinancialGrid->model(), view->TransactionSource);
    }
    // Enters the cell of the grid as the user does.
    void enter(int row, const char *column)
    {
        const std::vector<std::string> &columns = view->TransactionSource->rows().columns;
        const auto at = std::find(columns.begin(), columns.end(), column);
        ASSERT_NE(at, columns.end()) << column;
        view->FinancialGrid->setCurrentIndex(
            view->TransactionSource->index(row, static_cast<int>(at - columns.begin())));
    }
    bool type(int row, const char *column, const char *text)
    {
        enter(row, column);
        return view->TransactionSource->setData(view->FinancialGrid->currentIndex(), text);
    }
    // The focus to the grid, or away from it to the tree, as a user moves it.
    void focusGrid(bool onGrid)
    {
        view->show();
        view->activateWindow();
        (onGrid ? static_cast<QWidget *>(view->FinancialGrid) : view->TreeView1)->setFocus();
        QApplication::processEvents();
    }
    QModelIndex cell(int row, const char *column) const
    {
        const std::vector<std::string> &columns = view->TransactionSource->rows().columns;
        const auto at = std::find(columns.begin(), columns.end(), column);
        return view->TransactionSource->index(row, static_cast<int>(at - columns.begin()));
    }
    // Double-clicks the cell and types the text over what its editor shows; the editor, or null
    // (failing the test) when none opened.
    QLineEdit *typeIntoEditor(int row, const char *column, const char *text)
    {
        const QPoint at = view->FinancialGrid->visualRect(cell(row, column)).center();
        QTest::mouseClick(view->FinancialGrid->viewport(), Qt::LeftButton, {}, at);
        QTest::mouseDClick(view->FinancialGrid->viewport(), Qt::LeftButton, {}, at);
        auto *editor = qobject_cast<QLineEdit *>(QApplication::focusWidget());
        EXPECT_TRUE(editor && view->FinancialGrid->isAncestorOf(editor)) << "no cell editor";
        if (!editor)
            return nullptr;
        editor->selectAll();
        QTest::keyClicks(editor, text);
        return editor;
    }
    std::string transactions()
    {
        return rows(
            "SELECT \"INDEX\", QUANTITY, BOUGHTFOR, EFFB4TAX, AUXPFOCODE FROM Trans ORDER BY "
            "\"INDEX\"");
    }
    bool editable() const
    {
        return view->FinancialGrid->editTriggers() != QAbstractItemView::NoEditTriggers;
    }

    static constexpr DayNumber kDay = 36896;     // 5 January 2001
    ViewTransactionCommands *commands = nullptr; // the view's child
};

TEST_F(ViewTransactionCommandsTest, EnteringAColumnAppliesTheRowsRule)
{
    showStock();
    struct Case
    {
        int row;
        const char *column;
        const char *refusal; // nullptr: editable
    } cases[] = {
        {0, "Boughtfor", "Boughtfor is calculated value. Modify Quantity, UnitPrice or Commission"},
        {0, "Quantity", nullptr},
        {2, "Dividend", "Dividend data can only be edited on a dividend transaction"},
        {2, "UnitPrice", nullptr},
        {1, "TaxDeducted", "Tax deducted can only be edited in dividend transactions"},
    };
    for (const Case &c : cases) {
        notifier.clear();
        enter(c.row, c.column);
        EXPECT_EQ(editable(), c.refusal == nullptr) << c.column;
        EXPECT_EQ(messages(),
                  c.refusal ? std::vector<std::string>{std::string("Modify Error: ") + c.refusal}
                            : std::vector<std::string>{})
            << c.column;
    }
    EXPECT_EQ(commands->iEditedTransIndex, 2);
    EXPECT_EQ(commands->sEditedTransType, "B");
}

TEST_F(ViewTransactionCommandsTest, AnEditIsStoredOnlyWhileTheGridHasTheFocus)
{
    showStock();
    const std::string before = transactions();
    EXPECT_FALSE(type(1, "Quantity", "200")) << "no focus, no editor";
    EXPECT_EQ(transactions(), before);

    focusGrid(true);
    EXPECT_EQ(view->Label7->text(), "360.00");
    ASSERT_TRUE(type(1, "Quantity", "200"));
    // The second buy alone: 200 at 1.50 with 30 commission; the overview's bought grows by 150.
    EXPECT_EQ(transactions(), "1,100,180,-180,;2,200,330,-330,;3,50,0,140,;");
    EXPECT_EQ(view->Label7->text(), "510.00");
    test::saveScreenshot(*view, "view-financial-edited");
    notifier.clear();
    EXPECT_FALSE(type(1, "Quantity", "2.5"));
    EXPECT_EQ(messages(),
              std::vector<std::string>{"Modify Error: '2.5' is not a valid integer value"});

    focusGrid(false);
    EXPECT_FALSE(type(1, "Quantity", "300"));
    EXPECT_EQ(rows("SELECT QUANTITY FROM Trans WHERE \"INDEX\" = 2"), "200;");
}

// The cell editor takes the focus from the grid as editing starts; what is typed there is stored when
// the edit ends, however it ends, and the stock's holding follows.
TEST_F(ViewTransactionCommandsTest, AnEditTypedIntoTheCellEditorIsStored)
{
    showStock();
    focusGrid(true);
    const struct
    {
        const char *ending;
        const char *quantity;
        std::function<void(QLineEdit &)> end;
        const char *stored; // the second buy's QUANTITY, BOUGHTFOR and EFFB4TAX
        const char *holding;
    } cases[] = {
        {"Enter",
         "2000",
         [](QLineEdit &editor) { QTest::keyClick(&editor, Qt::Key_Return); },
         "2000,3030,-3030;",
         "2050;"},
        {"Tab",
         "300",
         [](QLineEdit &editor) { QTest::keyClick(&editor, Qt::Key_Tab); },
         "300,480,-480;",
         "350;"},
        {"a click elsewhere",
         "400",
         [this](QLineEdit &) {
             QWidget *tree = view->TreeView1->viewport();
             QTest::mouseClick(tree, Qt::LeftButton, {}, QPoint(5, tree->height() - 5));
         },
         "400,630,-630;",
         "450;"},
    };
    for (const auto &c : cases) {
        focusGrid(true);
        QLineEdit *editor = typeIntoEditor(1, "Quantity", c.quantity);
        ASSERT_NE(editor, nullptr) << c.ending;
        c.end(*editor);
        QApplication::processEvents();
        EXPECT_EQ(rows("SELECT QUANTITY, BOUGHTFOR, EFFB4TAX FROM Trans WHERE \"INDEX\" = 2"), c.stored)
            << c.ending;
        EXPECT_EQ(rows("SELECT QUANTITY FROM mainPFO WHERE ABBREVPFO = 'ABCASX'"), c.holding)
            << c.ending;
        EXPECT_EQ(cell(1, "Quantity").data().toString().toStdString(), c.quantity) << c.ending;
        EXPECT_TRUE(messages().empty()) << c.ending << ": " << messages().front();
        // Tab goes on to the next cell's editor: nothing more is typed there.
        if (auto *next = qobject_cast<QLineEdit *>(QApplication::focusWidget()))
            QTest::keyClick(next, Qt::Key_Escape);
    }
    test::saveScreenshot(*view, "view-financial-typed-in-editor");
}

// Tab from an edited date goes on to the calculated Boughtfor: its rule is shown and no editor opens
// there, as the grid is read-only in that column.
TEST_F(ViewTransactionCommandsTest, TabIntoAColumnTheRowMayNotChangeOpensNoEditor)
{
    showStock();
    focusGrid(true);
    QLineEdit *editor = typeIntoEditor(0, "TrnDate", "06/01/2001");
    ASSERT_NE(editor, nullptr);
    QTest::keyClick(editor, Qt::Key_Tab);
    QApplication::processEvents();
    EXPECT_EQ(rows("SELECT TRNDATE FROM Trans WHERE \"INDEX\" = 1"), "36897;");
    EXPECT_EQ(view->FinancialGrid->currentIndex(), cell(0, "Boughtfor"));
    EXPECT_EQ(messages(),
              std::vector<std::string>{"Modify Error: Boughtfor is calculated value. Modify "
                                       "Quantity, UnitPrice or Commission"});
    EXPECT_EQ(QApplication::focusWidget(), view->FinancialGrid) << "an editor opened";
}

// The grid loses the focus as the view's parts are destroyed; its commands are gone by then (under
// AddressSanitizer the focus leaving reached a view half destroyed).
TEST_F(ViewTransactionCommandsTest, TheViewClosesWhileTheGridHasTheFocus)
{
    showStock();
    view->show();
    view->activateWindow();
    view->FinancialGrid->setFocus();
    QApplication::processEvents();
    ASSERT_EQ(QApplication::focusWidget(), view->FinancialGrid);
    view.reset();
    EXPECT_EQ(QApplication::focusWidget(), nullptr);
}

// A value the Trans table cannot hold, typed into the cell editor and ended with Enter, is refused
// with a message: nothing is stored and the cell shows the stored value again.
TEST_F(ViewTransactionCommandsTest, AValueTheTableCannotHoldIsRefusedInTheCellEditor)
{
    showStock();
    const std::string before = rows("SELECT * FROM Trans")
                               + rows("SELECT QUANTITY, BOUGHTFOR, SOLDFOR FROM mainPFO");
    const std::string badDate = "Modify Error: the date is not between 1900 and 2100";
    const struct
    {
        int row;
        const char *column, *typed;
        std::string message;
    } cases[] = {
        {1, "Quantity", "-200", "Modify Error: the quantity is negative"},
        {2, "UnitPrice", "-3", "Modify Error: the unit price is negative"},
        {0, "TrnDate", "31/12/1899", badDate},
        {2, "TrnDate", "01/01/2101", badDate},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.typed);
        focusGrid(true);
        const QString shown = cell(c.row, c.column).data().toString();
        notifier.clear();
        QLineEdit *editor = typeIntoEditor(c.row, c.column, c.typed);
        ASSERT_NE(editor, nullptr);
        QTest::keyClick(editor, Qt::Key_Return);
        QApplication::processEvents();
        EXPECT_EQ(messages(), std::vector<std::string>{c.message});
        EXPECT_EQ(rows("SELECT * FROM Trans")
                      + rows("SELECT QUANTITY, BOUGHTFOR, SOLDFOR FROM mainPFO"),
                  before);
        EXPECT_EQ(cell(c.row, c.column).data().toString(), shown);
        if (auto *open = qobject_cast<QLineEdit *>(QApplication::focusWidget()))
            QTest::keyClick(open, Qt::Key_Escape);
    }
    test::saveScreenshot(*view, "view-financial-refused");
}

// A refused date stays in the open editor with its text, whichever refuses it: the date picker a day
// that does not exist, by the column's name, or the table a day it cannot hold. Escape gives the
// stored date back; a day that is taken closes the editor.
TEST_F(ViewTransactionCommandsTest, ARefusedDateStaysInTheOpenEditor)
{
    showStock();
    const std::string before = rows("SELECT * FROM Trans");
    const QString shown = cell(0, "TrnDate").data().toString();
    const auto notADate = [](const std::string &typed) {
        return "Date Read Error: TrnDate: \"" + typed
               + "\" is not a date. Please type a day that exists, in this form:\ndd/mm/yyyy";
    };
    const struct
    {
        const char *typed;
        Qt::Key end;
        std::string message;
    } cases[] = {
        {"31/02/2001", Qt::Key_Return, notADate("31/02/2001")},
        {"29/02/2001", Qt::Key_Tab, notADate("29/02/2001")},
        {"31/12/1899", Qt::Key_Return, "Modify Error: the date is not between 1900 and 2100"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.typed);
        focusGrid(true);
        notifier.clear();
        QLineEdit *editor = typeIntoEditor(0, "TrnDate", c.typed);
        ASSERT_NE(editor, nullptr);
        QTest::keyClick(editor, c.end);
        QApplication::processEvents();
        EXPECT_EQ(messages(), std::vector<std::string>{c.message});
        EXPECT_EQ(QApplication::focusWidget(), editor) << "the editor closed";
        EXPECT_EQ(editor->text(), c.typed);
        EXPECT_EQ(rows("SELECT * FROM Trans"), before);
        QTest::keyClick(editor, Qt::Key_Escape);
        QApplication::processEvents();
        EXPECT_EQ(cell(0, "TrnDate").data().toString(), shown);
    }
    focusGrid(true);
    QLineEdit *editor = typeIntoEditor(0, "TrnDate", "04/01/2001");
    ASSERT_NE(editor, nullptr);
    QTest::keyClick(editor, Qt::Key_Return);
    QApplication::processEvents();
    EXPECT_EQ(rows("SELECT TRNDATE FROM Trans WHERE \"INDEX\" = 1"), "36895;");
    EXPECT_EQ(QApplication::focusWidget(), view->FinancialGrid) << "the editor stayed open";
}

TEST_F(ViewTransactionCommandsTest, DeleteTransactionGuardsAndTheRowShown)
{
    select("ASX Australia");
    view->PageControl1->setCurrentWidget(view->Data);
    commands->DeleteTransaction1Click();
    view->PageControl1->setCurrentWidget(view->Financial);
    commands->DeleteTransaction1Click();
    EXPECT_EQ(messages(),
              (std::vector<std::string>{
                  "Delete Transaction: To delete a transaction the Financial tab must be selected.",
                  "Delete Transaction: To delete a transaction a stock must be selected in the "
                  "tree."}));

    showStock();
    enter(1, "TrnDate");
    notifier.clear();
    notifier.script({Answer::No, Answer::Yes});
    commands->DeleteTransaction1Click();
    commands->DeleteTransaction1Click();
    const std::string question = "Delete Transaction: Do you wish to delete the transaction on "
                                 "05/01/2001 for the stock ABCASX";
    EXPECT_EQ(messages(), (std::vector<std::string>{question, question}));
    // The second buy of that date went, not the first.
    EXPECT_EQ(rows("SELECT \"INDEX\" FROM Trans ORDER BY \"INDEX\""), "1;3;");

    db().exec("DELETE FROM Trans");
    showStock();
    notifier.clear();
    commands->DeleteTransaction1Click();
    EXPECT_EQ(messages(),
              std::vector<std::string>{"Delete Transaction: There are no transactions to delete."});
}

TEST_F(ViewTransactionCommandsTest, AddToAllotsTheRowShown)
{
    showStock();
    enter(1, "TrnDate");
    notifier.script({Answer::Yes});
    view->AddToPortfolioClick(1); // "Other", the second user portfolio
    EXPECT_EQ(messages(),
              std::vector<std::string>{"Add Transactions to Portfolio: Do you wish to add ABCASX "
                                       "to the portfolio Other and also add the transaction from "
                                       "05/01/2001"});
    EXPECT_EQ(transactions(), "1,100,180,-180,;2,100,180,-180,P002;3,50,0,140,;");
    EXPECT_EQ(rows("SELECT PFO, QUANTITY FROM PFO"), "P002,100;");
}

TEST_F(ViewTransactionCommandsTest, ARowDroppedOnAPortfolioOrAGroupsStockMoves)
{
    showStock();
    enter(2, "TrnDate");
    notifier.script({Answer::Yes});
    view->TreeView1DragDrop(DropSource::FinancialGrid, node("Mine"));
    EXPECT_EQ(transactions(), "1,100,180,-180,;2,100,180,-180,;3,50,0,140,P001;");

    // On a group's Financial page the grid lists its stocks: all of the stock's transactions move.
    select("ASX Australia");
    ASSERT_NE(view->FinancialGrid->model(), view->TransactionSource);
    view->FinancialGrid->setCurrentIndex(view->FinancialGrid->model()->index(0, 0));
    notifier.clear();
    notifier.script({Answer::Yes});
    view->AddToPortfolioClick(1);
    EXPECT_EQ(messages(),
              std::vector<std::string>{"Add Stock and Transactions to Portfolio: Do you wish to "
                                       "add ABCASX and associated transactions to the portfolio "
                                       "Other"});
    EXPECT_EQ(transactions(), "1,100,180,-180,P002;2,100,180,-180,P002;3,50,0,140,P002;");
}

TEST_F(ViewTransactionCommandsTest, NewTransactionOpensTheDialogOnTheSelectedStock)
{
    showStock();
    bool opened = false;
    dialogs.script([&](QDialog &dialog) {
        opened = dynamic_cast<TNewTransactionForm *>(&dialog) != nullptr;
        return int(QDialog::Rejected);
    });
    view->NewTransaction1->trigger();
    EXPECT_TRUE(opened);
}

} // namespace
} // namespace qb::ui
