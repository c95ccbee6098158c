// The conditions-of-use dialog and its text.
#include "ui/disclaimer_form.h"

#include <QFrame>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextDocument>
#include <QVBoxLayout>

#include "ui/help_key.h"
#include "ui/help_service.h"

namespace qb::ui {

namespace {

// The conditions as plain text, with a blank line between paragraphs; the memo shows them
// word-wrapped, with no horizontal scroll bar.
const char *const kConditions
    = "Liability of Orvelle Systems Ltd.\n"
      "\n"
      "1. Orvelle Systems Ltd is not liable for any loss or damage of any kind, including "
      "consequential loss, that arises from the use of this software.\n"
      "\n"
      "2. Every warranty is excluded, except a warranty that a statute implies and does not allow "
      "to "
      "be excluded. Liability for a breach of such a term is limited, at the choice of Orvelle "
      "Systems "
      "Ltd, to replacing the software or to paying the cost of replacing it.\n"
      "\n"
      "3. Used properly, the software performs to its published specifications. The only remedy "
      "under this warranty is replacement software, supplied within a reasonable time.\n"
      "\n"
      "4. The customer has not relied on any representation that is not stated in the published "
      "documents of Orvelle Systems Ltd.\n"
      "\n"
      "5. The software cannot replace the customer's own judgement. Its buy and sell "
      "recommendations carry no more weight than any other share tip, and every trade made on them "
      "is at the customer's sole risk.\n"
      "\n"
      "6. The customer must test the software and check it for viruses before using it.\n"
      "\n"
      "7. The stock and equity information that the software uses must come from the designated "
      "data supplier. Orvelle Systems Ltd and the supplier disclaim any error in information "
      "produced by the stock exchange or by the telephone network.\n";

} // namespace

TDisclaimerForm::TDisclaimerForm(HelpService &help, QWidget *owner)
    : TOKBottomDlg(owner)
    , HelpBtn(new QPushButton("&Help", this))
    , Panel1(new QFrame(this))
    , Memo1(new QPlainTextEdit(Panel1))
    , help_(help)
{
    setObjectName("DisclaimerForm");
    setWindowTitle("Conditions Of Use");
    // The fixed size replaces the template's 313 by 214, so the bevel and buttons below are
    // resized and moved to fit the larger client area.
    setFixedSize(576, 421);
    // The bevel keeps the template's position at (8, 8) and only grows, to 8..497 across and
    // 8..377 down.
    Bevel1->resize(489, 369);
    OKBtn->setText("Accept");
    OKBtn->move(170, 388);
    CancelBtn->setText("Decline");
    // Accept, Decline and Help sit 80 apart at y 388 (75 wide with a 5 gap: 170, 250, 330), just
    // below the bevel.
    CancelBtn->move(250, 388);
    HelpBtn->setObjectName("HelpBtn");
    HelpBtn->setGeometry(330, 388, 75, 25);
    // As it is not auto-default, the focus on Help does not take Enter away from Accept.
    HelpBtn->setAutoDefault(false);
    // The dialog carries the same help context that the Help button shows.
    setHelpContext(*this, kHelpContext);
    connect(HelpBtn, &QPushButton::clicked, this, &TDisclaimerForm::HelpBtnClick);
    Panel1->setObjectName("Panel1");
    // The panel runs from 0 to 569 across, wider than the bevel, and lies over it because it is
    // made later; the layout makes the memo fill it with no margin.
    Panel1->setGeometry(0, 8, 569, 369);
    Memo1->setObjectName("Memo1");
    Memo1->setReadOnly(true);
    Memo1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The margin of 8 keeps the text off the panel's edges, since the layout adds none.
    Memo1->document()->setDocumentMargin(8);
    Memo1->setPlainText(kConditions);
    auto *layout = new QVBoxLayout(Panel1);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(Memo1);
    // The template's tab chain ends at Cancel; this puts Help after it.
    setTabOrder(CancelBtn, HelpBtn);
}

void TDisclaimerForm::HelpBtnClick()
{
    help_.showContext(kHelpContext);
}

} // namespace qb::ui
