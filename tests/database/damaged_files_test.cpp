// A stock's files damaged as a failing disk or a crash leaves them: truncations and byte flips (fixed
// seeds) of its saved states (.qb), its pending list (.tdf) and the received file the list points to.
// Whatever the damage, an update does not crash, does not succeed with values other than those a full
// recalculation of the same files gives, and does not drop pending days it could not read.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <limits>
#include <random>

#include "analysis/price_file.h"
#include "analysis/stock_files.h"
#include "analysis/stock_price_table.h"
#include "database/stock_fixture_support.h"
#include "platform/database.h"

namespace qb {
namespace {

using test::fileBytes;

void writeBytes(const std::filesystem::path &file, const std::vector<std::uint8_t> &bytes)
{
    std::ofstream(file, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char *>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
}

// The file cut at `cut`, or its byte `at` changed by xor with `mask`.
struct Damage
{
    std::size_t cut = std::numeric_limits<std::size_t>::max();
    std::size_t at = 0;
    std::uint8_t mask = 0;
};

std::vector<std::uint8_t> damaged(std::vector<std::uint8_t> bytes, const Damage &damage)
{
    if (damage.mask != 0)
        bytes[damage.at] ^= damage.mask;
    if (damage.cut < bytes.size())
        bytes.resize(damage.cut);
    return bytes;
}

// Cuts at every step-th offset of a file of `size` bytes and at every offset from `from` on, then
// `flips` bytes changed at random offsets by random masks, from the seed.
std::vector<Damage> damagesOf(
    std::size_t size, std::size_t step, std::size_t from, std::size_t flips, unsigned seed)
{
    std::vector<Damage> damages;
    for (std::size_t cut = 0; cut < size; cut += cut < from ? step : 1)
        damages.push_back({cut, 0, 0});
    std::mt19937 random(seed);
    for (std::size_t i = 0; i < flips; ++i) {
        const std::size_t at = random() % size;
        damages.push_back({std::numeric_limits<std::size_t>::max(),
                           at,
                           static_cast<std::uint8_t>(1 + random() % 255)});
    }
    return damages;
}

// The dates, prices and twenty indicator columns of each row (an appended row carries 0 in the others
// until its next full recalculation).
std::vector<std::vector<double>> calculatedColumns(const std::vector<std::vector<Value>> &rows)
{
    std::vector<std::vector<double>> columns;
    for (const std::vector<Value> &row : rows) {
        std::vector<double> &values = columns.emplace_back();
        for (int c = spSTKDATE; c < spMAESHORT; ++c)
            values.push_back(row[static_cast<std::size_t>(c)].toFloat());
    }
    return columns;
}

std::string describe(const Damage &damage)
{
    if (damage.mask == 0)
        return "cut at " + std::to_string(damage.cut);
    return "byte " + std::to_string(damage.at) + " xor " + std::to_string(damage.mask);
}

// The reference stock R holds 72 days of a real history, recalculated. The stock S holds the first 50,
// recalculated, and a pending list of three entries into one received file for the other 22.
class DamagedFilesTest : public test::StockFixture
{
protected:
    DamagedFilesTest()
    {
        days = test::realHistory("asx/BHP.csv", 72);
        reference = addPricedStock("R", days);
        EXPECT_TRUE(recalculate(reference));
        key = addPricedStock("S", std::span(days).first(50));
        EXPECT_TRUE(recalculate(key));
        receive(key, std::span(days).subspan(50), 8, "rec.rvb");
        dm->Stock1.Close();
        files = filesOf(key);
        for (const std::filesystem::path &file : stockFiles())
            pristine.push_back(fileBytes(file));
    }

    std::vector<std::filesystem::path> stockFiles() const
    {
        return {files.table, files.qb, files.tdf, data / "rec.rvb"};
    }

    // The stock's files as they were made, one of them damaged, and the stock marked as received.
    void restore(const std::filesystem::path &damagedFile, const Damage &damage)
    {
        const std::vector<std::filesystem::path> paths = stockFiles();
        for (std::size_t i = 0; i < paths.size(); ++i)
            writeBytes(paths[i],
                       paths[i] == damagedFile ? damaged(pristine[i], damage) : pristine[i]);
        for (const char *suffix : {"-wal", "-shm"})
            std::filesystem::remove(files.table.string() + suffix);
        for (const auto &entry : std::filesystem::directory_iterator(files.tdf.parent_path()))
            if (entry.path().filename().string().starts_with(files.tdf.filename().string() + ".bad"))
                std::filesystem::remove(entry.path());
        markReceived(key);
        notifier.clear();
    }

    UpdatePath updateAndClose()
    {
        const UpdatePath path = update(key);
        dm->Stock1.Close();
        return path;
    }

    // True when the pending list as it was before the update is still to be had: in the .tdf, or kept
    // aside beside it.
    bool listKept(const std::vector<std::uint8_t> &list) const
    {
        if (fileBytes(files.tdf) == list)
            return true;
        for (const auto &entry : std::filesystem::directory_iterator(files.tdf.parent_path()))
            if (entry.path().filename().string().starts_with(files.tdf.filename().string() + ".bad")
                && fileBytes(entry.path()) == list)
                return true;
        return false;
    }

    // Runs the update of S after each damage to the file. A failure must leave the list to be had; a
    // success must leave what the full recalculation of the same damaged files leaves (the update
    // again without the .qb), and after a cut of the received file every received day not in the
    // table must still be in a kept list.
    void expectNoWrongSuccess(const std::filesystem::path &file, const std::vector<Damage> &damages)
    {
        for (const Damage &damage : damages) {
            SCOPED_TRACE(file.filename().string() + " " + describe(damage));
            restore(file, damage);
            const std::vector<std::uint8_t> list = fileBytes(files.tdf);
            const UpdatePath path = updateAndClose();
            if (path == UpdatePath::Failed) {
                EXPECT_FALSE(notifier.messages().empty()) << "a failure without a word";
                ASSERT_TRUE(listKept(list));
                EXPECT_EQ(mainPfoField(key, "CALCD").toInteger(), 0);
                continue;
            }
            const auto rows = tableRows(key);
            std::size_t missing = 0;
            for (std::size_t d = 50; d < days.size(); ++d)
                missing += std::none_of(rows.begin(), rows.end(), [&](const std::vector<Value> &row) {
                    return row[spSTKDATE].toFloat() == static_cast<float>(days[d].date);
                });
            // A cut received file loses no day without a word. (A list cut between two entries is a
            // shorter list, and a flipped byte can make a day or an offset another plausible one:
            // nothing in the files can tell, and only the comparison below holds then.)
            const bool detectable = file != files.tdf && damage.mask == 0;
            if (missing > 0 && detectable && !listKept(list))
                ADD_FAILURE() << missing << " received days neither in the table nor kept";

            restore(file, damage);
            std::filesystem::remove(files.qb);
            const UpdatePath full = updateAndClose();
            if (full == UpdatePath::Failed)
                continue; // the full recalculation refuses what the update took: no wrong value
            ASSERT_EQ(calculatedColumns(tableRows(key)), calculatedColumns(rows))
                << updatePathText(path);
        }
    }

    std::vector<PriceFileRow> days;
    std::string reference, key;
    StockFiles files;
    std::vector<std::vector<std::uint8_t>> pristine;
};

TEST_F(DamagedFilesTest, DamagedStatesAreRecalculatedNeverContinued)
{
    restore(files.qb, {});
    EXPECT_EQ(updateAndClose(), UpdatePath::Incremental);
    expectSameAs(reference, key);
    for (const Damage &damage : damagesOf(pristine[1].size(), 97, pristine[1].size(), 40, 1)) {
        SCOPED_TRACE(describe(damage));
        restore(files.qb, damage);
        const UpdatePath path = updateAndClose();
        ASSERT_EQ(path, UpdatePath::ReplayStatesUnusable) << updatePathText(path);
        expectSameAs(reference, key);
        if (HasFailure())
            return;
    }
}

TEST_F(DamagedFilesTest, ADamagedPendingListGivesNoWrongValues)
{
    expectNoWrongSuccess(files.tdf, damagesOf(pristine[2].size(), 301, pristine[1].size(), 40, 2));
}

TEST_F(DamagedFilesTest, ADamagedReceivedFileGivesNoWrongValues)
{
    expectNoWrongSuccess(data / "rec.rvb",
                         damagesOf(pristine[3].size(), 5, pristine[3].size(), 60, 3));
}

} // namespace
} // namespace qb
