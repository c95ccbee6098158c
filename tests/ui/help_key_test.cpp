// F1 in every window: the page that the window's Help button opens, from wherever the focus is in
// the window; the contents, as Help, Contents opens them, in the main window and in the windows that
// have no help page of their own. The stock view opens its own page.
#include "ui/help_key.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAction>
#include <QFileInfo>
#include <QMenuBar>
#include <QPushButton>
#include <QTest>
#include <QUrl>

#include "dialog_support.h"
#include "ui/adv_select.h"
#include "ui/change_stock_name.h"
#include "ui/disclaimer_form.h"
#include "ui/find_stock_dialog.h"
#include "ui/graph/graph_props.h"
#include "ui/hand_entered_prices_forms.h"
#include "ui/link/day1_forms.h"
#include "ui/link/dial_server_form.h"
#include "ui/link/internet_download_form.h"
#include "ui/main_form.h"
#include "ui/new_sms_form.h"
#include "ui/new_stop_loss_form.h"
#include "ui/new_transaction_form.h"
#include "ui/perform_selection.h"
#include "ui/portfolio_contents_form.h"
#include "ui/select_dialog.h"
#include "ui/splits_capitalisations.h"
#include "ui/view/investment_tree_widget.h"
#include "ui/view/view_quillbarrow.h"

namespace qb::ui {
namespace {

// A widget inside the window that takes the focus as the user tabs to it (not a button), else the
// window itself.
QWidget &fieldOf(QWidget &window)
{
    for (QWidget *child : window.findChildren<QWidget *>())
        if ((child->focusPolicy() & Qt::TabFocus) && !qobject_cast<QAbstractButton *>(child)
            && child->isVisibleTo(&window))
            return *child;
    return window;
}

class HelpKeyTest : public test::DialogFixture
{
protected:
    // The pages that F1 opened at the widget, by file name.
    QStringList pressF1(QWidget &at)
    {
        opened.clear();
        QTest::keyClick(&at, Qt::Key_F1);
        return opened;
    }
    QStringList click(QAbstractButton &button)
    {
        opened.clear();
        QTest::mouseClick(&button, Qt::LeftButton);
        return opened;
    }

    QStringList opened;
    HelpService pages{notifier,
                      QB_HELP_DIR,
                      [this](const QUrl &url, const HelpService::NotOpened &) {
                          opened.append(QFileInfo(url.toLocalFile()).fileName());
                      }};
    DialogEnvironment windows{*dm, pages, lists};
    test::ScriptedDialogRunner dialogs;
    MainImageList images;
    HelpKey key{pages};
};

TEST_F(HelpKeyTest, F1OpensThePageOfTheWindowsHelpButton)
{
    TDisclaimerForm conditions(pages);
    TSelect select(SelectionDialogEnvironment{*dm, dialogs, pages, images});
    TAdvSelect parameters(*dm, pages);
    TGraphProps properties(registry, pages, [](QWidget *, TColor colour) { return colour; });
    TPortfolioContentsForm contents(windows);
    TFindStockDialog find(windows);
    find.SetAsFindStock();
    TFindStockDialog overlay(windows);
    overlay.SetAsOverLayStock();
    TChangeStockName changeName(windows);
    TSplitsCapitialisations splits(windows);
    TNewStopLossForm stopLoss(windows);
    TNewOtherInvestmentForm otherInvestment(windows);
    TNewStockPriceForm prices(windows);
    TNewTransactionForm transaction(windows);
    TDay1EditForm day1(windows);
    TDay1EditStockForm day1Stock(windows);
    TInternetDownload download(windows, dialogs);
    TDialServer dial(windows, dialogs);
    const struct
    {
        QWidget *window;
        QAbstractButton *helpButton;
        const char *page;
    } cases[] = {
        {&conditions, conditions.HelpBtn, "context-1.html"},
        {&select, select.HelpBtn, "context-5.html"},
        {&parameters, parameters.HelpBtn, "context-72.html"},
        {&properties, properties.HelpBtn, "context-0.html"},
        {&contents, contents.HelpBtn, "context-23.html"},
        {&find, find.HelpBtn, "context-16.html"},
        {&overlay, overlay.HelpBtn, "context-56.html"},
        {&changeName, changeName.HelpBtn, "context-64.html"},
        {&splits, splits.HelpBtn, "context-65.html"},
        {&stopLoss, stopLoss.HelpBtn, "context-0.html"},
        {&otherInvestment, otherInvestment.HelpBtn, "context-0.html"},
        {&prices, prices.HelpBtn, "context-0.html"},
        {&transaction, transaction.HelpBtn, "context-17.html"},
        {&day1, day1.HelpBtn, "context-7.html"},
        {&day1Stock, day1Stock.HelpBtn, "context-7.html"},
        {&download, download.Button2, "context-57.html"},
        {&dial, dial.Help, "context-3.html"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.window->metaObject()->className());
        c.window->show();
        EXPECT_EQ(pressF1(fieldOf(*c.window)), QStringList{c.page});
        EXPECT_EQ(pressF1(*c.window), QStringList{c.page});
        EXPECT_EQ(click(*c.helpButton), QStringList{c.page});
        c.window->hide();
    }
    EXPECT_TRUE(messages().empty());
}

TEST_F(HelpKeyTest, F1OpensTheContentsWhereAWindowHasNoPageOfItsOwn)
{
    TMainForm main(MainFormEnvironment{registry, notifier, dialogs, pages, clock, {}});
    TViewQuillbarrow view(
        ViewEnvironment{*dm, notifier, dialogs, pages, lists, registry, {}, nullptr, nullptr});
    main.AddStockView(&view);
    main.show();
    // The main window: what Help, Contents opens.
    QAction *contents = main.menuBar()->findChild<QAction *>("Contents1");
    ASSERT_NE(contents, nullptr);
    opened.clear();
    contents->trigger();
    const QStringList contentsPage = opened;
    EXPECT_EQ(contentsPage, QStringList{"index.html"});
    EXPECT_EQ(pressF1(main), contentsPage);
    EXPECT_EQ(pressF1(*main.menuBar()), contentsPage);
    // The stock view inside it: the view's own page, from its tree and its pages.
    EXPECT_EQ(pressF1(*view.TreeView1), QStringList{"context-8.html"});
    EXPECT_EQ(pressF1(*view.PageControl1), QStringList{"context-8.html"});

    // Windows without a Help button, or whose button opens nothing.
    TNewSmsForm sms(windows);
    TPerformSelection search(*dm);
    for (QWidget *window : std::initializer_list<QWidget *>{&sms, &search}) {
        SCOPED_TRACE(window->metaObject()->className());
        window->show();
        EXPECT_EQ(pressF1(fieldOf(*window)), contentsPage);
        window->hide();
    }
    EXPECT_TRUE(messages().empty());
}

} // namespace
} // namespace qb::ui
