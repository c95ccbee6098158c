// The grids' models over real tables: a query's cells as the grids show them, and transactions known
// by their INDEX through edits, refusals and changes made elsewhere.
#include <gtest/gtest.h>

#include "database/module_fixture_support.h"
#include "platform/database.h"
#include "platform/query.h"
#include "ui/view/indexed_table_model.h"
#include "ui/view/query_model.h"

namespace qb::ui {
namespace {

class GridModelsTest : public qb::test::ModuleFixture
{
protected:
    void SetUp() override
    {
        addTransaction("AAAASX", "B", dayNumberFromDate(2024, 3, 5), 100, 2.0, 30);
        addTransaction("AAAASX", "S", dayNumberFromDate(2024, 3, 1), 40, 2.255);
        addTransaction("AAAASX", "B", dayNumberFromDate(2024, 3, 1), 10, 1.5);
        addTransaction("BBBASX", "D", dayNumberFromDate(2024, 2, 1), 0, 12.5);
    }

    static QString cell(const QAbstractItemModel &model, int row, int column)
    {
        return model.index(row, column).data().toString();
    }
    // Every row's shown cells, "a|b|c;" each.
    static std::string shown(const QAbstractItemModel &model)
    {
        std::string out;
        for (int row = 0; row < model.rowCount(); ++row) {
            for (int column = 0; column < model.columnCount(); ++column) {
                if (column > 0)
                    out += '|';
                out += cell(model, row, column).toStdString();
            }
            out += ";";
        }
        return out;
    }
};

TEST_F(GridModelsTest, AQueryShowsDatesMoneyWholeNumbersTextAndNulls)
{
    Query query(db(),
                "SELECT TRNDATE, BOUGHTFOR, UNITPRICE, QUANTITY, ABBREVPFO, DIVIDEND FROM Trans "
                "ORDER BY \"INDEX\"");
    query.Open();
    QueryModel model(LocaleFormat{});
    model.show(query);
    EXPECT_EQ(shown(model),
              "05/03/2024|230.00|2.00|100|AAAASX|;"
              "01/03/2024|0.00|2.255|40|AAAASX|;"
              "01/03/2024|15.00|1.50|10|AAAASX|;"
              "01/02/2024|0.00|||BBBASX|12.50;");
    EXPECT_EQ(model.headerData(1, Qt::Horizontal).toString(), "BOUGHTFOR");
    // The stored value behind the text.
    EXPECT_EQ(model.index(0, 0).data(Qt::EditRole).toDouble(), dayNumberFromDate(2024, 3, 5));
    EXPECT_FALSE(model.index(3, 3).data(Qt::EditRole).isValid());

    // Chosen columns in any letter case, headed as given; one the query lacks stays empty.
    model.show(query, {"AbbrevPfo", "Quantity", "Missing"});
    EXPECT_EQ(model.columnCount(), 3);
    EXPECT_EQ(model.headerData(0, Qt::Horizontal).toString(), "AbbrevPfo");
    EXPECT_EQ(cell(model, 1, 0) + cell(model, 1, 1) + cell(model, 1, 2), "AAAASX40");

    // A query filled again with fewer fields leaves no cell reading past them before show().
    query.SetSql("SELECT ABBREVPFO FROM Trans");
    query.Open();
    EXPECT_EQ(cell(model, 0, 1), "");
    model.clear();
    EXPECT_EQ(model.rowCount(), 0);
}

TEST_F(GridModelsTest, TransactionsAreKnownByIndexThroughEditsAndOutsideChanges)
{
    IndexedTableModel model(LocaleFormat{});
    std::vector<std::string> edits;
    const auto show = [&] {
        model.show(db(),
                   {"Trans",
                    "ABBREVPFO = :k",
                    {{"k", Value("AAAASX")}},
                    "TRNDATE",
                    {"TrnDate", "Quantity", "UnitPrice"},
                    "INDEX",
                    {"TRANSTYPE"}});
    };
    show();
    // In date order; the two rows of one date stay apart by their INDEX.
    EXPECT_EQ(shown(model), "01/03/2024|40|2.255;01/03/2024|10|1.50;05/03/2024|100|2.00;");
    EXPECT_EQ(model.rowKey(0), 2);
    EXPECT_EQ(model.rowKey(1), 3);
    EXPECT_EQ(model.value(1, "transtype"), Value("B"));
    EXPECT_EQ(model.rowOfKey(1), 2);
    EXPECT_EQ(model.rowOfKey(4), -1); // another stock's
    // Without an editor nothing can be typed over.
    EXPECT_FALSE(model.flags(model.index(0, 1)) & Qt::ItemIsEditable);
    EXPECT_FALSE(model.setData(model.index(0, 1), "50"));

    // The editor gets the row's INDEX, the column as the grid names it and the typed text; a refusal
    // changes nothing, a stored edit shows at once.
    model.setEditor([&](std::int64_t index, const std::string &column, const std::string &text) {
        edits.push_back(std::to_string(index) + " " + column + " " + text);
        if (text == "bad")
            return false;
        Statement(db(), "UPDATE Trans SET QUANTITY = :q WHERE \"INDEX\" = :i")
            .bind(":q", Value(static_cast<std::int64_t>(std::stoll(text))))
            .bind(":i", Value(index))
            .run();
        return true;
    });
    EXPECT_TRUE(model.flags(model.index(0, 1)) & Qt::ItemIsEditable);
    EXPECT_EQ(model.index(1, 1).data(Qt::EditRole).toString(), "10");
    EXPECT_FALSE(model.setData(model.index(1, 1), "bad"));
    EXPECT_TRUE(model.setData(model.index(1, 1), "200"));
    EXPECT_EQ(edits, (std::vector<std::string>{"3 Quantity bad", "3 Quantity 200"}));
    EXPECT_EQ(shown(model), "01/03/2024|40|2.255;01/03/2024|200|1.50;05/03/2024|100|2.00;");

    // A row deleted elsewhere goes at the next reload; the others keep their keys.
    Statement(db(), "DELETE FROM Trans WHERE \"INDEX\" = 2").run();
    model.reload();
    EXPECT_EQ(model.rowCount(), 2);
    EXPECT_EQ(model.rowOfKey(3), 0);
    EXPECT_EQ(model.rowOfKey(2), -1);

    // A field the table lacks shows nothing and is reported.
    EXPECT_THROW(model.show(db(), {"Trans", "1 = 1", {}, "TRNDATE", {"Nope"}, "INDEX", {}}),
                 DatabaseError);
    EXPECT_EQ(model.rowCount(), 0);
}

} // namespace
} // namespace qb::ui
