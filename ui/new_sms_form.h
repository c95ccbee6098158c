// TNewSmsForm: one SMS price alert of a stock: the telephone number (country code and number, the
// last ones stored shown first) and the levels below and above which the server sends a message. OK
// stores the alert and, once it is stored, the number; the dialog closes either way.
#pragma once

#include <QDialog>
#include <string>

#include "ui/dialog_parts.h"
#include "view/stock_pick.h"

class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace qb::ui {

class TNewSmsForm : public QDialog
{
    Q_OBJECT

public:
    explicit TNewSmsForm(const DialogEnvironment &env, QWidget *owner = nullptr);

    // The stock to preselect, by key (an unknown key: the first stock).
    void SetStock(const std::string &abbrevPfo);
    void FormActivate();
    void ComboBox1Change();
    void OKBtnClick();

    int stockPosition() const { return stockPosition_; }

    QComboBox *ComboBox1;
    QGroupBox *GroupBox1;
    QLabel *Country, *Phone;
    QLineEdit *CountryCodeEdit, *PhoneEdit;
    QGroupBox *GroupBox2;
    QLabel *Label1, *Label2;
    QLineEdit *StopLossEdit, *StartGainEdit;
    QPushButton *OKBtn, *CancelBtn, *HelpBtn;

protected:
    // Centred on the screen, then activated.
    void showEvent(QShowEvent *event) override;

private:
    DialogEnvironment env_;
    StockPickList stocks_;
    int stockPosition_ = 0;
};

} // namespace qb::ui
