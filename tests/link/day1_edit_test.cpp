// The Day1 dialogs' work: the list and group a node value opens on (groups by their own numbers, also
// with gaps among the names), the group box, the preset date of each kind of list, the writes of OK
// in one transaction, and the one-stock dialog.
#include <gtest/gtest.h>

#include <cmath>

#include "database/module_fixture_support.h"
#include "database/schema.h"
#include "link/day1_edit.h"
#include "view/findex.h"

namespace qb {
namespace {

class ViewHooks final : public DataModuleHooks
{
public:
    void ReDisplayTreeView(TQuillbarrowDataModule &) override { ++redisplays; }
    int redisplays = 0;
};

// Lists in code order (PFOINDEX): 1ZNZSE (15), ASX (1), EMPTY (13), NZSE (2, groups 1 and 3 named),
// OI (14), P001 (12), ZDELISTED (3).
class Day1EditTest : public test::ModuleFixture
{
public:
    Day1EditTest()
    {
        hooks = &views;
        restart();
        addList(12, "P001", ServiceKind::UserPortfolio, "My shares");
        addList(13, "EMPTY", ServiceKind::UserPortfolio, "Nothing yet");
        addList(14, "OI", ServiceKind::OtherInvestments, "House");
        addList(15, "1ZNZSE", ServiceKind::Delisted, "Delisted New Zealand Stock Exchange");
        db().exec("UPDATE PFOList SET DESCBIT1 = 'Banks', DESCBIT3 = 'Miners' WHERE CODE = 'NZSE'");
        addStock("NZSE", "AIR");
        addStock("NZSE", "FBU");
        addStock("NZSE", "WHS");
        addStock("ASX", "BHP");
        addStock("OI", "AAA");
        addStock("1ZNZSE", "OLD");
        addContent("P001", "WHSNZSE");
        addContent("P001", "BHPASX");
        db().exec("UPDATE mainPFO SET BIT3 = 1 WHERE ABBREVPFO IN ('FBUNZSE', 'WHSNZSE')");
        setDays();
    }

    void setDays()
    {
        for (const auto &[key, day] :
             std::vector<std::pair<const char *, double>>{{"AAAOI", 44000},
                                                          {"AIRNZSE", 45001.5},
                                                          {"FBUNZSE", 45002},
                                                          {"WHSNZSE", 45003},
                                                          {"BHPASX", 45004},
                                                          {"OLD1ZNZSE", 45005}})
            setDay1(key, day);
    }

    void setDay1(const std::string &key, DayNumber day)
    {
        Statement(db(), "UPDATE mainPFO SET DAY1 = :d WHERE ABBREVPFO = :k")
            .bind(":d", Value(day))
            .bind(":k", Value(key))
            .run();
    }
    std::string day1s() { return rows("SELECT ABBREVPFO, DAY1 FROM mainPFO ORDER BY ABBREVPFO"); }

