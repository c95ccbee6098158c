// The date pickers of every window: the system's short date in one form (day, month and year in the
// locale's order and separator, two digits for day and month and four for the year), a drop-down
// calendar, and a date typed as the user types it: a click selects the part under it, and a date's
// digits fill part after part, with or without separators ("02012019", "2/1/2019", "7/11/2021"),
// also over the whole text selected.
#pragma once

#include <QDateEdit>

#include "platform/locale_format.h"

namespace qb::ui {

class DatePicker final : public QDateEdit
{
    Q_OBJECT

public:
    DatePicker(const LocaleFormat &locale, QWidget *parent = nullptr);

protected:
    void keyPressEvent(QKeyEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // The last digit filled its part and moved on to the next: a separator typed now closes the
    // part already closed.
    bool movedOn_ = false;
};

} // namespace qb::ui
