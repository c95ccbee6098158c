// The technique parameters dialog's controls: what they show for a record, the record they make (every
// field a control edits, the others kept), conversion and rule problems in OK's order, and OK's work
// over a running data module.
#include "view/technique_parameter_controls.h"

#include <gtest/gtest.h>

#include <set>

#include "database/module_fixture_support.h"
#include "database/settings_records.h"
#include "database/settings_support.h"
#include "platform/errors.h"

namespace qb {
namespace {

// A missing name fails the test, but 0 is returned so callers never index past the values.
std::size_t indexOf(std::string_view name)
{
    const std::optional<std::size_t> index = parameterControlIndex(name);
    EXPECT_TRUE(index) << name;
    return index.value_or(0);
}

std::string shownBy(const TechniqueParameters &record,
                    std::string_view name,
                    LocaleFormat locale = {})
{
    return controlValues(record, locale)[indexOf(name)];
}

// The record that OK makes after the controls were filled from `shown` and the named ones changed.
ControlsRecord afterOk(const TechniqueParameters &shown,
                       std::vector<std::pair<std::string_view, std::string>> changes,
                       LocaleFormat locale = {})
{
    // The controls are filled from `shown` and the named ones replaced. `shown` is also passed as
    // the base, so fields no control edits keep its values.
    std::vector<std::string> values = controlValues(shown, locale);
    for (auto &[name, text] : changes)
        values[indexOf(name)] = std::move(text);
    return recordFromControls(values, shown, locale);
}

// Each control must have its own name and its own offset, sit on a listed page, and fit its 4-byte
// word inside the record.
TEST(TechniqueParameterControls, TableNamesEveryControlOnceOverItsOwnField)
{
    std::set<std::string_view> names;
    std::set<std::size_t> offsets;
    std::set<std::string_view> pages(parameterPages().begin(), parameterPages().end());
    for (const ParameterControl &c : parameterControls()) {
        EXPECT_TRUE(names.insert(c.name).second) << c.name;
        EXPECT_TRUE(offsets.insert(c.offset).second) << c.name;
        EXPECT_TRUE(pages.count(c.page)) << c.name;
        EXPECT_LE(c.offset + 4, TechniqueParameters::kSize);
    }
    EXPECT_EQ(parameterPages()[2], kFirstParameterPage);
    // Every word of the record but the reserved ones and the thresholds no control shows.
    for (std::size_t word : {72, 88, 104, 120, 152, 156, 184, 188, 208, 212, 216, 220, 240, 244})
        EXPECT_TRUE(offsets.insert(word).second) << word;
    // Together, the controls and the listed words cover every 4-byte word of the record exactly
    // once. A new field therefore needs a control or a place in that list.
    EXPECT_EQ(offsets.size(), TechniqueParameters::kSize / 4);
}

TEST(TechniqueParameterControls, DefaultsAsShownAndStoredBackUnchanged)
{
    const TechniqueParameters defaults;
    const struct
    {
        std::string_view control;
        std::string text;
    } shown[] = {{"Edit7", "14"},
                 {"Edit11", "0.02"},
                 {"Edit12", "0.2"},
                 {"Edit24", "3.0"},
                 {"Edit19", "1.0"},
                 {"Edit3", "12"},
                 {"Edit27", "9"},
                 {"ComboBox9", "1"},
                 {"ComboBox1", "0"},
                 {"RadioGroup1", "1"},
                 {"RadioGroup2", "2"},
                 {"RadioGroup5", "0"},
                 {"CheckBox1", "1"},
                 {"CheckBox7", "0"}};
    for (const auto &s : shown)
        EXPECT_EQ(shownBy(defaults, s.control), s.text) << s.control;

    // Pressing OK on unchanged defaults gives back a record equal to them, so every shown text
    // converts back to the stored value.
    const ControlsRecord unchanged = afterOk(defaults, {});
    ASSERT_TRUE(unchanged.record);
    EXPECT_EQ(*unchanged.record, defaults);
}

TEST(TechniqueParameterControls, FieldsNoControlEditsKeepTheRecordReadAtActivation)
{
    TechniqueParameters read;
    read.exponentialAverage1[kShortTerm].reserved = 7.5f;
    read.reservedAfterParabolic = {1, 2, 3, 4, 5, 6, 7, 8};
    read.reservedAfterVolatility = {9, 9, 9, 9, 9, 9, 9, 9};
    read.reservedAfterDirectionalMovement = {4, 3, 2, 1};
    read.rsiLowerThreshold = 25;
    read.rsiUpperThreshold = 75;
    // Only Edit15 changes, setting the short-term relative strength period to 9. The reserved
    // words and thresholds come through unchanged.
    const ControlsRecord made = afterOk(read, {{"Edit15", "9"}});
    ASSERT_TRUE(made.record);
    TechniqueParameters expected = read;
    expected.relativeStrength[kShortTerm].period = 9;
    EXPECT_EQ(*made.record, expected);
}

TEST(TechniqueParameterControls, EachKindShownAndReadBack)
{
    TechniqueParameters read;
    read.volatility[kShortTerm].factor = 3.27f;
    read.parabolic[kShortTerm].step = 150.0f;
    read.parabolic[kShortTerm].maximumStep = 150.0f;
    read.movingAverage1[kShortTerm].bandWidth = 1.7f;
    read.movingAverage2[kLongTerm].unit = 5; // neither days nor weeks
    // 3.27 shows as "3.3" with one decimal, and reading it back stores 3.3. An unchanged text
    // therefore still rounds the field.
    EXPECT_EQ(shownBy(read, "Edit24"), "3.3");
    EXPECT_EQ(shownBy(read, "Edit11"), "1.5E2");
    // A unit that is neither days nor weeks and a band width no item matches show as the first
    // choice. OK then stores days and 0.
    EXPECT_EQ(shownBy(read, "RadioGroup1"), "0");
    EXPECT_EQ(shownBy(read, "ComboBox10"), "0");

    const ControlsRecord made = afterOk(read,
                                        {{"Edit19", "2.5"},
                                         {"Edit4", "12.5"},
                                         {"ComboBox20", "0"},
                                         {"CheckBox5", "1"},
                                         {"RadioGroup6", "1"}});
    ASSERT_TRUE(made.record) << made.problem->message;
    const TechniqueParameters &r = *made.record;
    // A 150 step shown as "1.5E2" reads back to 150 exactly.
    EXPECT_EQ(r.volatility[kShortTerm].factor, 3.3f);
    EXPECT_EQ(r.parabolic[kShortTerm].step, 150.0f);
    EXPECT_EQ(r.movingAverage1[kShortTerm].bandWidth, 0.0f);
    EXPECT_EQ(r.movingAverage2[kLongTerm].unit, kUnitDays);
    // The control shows this field scaled by 100: 2.5 entered becomes 0.025 stored, and 0.025
    // stored shows as "2.5".
    EXPECT_EQ(r.breakOut[kShortTerm].minimumDepth, 0.025f);
    EXPECT_EQ(r.exponentialAverage2[kShortTerm].period, 12.5f);
    EXPECT_EQ(r.volumeAverage[kLongTerm].unit, kUnitDays);
    EXPECT_TRUE(r.volumeAverage[kShortTerm].useBands);
    EXPECT_EQ(r.volumeAverage[kLongTerm].bandWidth, 1.5f);
    EXPECT_EQ(shownBy(r, "Edit19"), "2.5");
    EXPECT_EQ(shownBy(r, "Edit4"), "12.5");

    // The user's decimal separator both ways.
    const LocaleFormat comma{','};
    // The comma replaces the point both when showing and when reading: "0,03" reads as 0.03.
    EXPECT_EQ(shownBy(read, "Edit11", comma), "1,5E2");
    const ControlsRecord withComma = afterOk(TechniqueParameters{}, {{"Edit13", "0,03"}}, comma);
    ASSERT_TRUE(withComma.record);
    EXPECT_EQ(withComma.record->parabolic[kLongTerm].step, 0.03f);
}

// Only the first problem in OK's order is reported, and no record is made. Conversions come before
// rule checks. Values too large for the type, such as 2147483648 as an integer or 1e39 as a float,
// are conversion errors.
TEST(TechniqueParameterControls, FirstProblemInOkOrderNamesItsControl)
{
    const struct
    {
        std::vector<std::pair<std::string_view, std::string>> changes;
        std::string_view control;
        std::string message;
    } cases[] = {
        {{{"Edit7", "abc"}}, "Edit7", "'abc' is not a valid integer value"},
        {{{"Edit3", ""}}, "Edit3", "'' is not a valid floating point value"},
        {{{"Edit26", "1e39"}}, "Edit26", "'1e39' is not a valid floating point value"},
        {{{"Edit1", "2147483648"}}, "Edit1", "'2147483648' is not a valid integer value"},
        // the volume average's page is read before the volatility system's
        {{{"Edit23", "x"}, {"Edit29", "y"}}, "Edit29", "'y' is not a valid integer value"},
        // the radio groups after every page
        {{{"RadioGroup1", "3"}, {"Edit28", "z"}},
         "Edit28",
         "'z' is not a valid floating point value"},
        {{{"ComboBox7", "2"}}, "ComboBox7", "'2' is not an item of ComboBox7"},
        // converted, but against the rules of a stored record
        {{{"Edit9", "1"}},
         "Edit9",
         "Moving Average 1, Long Term: the period must lie between 2 and 1000."},
        {{{"Edit14", "0.0"}},
         "Edit14",
         "Parabolic System, Long Term: the maximum increment must not be below the increment."},
        {{{"Edit9", "abc"}, {"Edit2", "0"}}, "Edit9", "'abc' is not a valid integer value"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.control);
        const ControlsRecord made = afterOk(TechniqueParameters{}, c.changes);
        EXPECT_FALSE(made.record);
        ASSERT_TRUE(made.problem);
        EXPECT_EQ(parameterControls()[made.problem->control].name, c.control);
        EXPECT_EQ(made.problem->message, c.message);
    }
}

// Keeps the loader's lines and the button labels in order, and ignores progress.
class RecordingLoaderView final : public LoaderView
{
public:
    bool LoaderViewShown() const override { return true; }
    void AddLoaderLine(const std::string &line) override { lines.push_back(line); }
    void SetLoaderProgressRange(int, int) override {}
    void SetLoaderProgress(int) override {}
    void SetWaitButton() override { buttons.push_back("Wait..."); }
    void SetCloseButton() override { buttons.push_back("Close"); }
    std::vector<std::string> lines, buttons;
};

// Records which view the recalculation was started with and its resynch flag. It reports the start
// as successful.
class LoaderHooks final : public DataModuleHooks
{
public:
    bool StartTotalRecalculation(TQuillbarrowDataModule &, LoaderView &view, bool resynch) override
    {
        started.push_back(&view);
        resynchViews = resynch;
        return true;
    }
    std::vector<LoaderView *> started;
    bool resynchViews = false;
};

class ApplyTechniqueParametersTest : public test::ModuleFixture
{
protected:
    // The defaults with one change, so a stored record can be told apart from the defaults.
    TechniqueParameters edited()
    {
        TechniqueParameters p;
        p.movingAverage1[kShortTerm].period = 21;
        return p;
    }
    RecordingLoaderView view;
};

TEST_F(ApplyTechniqueParametersTest, StoresMarksAndStartsTheLoader)
{
    LoaderHooks loader;
    // The hooks are set before restart() here and in the later tests.
    hooks = &loader;
    restart();
    addStock("ASX", "AAA");
    db().exec("UPDATE mainPFO SET CALCD = 1");
    // OK stores the record in the registry, clears CALCD on every stock, and starts one loader on
    // this view with resynch set, all without a message.
    ASSERT_TRUE(ApplyTechniqueParameters(*dm, edited(), view));
    TechniqueParameters stored;
    ASSERT_TRUE(LoadAdvancedSelection(registry, stored));
    EXPECT_EQ(stored, edited());
    EXPECT_EQ(rows("SELECT CALCD FROM mainPFO"), "0;");
    ASSERT_EQ(loader.started.size(), 1u);
    EXPECT_EQ(loader.started[0], &view);
    EXPECT_TRUE(loader.resynchViews);
    EXPECT_TRUE(messages().empty());
}

TEST_F(ApplyTechniqueParametersTest, WithoutALoaderTheStocksAreRecalculatedHere)
{
    // With the default hooks the recalculation runs in place. The view gets Wait then Close, and
    // one line before and one after.
    ASSERT_TRUE(ApplyTechniqueParameters(*dm, edited(), view));
    EXPECT_EQ(view.buttons, (std::vector<std::string>{"Wait...", "Close"}));
    ASSERT_EQ(view.lines.size(), 2u);
    EXPECT_TRUE(view.lines[0].ends_with(" Recalculating all stock"));
    EXPECT_TRUE(view.lines[1].ends_with(" Completed Recalculating all stock"));
}

// A status bar that fails while the stocks are recalculated.
class FailingStatusBarHooks final : public DataModuleHooks
{
public:
    void SetStatusBarText(TQuillbarrowDataModule &, const std::string &) override
    {
        // Throws on the first status text, part way through the recalculation.
        throw DatabaseError("the status bar is gone");
    }
};

TEST_F(ApplyTechniqueParametersTest, AFailedRecalculationStillLetsTheViewClose)
{
    FailingStatusBarHooks failing;
    hooks = &failing;
    restart();
    addStock("ASX", "AAA");
    // The failure is reported as a message, but OK still succeeds. The Close button still follows
    // Wait, and the completion line is never written.
    ASSERT_TRUE(ApplyTechniqueParameters(*dm, edited(), view));
    EXPECT_EQ(view.buttons, (std::vector<std::string>{"Wait...", "Close"}));
    ASSERT_EQ(view.lines.size(), 1u);
    EXPECT_EQ(messages(),
              std::vector<std::string>{"Quillbarrow: Exception type DatabaseError returned error "
                                       "message: the status bar is gone"});
}

TEST_F(ApplyTechniqueParametersTest, AFailedStoreStartsNothing)
{
    LoaderHooks loader;
    hooks = &loader;
    restart();
    test::breakSettingsStore(dir / "registry.db");
    // When the store fails, OK returns false with one message. No loader starts and the view is
    // left untouched.
    EXPECT_FALSE(ApplyTechniqueParameters(*dm, edited(), view));
    EXPECT_EQ(messages(),
              std::vector<std::string>{"Technique Parameters: Unable to store the technique "
                                       "parameters"});
    EXPECT_TRUE(loader.started.empty());
    EXPECT_TRUE(view.buttons.empty());
}

} // namespace
} // namespace qb
