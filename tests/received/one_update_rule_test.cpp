// The stock view's update (AddToStock1IfReqd) and the background worker bring a stock up to date by one
// rule: for each state of its CALCD, state files and pending list, both take the same way and leave the
// same table, state files and row of the main stock list.
#include <gtest/gtest.h>

#include <fstream>

#include "analysis/stock_price_table.h"
#include "database/stock_fixture_support.h"
#include "database/stock_summary.h"
#include "platform/database.h"
#include "received/background_worker.h"

namespace qb {
namespace {

using test::fileBytes;

// What a stock's update leaves: its table's rows, its state files and its row of the main stock list
// (the fields an update writes).
struct UpdateOutcome
{
    // Every row of the stock's table in order, so the two callers' tables must match value for
    // value.
    std::vector<std::vector<Value>> rows;
    // The raw bytes of the stock's two state files; a file that is missing or removed reads as
    // whatever fileBytes returns for it, which is the same for both stocks of a case.
    std::vector<std::uint8_t> tdf, qb;
    // The main list's CALCD, RECDATE, DAY1 and PRICE, then every signal field and every value
    // field, in the order outcomeOf selects them.
    std::vector<Value> mainRow;
    bool operator==(const UpdateOutcome &) const = default;
};

class OneUpdateRuleTest : public test::StockFixture
{
protected:
    // Reads the table, both state files and the key's row of mainPFO, so that an outcome taken
    // before an update and after it, or from each caller's stock, can be compared with one ==.
    UpdateOutcome outcomeOf(const std::string &key)
    {
        std::string sql = "SELECT CALCD, RECDATE, DAY1, PRICE";
        for (const char *field : kSummarySignalFields)
            sql += std::string(", ") + field;
        for (const char *field : kSummaryValueFields)
            sql += std::string(", ") + field;
        Statement row(db(), sql + " FROM mainPFO WHERE ABBREVPFO = ?1");
        row.bind(1, Value(key));
        // Steps onto the key's row of mainPFO, whose columns are read below.
        EXPECT_TRUE(row.step());
        UpdateOutcome outcome{tableRows(key),
                              fileBytes(filesOf(key).tdf),
                              fileBytes(filesOf(key).qb),
                              {}};
        // Four fixed columns plus one signal field and one value field per technique: with three
        // techniques that would be 4 + 2 * 3 = 10 columns, exactly those the SELECT above listed.
        for (int i = 0; i < 4 + 2 * static_cast<int>(kTechniqueCount); ++i)
            outcome.mainRow.push_back(row.column(i));
        return outcome;
    }
};

TEST_F(OneUpdateRuleTest, BothCallersTakeTheSameWayAndLeaveTheSameBytes)
{
    const std::vector<PriceFileRow> days = test::realHistory("asx/ANZ.csv", 80);
    const std::span<const PriceFileRow> all(days);
    struct Case
    {
        const char *name;
        // Any other value that differs from kStateFileVersion is written over the first byte of
        // the .tdf.
        int tdfVersion; // 0: no .tdf
        bool pending;
        bool calcd;
        bool qb;
        UpdatePath path;
        WorkerStockPath workerPath;
    } cases[] = {
        {"no .tdf, calculated",
         0,
         false,
         true,
         true,
         UpdatePath::AlreadyCalculated,
         WorkerStockPath::Skipped},
        {"no .tdf, not calculated",
         0,
         false,
         false,
         true,
         UpdatePath::NothingPending,
         WorkerStockPath::MarkedCalculated},
        {"no saved states",
         5,
         false,
         true,
         false,
         UpdatePath::FullRecalculation,
         WorkerStockPath::FullRecalculation},
        {"this version, nothing pending, calculated",
         5,
         false,
         true,
         true,
         UpdatePath::AlreadyCalculated,
         WorkerStockPath::Skipped},
        {"this version, nothing pending, not calculated",
         5,
         false,
         false,
         true,
         UpdatePath::NothingPending,
         WorkerStockPath::MarkedCalculated},
        {"this version, days pending, not calculated",
         5,
         true,
         false,
         true,
         UpdatePath::Incremental,
         WorkerStockPath::Incremental},
        // A download that died before the row was marked: the days waiting are taken all the same.
        {"this version, days pending, calculated",
         5,
         true,
         true,
         true,
         UpdatePath::Incremental,
         WorkerStockPath::Incremental},
        {"older version, nothing pending, calculated",
         4,
         false,
         true,
         true,
         UpdatePath::AlreadyCalculated,
         WorkerStockPath::Skipped},
        {"older version, nothing pending, not calculated",
         4,
         false,
         false,
         true,
         UpdatePath::FullRecalculation,
         WorkerStockPath::FullRecalculation},
        {"older version, days pending, not calculated",
         4,
         true,
         false,
         true,
         UpdatePath::FullRecalculation,
         WorkerStockPath::FullRecalculation},
        {"older version, days pending, calculated",
         4,
         true,
         true,
         true,
         UpdatePath::FullRecalculation,
         WorkerStockPath::FullRecalculation},
        {"newer version, nothing pending, calculated",
         6,
         false,
         true,
         true,
         UpdatePath::AlreadyCalculated,
         WorkerStockPath::Skipped},
        {"newer version, nothing pending, not calculated",
         6,
         false,
         false,
         true,
         UpdatePath::FullRecalculation,
         WorkerStockPath::FullRecalculation},
        {"newer version, days pending, not calculated",
         6,
         true,
         false,
         true,
         UpdatePath::FullRecalculation,
         WorkerStockPath::FullRecalculation},
        {"newer version, days pending, calculated",
         6,
         true,
         true,
         true,
         UpdatePath::FullRecalculation,
         WorkerStockPath::FullRecalculation},
    };
    // The reference for cases with nothing pending: the first 60 days recalculated.
    const std::string held = addPricedStock("HELD", all.first(60));
    ASSERT_TRUE(recalculate(held));
    // The reference for cases with days pending: all 80 days recalculated.
    const std::string whole = addPricedStock("WHOLE", days);
    ASSERT_TRUE(recalculate(whole));

    // One worker, with its database and techniques opened once, serves every case in turn.
    BackgroundLoad worker(*dm);
    ASSERT_TRUE(worker.OpenQuillDb());
    worker.CreateTechniques();
    // Gives every stock its own abbreviation, S0, S1 and so on, across all cases, so that no case
    // meets another's files or row.
    int n = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The same stock twice: one for each caller.
        std::string keys[2];
        for (std::string &key : keys) {
            const std::string abbreviation = "S" + std::to_string(n++);
            key = addPricedStock(abbreviation, all.first(60));
            ASSERT_TRUE(recalculate(key));
            const StockFiles files = filesOf(key);
            if (c.pending) {
                // Days 60 to 79 are received into the stock's own received file, so they wait in
                // its pending list.
                receive(key, all.subspan(60), 127, abbreviation + ".rvb");
                setReceivedDay(key, days.back().date); // as the decoder leaves it
            }
            // Only the first byte is touched: the stream is opened for reading and writing without
            // truncation, so put at the start overwrites that byte and keeps the rest of the
            // states.
            if (c.tdfVersion == 0)
                std::filesystem::remove(files.tdf);
            else if (c.tdfVersion != kStateFileVersion)
                std::fstream(files.tdf, std::ios::in | std::ios::out | std::ios::binary)
                    .put(static_cast<char>(c.tdfVersion));
            if (!c.qb)
                std::filesystem::remove(files.qb);
            // CALCD is set last, after recalculate and receive may have written it, so the row
            // holds exactly the case's flag.
            Statement mark(db(), "UPDATE mainPFO SET CALCD = ?2 WHERE ABBREVPFO = ?1");
            mark.bind(1, Value(key)).bindInteger(2, c.calcd ? 1 : 0).run();
        }
        // Taken before either caller runs, for the AlreadyCalculated cases, which must leave
        // nothing changed.
        const UpdateOutcome before = outcomeOf(keys[0]);
        // Cleared so the check below sees only what the two updates told.
        notifier.clear();

        EXPECT_EQ(update(keys[0]), c.path);
        // The key less its last three characters is the abbreviation, e.g. "S1ASX" gives "S1",
        // which the worker looks up in the ASX service.
        EXPECT_EQ(worker.OpenStock1(keys[1].substr(0, keys[1].size() - 3), {"ASX"}), c.workerPath);
        EXPECT_TRUE(notifier.messages().empty());
        const UpdateOutcome viewed = outcomeOf(keys[0]);
        // The rule itself: both callers leave the same bytes and the same row, whatever way they
        // took.
        EXPECT_TRUE(viewed == outcomeOf(keys[1]));
        if (c.path == UpdatePath::AlreadyCalculated) {
            EXPECT_TRUE(viewed == before);
        } else {
            // Any path that changed the stock must end as a full recalculation of the days it now
            // holds.
            expectSameAs(c.pending ? whole : held, keys[0]);
            // Day 79 is the last of all 80 days, and day 59 is the last of the first 60.
            EXPECT_EQ(mainPfoField(keys[0], "DAY1").toFloat(), days[c.pending ? 79 : 59].date);
        }
    }
}

} // namespace
} // namespace qb
