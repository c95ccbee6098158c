// Trace styles in a real settings store: fallbacks, values read back unchanged, what the setters
// write, and a store that fails.
#include "database/trace_styles.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "database/registry_keys.h"
#include "database/settings_support.h"
#include "platform/registry.h"
#include "temp_dir.h"

namespace qb {
namespace {

// Each test gets its own settings store in a temporary directory, so nothing is shared between
// tests.
class TraceStylesTest : public ::testing::Test
{
protected:
    // Writes an integer under the product key; a failed ASSERT_TRUE only returns from this helper,
    // but the test is still marked failed.
    void store(std::string_view name, std::int32_t value)
    {
        reg.setRootKey(RootKey::LocalMachine);
        ASSERT_TRUE(reg.OpenKey(kProductKey, true));
        reg.WriteInteger(name, value);
        reg.CloseKey();
    }
    void storeText(std::string_view name, std::string_view text)
    {
        reg.setRootKey(RootKey::LocalMachine);
        ASSERT_TRUE(reg.OpenKey(kProductKey, true));
        reg.WriteString(name, text);
        reg.CloseKey();
    }
    // Lists the value names under the product key, or none when the key does not exist.
    std::vector<std::string> productValues()
    {
        reg.setRootKey(RootKey::LocalMachine);
        if (!reg.OpenKey(kProductKey, false))
            return {};
        auto names = reg.GetValueNames();
        reg.CloseKey();
        return names;
    }

    test::TempDir dir;
    Registry reg{dir / "registry.db"};
};

TEST_F(TraceStylesTest, TableHoldsEveryStyleOnceWithLongTermDefaultsAsShortTerm)
{
    std::set<std::string_view> names;
    for (const TraceStyleEntry &entry : traceStyleTable()) {
        EXPECT_TRUE(names.insert(entry.name).second) << entry.name;
        EXPECT_EQ(traceStyleNamed(entry.name), entry.style);
        // A name starting with L must have a short-term style of the same name without the L, with
        // the same default colour.
        if (entry.name.front() == 'L') {
            const auto shortTerm = traceStyleNamed(entry.name.substr(1));
            ASSERT_TRUE(shortTerm) << entry.name;
            EXPECT_EQ(entry.defaultColour, traceStyleEntry(*shortTerm).defaultColour) << entry.name;
        }
    }
    EXPECT_EQ(names.size(), 55u);
    // Lookup is by exact name: the lower-case form is not found.
    EXPECT_FALSE(traceStyleNamed("rsi1"));
}

TEST_F(TraceStylesTest, EmptyStoreGivesDefaultsAndWidthOneWithoutWriting)
{
    const struct
    {
        TraceStyle style;
        std::int32_t colour;
    } cases[] = {
        {TraceStyle::GridLines, 0xFFFFFF},
        {TraceStyle::CS1, 0x008000},
        {TraceStyle::CS2, 0x0000FF},
        {TraceStyle::DM3, 0x000000},
        {TraceStyle::MACD3, 0xFF0000},
        {TraceStyle::EMA22, 0x808000},
        {TraceStyle::PS1, 0x00FFFF},
        {TraceStyle::RSI1, 0x80001C},
        {TraceStyle::LRSI2, 0x800080},
        {TraceStyle::LRSI3, 0x7FFFB8},
        {TraceStyle::LVS1, 0x000080},
    };
    for (const auto &c : cases) {
        // Width starts at 7 so the test shows it is overwritten with 1.
        std::int32_t width = 7;
        EXPECT_EQ(GetTraceStyle(reg, c.style, width), c.colour) << traceStyleEntry(c.style).name;
        EXPECT_EQ(width, 1);
    }
    reg.setRootKey(RootKey::LocalMachine);
    // Reading the defaults did not create the product key.
    EXPECT_FALSE(reg.KeyExists(kProductKey));
}

TEST_F(TraceStylesTest, WidthIsReadOnlyAfterTheColour)
{
    store("MA21Colour", 0x123456);
    // A colour stored as text counts as no colour: the default comes back and the stored width 3
    // is not read.
    storeText("RSI1Colour", "blue");
    store("RSI1Width", 3);
    // A width with no colour beside it is ignored too.
    store("DM1Width", 2); // no colour stored

    std::int32_t width = 0;
    EXPECT_EQ(GetTraceStyle(reg, TraceStyle::MA21, width), 0x123456);
    EXPECT_EQ(width, 1);
    EXPECT_EQ(GetTraceStyle(reg, TraceStyle::RSI1, width), 0x80001C);
    EXPECT_EQ(width, 1);
    EXPECT_EQ(GetTraceStyle(reg, TraceStyle::DM1, width), 0xFF0000);
    EXPECT_EQ(width, 1);
}

TEST_F(TraceStylesTest, StoredValuesComeBackUnchanged)
{
    for (const auto &[colour, width] :
         {std::pair{0x7F000001, 0}, std::pair{-1, 50}, std::pair{0, -3}}) {
        // Extreme colours and zero or negative widths come back exactly as written.
        ASSERT_TRUE(SetTraceStyle(reg, TraceStyle::VA2, colour, width));
        std::int32_t read = 0;
        EXPECT_EQ(GetTraceStyle(reg, TraceStyle::VA2, read), colour);
        EXPECT_EQ(read, width);
    }
}

TEST_F(TraceStylesTest, SetterWritesItsTwoValuesOnly)
{
    EXPECT_TRUE(SetTraceStyle(reg, TraceStyle::LRSI3, 0x010203, 2));
    // Only the style's colour and width values are written, nothing else under the key.
    EXPECT_EQ(productValues(), (std::vector<std::string>{"LRSI3Colour", "LRSI3Width"}));
    std::int32_t width = 0;
    EXPECT_EQ(GetTraceStyle(reg, TraceStyle::LRSI3, width), 0x010203);
    EXPECT_EQ(width, 2);
    // RSI3 still gives its default, the same colour LRSI3 defaults to.
    EXPECT_EQ(GetTraceStyle(reg, TraceStyle::RSI3, width), 0x7FFFB8);
}

TEST_F(TraceStylesTest, FailingStoreFallsBackAndReportsFalse)
{
    ASSERT_TRUE(SetTraceStyle(reg, TraceStyle::CS1, 0x111111, 3));
    // Once the store is broken, writing fails, and reading gives the default and width 1 rather
    // than the values stored first.
    test::breakSettingsStore(reg.file());
    EXPECT_FALSE(SetTraceStyle(reg, TraceStyle::CS1, 0x222222, 2));
    std::int32_t width = 0;
    EXPECT_EQ(GetTraceStyle(reg, TraceStyle::CS1, width), 0x008000);
    EXPECT_EQ(width, 1);
}

} // namespace
} // namespace qb
