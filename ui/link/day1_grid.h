// Day1Grid: the grid of the stocks a download requests (ABBREVPFO, RECDATE, DAY1, DESCRIP) over the
// download window's choice of list and group. DAY1 alone can be edited, in the date picker, and is
// stored at once; a typed day that does not exist is refused in its editor, and a text that is not a
// date or a date that is not stored shows the stored value again. A request ends an edit still open
// first. The Day1 dialog on the chosen list sets the DAY1 of all its stocks.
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

class DateCellDelegate;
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
    // Ends an edit still open in DAY1 as Enter ends it, before a request is made from the stored
    // days: false when the text names no day, which is refused and stays in the open editor.
    bool endEdit();
    // The Day1 dialog on the chosen list (no group); true when it ended with OK.
    bool editDay1(const DialogEnvironment &env, DialogRunner &dialogs, QWidget *owner);

private:
    TqDbGrid &view_;
    QStandardItemModel *rows_;      // owned by the view
    DateCellDelegate *day1Editing_; // owned by the view
    DownloadChoice &choice_;
    TQuillbarrowDataModule &dm_;
    std::string errorCaption_;
    bool filling_ = false; // the grid's own changes to its cells are not the user's edits
};

} // namespace qb::ui
