// The work of the Day1 dialogs without their widgets. DAY1 of a stock in the main stock list is the
// first day whose prices the next download asks for; the dialogs set it by hand.
//
// Day1Edit sets one date for every stock ("All stocks", entry 0) or for the stocks of one list (entry
// i: the i-th list in the list table's order), of one of a service's groups when the group box
// offers them: "Whole Portfolio" and each group that has a name, each carrying its group number. The
// date it presets is the DAY1 of the first chosen stock (by ABBREVPFO), or now less 150 days when
// none is chosen. Day1StockEdit sets the date of one stock.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "database/list_rows.h"
#include "platform/day_number.h"

namespace qb {

class TQuillbarrowDataModule;

inline constexpr const char *kAllStocksEntry = "All stocks";
inline constexpr const char *kWholePortfolioGroup = "Whole Portfolio";

struct GroupChoice
{
    int number = 0; // 0 the whole list, 1..32 the group DESCBITn names
    std::string name;
};

class Day1Edit
{
public:
    // The date preset to today less 84 days, "All stocks" chosen, the lists read.
    explicit Day1Edit(TQuillbarrowDataModule &dm);

    // Chooses the list whose PFOINDEX is the node value's whole part (none: "All stocks", the group
    // left as it was) and the group its fraction names, then presets the date.
    void SetPortfolioNode(float value);
    // Reads the lists again and chooses SelectedEntry as ComboBox1Change does.
    void FormActivate();
    // Chooses the entry keeping SelectedGroup: refills the group box, chooses the group's item (none
    // when the box does not offer it) and presets the date.
    void ComboBox1Change(int entry);
    // The user's choice of another entry: the whole list before ComboBox1Change.
    void chooseEntry(int entry);
    // Presets `picker` from the chosen stocks.
    void SetDefaultDate();
    // Writes the picker's day (no time) into DAY1 of the chosen stocks, in one transaction, then has
    // the stock view shown again. A stock of a portfolio or group that has left the stock list is
    // shown ("Unable to Locate Abbrev") and passed over; a failure changes nothing and is shown
    // ("Change Day 1").
    void OKBtnClick();

    // "All stocks", then each list's DESCRIP.
    std::vector<std::string> entryTexts() const;
    // The chosen list; null for "All stocks".
    const ListRow *selectedList() const;
    // The group box is shown for a list with at least one group name; it then offers "Whole
    // Portfolio" and the named groups, and `groupItem` is its chosen item (-1 none).
    bool groupBoxShown() const { return groupBoxShown_; }
    const std::vector<GroupChoice> &groupChoices() const { return groupChoices_; }
    int groupItem = -1;

    int SelectedEntry = 0;
    int SelectedGroup = 0;
    DayNumber picker = 0; // the date picker's date and time

private:
    // The group narrowing the chosen service: the chosen item's number, 0 when none or the box is
    // hidden.
    int chosenGroup() const;

    TQuillbarrowDataModule &dm_;
    std::vector<ListRow> lists_;
    bool groupBoxShown_ = false;
    std::vector<GroupChoice> groupChoices_;
};

class Day1StockEdit
{
public:
    // No stock yet; the picker shows now, the text "Stock".
    explicit Day1StockEdit(TQuillbarrowDataModule &dm);

    // Keeps the key; when the stock is in the stock list, presets the picker with its DAY1 and the
    // text with "Modify <ABBREVPFO> <DESCRIP> so that ...". True when found.
    bool SetStock(const std::string &abbrevPfo);
    // Sets the picker's day, keeping its time of day.
    void pickDay(DayNumber day);
    // Writes the picker's date and time into the stock's DAY1; nothing when the stock is not in the
    // stock list. A failure is shown ("Error Writing Day1 Date") and changes nothing. True when
    // written.
    bool OKBtnClick();

    std::string StockKey;
    DayNumber picker = 0;
    std::string text = "Stock";

private:
    TQuillbarrowDataModule &dm_;
};

} // namespace qb
