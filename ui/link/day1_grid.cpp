// The download windows' grid of stocks with their DAY1.
#include "ui/link/day1_grid.h"

#include <QHeaderView>
#include <QStandardItemModel>

#include "database/data_module.h"
#include "link/download_choice.h"
#include "platform/errors.h"
#include "platform/locale_format.h"
#include "ui/date_cell_delegate.h"
#include "ui/dialog_runner.h"
#include "ui/link/day1_forms.h"
#include "ui/qdb_grid.h"
#include "ui/text_codec.h"

namespace qb::ui {

namespace {

// The DAY1 text as stored, which the cell shows again when an edit is not stored.
constexpr int kStoredDay1Role = Qt::UserRole;

QStandardItem *readOnlyItem(const QString &text)
{
    auto *item = new QStandardItem(text);
    item->setEditable(false);
    return item;
}

} // namespace

Day1Grid::Day1Grid(TqDbGrid &view,
                   DownloadChoice &choice,
                   TQuillbarrowDataModule &dm,
                   std::string errorCaption)
    : view_(view)
    , rows_(new QStandardItemModel(&view))
    , day1Editing_(new DateCellDelegate("DAY1", dm.notifier(), dm.locale(), &view))
    , choice_(choice)
    , dm_(dm)
    , errorCaption_(std::move(errorCaption))
{
    view.setModel(rows_);
    view.verticalHeader()->hide();
    view.horizontalHeader()->setStretchLastSection(true);
    rows_->setHorizontalHeaderLabels({"ABBREVPFO", "RECDATE", "DAY1", "DESCRIP"});
    // Only DAY1 gets the date editor; the other columns' items are made read-only.
    view.setItemDelegateForColumn(Day1Column, day1Editing_);
}

void Day1Grid::fill()
{
    // storeDay1 ignores every itemChanged raised while filling_ is set.
    filling_ = true;
    // Old rows go first; if gridRows throws midway, the rows appended so far stay and filling_ is
    // still cleared.
    rows_->removeRows(0, rows_->rowCount());
    const auto dateText = [&](const std::optional<DayNumber> &day) {
        return day ? fromSingleByte(formatDateTime(*day, dm_.locale())) : QString();
    };
    try {
        for (const DownloadGridRow &row : choice_.gridRows()) {
            auto *day1 = new QStandardItem(dateText(row.day1));
            // The shown text is kept in the stored role, so a refused edit can put it back.
            day1->setData(day1->text(), kStoredDay1Role);
            day1->setEditable(true);
            rows_->appendRow({readOnlyItem(fromSingleByte(row.abbrevPfo)),
                              readOnlyItem(dateText(row.recDate)),
                              day1,
                              readOnlyItem(fromSingleByte(row.description))});
        }
    } catch (const std::exception &e) {
        dm_.notifier().error(errorCaption_, exceptionText(e));
    }
    filling_ = false;
}

void Day1Grid::storeDay1(QStandardItem *item)
{
    if (filling_ || item->column() != Day1Column)
        return;
    // The stock's key is read from the ABBREVPFO cell of the edited row.
    const std::string key = toSingleByte(rows_->item(item->row(), AbbrevColumn)->text());
    const std::optional<DayNumber> day = parseLocaleDate(toSingleByte(item->text()),
                                                         dm_.locale(),
                                                         dateFromDayNumber(dm_.clock().today()).year);
    // The cell changes in place: the edit that stores it is still ending, its editor still open.
    const QString shown = day && choice_.setDay1(key, *day)
                              ? fromSingleByte(formatDateTime(*day, dm_.locale()))
                              : item->data(kStoredDay1Role).toString();
    // setText and setData raise itemChanged again; filling_ makes those nested calls return at
    // once. For example, typing text that parses to no day, or a day setDay1 refuses, puts back
    // the stored text; setDay1 is never called without a parsed day.
    filling_ = true;
    item->setText(shown);
    item->setData(shown, kStoredDay1Role);
    filling_ = false;
}

bool Day1Grid::endEdit()
{
    // The delegate decides; a refused text stays in its still open editor.
    return day1Editing_->endEdit(view_);
}

bool Day1Grid::editDay1(const DialogEnvironment &env, DialogRunner &dialogs, QWidget *owner)
{
    TDay1EditForm day1(env, owner);
    const ListRow *list = choice_.selectedList();
    // The list's pfoIndex with no group fraction opens the dialog on the whole list; with no
    // selected list, 0.0f opens it on all stocks.
    day1.SetPortfolioNode(list ? static_cast<float>(list->pfoIndex) : 0.0f);
    // Any other result, including Cancel, gives false.
    return dialogs.run(day1) == QDialog::Accepted;
}

} // namespace qb::ui
