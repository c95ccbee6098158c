// The portfolio contents dialog.
#include "ui/portfolio_contents_form.h"

#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>

#include "database/data_module.h"
#include "platform/notifier.h"
#include "ui/help_key.h"
#include "ui/help_service.h"
#include "ui/text_codec.h"
#include "view/stock_pick.h"

namespace qb::ui {

TPortfolioContentsForm::TPortfolioContentsForm(const DialogEnvironment &env, QWidget *owner)
    : TOKBottomDlg(owner)
    , Label1(makeLabel(this, "Label1", "Currently Selected Portfolio", {16, 16}))
    , ComboBox1(makePickList(this, "ComboBox1", {16, 34, 290, 24}))
    , GroupBox1(new QGroupBox("Select one or more stocks and click \"Add\"", this))
    , ListBox2(new QListWidget(this))
    , Button1(new QPushButton("Add", this))
    , Button2(new QPushButton("Delete", this))
    , HelpBtn(makeHelpButton(this, {312, 312, 75, 25}))
    , env_(env)
{
    setObjectName("PortfolioContentsForm");
    setWindowTitle("Porfolio Modification");
    setFixedSize(404, 348);
    Bevel1->setGeometry(8, 8, 388, 292);
    GroupBox1->setObjectName("GroupBox1");
    GroupBox1->setGeometry(12, 40, 302, 256);
    ListBox2->setObjectName("ListBox2");
    ListBox2->setGeometry(16, 66, 290, 222);
    // Extended selection lets several stocks be added with one press of Add.
    ListBox2->setSelectionMode(QAbstractItemView::ExtendedSelection);
    Button1->setObjectName("Button1");
    Button1->setGeometry(318, 34, 75, 25);
    // Neither Add nor Delete takes Enter; Enter stays with the dialog's default button.
    Button1->setAutoDefault(false);
    Button2->setObjectName("Button2");
    Button2->setGeometry(318, 66, 75, 25);
    Button2->setAutoDefault(false);
    OKBtn->move(152, 312);
    CancelBtn->move(232, 312);
    // GroupBox1 is lowered first and Bevel1 after it, so the bevel ends at the bottom, the frame
    // above it and the list and buttons on top.
    GroupBox1->lower(); // a frame behind the list
    Bevel1->lower();
    connect(ComboBox1, &QComboBox::activated, this, &TPortfolioContentsForm::ComboBox1Change);
    connect(Button1, &QPushButton::clicked, this, &TPortfolioContentsForm::Button1Click);
    connect(Button2, &QPushButton::clicked, this, &TPortfolioContentsForm::Button2Click);
    setHelpContext(*this, kHelpContext);
    connect(HelpBtn, &QPushButton::clicked, this, &TPortfolioContentsForm::HelpBtnClick);
}

// Any position out of range, -1 included, gives an empty code, which the callers treat as no
// portfolio.
std::string TPortfolioContentsForm::portfolioCode(int position) const
{
    if (position < 0 || position >= static_cast<int>(portfolios_.size()))
        return {};
    return portfolios_[static_cast<std::size_t>(position)].code;
}

void TPortfolioContentsForm::showLines(const std::vector<std::string> &lines)
{
    ListBox2->clear();
    for (const std::string &line : lines)
        ListBox2->addItem(fromSingleByte(line));
}

// Returns to contents mode: re-reads the user portfolios, restores the remembered one and lists
// its stocks.
void TPortfolioContentsForm::ShowContents()
{
    addMode_ = false;
    ComboBox1->show();
    Label1->show();
    GroupBox1->hide();
    Button2->setEnabled(true);
    OKBtn->setEnabled(true);
    portfolios_ = UserPortfolios(env_.dm.mainDatabase());
    std::vector<std::string> descriptions;
    for (const PortfolioEntry &p : portfolios_)
        descriptions.push_back(p.description);
    fillLines(*ComboBox1, descriptions);
    // A position past the end gives -1, so portfolioCode yields an empty code for the listing.
    ComboBox1->setCurrentIndex(portfolioPosition_ < ComboBox1->count() ? portfolioPosition_ : -1);
    ComboBox1Change();
}

void TPortfolioContentsForm::ComboBox1Change()
{
    const StockPickList stocks = readPortfolioPickList(env_.dm.mainDatabase(),
                                                       portfolioCode(ComboBox1->currentIndex()));
    // keys_ runs parallel to the list: row i names the stock keys_[i].
    keys_ = stocks.keys;
    showLines(stocks.lines);
}

void TPortfolioContentsForm::Button1Click()
{
    // The first press switches to add mode and lists every stock; the press after that adds the
    // selected ones.
    if (!addMode_) {
        // The portfolio is remembered before its list is hidden, since the add step later uses it.
        portfolioPosition_ = ComboBox1->currentIndex();
        ComboBox1->hide();
        Label1->hide();
        GroupBox1->show();
        // Delete and OK are disabled in add mode, so only Add or closing leaves it.
        Button2->setEnabled(false);
        OKBtn->setEnabled(false);
        addMode_ = true;
        StockPickList stocks = readStockPickList(env_.dm.mainDatabase());
        keys_ = std::move(stocks.keys);
        showLines(stocks.lines);
        return;
    }
    const std::string code = portfolioCode(portfolioPosition_);
    std::vector<std::string> chosen;
    // Rows beyond keys_ are skipped, so the index into keys_ stays in range.
    for (int row = 0; row < ListBox2->count(); ++row)
        if (ListBox2->item(row)->isSelected() && row < static_cast<int>(keys_.size()))
            chosen.push_back(keys_[static_cast<std::size_t>(row)]);
    if (!code.empty() && !chosen.empty())
        env_.lists.AddStocksToPortfolio(code, chosen);
    // Back to contents either way, now listing the portfolio with any stocks just added.
    ShowContents();
}

void TPortfolioContentsForm::Button2Click()
{
    portfolioPosition_ = ComboBox1->currentIndex();
    const std::string code = portfolioCode(portfolioPosition_);
    if (code.empty())
        return;
    // The portfolio's stocks as they are now; the current line names one (none: the first).
    const std::string stock = readPortfolioPickList(env_.dm.mainDatabase(), code)
                                  .keyOrFirst(ListBox2->currentRow());
    if (stock.empty())
        return;
    // A non-empty code means portfolioPosition_ is within portfolios_, so this index is in range.
    std::string description = portfolios_[static_cast<std::size_t>(portfolioPosition_)].description;
    // The round trip through QString trims surrounding spaces, so "Growth   " appears in the
    // question as "Growth".
    description = toSingleByte(fromSingleByte(description).trimmed());
    // Only a Yes answer deletes; No leaves the portfolio as it is.
    if (env_.dm.notifier().question("Delete Stock from Portfolio",
                                    "Do you wish to delete '" + stock + "' from portfolio '"
                                        + description + "'",
                                    kYesNo)
        != Answer::Yes)
        return;
    env_.dm.DeleteAbbrevPfo(code, stock);
    ShowContents();
}

// A close asked for in add mode is refused and brings back the contents view; only a close from
// contents mode goes through.
void TPortfolioContentsForm::FormCloseQuery(int, bool &canClose)
{
    if (!addMode_)
        return;
    canClose = false;
    ShowContents();
}

void TPortfolioContentsForm::HelpBtnClick()
{
    env_.help.showContext(kHelpContext);
}

} // namespace qb::ui
