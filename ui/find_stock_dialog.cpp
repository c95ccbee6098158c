// The find-stock dialog.
#include "ui/find_stock_dialog.h"

#include <QComboBox>
#include <QLabel>
#include <QPushButton>

#include "database/data_module.h"
#include "ui/help_key.h"
#include "ui/help_service.h"
#include "ui/text_codec.h"

namespace qb::ui {

TFindStockDialog::TFindStockDialog(const DialogEnvironment &env, QWidget *owner)
    : FindStockDialog(owner)
    , Label1(makeLabel(this, "Label1", "", {16, 24}))
    , ComboBox1(makePickList(this, "ComboBox1", {16, 44, 289, 24}))
    , HelpBtn(makeHelpButton(this, {239, 180, 75, 25}))
    , env_(env)
{
    setObjectName("FindStockDialog");
    // 9 wider than the template's 313, to make room for Help at x 239, beside OK at 79 and Cancel
    // at 159.
    setFixedSize(322, 214);
    // Puts the bevel beneath every other child, so it never covers the controls it frames.
    Bevel1->lower();
    // The user may type the start of a key; what he types is never added to the list.
    ComboBox1->setEditable(true);
    ComboBox1->setInsertPolicy(QComboBox::NoInsert);
    // With no completer the typed text is not filled in from the list; OK settles what it means
    // instead.
    ComboBox1->setCompleter(nullptr);
    setMode("Find", "Select a stock to find ", "Find", kFindHelpContext);
    connect(HelpBtn, &QPushButton::clicked, this, &TFindStockDialog::HelpBtnClick);
}

void TFindStockDialog::setMode(const char *caption, const char *prompt, const char *ok, int help)
{
    setWindowTitle(caption);
    Label1->setText(prompt);
    Label1->adjustSize();
    OKBtn->setText(ok);
    helpContext_ = help;
    // helpContext_ keeps the mode's context for the Help button, and the dialog gets the same one.
    setHelpContext(*this, help);
}

void TFindStockDialog::SetAsFindStock()
{
    setMode("Find Stock", "Select a stock to find", "Find", kFindHelpContext);
}

void TFindStockDialog::SetAsOverLayStock()
{
    setMode("Overlay Stock", "Select a stock to overlay", "Overlay", kOverlayHelpContext);
}

QString TFindStockDialog::stockText() const
{
    return ComboBox1->currentText();
}

void TFindStockDialog::FormActivate()
{
    // The list is read again at each showing, so stocks_ and the box's lines match when OKBtnClick
    // looks a line up.
    stocks_ = readStockPickList(env_.dm.mainDatabase());
    fillStockLines(*ComboBox1, stocks_);
    // The last choice is selected again if it still exists; if the list got shorter, nothing is
    // selected (e.g. position 12 with 10 lines gives -1).
    ComboBox1->setCurrentIndex(chosenPosition_ < ComboBox1->count() ? chosenPosition_ : -1);
    ComboBox1->setFocus();
}

void TFindStockDialog::OKBtnClick()
{
    // -1 (nothing picked) is passed as no selection, so chooseFoundStock goes by the typed text
    // alone.
    const int selected = ComboBox1->currentIndex();
    const std::optional<int> chosen = chooseFoundStock(stocks_,
                                                       selected >= 0 ? std::optional<int>(selected)
                                                                     : std::nullopt,
                                                       toSingleByte(ComboBox1->currentText()));
    if (!chosen)
        return;
    chosenPosition_ = *chosen;
    ComboBox1->setCurrentIndex(*chosen);
    ComboBox1->setEditText(ComboBox1->itemText(*chosen));
}

void TFindStockDialog::HelpBtnClick()
{
    env_.help.showContext(helpContext_);
}

} // namespace qb::ui
