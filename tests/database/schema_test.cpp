// The table layouts as stored, and the code sets.
#include "database/schema.h"

#include <gtest/gtest.h>

#include "analysis/stock_price_table.h"
#include "platform/database.h"
#include "temp_dir.h"

namespace qb {
namespace {

// Each layout is created in an empty database and read back, and the read-back definition must be
// equal. The field counts are pinned, so adding or dropping a field fails here.
TEST(Schema, LayoutsAreStoredAsDefined)
{
    test::TempDir dir;
    Database db(dir / "Quillbarrow.db");
    struct Case
    {
        TableDef def;
        std::size_t fields;
    };
    const Case cases[] = {{mainPfoTableDef(), 110},
                          {pfoListTableDef(), 74},
                          {pfoTableDef(), 43},
                          {stockTableDef(), 28},
                          {transTableDef(), 20},
                          {livePfoTableDef(), 12},
                          {smsTableDef(), 11},
                          {stockPriceTableDef(), 32}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.def.name);
        EXPECT_EQ(c.def.fields.size(), c.fields);
        createTable(db, c.def);
        EXPECT_EQ(readTableDef(db, c.def.name), c.def);
    }
    const TableDef main = mainPfoTableDef();
    // Names are pinned at fixed positions, so a field moved within a layout fails even when the
    // count stays the same. The stock price index constants must name the fields they point at.
    EXPECT_EQ(main.fields[22].name, "fBoHShort");
    EXPECT_EQ(main.fields[76].name, "CALCD");
    EXPECT_EQ(main.fields[77].name, "BIT1");
    EXPECT_EQ(main.fields[109].name, "UPDATED");
    EXPECT_EQ(pfoListTableDef().fields[41].name, "SERVICE");
    EXPECT_EQ(pfoListTableDef().fields[73].name, "D32PARENT");
    EXPECT_EQ(pfoTableDef().fields[42].name, "FBIT32");
    EXPECT_EQ(stockPriceTableDef().fields[spBOLONG].name, "BOLONG");
    EXPECT_EQ(stockPriceTableDef().fields[spCDSHORT].name, "CDSHORT");
}

TEST(Schema, CodeSets)
{
    EXPECT_EQ(transTypeFromCode("B"), TransType::Buy);
    EXPECT_EQ(transTypeFromCode("I"), TransType::Instalment);
    // Unknown and empty codes give no type rather than a default.
    EXPECT_EQ(transTypeFromCode("X"), std::nullopt);
    EXPECT_EQ(transTypeFromCode(""), std::nullopt);
    EXPECT_EQ(smsStatusText(0), "Upload Required");
    EXPECT_EQ(smsStatusText(2), "Delete Upload Reqd");
    EXPECT_EQ(smsStatusText(4), "Waiting Confirm");
    // Codes past either end of 0 to 4 give "Unknown".
    EXPECT_EQ(smsStatusText(5), "Unknown");
    EXPECT_EQ(smsStatusText(-1), "Unknown");
}

} // namespace
} // namespace qb
