// The signal search over a running data module: the candidates each kind of list gives, a search's
// log, boxes, selection portfolio and tree calls, Cancel and a search asked for while one runs, the
// lights search, failures, and the search that the stored settings ask for.
#include "view/signal_search.h"

#include <gtest/gtest.h>

#include <functional>
#include <limits>

#include "analysis/packed_value.h"
#include "database/module_fixture_support.h"
#include "database/settings_records.h"
#include "view/search_candidates.h"

namespace qb {
namespace {

// Records each progress call so tests can compare captions, button captions and log lines; Pump
// runs onPump if one is set, letting a test act while a search is under way.
class RecordingSearchProgress final : public SearchProgress
{
public:
    void SetCaption(const std::string &caption) override { captions.push_back(caption); }
    void SetButtonCaption(const std::string &caption) override { buttons.push_back(caption); }
    void AddLine(const std::string &line) override { lines.push_back(line); }
    void Scroll() override { ++scrolls; }
    void Pump() override
    {
        if (onPump)
            onPump();
    }

    std::vector<std::string> captions, buttons, lines;
    int scrolls = 0;
    std::function<void()> onPump;
};

// Records selection tree calls as short text lines, in the order the search makes them.
class RecordingTree final : public SelectionTree
{
public:
    void AddSelectionRun(const std::string &runName, std::int64_t pfoIndex) override
    {
        calls.push_back("run " + runName + " " + std::to_string(pfoIndex));
    }
    void AddSelectionStock(const std::string &abbrevPfo) override
    {
        calls.push_back("stock " + abbrevPfo);
    }
    void LoadLastSelection() override { calls.push_back("show last run"); }

    std::vector<std::string> calls;
};

using Lines = std::vector<std::string>;
// Message box texts a search shows when it selects nothing; the tests match them exactly.
constexpr const char *kInsufficient
    = "No Entries Matched the set criteria: There is insufficient number of days trading "
      "information to look for the requested signal. To run this technique collect more data "
      "from the Quillbarrow server.";
constexpr const char *kTryLarger
    = "No Entries Matched the set criteria: Try a larger percentage or less average volume.";
constexpr const char *kTryLess = "No Entries Matched the set criteria: Try less techniques.";

// Packs the signal letter into the low byte and the trend letter into the next, so code('B','U')
// is 'B' + 'U' × 256; trend 0 leaves only the letter.
SignalCode code(char letter, char trend = 0)
{
    return static_cast<SignalCode>(letter) | (static_cast<SignalCode>(trend) << 8);
}

class SignalSearchTest : public test::ModuleFixture
{
protected:
    // A stock of the list whose short-term volume average is `volume`.
    std::string addListed(const std::string &list,
                          const std::string &abbrev,
                          float volume = 5000,
                          double price = 11)
    {
        // The key is the abbreviation followed by the list code, so AAA on ASX gives AAAASX; the
        // short-term volume average is stored packed with 0 as its second value.
        addStock(list, abbrev, abbrev + " Ltd", price);
        const std::string key = abbrev + list;
        set(key, "fVaShort", Value(PackValuePair(volume, 0)));
        return key;
    }
    void set(const std::string &key, const std::string &column, const Value &value)
    {
        // The column name is pasted into the SQL while the value and the key are bound, so a key
        // holding a quote, such as QQQO'X, still matches.
        Statement(db(), "UPDATE mainPFO SET " + column + " = :v WHERE ABBREVPFO = :k")
            .bind("v", value)
            .bind("k", Value(key))
            .run();
    }
    // Rising short-term averages 10.0 and 10.4 (3.83 % apart).
    void risingAverages(const std::string &key)
    {
        set(key, "fMa1Short", Value(PackValuePair(10.0f, 0.3f)));
        set(key, "fMa2Short", Value(PackValuePair(10.4f, 0.3f)));
        set(key, "iMa1Short", Value(code('B', 'U')));
        set(key, "iMa2Short", Value(code('H', 'U')));
    }
    void movingAverageSearch(float percent, std::int32_t minimumVolume = 1000)
    {
        // Searches the ASX list by moving average. The sixth argument true picks the short-term
        // columns, and the percent is how close the averages must lie: 5 finds the rising pair and
        // 3 does not.
        search.SelectTechnique(SignalTechnique::MovingAverage,
                               SearchCandidates::list("ASX"),
                               tree,
                               true,
                               minimumVolume,
                               true,
                               percent);
    }
    Lines keys(const SearchCandidates &candidates)
    {
        std::vector<SearchCandidate> rows(4); // more rows than some lists have
        // read resizes the vector to the candidates found: five keys come back from four rows for
        // all stocks, and one comes back for the BIT2 list.
        candidates.read(db(), rows);
        Lines out;
        for (const SearchCandidate &c : rows)
            out.push_back(c.abbrevPfo);
        return out;
    }

