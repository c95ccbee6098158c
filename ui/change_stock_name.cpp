// The change-stock-name dialog.
#include "ui/change_stock_name.h"

#include <QComboBox>
#include <QLabel>
#include <QPushButton>

#include "database/data_module.h"
#include "ui/help_key.h"
#include "ui/help_service.h"
#include "view/stock_pick.h"

namespace qb::ui {

TChangeStockName::TChangeStockName(const DialogEnvironment &env, QWidget *owner)
    : ChangeStockNameDialog(owner)
    , Label1(makeLabel(this, "Label1", "From", {16, 16}))
    , Label2(makeLabel(this, "Label2", "To", {16, 70}))
    , ComboBox1(makePickList(this, "ComboBox1", {16, 34, 352, 24}))
    , ComboBox2(makePickList(this, "ComboBox2", {16, 88, 352, 24}))
    , HelpBtn(makeHelpButton(this, {294, 140, 75, 25}))
    , env_(env)
{
    setObjectName("ChangeStockName");
    setWindowTitle("Change Stock and Transaction Data");
    // The bevel sits 8 pixels inside the 384 by 176 window and ends at y 128, so the OK, Cancel
    // and Help row at y 140 (25 high) lies below it.
    setFixedSize(384, 176);
    // OK, Cancel and Help in a row below the lists.
    Bevel1->setGeometry(8, 8, 368, 120);
    // Lowering puts the bevel at the back of the stacking order, behind the labels and lists.
    Bevel1->lower();
    OKBtn->move(134, 140);
    CancelBtn->move(214, 140);
    setHelpContext(*this, kHelpContext);
    connect(HelpBtn, &QPushButton::clicked, this, &TChangeStockName::HelpBtnClick);
}

// The lists are refilled from the main database each time the dialog is shown.
void TChangeStockName::FormActivate()
{
    const StockPickList stocks = readStockPickList(env_.dm.mainDatabase());
    fillStockLines(*ComboBox1, stocks);
    fillStockLines(*ComboBox2, stocks);
    // "From" starts on the first stock and "To" on the second, so the two differ by default; with
    // one stock "To" starts empty, and with none both do.
    ComboBox1->setCurrentIndex(stocks.size() > 0 ? 0 : -1);
    ComboBox2->setCurrentIndex(stocks.size() > 1 ? 1 : -1);
}

QString TChangeStockName::fromText() const
{
    return ComboBox1->currentText();
}

QString TChangeStockName::toText() const
{
    return ComboBox2->currentText();
}

void TChangeStockName::HelpBtnClick()
{
    // The page opened is the one set as the dialog's context in the constructor.
    env_.help.showContext(kHelpContext);
}

} // namespace qb::ui
