// The stop-loss dialog.
#include "ui/new_stop_loss_form.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "database/data_module.h"
#include "ui/help_key.h"
#include "ui/help_service.h"
#include "ui/text_codec.h"
#include "view/stop_loss.h"

namespace qb::ui {

// OKBtn, CancelBtn and Bevel1 come from TOKBottomDlg; this form adds only the stock list, the
// entry and the help button.
TNewStopLossForm::TNewStopLossForm(const DialogEnvironment &env, QWidget *owner)
    : TOKBottomDlg(owner)
    , ComboBox1(makePickList(this, "ComboBox1", {16, 24, 289, 24}))
    , Label1(makeLabel(this, "Label1", "Stop Loss", {16, 68}))
    , Edit1(makeEntry(this, "Edit1", {16, 86, 121, 24}))
    , HelpBtn(makeHelpButton(this, {239, 180, 75, 25}))
    , env_(env)
{
    setObjectName("NewStopLossForm");
    setWindowTitle("Set New Stop Loss");
    setFixedSize(322, 214);
    // The base's frame is put at the bottom of the stacking order so it draws under the list,
    // label and entry.
    Bevel1->lower();
    connect(ComboBox1, &QComboBox::activated, this, &TNewStopLossForm::ComboBox1Change);
    setHelpContext(*this, kHelpContext);
    connect(HelpBtn, &QPushButton::clicked, this, &TNewStopLossForm::HelpBtnClick);
}

void TNewStopLossForm::FormActivate()
{
    stocks_ = readStockPickList(env_.dm.mainDatabase());
    fillStockLines(*ComboBox1, stocks_);
    // Unlike the SMS form, no position is remembered: each activation starts at the first stock.
    ComboBox1->setCurrentIndex(0);
    ComboBox1Change();
}

void TNewStopLossForm::ComboBox1Change()
{
    const std::string stock = stocks_.keyOrFirst(ComboBox1->currentIndex());
    // An empty key clears the entry instead of keeping the text of an earlier stock.
    Edit1->setText(stock.empty() ? QString() : fromSingleByte(stopLossEntryText(env_.dm, stock)));
}

void TNewStopLossForm::OKBtnClick()
{
    const std::string stock = stocks_.keyOrFirst(ComboBox1->currentIndex());
    // With an empty stock list nothing is stored.
    if (!stock.empty())
        StoreStopLoss(env_.dm, stock, toSingleByte(Edit1->text()));
}

void TNewStopLossForm::HelpBtnClick()
{
    // Uses the same context that the constructor gave the dialog, so the button and the dialog's
    // help lead to one topic.
    env_.help.showContext(kHelpContext);
}

} // namespace qb::ui