    RecordingSearchProgress progress;
    RecordingTree tree;
    SignalSearch search{*dm, progress};
};

TEST_F(SignalSearchTest, CandidatesOfEachKindOfListInKeyOrder)
{
    // The stocks are added out of key order, so the checks show that candidates come back sorted
    // by key.
    for (const char *abbrev : {"CCC", "AAA", "BBB"})
        addListed("ASX", abbrev);
    addListed("NZSE", "AAB");
    addListed("O'X", "QQQ");
    set("BBBASX", "BIT2", Value(true));
    set("QQQO'X", "BIT2", Value(true));
    addList(10, "P001", -2);
    addContent("P001", "CCCASX");
    addContent("P001", "AABNZSE");
    addContent("P001", "CCCASX"); // a second row names the stock once

    EXPECT_EQ(keys(SearchCandidates::allStocks()),
              (Lines{"AAAASX", "AABNZSE", "BBBASX", "CCCASX", "QQQO'X"}));
    EXPECT_EQ(keys(SearchCandidates::list("ASX")), (Lines{"AAAASX", "BBBASX", "CCCASX"}));
    // The second argument picks the stocks with that BIT set; 2 is accepted, while 33 and -1 throw
    // FormatError.
    EXPECT_EQ(keys(SearchCandidates::list("ASX", 2)), (Lines{"BBBASX"}));
    EXPECT_EQ(keys(SearchCandidates::list("O'X")), (Lines{"QQQO'X"}));
    // P001 names CCCASX twice and AABNZSE once, yet each comes back once, in key order.
    EXPECT_EQ(keys(SearchCandidates::portfolio("P001")), (Lines{"AABNZSE", "CCCASX"}));
    // A code made of SQL text is matched as a plain code and finds no portfolio.
    EXPECT_EQ(keys(SearchCandidates::portfolio("' OR 1=1 --")), Lines{});
    EXPECT_THROW(SearchCandidates::list("ASX", 33), FormatError);
    EXPECT_THROW(SearchCandidates::list("ASX", -1), FormatError);
}

TEST_F(SignalSearchTest, CandidatesReadTheColumnsAsTheTestsTakeThem)
{
    const std::string key = addListed("ASX", "AAA");
    // The packed float is compared by its bits, so the exact stored pattern is checked.
    const float packed = PackValuePair(10.4f, 0.3f);
    set(key, "fMa2Long", Value(packed));
    set(key, "iMacdLong", Value(std::int64_t{0x100000000} + 'S')); // beyond 32 bits
    set(key, "fRsiLong", Value(1e300));                            // beyond the float range
    set(key, "PRICE", Value(12.5));
    std::vector<SearchCandidate> rows;
    SearchCandidates::allStocks().read(db(), rows);
    ASSERT_EQ(rows.size(), 1u);
    const SignalRow &row = rows[0].row;
    EXPECT_EQ(row.price, 12.5f);
    EXPECT_EQ(floatBits(row.values[kLongTerm][kMa2Column]), floatBits(packed));
    // A NULL column reads as 0, a REAL past the float range becomes infinity, and from an integer
    // wider than 32 bits the letter in its low byte is still read.
    EXPECT_EQ(row.values[kLongTerm][kMa1Column], 0.0f); // NULL
    EXPECT_EQ(row.values[kLongTerm][kRsiColumn], std::numeric_limits<float>::infinity());
    EXPECT_EQ(signalLetter(row.codes[kLongTerm][kMacdColumn]), 'S');
    // An unset code column reads as 0.
    EXPECT_EQ(row.codes[kShortTerm][kMacdColumn], 0);
}

TEST_F(SignalSearchTest, HitsAreLoggedAndCollectedInASelectionPortfolio)
{
    // Every stock gets the same rising averages of 10.0 and 10.4, so only price, volume and list
    // decide the hits.
    risingAverages(addListed("ASX", "AAA"));
    risingAverages(addListed("ASX", "BBB", 5000, 10.2)); // the price between the averages
    risingAverages(addListed("ASX", "CCC"));
    risingAverages(addListed("ASX", "DDD", 1000)); // volume not above the minimum
    risingAverages(addListed("NZSE", "EEE"));      // another list

    // AAA and CCC hit. BBB's price of 10.2 does not close above both averages, and DDD's volume of
    // 1000 is not above the minimum of 1000. The total of 4 counts only ASX stocks, so EEE on NZSE
    // is not counted.
    movingAverageSearch(5);
    EXPECT_EQ(progress.lines,
              (Lines{"AAAASX",
                     "CCCASX",
                     "Selected 2 from a total of 4",
                     "Updating tree...",
                     "Complete"}));
    EXPECT_EQ(progress.captions, Lines{"Moving Average"});
    // The button reads Cancel while searching, Wait... while the tree is updated, then Close.
    EXPECT_EQ(progress.buttons, (Lines{"Cancel", "Wait...", "Close"}));
    EXPECT_TRUE(messages().empty());
    EXPECT_FALSE(search.busy());

    // The hits are kept in a new service -3 list whose description names the run.
    const std::string list = rows("SELECT PFOINDEX, CODE FROM PFOList WHERE SERVICE = -3 AND "
                                  "DESCRIP = 'MA Short Term'");
    ASSERT_FALSE(list.empty());
    // rows() gives 'index,code;', so the index is the text before the comma and the code is the
    // text after it, without the closing ';'.
    const std::string index = list.substr(0, list.find(','));
    const std::string listCode = list.substr(list.find(',') + 1, list.size() - list.find(',') - 2);
    EXPECT_EQ(tree.calls,
              (Lines{"run MA Short Term " + index, "stock AAAASX", "stock CCCASX", "show last run"}));
    EXPECT_EQ(rows("SELECT ABBREVPFO FROM PFO WHERE PFO = '" + listCode + "' ORDER BY ABBREVPFO"),
              "AAAASX;CCCASX;");

    // A long-term search of the same stocks has no data; the run is named by the term.
    progress.lines.clear();
    // Here the sixth argument false selects the long-term columns, and none of these stocks has
    // data in them.
    search.SelectTechnique(SignalTechnique::MovingAverage,
                           SearchCandidates::list("ASX"),
                           tree,
                           true,
                           1000,
                           false,
                           5);
    EXPECT_EQ(progress.lines, Lines{"Complete"});
    EXPECT_EQ(messages(), Lines{kInsufficient});
}

TEST_F(SignalSearchTest, BoxesWhenNothingIsFound)
{
    // Volumes of 800 and 900 fall under a minimum of 1000 but over 100, so the minimum decides
    // which cases see the stocks.
    risingAverages(addListed("ASX", "AAA", 800));
    risingAverages(addListed("ASX", "BBB", 900));
    const struct
    {
        const char *name;
        std::function<void(SignalSearch &, RecordingTree &)> run;
        Lines boxes;
    } cases[] = {
        {"under the minimum volume",
         [](SignalSearch &s, RecordingTree &t) {
             s.SelectTechnique(SignalTechnique::MovingAverage,
                               SearchCandidates::list("ASX"),
                               t,
                               true,
                               1000,
                               true,
                               5);
         },
         {kInsufficient}},
        {"volume average under the minimum volume",
         [](SignalSearch &s, RecordingTree &t) {
             s.SelectTechnique(SignalTechnique::VolumeAverage,
                               SearchCandidates::list("ASX"),
                               t,
                               true,
                               1000,
                               true,
                               5);
         },
         {kTryLarger}},
        {"data without a hit",
         [](SignalSearch &s, RecordingTree &t) {
             // With a minimum volume of 100 both stocks pass, but their averages are 3.83% apart,
             // more than the 3 asked for, so nothing is found.
             s.SelectTechnique(SignalTechnique::MovingAverage,
                               SearchCandidates::list("ASX"),
                               t,
                               true,
                               100,
                               true,
                               3);
         },
         {kTryLarger}},
        {"no light asked for",
         [](SignalSearch &s, RecordingTree &t) {
             // An all-'-' pattern asks for no light and shows two boxes: the no-buttons text, then
             // the try-less text.
             s.SelectLights(SearchCandidates::list("ASX"), t, "----------------------", 100);
         },
         {"No Entries Matched the set criteria: No buttons selected!", kTryLess}},
        {"no stock with the lights",
         [](SignalSearch &s, RecordingTree &t) {
             s.SelectLights(SearchCandidates::list("ASX"), t, "B", 100);
         },
         {kTryLess}},
        {"break-out has no search",
         [](SignalSearch &s, RecordingTree &t) {
             // A break-out search shows no box and logs nothing, not even 'Complete'.
             s.SelectTechnique(SignalTechnique::BreakOut,
                               SearchCandidates::list("ASX"),
                               t,
                               true,
                               100,
                               true,
                               100);
         },
         {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        notifier.clear();
        progress.lines.clear();
        c.run(search, tree);
        EXPECT_EQ(messages(), c.boxes);
        // Each case with a box ends its log with 'Complete', and no case calls the tree.
        EXPECT_EQ(progress.lines, c.boxes.empty() ? Lines{} : Lines{"Complete"});
        EXPECT_TRUE(tree.calls.empty());
    }
    // No case left a selection list behind.
    EXPECT_EQ(rows("SELECT CODE FROM PFOList WHERE SERVICE = -3"), "");
}

TEST_F(SignalSearchTest, CancelStopsBeforeTheNextStockAndThenCloses)
{
    for (const char *abbrev : {"AAA", "BBB", "CCC"})
        risingAverages(addListed("ASX", abbrev));
    int pumps = 0;
    // On the first pump the search is still running, so Cancel returns true; a lights search asked
    // for at that point returns without adding a caption or a log line.
    progress.onPump = [&] {
        if (++pumps == 1) {
            EXPECT_TRUE(search.Cancel());
            // A search asked for now returns at once.
            search.SelectLights(SearchCandidates::allStocks(), tree, "B", 0);
        }
    };
    movingAverageSearch(5);
    // The break comes after AAA was logged, so the summary counts 1 of 1, and the hit found so far
    // is still sent to the tree.
    EXPECT_EQ(progress.lines,
              (Lines{"AAAASX",
                     "User Break",
                     "Selected 1 from a total of 1",
                     "Updating tree...",
                     "Complete"}));
    EXPECT_EQ(progress.captions, Lines{"Moving Average"});
    EXPECT_TRUE(messages().empty()); // a cancelled search shows no box
    // The three tree calls are the run, AAAASX, and showing the last run.
    EXPECT_EQ(tree.calls.size(), 3u);
    EXPECT_EQ(tree.calls.back(), "show last run");
    // No search runs: the button closes the window.
    EXPECT_FALSE(search.Cancel());
    // Cancel with nothing running adds no log line.
    EXPECT_EQ(progress.lines.back(), "Complete");
}

TEST_F(SignalSearchTest, LightsSearchNamesItsRunByThePattern)
{
    // AAA carries a 'B' in three code columns and BBB in only one, so of the two portfolio stocks
    // only AAA matches the three-light pattern.
    const std::string key = addListed("ASX", "AAA");
    set(key, "iDmShort", Value(code('B')));
    set(key, "iMa1Long", Value(code('B', 'U')));
    set(key, "iMacdLong", Value(code('B')));
    const std::string other = addListed("ASX", "BBB");
    set(other, "iDmShort", Value(code('B')));
    addList(10, "P001", -2);
    addContent("P001", key);
    addContent("P001", other);

    const std::string pattern = "B-----------B--------B";
    search.SelectLights(SearchCandidates::portfolio("P001"), tree, pattern, 1000);
    EXPECT_EQ(progress.captions, Lines{"Select Lights"});
    EXPECT_EQ(progress.lines,
              (Lines{"AAAASX", "Selected 1 from a total of 2", "Updating tree...", "Complete"}));
    // The tree receives the run under a name rendered from the pattern, while the PFOList row
    // keeps the pattern itself as its DESCRIP.
    ASSERT_EQ(tree.calls.size(), 3u);
    EXPECT_EQ(tree.calls[0].substr(0, 26), "run -B-------- B---B----- ");
    EXPECT_EQ(rows("SELECT DESCRIP FROM PFOList WHERE SERVICE = -3"), pattern + ";");
}

TEST_F(SignalSearchTest, FailuresLeaveTheWindowReadyToClose)
{
    addListed("ASX", "AAA");
    // Dropping PFO makes reading a portfolio's candidates fail.
    db().exec("DROP TABLE PFO");
    // The lights search catches the DatabaseError, shows it in one box and logs 'Complete',
    // leaving no search marked busy.
    search.SelectLights(SearchCandidates::portfolio("P001"), tree, "B", 0);
    ASSERT_EQ(messages().size(), 1u);
    EXPECT_EQ(messages()[0].rfind("Light Selection Error: Exception type DatabaseError", 0), 0u)
        << messages()[0];
    EXPECT_EQ(progress.lines, Lines{"Complete"});
    EXPECT_FALSE(search.busy());

    // The technique search lets the same error escape, yet still clears busy and sets the button
    // to Close.
    EXPECT_THROW(search.SelectTechnique(SignalTechnique::VolumeAverage,
                                        SearchCandidates::portfolio("P001"),
                                        tree,
                                        true,
                                        0,
                                        true,
                                        10),
                 DatabaseError);
    EXPECT_FALSE(search.busy());
    EXPECT_EQ(progress.buttons.back(), "Close");
}

TEST_F(SignalSearchTest, StoredSettingsChooseTheSearch)
{
    risingAverages(addListed("ASX", "AAA"));
    SelectionSettings settings;
    // A stored break-out technique starts no search, so no caption is set.
    settings.technique = static_cast<std::int32_t>(SignalTechnique::BreakOut);
    ASSERT_TRUE(SaveSelection(registry, settings));
    RunStoredSearch(search, SearchCandidates::allStocks(), tree, registry, true);
    EXPECT_TRUE(progress.captions.empty());

    settings.technique = static_cast<std::int32_t>(SignalTechnique::MovingAverage);
    settings.closeness = 5;
    ASSERT_TRUE(SaveSelection(registry, settings));
    // With moving average stored and the last argument true, the stored technique runs with
    // closeness 5 and finds AAA's rising averages.
    RunStoredSearch(search, SearchCandidates::allStocks(), tree, registry, true);
    EXPECT_EQ(progress.captions, Lines{"Moving Average"});
    EXPECT_EQ(tree.calls.front().rfind("run MA Short Term ", 0), 0u);

    ASSERT_TRUE(SaveTechniques(registry, "---B"));
    // With the last argument false, the stored light pattern '---B' is searched instead. This adds
    // three tree calls after the three from the moving-average run.
    RunStoredSearch(search, SearchCandidates::allStocks(), tree, registry, false);
    EXPECT_EQ(progress.captions, (Lines{"Moving Average", "Select Lights"}));
    ASSERT_EQ(tree.calls.size(), 6u);
    EXPECT_EQ(tree.calls[3].rfind("run ----B----- ---------- ", 0), 0u) << tree.calls[3];
}

TEST_F(SignalSearchTest, StockNodeTextAddsTheDescription)
{
    addListed("ASX", "AAA");
    // The node text is the key, a space and the stock's description; an unknown key gives the key
    // alone.
    EXPECT_EQ(selectionStockText(db(), "AAAASX"), "AAAASX AAA Ltd");
    EXPECT_EQ(selectionStockText(db(), "ZZZASX"), "ZZZASX");
}

} // namespace
} // namespace qb
