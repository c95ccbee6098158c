// What the download windows let the user choose, without their widgets: all stocks, one data
// service (optionally one of its named groups) or one portfolio (in the dial-up window also narrowed
// by one of its groups), the stocks that choice will request
// (the window's grid: ABBREVPFO, RECDATE, DAY1, DESCRIP), and the list row and group the request is
// written for. A group narrows the request only when it narrowed the grid, and choosing another list
// goes back to the whole list.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "database/list_rows.h"
#include "link/day1_edit.h"
#include "link/stock_selection.h"
#include "platform/day_number.h"

namespace qb {

class TQuillbarrowDataModule;

inline constexpr const char *kDownloadAllStocks = "Download all stocks";

// One stock of the grid. Dates are day numbers; a NULL date reads as nullopt.
struct DownloadGridRow
{
    std::string abbrevPfo;
    std::optional<DayNumber> recDate;
    std::optional<DayNumber> day1;
    std::string description;
};

// Whether a portfolio's own group names are offered and narrow its stocks.
enum class PortfolioGroups { Ignored, Narrow };

class DownloadChoice
{
public:
    explicit DownloadChoice(TQuillbarrowDataModule &dm,
                            PortfolioGroups portfolioGroups = PortfolioGroups::Ignored);

    // Reads the list table again (the window's activation fills its list box afresh).
    void readLists();
    // "Download all stocks", the data services in list-table order, then the portfolios; delisted
    // lists (SERVICE 0) are not offered.
    std::vector<std::string> itemTexts() const;
    // The item of the list on that 1-based list-table row; nullopt when the list is not offered.
    std::optional<int> itemOfRow(int row) const;

    // Chooses the item (one outside the list box chooses item 0), keeping the group when the item is
    // the one chosen before and going back to the whole list otherwise.
    void chooseItem(int item);
    // Chooses the group box's item (one outside the box chooses the whole list).
    void chooseGroup(int groupItem);

    // The group box is shown for a data service (and a portfolio when its groups narrow); it offers "Whole Portfolio" and, when the service
    // names groups, each named group with its number.
    bool groupBoxShown() const;
    std::vector<GroupChoice> groupChoices() const;
    // The group box's item shown: the chosen group when it narrows the grid, else the whole list.
    int groupItem() const { return narrowingGroup() > 0 ? SelectedGroup : 0; }

    // The chosen list; null for all stocks.
    const ListRow *selectedList() const;
    // The stocks of the grid, by ABBREVPFO.
    StockSelection gridSelection() const;
    std::vector<DownloadGridRow> gridRows() const;
    bool gridHasRows() const;
    // The group number that narrows the grid and the request: 0 for the whole list.
    int narrowingGroup() const;

    // Stores DAY1 of one of the grid's stocks at once; false when the stock is not in the stock list.
    bool setDay1(const std::string &abbrevPfo, DayNumber day1);

    int SelectedItem = 0;  // the item chosen last; the activation chooses it again
    int SelectedRow = 0;   // the 1-based list-table row of the chosen list; 0 for all stocks
    int SelectedGroup = 0; // the group box's item chosen last: 0 the whole list

private:
    TQuillbarrowDataModule &dm_;
    PortfolioGroups portfolioGroups_;
    std::vector<ListRow> lists_; // in list-table order
    std::vector<int> itemRows_;  // item i (from 1) -> its list's 1-based row
};

} // namespace qb
