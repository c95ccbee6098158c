// The Day1 dialogs' choices, preset dates and writes.
#include "link/day1_edit.h"

#include <cmath>

#include "database/data_module.h"
#include "link/stock_selection.h"
#include "platform/database.h"
#include "platform/errors.h"
#include "platform/query.h"
#include "view/findex.h"
#include "view/stock_list_queries.h"

namespace qb {

namespace {

constexpr int kDefaultDaysBack = 84;  // the picker before anything is chosen
constexpr int kNoStockDaysBack = 150; // the preset when no stock is chosen

// DAY1 = day for every stock of the query (column ABBREVPFO); the keys no longer in the stock list.
std::vector<std::string> writeEach(Database &db, Query &stocks, DayNumber day)
{
    std::vector<std::string> missing;
    // One statement serves every stock: the day is bound once and only the key is bound again for
    // each row.
    Statement update(db, "UPDATE mainPFO SET DAY1 = :d WHERE ABBREVPFO = :k");
    update.bind(":d", Value(day));
    for (stocks.First(); !stocks.Eof(); stocks.Next()) {
        const Value &key = stocks.FieldByName("ABBREVPFO");
        update.bind(":k", key);
        // run gives the number of rows changed; 0 means the key is no longer in mainPFO, so it is
        // collected for reporting.
        if (update.run() == 0)
            missing.push_back(key.toText());
    }
    return missing;
}

} // namespace

// ---- Day1Edit ----

Day1Edit::Day1Edit(TQuillbarrowDataModule &dm)
    : picker(dm.clock().today() - kDefaultDaysBack)
    , dm_(dm)
    , lists_(readListRows(dm.mainDatabase()))
{}

void Day1Edit::SetPortfolioNode(float value)
{
    // The node value's whole part is the list's PFOINDEX and its fraction the group.
    const TreeIndex node = decodeFIndex(value);
    // Reset so that a PFOINDEX matching no list chooses "All stocks"; SelectedGroup is then left
    // as it was.
    SelectedEntry = 0;
    for (std::size_t i = 0; i < lists_.size(); ++i)
        if (lists_[i].pfoIndex == node.pfoIndex) {
            // Entries are 1-based because entry 0 is "All stocks", so lists_[2] is entry 3.
            SelectedEntry = static_cast<int>(i) + 1;
            SelectedGroup = node.group;
            break;
        }
    ComboBox1Change(SelectedEntry);
}

void Day1Edit::FormActivate()
{
    // Reading the lists again picks up changes made while the dialog was away; ComboBox1Change
    // then turns a SelectedEntry now out of range into 0.
    lists_ = readListRows(dm_.mainDatabase());
    ComboBox1Change(SelectedEntry);
}

void Day1Edit::ComboBox1Change(int entry)
{
    // Valid entries run from 0 to lists_.size(); with 3 lists entry 3 stays and entry 4 becomes 0.
    SelectedEntry = entry >= 0 && static_cast<std::size_t>(entry) <= lists_.size() ? entry : 0;
    // For "All stocks" the choices stay just "Whole Portfolio" with the box hidden, so groupItem
    // ends up 0 when SelectedGroup is 0.
    groupChoices_ = {{0, kWholePortfolioGroup}};
    groupBoxShown_ = false;
    if (const ListRow *list = selectedList()) {
        // Group number n takes its name from groupNames[n - 1], and unnamed groups are left out.
        for (int n = 1; n <= kLastGroupNumber; ++n)
            if (const std::string &name = list->groupNames[static_cast<std::size_t>(n - 1)];
                !name.empty())
                groupChoices_.push_back({n, name});
        // Without any named group the box is hidden and its choices are emptied, so groupItem
        // below stays -1.
        groupBoxShown_ = groupChoices_.size() > 1;
        if (!groupBoxShown_)
            groupChoices_.clear();
    }
    // groupItem is the index of the choice whose number equals SelectedGroup, or -1 when no choice
    // carries it.
    groupItem = -1;
    for (std::size_t i = 0; i < groupChoices_.size(); ++i)
        if (groupChoices_[i].number == SelectedGroup)
            groupItem = static_cast<int>(i);
    SetDefaultDate();
}

void Day1Edit::chooseEntry(int entry)
{
    // With SelectedGroup at 0, ComboBox1Change chooses "Whole Portfolio" (item 0) whenever the box
    // is shown.
    SelectedGroup = 0;
    ComboBox1Change(entry);
}

int Day1Edit::chosenGroup() const
{
    // Item 0 ("Whole Portfolio"), -1 and a hidden box all give 0, meaning the list is not
    // narrowed.
    if (!groupBoxShown_ || groupItem < 1
        || static_cast<std::size_t>(groupItem) >= groupChoices_.size())
        return 0;
    return groupChoices_[static_cast<std::size_t>(groupItem)].number;
}

void Day1Edit::SetDefaultDate()
{
    const ListRow *list = selectedList();
    const StockSelection selection = list ? StockSelection::ofList(list->service,
                                                                   list->code,
                                                                   chosenGroup())
                                          : StockSelection::allServices();
    Query stocks(dm_.mainDatabase());
    // Ordering by ABBREVPFO with LIMIT 1 yields only the first chosen stock, whose DAY1 becomes
    // the preset.
    selection.open(stocks, "m.DAY1 AS DAY1", "m.ABBREVPFO LIMIT 1");
    // With no chosen stock the preset is now less 150 days, where the constructor uses today less
    // 84.
    picker = stocks.IsEmpty() ? dm_.clock().now() - kNoStockDaysBack : stocks.Fields(0).toFloat();
}

void Day1Edit::OKBtnClick()
{
    // Only the day is written: 45000.75 becomes 45000.
    const DayNumber day = std::floor(picker);
    std::vector<std::string> missing;
    try {
        Database &db = dm_.mainDatabase();
        // The commit is reached only after every statement has run; an exception skips it and
        // returns before any missing key is reported or the view shown again.
        Transaction transaction(db);
        const ListRow *list = selectedList();
        if (!list) {
            // "All stocks": one statement with no WHERE sets DAY1 on every row.
            Statement(db, "UPDATE mainPFO SET DAY1 = :dtNewDateTime")
                .bind(":dtNewDateTime", Value(day))
                .run();
        } else if (list->service < 0 || groupItem != 0) {
            // A portfolio's stocks, or a service's group (the whole list when the box offers none),
            // one by one.
            Query stocks(db);
            // A portfolio's stocks are queried with group 0; a service's with chosenGroup, which
            // is 0 when the box is hidden or nothing is chosen.
            if (list->service < 0)
                QueryPortfolioStocks(stocks, list->code, 0);
            else
                QueryGroupStocks(stocks, list->code, chosenGroup());
            missing = writeEach(db, stocks, day);
        } else {
            // A service with "Whole Portfolio" chosen (groupItem 0) is set in one statement by its
            // PFOCODE.
            Statement(db, "UPDATE mainPFO SET DAY1 = :dtNewDateTime WHERE PFOCODE = :sCode")
                .bind(":dtNewDateTime", Value(day))
                .bind(":sCode", Value(list->code))
                .run();
        }
        transaction.commit();
    } catch (const std::exception &e) {
        dm_.notifier().error("Change Day 1", exceptionText(e));
        return;
    }
    // Missing keys are reported only once the transaction has been committed.
    for (const std::string &key : missing)
        dm_.notifier().error("Unable to Locate Abbrev", key);
    // With no hooks the tree view is not redisplayed.
    if (DataModuleHooks *hooks = dm_.hooks())
        hooks->ReDisplayTreeView(dm_);
}

std::vector<std::string> Day1Edit::entryTexts() const
{
    // A text's position matches its entry number, with "All stocks" at 0.
    std::vector<std::string> texts{kAllStocksEntry};
    for (const ListRow &list : lists_)
        texts.push_back(list.description);
    return texts;
}

const ListRow *Day1Edit::selectedList() const
{
    // Only entries 1 to lists_.size() name a list.
    if (SelectedEntry < 1 || static_cast<std::size_t>(SelectedEntry) > lists_.size())
        return nullptr;
    return &lists_[static_cast<std::size_t>(SelectedEntry - 1)];
}

// ---- Day1StockEdit ----

Day1StockEdit::Day1StockEdit(TQuillbarrowDataModule &dm)
    : picker(dm.clock().now())
    , dm_(dm)
{}

bool Day1StockEdit::SetStock(const std::string &abbrevPfo)
{
    StockKey = abbrevPfo;
    Query stock(dm_.mainDatabase(), "SELECT DAY1, DESCRIP FROM mainPFO WHERE ABBREVPFO = :k");
    stock.ParamByName("k", Value(abbrevPfo));
    stock.Open();
    // A stock not found keeps the key it was given, but the picker and the text stay as they were.
    if (stock.IsEmpty())
        return false;
    picker = stock.Fields(0).toFloat();
    text = "Modify " + abbrevPfo + " " + stock.Fields(1).toText()
           + " so that the next time the Quillbarrow server is telephoned data from the "
             "date is collected for this stock";
    return true;
}

void Day1StockEdit::pickDay(DayNumber day)
{
    // The time of day is kept: picker 45000.25 and day 45010.9 give 45010.25.
    picker = std::floor(day) + (picker - std::floor(picker));
}

bool Day1StockEdit::OKBtnClick()
{
    try {
        // Success means at least one row changed; a key missing from mainPFO changes none and
        // gives false.
        return Statement(dm_.mainDatabase(), "UPDATE mainPFO SET DAY1 = :d WHERE ABBREVPFO = :k")
                   .bind(":d", Value(picker))
                   .bind(":k", Value(StockKey))
                   .run()
               > 0;
    } catch (const std::exception &e) {
        dm_.notifier().error("Error Writing Day1 Date", exceptionText(e));
        return false;
    }
}

} // namespace qb
