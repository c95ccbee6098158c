// The transaction dialog.
#include "ui/new_transaction_form.h"

#include <QApplication>
#include <QButtonGroup>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>

#include "database/data_module.h"
#include "ui/date_picker.h"
#include "ui/help_key.h"
#include "ui/help_service.h"
#include "ui/text_codec.h"
#include "view/new_transaction.h"

namespace qb::ui {

namespace {

// One row per radio button: the button's caption, the type handed to EnterTransaction, and the
// captions for Label2 to Label4.
struct TypeRow
{
    const char *item;
    TransType type;
    const char *label2, *label3, *label4;
};
// The array index equals the button id given in the constructor, so typePosition picks the row
// directly; the instalment row's empty captions belong to the two entries hidden for that type.
constexpr TypeRow kTypes[] = {
    {"Buy", TransType::Buy, "Quantity", "Unit Price", "Commission"},
    {"Dividend", TransType::Dividend, "Gross Dividend", "Imputation Credits", "Tax Deducted"},
    {"Sell", TransType::Sell, "Quantity", "Unit Price", "Commission"},
    {"Installment", TransType::Instalment, "Installment", "", ""},
};
// Index of the instalment row, the one type for which only Edit2 stays visible.
constexpr int kInstalment = 3;

} // namespace

TNewTransactionForm::TNewTransactionForm(const DialogEnvironment &env, QWidget *owner)
    : TOKBottomDlg(owner)
    , ComboBox1(makePickList(this, "ComboBox1", {16, 16, 428, 24}))
    , ComboBox2(makePickList(this, "ComboBox2", {16, 192, 428, 24}))
    , RadioGroup1(new QGroupBox("Transaction", this))
    , RadioGroup1Buttons(new QButtonGroup(this))
    , DateTimePicker1(new DatePicker(env.dm.locale(), this))
    , Label1(makeLabel(this, "Label1", "Date", {16, 52}))
    , Label2(makeLabel(this, "Label2", "Quantity", {16, 116}))
    , Label3(makeLabel(this, "Label3", "Unit Price", {160, 116}))
    , Label4(makeLabel(this, "Label4", "Commission", {304, 116}))
    , Label5(makeLabel(this, "Label5", "Portfolio to add Transaction to ", {16, 174}))
    , Edit2(makeEntry(this, "Edit2", {16, 134, 130, 24}))
    , Edit3(makeEntry(this, "Edit3", {160, 134, 130, 24}))
    , Edit4(makeEntry(this, "Edit4", {304, 134, 130, 24}))
    , ListBox1(new QListWidget(this))
    , HelpBtn(makeHelpButton(this, {305, 240, 75, 25}))
    , env_(env)
{
    setObjectName("NewTransactionForm");
    setWindowTitle("New Financial Record");
    setFixedSize(460, 274);
    // The base's frame and buttons are moved to fit this larger dialog.
    Bevel1->setGeometry(8, 8, 444, 220);
    Bevel1->lower();
    OKBtn->move(145, 240);
    CancelBtn->move(225, 240);
    DateTimePicker1->setObjectName("DateTimePicker1");
    DateTimePicker1->setGeometry(16, 70, 120, 24);
    // The date starts at today, also when a stock is preselected.
    DateTimePicker1->setDate(qtDate(env_.dm.clock().today()));
    RadioGroup1->setObjectName("RadioGroup1");
    RadioGroup1->setGeometry(160, 40, 284, 68);
    // i % 2 picks the column and i / 2 the row: for i = 3 the button lands at x 12 + 136 = 148, y
    // 20 + 22 = 42.
    for (int i = 0; i < 4; ++i) { // two columns
        auto *button = new QRadioButton(kTypes[i].item, RadioGroup1);
        button->setGeometry(12 + 136 * (i % 2), 20 + 22 * (i / 2), 124, 22);
        RadioGroup1Buttons->addButton(button, i);
    }
    // Buy starts checked, matching the Buy captions the labels were made with.
    RadioGroup1Buttons->button(0)->setChecked(true);
    // These texts mark entries the user has not touched: FormActivate compares Edit2 and Edit4
    // with them to decide whether to fill in defaults.
    Edit2->setText("Edit2");
    Edit3->setText("Edit3");
    Edit4->setText("Edit4");
    ListBox1->setObjectName("ListBox1");
    ListBox1->setGeometry(152, 16, 292, 150); // beside the date, which stays
    // The list is the progress log and stays hidden until OK swaps it in for the entries.
    ListBox1->hide();
    connect(ComboBox1, &QComboBox::activated, this, &TNewTransactionForm::ComboBox1Change);
    // idClicked fires only on a user's click, so a setChecked from code does not run
    // RadioGroup1Click.
    connect(RadioGroup1Buttons,
            &QButtonGroup::idClicked,
            this,
            &TNewTransactionForm::RadioGroup1Click);
    setHelpContext(*this, kHelpContext);
    connect(HelpBtn, &QPushButton::clicked, this, &TNewTransactionForm::HelpBtnClick);
}

void TNewTransactionForm::SetStock(const std::string &abbrevPfo)
{
    stockPosition_ = readStockPickList(env_.dm.mainDatabase()).positionOf(abbrevPfo).value_or(0);
}

// checkedId is -1 when no button is checked; clamping to 0 means Buy, so kTypes is always indexed
// in range.
int TNewTransactionForm::typePosition() const
{
    return std::max(0, RadioGroup1Buttons->checkedId());
}

// Either the entries or the log is visible, never both; the date picker and Label5 are not in this
// list, so they stay in view beside the log.
void TNewTransactionForm::setEntriesShown(bool shown)
{
    for (QWidget *w : std::initializer_list<QWidget *>{OKBtn,
                                                       CancelBtn,
                                                       HelpBtn,
                                                       Label1,
                                                       Label2,
                                                       Label3,
                                                       Label4,
                                                       RadioGroup1,
                                                       Edit2,
                                                       Edit3,
                                                       Edit4,
                                                       ComboBox1,
                                                       ComboBox2})
        w->setVisible(shown);
    ListBox1->setVisible(!shown);
}

void TNewTransactionForm::FormActivate()
{
    // Brings back the entries that an earlier OK hid, with Edit3 and Edit4 hidden again for an
    // instalment.
    setEntriesShown(true);
    DateTimePicker1->show();
    Label5->show();
    Edit3->setVisible(typePosition() != kInstalment);
    Edit4->setVisible(typePosition() != kInstalment);
    stocks_ = readStockPickList(env_.dm.mainDatabase());
    fillStockLines(*ComboBox1, stocks_);
    // A nonzero position comes from SetStock or an earlier OK; then the user's entries stay.
    // Position 0, the first stock, takes the full reset below instead.
    if (stockPosition_ != 0) {
        // A later activation keeps what the user entered.
        if (Edit2->text() == "Edit2")
            Edit2->setText("1000");
        if (Edit4->text() == "Edit4")
            Edit4->setText("0");
        // A position past the end of the refilled list gives -1, no line.
        ComboBox1->setCurrentIndex(stockPosition_ < ComboBox1->count() ? stockPosition_ : -1);
    } else {
        DateTimePicker1->setDate(qtDate(env_.dm.clock().today()));
        Edit2->setText("1000");
        Edit4->setText("0");
        ComboBox1->setCurrentIndex(0);
        RadioGroup1Buttons->button(0)->setChecked(true);
    }
    portfolios_ = UserPortfolios(env_.dm.mainDatabase());
    // The leading empty line stands for no portfolio, so a line's index is the portfolio's ordinal
    // plus one, matching SetPortfolio.
    std::vector<std::string> lines = {""};
    for (const PortfolioEntry &p : portfolios_)
        lines.push_back(p.description);
    fillLines(*ComboBox2, lines);
    ComboBox2->setCurrentIndex(portfolioPosition_ < ComboBox2->count() ? portfolioPosition_ : 0);
    // Puts the chosen stock's unit price into Edit3.
    ComboBox1Change();
}

void TNewTransactionForm::ComboBox1Change()
{
    const std::string stock = stocks_.keyOrFirst(ComboBox1->currentIndex());
    // With no stock key, Edit3 keeps its earlier text.
    if (!stock.empty())
        Edit3->setText(fromSingleByte(unitPriceEntryText(env_.dm, stock)));
}

void TNewTransactionForm::RadioGroup1Click()
{
    // typePosition is at least 0 and the button ids run 0 to 3, so the row exists.
    const TypeRow &row = kTypes[typePosition()];
    Label2->setText(row.label2);
    Label3->setText(row.label3);
    Label4->setText(row.label4);
    // Each label is resized to its new caption, for example from "Unit Price" to the longer
    // "Imputation Credits".
    for (QLabel *label : {Label2, Label3, Label4})
        label->adjustSize();
    Edit3->setVisible(typePosition() != kInstalment);
    Edit4->setVisible(typePosition() != kInstalment);
}

bool TNewTransactionForm::EntriesPass()
{
    // Only the date is checked before OK goes ahead; the amounts go to EnterTransaction as text.
    return checkDateFields(env_.dm.notifier(),
                           env_.dm.locale(),
                           {dateField("Date", *DateTimePicker1)});
}

void TNewTransactionForm::OKBtnClick()
{
    // The date is read before the entries are hidden.
    const QDate date = DateTimePicker1->date();
    // The log is shown before writing starts, so each progress line appears while the transaction
    // is entered.
    setEntriesShown(false);
    // Both positions are remembered before the empty-list return, so the next activation still
    // preselects them.
    stockPosition_ = ComboBox1->currentIndex();
    portfolioPosition_ = ComboBox2->currentIndex();
    // With no stocks nothing is entered; the next FormActivate shows the entries again.
    if (stocks_.keys.empty())
        return;
    const int portfolio = portfolioPosition_ - 1; // the first line is no portfolio
    TransactionEntries entries;
    entries.abbrevPfo = stocks_.keyOrFirst(stockPosition_);
    entries.type = kTypes[typePosition()].type;
    entries.date = dayNumberOf(date);
    entries.entry2 = toSingleByte(Edit2->text());
    entries.entry3 = toSingleByte(Edit3->text());
    entries.entry4 = toSingleByte(Edit4->text());
    // The bounds check also covers a list that changed since FormActivate; out of range leaves
    // portfolioCode at its default.
    if (portfolio >= 0 && portfolio < static_cast<int>(portfolios_.size()))
        entries.portfolioCode = portfolios_[static_cast<std::size_t>(portfolio)].code;
    // The callback runs once per progress line.
    EnterTransaction(env_.dm, env_.lists, entries, [this](std::string_view line) {
        ListBox1->addItem(fromSingleByte(line));
        // Repaints the log after each line while keeping clicks and keys away from the
        // half-finished dialog.
        QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    });
}

void TNewTransactionForm::HelpBtnClick()
{
    // Uses the same context that the constructor set on the dialog.
    env_.help.showContext(kHelpContext);
}

} // namespace qb::ui
