// The portfolio contents dialog: its two modes, adding without doubling a held stock, leaving add mode
// by any close, deleting the current or first stock, and its pictures.
#include "ui/portfolio_contents_form.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QGroupBox>
#include <QListWidget>
#include <QPushButton>
#include <QTest>

#include "dialog_support.h"

namespace qb::ui {
namespace {

// The three portfolios' codes sort differently from their insertion order; one name is padded with
// spaces and one portfolio holds nothing.
class PortfolioContentsFormTest : public test::DialogFixture
{
protected:
    void SetUp() override
    {
        db().exec("DELETE FROM PFOList");
        addList(1, "ASX", 1);
        // The padded name shows the combo keeping the spaces while the delete question trims them.
        addList(2, "P002", -2, "  Mine  ");
        addList(3, "P001", -2, "Other"); // code order puts it first
        addList(4, "P003", -2, "Empty");
        addStock("ASX", "AAA", "Aardvark Holdings");
        addStock("ASX", "BBB", "Bison Mining");
        addStock("ASX", "CCC", "Caribou Energy");
        addContent("P002", "AAAASX");
        addContent("P002", "CCCASX");
        addContent("P001", "BBBASX");
    }
    // Returns the portfolio's stock codes in order, each followed by a semicolon.
    std::string contents(const char *code)
    {
        return rows(std::string("SELECT ABBREVPFO FROM PFO WHERE PFO = '") + code
                    + "' ORDER BY ABBREVPFO");
    }
};

TEST_F(PortfolioContentsFormTest, ShowsThePortfolioOfTheOrdinal)
{
    TPortfolioContentsForm form(env);
    // Ordinal 1 in code order is P002, Mine; this combo has no blank first item.
    form.SetPortfolio(1);
    showAndShoot(form, "portfolio-contents");
    EXPECT_EQ(form.windowTitle(), "Porfolio Modification");
    EXPECT_FALSE(form.addMode());
    EXPECT_EQ(form.ComboBox1->count(), 3);
    EXPECT_EQ(form.ComboBox1->currentText(), "  Mine  ");
    EXPECT_EQ(test::lines(*form.ListBox2),
              (QStringList{"AAAASX Aardvark Holdings", "CCCASX Caribou Energy"}));
    // Contents mode hides the add group box and leaves OK enabled.
    EXPECT_FALSE(form.GroupBox1->isVisible());
    EXPECT_TRUE(form.OKBtn->isEnabled());

    // Picking another portfolio reloads the list with its contents.
    test::pick(*form.ComboBox1, 0);
    EXPECT_EQ(test::lines(*form.ListBox2), (QStringList{"BBBASX Bison Mining"}));
    QTest::mouseClick(form.HelpBtn, Qt::LeftButton);
    EXPECT_EQ(helpContexts, (std::vector<int>{23}));
}

TEST_F(PortfolioContentsFormTest, AddModeAddsTheChosenStocksOnce)
{
    TPortfolioContentsForm form(env);
    form.SetPortfolio(1);
    form.show();
    // Button1 switches to add mode: the list shows every stock, and OK and Button2 are disabled.
    QTest::mouseClick(form.Button1, Qt::LeftButton);
    ASSERT_TRUE(form.addMode());
    EXPECT_FALSE(form.ComboBox1->isVisible());
    EXPECT_TRUE(form.GroupBox1->isVisible());
    EXPECT_FALSE(form.OKBtn->isEnabled());
    EXPECT_FALSE(form.Button2->isEnabled());
    EXPECT_EQ(test::lines(*form.ListBox2).size(), 3);
    showAndShoot(form, "portfolio-contents-add");

    form.ListBox2->item(0)->setSelected(true); // held already
    form.ListBox2->item(1)->setSelected(true);
    // Pressing Button1 again adds the selected stocks, skips one the portfolio already holds
    // without a message, and returns to contents.
    QTest::mouseClick(form.Button1, Qt::LeftButton);
    EXPECT_FALSE(form.addMode());
    // BBBASX is the only new row; AAAASX is not doubled.
    EXPECT_EQ(contents("P002"), "AAAASX;BBBASX;CCCASX;");
    EXPECT_EQ(form.ComboBox1->currentText(), "  Mine  ");
    EXPECT_EQ(test::lines(*form.ListBox2).size(), 3);
    EXPECT_TRUE(messages().empty());
}

TEST_F(PortfolioContentsFormTest, NoPortfolioMeansNothingToAddTo)
{
    TPortfolioContentsForm form(env);
    // -1 selects no portfolio, leaving the combo with no current item and the list empty.
    form.SetPortfolio(-1);
    form.show();
    EXPECT_EQ(form.ComboBox1->currentIndex(), -1);
    EXPECT_EQ(form.ListBox2->count(), 0);
    QTest::mouseClick(form.Button1, Qt::LeftButton);
    // Add mode still lists every stock, so item 2 exists, but with no portfolio nothing is
    // written.
    form.ListBox2->item(2)->setSelected(true);
    QTest::mouseClick(form.Button1, Qt::LeftButton);
    // 3 is the count of contents rows made in SetUp.
    EXPECT_EQ(rows("SELECT COUNT(*) FROM PFO"), "3;");
    QTest::mouseClick(form.Button2, Qt::LeftButton); // Delete: no portfolio, no question
    EXPECT_TRUE(notifier.messages().empty());
}

TEST_F(PortfolioContentsFormTest, EveryCloseInAddModeReturnsToTheContents)
{
    TPortfolioContentsForm form(env);
    form.SetPortfolio(0);
    // The Cancel entry ignores its dialog argument and uses the form captured by reference.
    const std::vector<std::pair<const char *, std::function<int(QDialog &)>>> closes = {
        {"Cancel",
         [&](QDialog &) {
             form.CancelBtn->click();
             return form.result();
         }},
        {"Escape", [](QDialog &d) { return test::pressKey(d, Qt::Key_Escape); }},
        {"close box", [](QDialog &d) { return test::closeBox(d); }},
    };
    for (const auto &[name, close] : closes) {
        SCOPED_TRACE(name);
        // -1 is a result no close sets, so finding it afterwards shows the dialog was not
        // finished.
        form.setResult(-1);
        form.show();
        QTest::mouseClick(form.Button1, Qt::LeftButton);
        ASSERT_TRUE(form.addMode());
        form.ListBox2->item(2)->setSelected(true);
        // In add mode a close only leaves add mode: the dialog stays open and the list returns to
        // Other's single stock.
        close(form);
        EXPECT_TRUE(form.isVisible());
        EXPECT_EQ(form.result(), -1);
        EXPECT_FALSE(form.addMode());
        EXPECT_EQ(test::lines(*form.ListBox2), (QStringList{"BBBASX Bison Mining"}));
    }
    EXPECT_EQ(rows("SELECT COUNT(*) FROM PFO"), "3;");
    // Back in contents mode, Cancel really closes and rejects.
    form.CancelBtn->click();
    EXPECT_FALSE(form.isVisible());
    EXPECT_EQ(form.result(), QDialog::Rejected);
}

TEST_F(PortfolioContentsFormTest, DeleteAsksAboutTheCurrentOrFirstStock)
{
    TPortfolioContentsForm form(env);
    form.SetPortfolio(1);
    form.show();
    notifier.script({Answer::No});
    QTest::mouseClick(form.Button2, Qt::LeftButton); // no current line: the first stock
    ASSERT_EQ(messages().size(), 1u);
    // The question uses the trimmed name 'Mine'; answering No deletes nothing.
    EXPECT_EQ(messages()[0],
              "Delete Stock from Portfolio: Do you wish to delete 'AAAASX' from portfolio 'Mine'");
    EXPECT_EQ(contents("P002"), "AAAASX;CCCASX;");

    notifier.script({Answer::Yes});
    // With a current row, that row's stock is the one asked about.
    form.ListBox2->setCurrentRow(1);
    QTest::mouseClick(form.Button2, Qt::LeftButton);
    EXPECT_EQ(messages().back(),
              "Delete Stock from Portfolio: Do you wish to delete 'CCCASX' from portfolio 'Mine'");
    EXPECT_EQ(contents("P002"), "AAAASX;");
    // The list is reloaded after the delete.
    EXPECT_EQ(test::lines(*form.ListBox2), (QStringList{"AAAASX Aardvark Holdings"}));

    // An empty portfolio: nothing to ask about.
    notifier.clear();
    // Index 2 is Empty, which holds no stocks, so Delete asks nothing.
    test::pick(*form.ComboBox1, 2);
    QTest::mouseClick(form.Button2, Qt::LeftButton);
    EXPECT_TRUE(messages().empty());
}

} // namespace
} // namespace qb::ui
