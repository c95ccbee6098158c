// The other-investment and stock-price dialogs.
#include "ui/hand_entered_prices_forms.h"

#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

#include "database/data_module.h"
#include "platform/errors.h"
#include "ui/help_key.h"
#include "ui/help_service.h"
#include "ui/text_codec.h"
#include "view/hand_entered_prices.h"

namespace qb::ui {

namespace {

// Runs the check of an OK close: a refusal is shown and keeps the dialog open, as does a failure
// (shown as the program shows an exception that no command caught).
template<class Check>
void checkBeforeClosing(TQuillbarrowDataModule &dm, Check check, bool &canClose)
{
    // A refusal from the check is shown with its own caption and text.
    try {
        if (const std::optional<Refusal> refusal = check()) {
            dm.notifier().error(refusal->caption, refusal->text);
            // Refusing the close keeps the dialog open with the user's entries, so they can
            // correct them and press OK again.
            canClose = false;
        }
    } catch (const std::exception &e) {
        // Only std::exception and its kinds are caught. The message is captioned with the
        // program's name.
        dm.notifier().error("Quillbarrow", exceptionText(e));
        canClose = false;
    }
}

} // namespace

// Positions are fixed pixels on a fixed-size dialog. Bevel1, OKBtn and CancelBtn come from
// TOKBottomDlg and are only placed here.
TNewOtherInvestmentForm::TNewOtherInvestmentForm(const DialogEnvironment &env, QWidget *owner)
    : TOKBottomDlg(owner)
    , Memo1(new QPlainTextEdit(this))
    , Label1(makeLabel(this, "Label1", "Abbreviation", {16, 100}))
    , Label2(makeLabel(this, "Label2", "Description", {132, 100}))
    , Edit1(makeEntry(this, "Edit1", {16, 118, 100, 24}))
    , Edit2(makeEntry(this, "Edit2", {132, 118, 244, 24}))
    , HelpBtn(makeHelpButton(this, {246, 172, 75, 25}))
    , env_(env)
{
    setObjectName("NewOtherInvestmentForm");
    setWindowTitle("Add Other Investment");
    setFixedSize(392, 206);
    Bevel1->setGeometry(8, 8, 376, 150);
    // Keeps the bevel beneath every other child, so the memo, labels and entries are drawn over
    // it.
    Bevel1->lower();
    OKBtn->move(86, 172);
    CancelBtn->move(166, 172);
    Memo1->setObjectName("Memo1");
    Memo1->setGeometry(16, 16, 360, 76);
    // Read-only, frameless, see-through and unfocusable, the memo reads as plain text that Tab
    // skips.
    Memo1->setReadOnly(true);
    Memo1->setFrameShape(QFrame::NoFrame);
    Memo1->setBackgroundVisible(false);
    Memo1->viewport()->setAutoFillBackground(false);
    Memo1->setPlainText("This will create another investment which can be used \n"
                        "to manually update prices so that they can be \n"
                        "graphed, added to a portfolio or used to calculate \n"
                        "financial performance.");
    Memo1->setFocusPolicy(Qt::NoFocus);
    Edit1->setMaxLength(static_cast<int>(kOtherInvestmentAbbrevLength));
    Edit2->setMaxLength(50);
    setTabOrder(Edit1, Edit2);
    setHelpContext(*this, kHelpContext);
    connect(HelpBtn, &QPushButton::clicked, this, &TNewOtherInvestmentForm::HelpBtnClick);
}

void TNewOtherInvestmentForm::FormCloseQuery(int result, bool &canClose)
{
    if (result != QDialog::Accepted)
        return;
    // AddOtherInvestment both checks the entries and adds the investment. Its answer alone decides
    // whether the OK close goes ahead.
    checkBeforeClosing(
        env_.dm,
        [&] {
            return AddOtherInvestment(env_.dm,
                                      toSingleByte(Edit1->text()),
                                      toSingleByte(Edit2->text()),
                                      sAbbrevPfo);
        },
        canClose);
}

void TNewOtherInvestmentForm::HelpBtnClick()
{
    env_.help.showContext(kHelpContext);
}

// Three rows of label and entry in two columns: Date and Open, Low and High, Close and Volume.
TNewStockPriceForm::TNewStockPriceForm(const DialogEnvironment &env, QWidget *owner)
    : TOKBottomDlg(owner)
    , Label1(makeLabel(this, "Label1", "Date", {16, 16}))
    , Label2(makeLabel(this, "Label2", "Open", {160, 16}))
    , Label3(makeLabel(this, "Label3", "Low", {16, 66}))
    , Label4(makeLabel(this, "Label4", "High", {160, 66}))
    , Label5(makeLabel(this, "Label5", "Close", {16, 116}))
    , Label6(makeLabel(this, "Label6", "Volume", {160, 116}))
    , Edit1(makeEntry(this, "Edit1", {16, 34, 128, 24}))
    , Edit2(makeEntry(this, "Edit2", {160, 34, 128, 24}))
    , Edit3(makeEntry(this, "Edit3", {16, 84, 128, 24}))
    , Edit4(makeEntry(this, "Edit4", {160, 84, 128, 24}))
    , Edit5(makeEntry(this, "Edit5", {16, 134, 128, 24}))
    , Edit6(makeEntry(this, "Edit6", {160, 134, 128, 24}))
    , HelpBtn(makeHelpButton(this, {239, 180, 75, 25}))
    , env_(env)
{
    setObjectName("NewStockPriceForm");
    // No title is set here; SetStock gives the stock's description as the title.
    setFixedSize(322, 214);
    Bevel1->lower();
    // Tab follows the reading order, left to right and then down: Date, Open, Low, High, Close,
    // Volume.
    setTabOrder(Edit1, Edit2);
    setTabOrder(Edit2, Edit3);
    setTabOrder(Edit3, Edit4);
    setTabOrder(Edit4, Edit5);
    setTabOrder(Edit5, Edit6);
    setHelpContext(*this, kHelpContext);
    connect(HelpBtn, &QPushButton::clicked, this, &TNewStockPriceForm::HelpBtnClick);
}

void TNewStockPriceForm::SetStock(const std::string &abbrevPfo)
{
    const std::optional<PricedStock> stock = findPricedStock(env_.dm, abbrevPfo);
    // When the stock is not found, the error is captioned with the abbreviation given, and
    // abbrevPfo_ and the title keep whatever they held before.
    if (!stock) {
        env_.dm.notifier().error(abbrevPfo, "Unable to locate abbrevpfo for New prices");
        return;
    }
    // abbrevPfo_ is the stock that AddDayPrices later receives on an OK close.
    abbrevPfo_ = abbrevPfo;
    setWindowTitle(fromSingleByte(stock->description));
}

void TNewStockPriceForm::FormCloseQuery(int result, bool &canClose)
{
    // Cancel closes without adding anything; only an accepted close runs the check.
    if (result != QDialog::Accepted)
        return;
    checkBeforeClosing(
        env_.dm,
        [&] {
            // The six entries go as text, in the order date, open, low, high, close, volume. A
            // refusal from AddDayPrices is shown and keeps the dialog open.
            return AddDayPrices(env_.dm,
                                abbrevPfo_,
                                {toSingleByte(Edit1->text()),
                                 toSingleByte(Edit2->text()),
                                 toSingleByte(Edit3->text()),
                                 toSingleByte(Edit4->text()),
                                 toSingleByte(Edit5->text()),
                                 toSingleByte(Edit6->text())});
        },
        canClose);
}

void TNewStockPriceForm::HelpBtnClick()
{
    env_.help.showContext(kHelpContext);
}

} // namespace qb::ui
