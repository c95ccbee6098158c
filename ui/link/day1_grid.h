// Day1Grid: the grid of the stocks a download requests (ABBREVPFO, RECDATE, DAY1, DESCRIP) over the
// download window's choice of list and group. DAY1 alone can be edited, in the date picker, and is
// stored at once; a typed day that does not exist is refused in its editor, and a text that is not a
// date or a date that is not stored shows the stored value again. The Day1 dialog on the chosen list
// sets the DAY1 of all its stocks.
#pragma once

#include <string>

class QStandardItem;
class QStandardItemModel;
class QWidget;

namespace qb {
class DownloadChoice;
class TQuillbarrowDataModule;
} // namespace qb

namespace qb::ui {

class DialogRunner;
class TqDbGrid;
struct DialogEnvironment;

class Day1Grid final
{
public:
    enum Column { AbbrevColumn, RecDateColumn, Day1Column, DescriptionColumn };

    // Shows the rows in the view; an error reading them is shown under errorCaption.
    Day1Grid(TqDbGrid &view,
             DownloadChoice &choice,
             TQuillbarrowDataModule &dm,
             std::string errorCaption);

    // The rows, whose itemChanged the window hands on to storeDay1.
    QStandardItemModel &rows() const { return *rows_; }
    // The stocks of the chosen list and group, read again.
    void fill();
    void storeDay1(QStandardItem *item);
    // The Day1 dialog on the chosen list (no group); true when it ended with OK.
    bool editDay1(const DialogEnvironment &env, DialogRunner &dialogs, QWidget *owner);

private:
    QStandardItemModel *rows_; // owned by the view
    DownloadChoice &choice_;
    TQuillbarrowDataModule &dm_;
    std::string errorCaption_;
    bool filling_ = false; // the grid's own changes to its cells are not the user's edits
};

} // namespace qb::ui