    ViewHooks views;
    const DayNumber now = clock.now();
};

TEST_F(Day1EditTest, OpensOnTheListAndGroupOfTheNodeValue)
{
    Day1Edit edit(*dm);
    EXPECT_EQ(edit.picker, std::floor(now) - 84);
    EXPECT_EQ(edit.entryTexts(),
              (std::vector<std::string>{"All stocks",
                                        "Delisted New Zealand Stock Exchange",
                                        "Australian Stock Exchange",
                                        "Nothing yet",
                                        "New Zealand Stock Exchange",
                                        "House",
                                        "My shares",
                                        "Delisted Stocks"}));

    // Group 3 is the second name: the item carries its own number.
    edit.SetPortfolioNode(encodeFIndex(2, 3)); // NZSE
    EXPECT_EQ(edit.SelectedEntry, 4);
    EXPECT_EQ(edit.SelectedGroup, 3);
    ASSERT_TRUE(edit.groupBoxShown());
    ASSERT_EQ(edit.groupChoices().size(), 3u);
    EXPECT_EQ(edit.groupChoices()[2].number, 3);
    EXPECT_EQ(edit.groupChoices()[2].name, "Miners");
    EXPECT_EQ(edit.groupItem, 2);
    EXPECT_EQ(edit.picker, 45002); // FBU, the first of group 3

    // 12.03 as the float stores it, a little below: list 12, group 3; no group names, no box.
    edit.SetPortfolioNode(12.03f);
    EXPECT_EQ(edit.selectedList()->code, "P001");
    EXPECT_EQ(edit.SelectedGroup, 3);
    EXPECT_FALSE(edit.groupBoxShown());
    EXPECT_TRUE(edit.groupChoices().empty());
    EXPECT_EQ(edit.groupItem, -1);

    // A whole part that names no list, 0 among them: "All stocks", the group as it was.
    for (const float value : {99.01f, 0.0f}) {
        edit.SetPortfolioNode(value);
        EXPECT_EQ(edit.SelectedEntry, 0);
        EXPECT_EQ(edit.selectedList(), nullptr);
        EXPECT_EQ(edit.SelectedGroup, 3);
        EXPECT_FALSE(edit.groupBoxShown());
    }

    // Refilled by the program the group stays; chosen by the user another list starts whole.
    edit.ComboBox1Change(4);
    EXPECT_EQ(edit.groupItem, 2);
    edit.chooseEntry(2);
    edit.chooseEntry(4);
    EXPECT_EQ(edit.SelectedGroup, 0);
    EXPECT_EQ(edit.groupItem, 0);
}

TEST_F(Day1EditTest, PresetDateAndWhatOkWritesForEachKindOfList)
{
    struct Case
    {
        const char *name;
        float node;
        int groupItem; // -2: as opened
        DayNumber preset;
        std::string written; // the keys that take the new day
    };
    const DayNumber noStock = now - 150;
    const std::vector<Case> cases = {
        {"all stocks: preset from the services' stocks, every row written",
         0.0f,
         -2,
         45001.5,
         "AAAOI,AIRNZSE,BHPASX,FBUNZSE,OLD1ZNZSE,WHSNZSE"},
        {"a service's group", encodeFIndex(2, 3), -2, 45002, "FBUNZSE,WHSNZSE"},
        {"opened on a group, the whole service chosen",
         encodeFIndex(2, 3),
         0,
         45001.5,
         "AIRNZSE,FBUNZSE,WHSNZSE"},
        {"a service without group names", 1.0f, -2, 45004, "BHPASX"},
        {"a portfolio", 12.0f, -2, 45004, "BHPASX,WHSNZSE"},
        {"an empty list", 13.0f, -2, noStock, ""},
        // Its preset looks in the portfolio contents, which hold none of its stocks.
        {"the delisted list", 15.0f, -2, noStock, "OLD1ZNZSE"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        setDays();
        Day1Edit edit(*dm);
        edit.SetPortfolioNode(c.node);
        if (c.groupItem != -2) {
            edit.groupItem = c.groupItem;
            edit.SetDefaultDate();
        }
        EXPECT_EQ(edit.picker, c.preset);

        edit.picker = 46000.75; // OK takes the day only
        views.redisplays = 0;
        edit.OKBtnClick();
        EXPECT_TRUE(notifier.messages().empty());
        EXPECT_EQ(views.redisplays, 1);
        EXPECT_EQ(rows("SELECT group_concat(ABBREVPFO) FROM (SELECT ABBREVPFO FROM mainPFO WHERE "
                       "DAY1 = 46000 ORDER BY ABBREVPFO)"),
                  (c.written.empty() ? "NULL" : c.written) + ";");
    }
}

TEST_F(Day1EditTest, AFailureOnTheWayWritesNothing)
{
    db().exec("CREATE TRIGGER refuse BEFORE UPDATE OF DAY1 ON mainPFO WHEN NEW.ABBREVPFO = "
              "'WHSNZSE' BEGIN SELECT RAISE(ABORT, 'refused'); END");
    const std::string before = day1s();
    Day1Edit edit(*dm);
    edit.SetPortfolioNode(12.0f); // BHPASX is written before WHSNZSE fails
    edit.OKBtnClick();
    EXPECT_EQ(day1s(), before);
    ASSERT_EQ(messages().size(), 1u);
    EXPECT_EQ(messages()[0].rfind("Change Day 1: Exception type ", 0), 0u) << messages()[0];
    EXPECT_EQ(views.redisplays, 0);
}

TEST_F(Day1EditTest, OneStock)
{
    setDay1("AIRNZSE", 45001.25);
    Day1StockEdit edit(*dm);
    EXPECT_EQ(edit.picker, now);
    EXPECT_TRUE(edit.SetStock("AIRNZSE"));
    EXPECT_EQ(edit.picker, 45001.25);
    Statement(db(), "UPDATE mainPFO SET DESCRIP = 'Air New Zealand' WHERE ABBREVPFO = 'AIRNZSE'")
        .run();
    EXPECT_TRUE(edit.SetStock("AIRNZSE"));
    EXPECT_EQ(edit.text,
              "Modify AIRNZSE Air New Zealand so that the next time the Quillbarrow server is "
              "telephoned data from the date is collected for this stock");
    edit.pickDay(46000); // the day picked, the preset's time of day kept
    EXPECT_TRUE(edit.OKBtnClick());
    EXPECT_EQ(rows("SELECT DAY1 FROM mainPFO WHERE ABBREVPFO = 'AIRNZSE'"), "46000.25;");

    const std::string before = day1s();
    Day1StockEdit unknown(*dm);
    EXPECT_FALSE(unknown.SetStock("NONE"));
    EXPECT_EQ(unknown.text, "Stock");
    EXPECT_EQ(unknown.picker, now);
    EXPECT_FALSE(unknown.OKBtnClick());
    EXPECT_EQ(day1s(), before);

    db().exec("CREATE TRIGGER refuse BEFORE UPDATE ON mainPFO BEGIN SELECT RAISE(ABORT, "
              "'refused'); END");
    EXPECT_FALSE(edit.OKBtnClick());
    ASSERT_EQ(messages().size(), 1u);
    EXPECT_EQ(messages()[0].rfind("Error Writing Day1 Date: Exception type ", 0), 0u);
    EXPECT_TRUE(notifier.messages().front().kind == MessageKind::Error);
}

} // namespace
} // namespace qb
