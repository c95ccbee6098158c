// The download windows' choices.
#include "link/download_choice.h"

#include "database/data_module.h"
#include "platform/query.h"

namespace qb {

namespace {

std::optional<DayNumber> dateOf(const Value &value)
{
    // A null date gives no date, not day 0.
    if (value.isNull())
        return std::nullopt;
    return value.toFloat();
}

} // namespace

DownloadChoice::DownloadChoice(TQuillbarrowDataModule &dm, PortfolioGroups portfolioGroups)
    : dm_(dm)
    , portfolioGroups_(portfolioGroups)
{
    readLists();
}

void DownloadChoice::readLists()
{
    lists_ = readListRows(dm_.mainDatabase());
    // itemRows_ maps each 1-based item to its 1-based list row, and lists with service 0 get no
    // item. For example, services [-1, 3, 5] give itemRows_ {2, 3, 1}.
    itemRows_.clear();
    // Data services first, then portfolios, each in list-table order.
    for (const bool services : {true, false})
        for (std::size_t i = 0; i < lists_.size(); ++i)
            if (services ? lists_[i].service > 0 : lists_[i].service < 0)
                itemRows_.push_back(static_cast<int>(i) + 1);
}

std::vector<std::string> DownloadChoice::itemTexts() const
{
    std::vector<std::string> texts{kDownloadAllStocks};
    for (const int row : itemRows_)
        texts.push_back(lists_[static_cast<std::size_t>(row - 1)].description);
    return texts;
}

// The inverse of itemRows_: no item for row 0, for a service-0 list or for an unknown row.
std::optional<int> DownloadChoice::itemOfRow(int row) const
{
    for (std::size_t i = 0; i < itemRows_.size(); ++i)
        if (itemRows_[i] == row)
            return static_cast<int>(i) + 1;
    return std::nullopt;
}

void DownloadChoice::chooseItem(int item)
{
    // An item out of range chooses "All stocks".
    if (item < 0 || static_cast<std::size_t>(item) > itemRows_.size())
        item = 0;
    // Choosing another item clears the group; choosing the same item again keeps it.
    if (item != SelectedItem)
        SelectedGroup = 0;
    SelectedItem = item;
    SelectedRow = item > 0 ? itemRows_[static_cast<std::size_t>(item - 1)] : 0;
}

void DownloadChoice::chooseGroup(int groupItem)
{
    // SelectedGroup is an index into groupChoices, not a group number; 0 and any out-of-range
    // index give 0.
    SelectedGroup = groupItem > 0 && static_cast<std::size_t>(groupItem) < groupChoices().size()
                        ? groupItem
                        : 0;
}

const ListRow *DownloadChoice::selectedList() const
{
    if (SelectedRow < 1 || static_cast<std::size_t>(SelectedRow) > lists_.size())
        return nullptr;
    return &lists_[static_cast<std::size_t>(SelectedRow - 1)];
}

bool DownloadChoice::groupBoxShown() const
{
    const ListRow *list = selectedList();
    // Services always show the box; portfolios show it only in Narrow mode.
    return list
           && (list->service > 0
               || (list->service < 0 && portfolioGroups_ == PortfolioGroups::Narrow));
}

std::vector<GroupChoice> DownloadChoice::groupChoices() const
{
    // "Whole Portfolio" is always item 0, even when the box is hidden.
    std::vector<GroupChoice> choices{{0, kWholePortfolioGroup}};
    if (groupBoxShown())
        for (int n = 1; n <= kLastGroupNumber; ++n)
            if (const std::string &name = selectedList()->groupName(n); !name.empty())
                choices.push_back({n, name});
    return choices;
}

int DownloadChoice::narrowingGroup() const
{
    // Turns the chosen index into a group number: with choices {0, 3, 7}, SelectedGroup 2 gives
    // group 7.
    const std::vector<GroupChoice> choices = groupChoices();
    if (SelectedGroup < 1 || static_cast<std::size_t>(SelectedGroup) >= choices.size())
        return 0;
    return choices[static_cast<std::size_t>(SelectedGroup)].number;
}

StockSelection DownloadChoice::gridSelection() const
{
    const ListRow *list = selectedList();
    if (!list)
        return StockSelection::allServices();
    // In Narrow mode a portfolio is narrowed by its group through the portfolio selection.
    if (list->service < 0 && portfolioGroups_ == PortfolioGroups::Narrow)
        return StockSelection::portfolio(list->code, narrowingGroup());
    return StockSelection::ofList(list->service, list->code, narrowingGroup());
}

std::vector<DownloadGridRow> DownloadChoice::gridRows() const
{
    Query query(dm_.mainDatabase());
    // Fields 0 to 3 follow the column order, with the rows sorted by ABBREVPFO.
    gridSelection().open(query, "ABBREVPFO, RECDATE, DAY1, DESCRIP", "ABBREVPFO");
    std::vector<DownloadGridRow> rows;
    for (query.First(); !query.Eof(); query.Next())
        rows.push_back({query.Fields(0).toText(),
                        dateOf(query.Fields(1)),
                        dateOf(query.Fields(2)),
                        query.Fields(3).toText()});
    return rows;
}

bool DownloadChoice::gridHasRows() const
{
    Query query(dm_.mainDatabase());
    // LIMIT 1 is enough to tell whether any row exists.
    gridSelection().open(query, "ABBREVPFO", "ABBREVPFO LIMIT 1");
    return !query.IsEmpty();
}

bool DownloadChoice::setDay1(const std::string &abbrevPfo, DayNumber day1)
{
    Day1StockEdit edit(dm_);
    if (!edit.SetStock(abbrevPfo))
        return false;
    // Overwrites the picker value SetStock preset, so the whole date and time given is written,
    // not floored; false when the stock is missing or the write fails.
    edit.picker = day1;
    return edit.OKBtnClick();
}

} // namespace qb
