// The outputs of qbtool that scripts read, against golden files: `calc` (each day's twenty indicator
// columns and the summary, as bit patterns) over a real history, and `dump-state` of a state file with
// a pending list. A changed output fails here first; the test then leaves the new output beside the
// build for a look (and to take over when the change is meant).
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>

#include "analysis/full_recalculation.h"
#include "analysis/pending_list.h"
#include "analysis/price_series_support.h"
#include "analysis/state_file.h"
#include "platform/file_replacement.h"
#include "qbtool_session.h"
#include "temp_dir.h"

namespace qb {
namespace {

std::string readText(const std::filesystem::path &file)
{
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

void expectGolden(const std::string &arguments, const std::string &goldenName)
{
    // qbtool's standard output for the arguments (each quoted).
    const qb::test::Outcome result = qb::test::run(std::string("'") + QBTOOL_PATH + "' "
                                                   + arguments);
    EXPECT_EQ(result.status, 0) << arguments;
    const std::string &out = result.output;
    const std::filesystem::path golden = std::filesystem::path(QB_GOLDEN_DIR) / goldenName;
    if (out == readText(golden))
        return;
    const std::filesystem::path actual = std::filesystem::current_path() / (goldenName + ".actual");
    std::ofstream(actual, std::ios::binary) << out;
    ADD_FAILURE() << "qbtool " << arguments << " differs from " << golden.string()
                  << ": compare with " << actual.string();
}

std::string quoted(const std::filesystem::path &path)
{
    std::string text = "'";
    text += path.string();
    text += '\'';
    return text;
}

TEST(QbtoolGolden, CalcPrintsEveryDaysColumnsAndTheSummary)
{
    expectGolden("calc " + quoted(std::filesystem::path(QB_TEST_DATA_DIR) / "asx/BXB.csv"),
                 "calc_BXB.txt");
}

TEST(QbtoolGolden, DumpStatePrintsHeaderStatesAndPendingList)
{
    test::TempDir dir;
    std::vector<PriceRow> days;
    for (const PriceFileRow &row : test::realHistory("asx/BXB.csv", 90))
        days.push_back(toPriceRow(row));
    TechniqueSet techniques{TechniqueParameters{}};
    feedDays(techniques, days, [](const PriceRow &, const IndicatorRow &) {});
    const std::filesystem::path tdf = dir / "BXBASX.tdf";
    replaceFileAtomically(tdf,
                          encodeStateFile(static_cast<float>(days.front().date),
                                          static_cast<float>(days.back().date),
                                          techniques));
    appendPendingEntry(tdf, dir.path(), dir / "rec1.rvb", 40);
    appendPendingEntry(tdf, dir.path(), dir / "rec2.rvb", 1234);
    expectGolden("dump-state " + quoted(tdf), "dump_state_BXB.txt");
}

} // namespace
} // namespace qb
