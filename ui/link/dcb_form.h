// TDCBForm ("Device Control Block"): a read-only view of how the serial port of the modem settings
// is set up, the control block's fields and the five time-outs, each name beside its value. Each
// time it is shown it reads the port of "phone.dat", opens that port, reads it and closes it again;
// a failure shows why, with the value labels showing their own names.
#pragma once

#include <QDialog>
#include <array>

#include "link/port_view.h"

class QLabel;

namespace qb {
class TQuillbarrowDataModule;
}

namespace qb::ui {

class TDCBForm : public QDialog
{
    Q_OBJECT

public:
    explicit TDCBForm(TQuillbarrowDataModule &dm, QWidget *owner = nullptr);

    // Fills the caption and the values from the port.
    void FormActivate();

    // Label1 to Label66: the 28 field names, their 28 values, the 5 time-out names, their 5 values.
    std::array<QLabel *, 2 * kPortViewFields> Labels{};

    // The label that shows the value of the view's field `field` (0-based, in the view's order).
    QLabel *valueLabel(std::size_t field) const;

protected:
    void showEvent(QShowEvent *event) override;

private:
    // The value labels show their own names, as before any reading: never values of an earlier one.
    void showValueCaptions();

    TQuillbarrowDataModule &dm_;
};

} // namespace qb::ui
