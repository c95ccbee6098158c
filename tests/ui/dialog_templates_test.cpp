// The dialog templates end with OK on Enter and the OK button, with Cancel on Escape, the Cancel
// button and the close box, each only when the close query allows it; the data grid tells of a
// press after making the clicked row current.
#include "ui/dialog_templates.h"

#include <gtest/gtest.h>

#include <QPushButton>
#include <QStandardItemModel>
#include <QTest>

#include "ui/qdb_grid.h"
#include "ui_support.h"

namespace qb::ui {
namespace {

using test::app;

// A template whose close query refuses while `veto` is set, counting the queries.
template<class Template>
class Vetoing : public Template
{
public:
    // While true, every close query answers no.
    bool veto = false;
    int queries = 0;

protected:
    // Runs once for each attempt to close. It counts the attempt and allows the close only while
    // veto is clear.
    void FormCloseQuery(int, bool &canClose) override
    {
        ++queries;
        canClose = !veto;
    }
};

// One way of ending a dialog, with the result code it must leave and the user action that takes
// it.
struct Path
{
    const char *name;
    int expected;
    std::function<void(OkCancelDialog &)> act;
};

const std::vector<Path> &paths()
{
    // Built once and shared by both template checks. The OK paths expect Accepted (1), and the
    // Escape, Cancel and close-box paths expect Rejected (0).
    static const std::vector<Path> all = {
        {"Enter", QDialog::Accepted, [](OkCancelDialog &d) { QTest::keyClick(&d, Qt::Key_Return); }},
        {"OK button",
         QDialog::Accepted,
         [](OkCancelDialog &d) { QTest::mouseClick(d.OKBtn, Qt::LeftButton); }},
        {"Escape",
         QDialog::Rejected,
         [](OkCancelDialog &d) { QTest::keyClick(&d, Qt::Key_Escape); }},
        {"Cancel button",
         QDialog::Rejected,
         [](OkCancelDialog &d) { QTest::mouseClick(d.CancelBtn, Qt::LeftButton); }},
        {"close box", QDialog::Rejected, [](OkCancelDialog &d) { d.close(); }},
    };
    return all;
}

// Each path is tried twice on a fresh dialog, first refused and then allowed. This proves every
// path asks the close query and obeys it.
template<class Template>
void checkEveryPath()
{
    app();
    for (const Path &path : paths()) {
        SCOPED_TRACE(path.name);
        Vetoing<Template> dialog;
        // -1 is neither Accepted nor Rejected, so any result set by a refused close would show up
        // here.
        dialog.setResult(-1);
        dialog.veto = true;
        dialog.show();
        path.act(dialog);
        EXPECT_TRUE(dialog.isVisible());
        EXPECT_EQ(dialog.result(), -1);
        // Exactly one query shows that the action consulted the close query once and was stopped
        // by it.
        EXPECT_EQ(dialog.queries, 1);

        dialog.veto = false;
        // The same action on the same still-shown dialog must now close it with the path's result.
        path.act(dialog);
        EXPECT_FALSE(dialog.isVisible());
        EXPECT_EQ(dialog.result(), path.expected);
    }
}

TEST(DialogTemplates, BottomButtonsPassTheCloseQueryOnEveryPath)
{
    checkEveryPath<TOKBottomDlg>();
}

TEST(DialogTemplates, RightButtonsPassTheCloseQueryOnEveryPath)
{
    checkEveryPath<TOKRightDlg>();
}

TEST(DialogTemplates, FrameAndButtons)
{
    app();
    TOKBottomDlg bottom;
    EXPECT_EQ(bottom.windowTitle(), "Dialog");
    EXPECT_EQ(bottom.size(), QSize(313, 214));
    EXPECT_EQ(bottom.OKBtn->geometry(), QRect(79, 180, 75, 25));
    EXPECT_EQ(bottom.CancelBtn->geometry(), QRect(159, 180, 75, 25));
    EXPECT_TRUE(bottom.OKBtn->isDefault());
    TOKRightDlg right;
    EXPECT_EQ(right.size(), QSize(384, 179));
    EXPECT_EQ(right.OKBtn->geometry(), QRect(300, 8, 75, 25));
    EXPECT_EQ(right.CancelBtn->geometry(), QRect(300, 38, 75, 25));
}

class GridTest : public ::testing::Test
{
protected:
    // Five rows, with row 0 made current, so a click on another row shows as a change of the
    // current row.
    GridTest()
    {
        for (int row = 0; row < 5; ++row)
            model.appendRow(new QStandardItem(QString("row %1").arg(row)));
        grid.setModel(&model);
        grid.resize(300, 200);
        grid.show();
        grid.setCurrentIndex(model.index(0, 0));
    }
    // Viewport coordinates of the row's cell centre, which is where the mouse events are sent.
    QPoint centreOfRow(int row) const { return grid.visualRect(model.index(row, 0)).center(); }

    // Declared first, so the application is built before the model and grid members.
    QApplication &application = app(); // before the widgets
    QStandardItemModel model;
    TqDbGrid grid;
};

TEST_F(GridTest, HandlerSeesTheClickedRow)
{
    std::vector<std::pair<Qt::MouseButton, int>> seen;
    QObject::connect(&grid,
                     &TqDbGrid::mouseDown,
                     [&](Qt::MouseButton button, Qt::KeyboardModifiers, QPoint) {
                         // Reads the current row while the signal is handled. A 3 here proves the
                         // grid moves the current row before it reports the press.
                         seen.emplace_back(button, grid.currentIndex().row());
                     });
    QTest::mousePress(grid.viewport(), Qt::LeftButton, {}, centreOfRow(3));
    QTest::mouseRelease(grid.viewport(), Qt::LeftButton, {}, centreOfRow(3));
    QTest::mousePress(grid.viewport(), Qt::RightButton, {}, centreOfRow(1));
    // Two entries after a press, a release and a press: the release reports nothing.
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0], std::make_pair(Qt::LeftButton, 3));
    EXPECT_EQ(seen[1].first, Qt::RightButton);
}

TEST_F(GridTest, WithoutHandlerItIsAPlainGrid)
{
    // Nothing is connected to mouseDown, yet the click still makes row 2 current.
    QTest::mouseClick(grid.viewport(), Qt::LeftButton, {}, centreOfRow(2));
    EXPECT_EQ(grid.currentIndex().row(), 2);
}

} // namespace
} // namespace qb::ui
