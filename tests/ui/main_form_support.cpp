// The main window's test fixture.
#include "main_form_support.h"

#include "view/splits.h"

namespace qb::ui::test {

// Each recording target captures `calls` by reference, so the vector must outlive the returned
// targets and any window they are handed to.
MainFormTargets recordingTargets(std::vector<std::string> &calls)
{
    MainFormTargets t;
    // `record` turns a fixed name into a target that appends that name to `calls`; the inner
    // lambda copies `name`, so each target keeps its own text after `record` returns.
    auto record = [&calls](std::string name) { return [&calls, name] { calls.push_back(name); }; };
    // An empty key means no stock is shown, so commands that work on the shown stock find none
    // here.
    t.shownStock = [] { return std::string(); };
    // The key is recorded after "find ", so a test can see which part of the dialog's text reached
    // the tree, e.g. "find BHPASX".
    t.findStockInTree = [&calls](const std::string &key) { calls.push_back("find " + key); };
    t.refreshActivePage = record("refresh");
    t.day1 = record("day1");
    t.newPortfolio = record("newPortfolio");
    t.newSmsAlert = record("newSmsAlert");
    t.newTransaction = record("newTransaction");
    t.stockInPortfolio = record("stockInPortfolio");
    t.stopLoss = record("stopLoss");
    t.toggleMovie = record("toggleMovie");
    t.select = record("select");
    t.exportToCsv = record("exportToCsv");
    t.reloadTree = record("reloadTree");
    t.reDisplayTreeView = record("reDisplayTreeView");
    t.internetDownload = record("internetDownload");
    t.smsAlertUpload = record("smsAlertUpload");
    t.changeStockName = [&calls](const std::string &from, const std::string &to) {
        calls.push_back("changeStockName " + from + " " + to);
    };
    // Only the request's abbrevPfo is recorded; a test that needs the days replaces this target.
    t.applySplitCapitalisation = [&calls](const SplitsRequest &r) {
        calls.push_back("split " + r.abbrevPfo);
    };
    t.about = record("about");
    // Both paths go into one line, and the save always reports success here.
    t.saveTransTable = [&calls](const std::string &table, const std::string &xml) {
        calls.push_back("save " + table + " " + xml);
        return true;
    };
    t.restoreTransactions = record("restoreTransactions");
    t.regeneratePortfolios = record("regeneratePortfolios");
    t.regeneratePortfolioList = record("regeneratePortfolioList");
    t.regenerateTransactions = record("regenerateTransactions");
    t.findStockDialog = [](QWidget *owner) { return std::make_unique<TextFindDialog>(owner); };
    t.changeStockNameDialog = [](QWidget *owner) {
        return std::make_unique<TextChangeNameDialog>(owner);
    };
    t.splitsDialog = [](QWidget *owner) { return std::make_unique<TextSplitsDialog>(owner); };
    return t;
}

MainFormFixture::MainFormFixture()
{
    // The window is made only after app(); Qt widgets need an application object first.
    app();
    makeForm();
}

MainFormFixture::~MainFormFixture()
{
    // Resetting in the body destroys the window before the base fixture's members, so it never
    // outlives the data module it was given.
    form.reset();
}

void MainFormFixture::makeForm()
{
    // The old window is destroyed first, so two windows never exist at once over the same registry
    // and data module.
    form.reset();
    form = std::make_unique<TMainForm>(
        MainFormEnvironment{registry, notifier, dialogs, help, clock, LocaleFormat{}});
    // The window gets a raw pointer; the fixture's `dm` keeps ownership and must outlive the
    // window.
    form->SetDataModule(dm.get());
}

QAction *MainFormFixture::action(const char *name) const
{
    // findChild searches all descendants by object name, so menu items and toolbar buttons are
    // both found by the names in kMenuTable.
    QAction *found = form->findChild<QAction *>(name);
    // EXPECT rather than ASSERT: a missing name fails the test but still returns nullptr to the
    // caller.
    EXPECT_NE(found, nullptr) << name;
    return found;
}

void MainFormFixture::trigger(const char *name) const
{
    // The null check lets a missing name fail the test without crashing it.
    if (QAction *a = action(name))
        a->trigger();
}

} // namespace qb::ui::test
