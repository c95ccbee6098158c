// The settings records in a real settings store: what each reader accepts and what it falls back to,
// the writers, the start-up's carry-over of the technique parameters, and a store that fails.
#include "database/settings_records.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <random>
#include <vector>

#include "analysis/full_recalculation.h"
#include "analysis/price_file.h"
#include "analysis/price_series_support.h"
#include "database/registry_keys.h"
#include "database/settings_support.h"
#include "platform/registry.h"
#include "temp_dir.h"

namespace qb {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Each test gets a fresh settings store in its own temporary directory, and reg reads and writes
// it.
class SettingsRecordsTest : public ::testing::Test
{
protected:
    // Runs `write` with `key` open under LocalMachine (created).
    void inKey(std::string_view key, const std::function<void()> &write)
    {
        // Every helper sets the root key itself, so none depends on what an earlier call left
        // selected.
        reg.setRootKey(RootKey::LocalMachine);
        ASSERT_TRUE(reg.OpenKey(key, true));
        write();
        reg.CloseKey();
    }
    void storeBinary(std::string_view name, const Bytes &bytes)
    {
        inKey(kSettingsKey, [&] { reg.WriteBinaryData(name, bytes.data(), bytes.size()); });
    }
    Bytes storedBinary(std::string_view name)
    {
        reg.setRootKey(RootKey::LocalMachine);
        // The key is opened without creating it, so reading never makes the key. An absent value
        // comes back as an empty byte vector, as the first test relies on.
        reg.OpenKey(kSettingsKey, false);
        Bytes bytes = reg.ReadBinary(name);
        reg.CloseKey();
        return bytes;
    }
    bool exists(std::string_view key)
    {
        reg.setRootKey(RootKey::LocalMachine);
        return reg.KeyExists(key);
    }

    test::TempDir dir;
    Registry reg{dir / "registry.db"};
};

// A valid record other than the defaults, in the current layout.
TechniqueParameters customRecord()
{
    // Three fields differ from the defaults, enough to tell a loaded record from a reset one.
    TechniqueParameters p;
    p.movingAverage1[kLongTerm].period = 30;
    p.volatility[kShortTerm].factor = 2.5f;
    p.breakOut[kLongTerm].minimumDepth = 0.025f;
    return p;
}

// An old-layout record whose every field differs, with a long-term moving average 1 period (old offset
// 12) that passes the old layout's test.
Bytes oldRecord()
{
    Bytes bytes = test::oldDistinctBytes();
    test::putInt32(bytes, 12, 500);
    return bytes;
}

Bytes bytesOf(const TechniqueParameters &p)
{
    // Converts the container toBytes returns into the byte vector the store takes.
    const auto bytes = p.toBytes();
    return Bytes(bytes.begin(), bytes.end());
}

TEST_F(SettingsRecordsTest, AdvancedSelectionMissingGivesDefaultsAndMakesTheKey)
{
    TechniqueParameters record = customRecord();
    // The record starts custom, so this equality shows a failed load resets it to the defaults.
    EXPECT_FALSE(LoadAdvancedSelection(reg, record));
    EXPECT_EQ(record, TechniqueParameters{});
    EXPECT_TRUE(exists(kSettingsKey));
    EXPECT_TRUE(storedBinary("AdvancedSelection").empty()); // readers never write
}

TEST_F(SettingsRecordsTest, AdvancedSelectionAcceptsOnlyAWholeValidRecord)
{
    // Each refused case is the default record with one change, so that change is the only reason
    // for refusal.
    auto withInt = [](std::size_t offset, std::int32_t v) {
        Bytes b = test::currentDefaultBytes();
        test::putInt32(b, offset, v);
        return b;
    };
    auto resized = [](std::size_t size) {
        Bytes b = test::currentDefaultBytes();
        b.resize(size, 0);
        return b;
    };
    Bytes emaPeriodZero = test::currentDefaultBytes();
    // Offset 64 holds the exponential average period, and 0 is refused.
    test::putFloat(emaPeriodZero, 64, 0);
    struct Case
    {
        const char *name;
        Bytes stored;
        bool accepted;
    } cases[] = {
        {"custom", bytesOf(customRecord()), true},
        {"layout mark 2", withInt(16, 2), true},
        {"layout mark 1000", withInt(16, 1000), true},
        {"layout mark 1", withInt(16, 1), false},
        {"layout mark 1001", withInt(16, 1001), false},
        {"311 bytes", resized(311), false},
        {"313 bytes", resized(313), false},
        {"exponential average period 0", emaPeriodZero, false},
        {"old layout", test::oldDefaultBytes(), false},
    };
    // Layout marks at offset 16 from 2 to 1000 are taken and 1 and 1001 are not. A record one byte
    // short or long is refused, and so is the old layout.
    for (const Case &c : cases) {
        storeBinary("AdvancedSelection", c.stored);
        // distinctRecord differs from the defaults in every field, so an accepted load must
        // overwrite every field and a refused one must reset every field.
        TechniqueParameters record = test::distinctRecord();
        EXPECT_EQ(LoadAdvancedSelection(reg, record), c.accepted) << c.name;
        EXPECT_EQ(record,
                  c.accepted ? *TechniqueParameters::fromBytes(c.stored) : TechniqueParameters{})
            << c.name;
    }
    // A text value under the same name is refused like bad bytes.
    inKey(kSettingsKey, [&] { reg.WriteString("AdvancedSelection", "text"); });
    TechniqueParameters record = customRecord();
    EXPECT_FALSE(LoadAdvancedSelection(reg, record));
    EXPECT_EQ(record, TechniqueParameters{});
}

TEST_F(SettingsRecordsTest, ADamagedRecordIsTakenOnlyWhenItsParametersCalculate)
{
    // Cuts at every offset and flipped bytes (a fixed seed) of a stored record: a record that is
    // taken gives finite values over a real history; any other gives the defaults.
    const Bytes whole = bytesOf(customRecord());
    // Every strict prefix is tried, from 0 bytes up to one byte short of the whole record.
    std::vector<Bytes> damaged;
    for (std::size_t cut = 0; cut < whole.size(); ++cut)
        damaged.emplace_back(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(cut));
    std::mt19937 random(9);
    for (int i = 0; i < 300; ++i) {
        Bytes flipped = whole;
        // The mask 1 + random() % 255 lies between 1 and 255, so each flip changes its byte. Seed
        // 9 makes the 300 cases the same on every run.
        flipped[random() % flipped.size()] ^= static_cast<std::uint8_t>(1 + random() % 255);
        damaged.push_back(flipped);
    }
    std::vector<PriceRow> days;
    for (const PriceFileRow &row : test::realHistory("asx/BHP.csv", 120))
        days.push_back(toPriceRow(row));
    for (std::size_t i = 0; i < damaged.size(); ++i) {
        // Indices below the record's size are cuts; the rest are flips, labelled by their overall
        // index.
        SCOPED_TRACE(i < whole.size() ? "cut at " + std::to_string(i) : "flip " + std::to_string(i));
        storeBinary("AdvancedSelection", damaged[i]);
        TechniqueParameters record = customRecord();
        // A refused record must be the defaults, never a partly loaded one.
        if (!LoadAdvancedSelection(reg, record)) {
            ASSERT_EQ(record, TechniqueParameters{});
            continue;
        }
        TechniqueSet techniques(record);
        bool finite = true;
        // An accepted record must drive the techniques over 120 real days without a NaN or
        // infinity in any indicator value.
        feedDays(techniques, days, [&](const PriceRow &, const IndicatorRow &results) {
            for (float value : results)
                finite = finite && std::isfinite(value);
        });
        ASSERT_TRUE(finite);
    }
}

TEST_F(SettingsRecordsTest, AdvancedSelectionSavesTheRecordBytes)
{
    ASSERT_TRUE(SaveAdvancedSelection(reg, TechniqueParameters{}));
    // Saving the defaults writes exactly the reference default bytes; a custom record then
    // round-trips through save and load.
    EXPECT_EQ(storedBinary("AdvancedSelection"), test::currentDefaultBytes());
    ASSERT_TRUE(SaveAdvancedSelection(reg, customRecord()));
    TechniqueParameters record;
    EXPECT_TRUE(LoadAdvancedSelection(reg, record));
    EXPECT_EQ(record, customRecord());
}

TEST_F(SettingsRecordsTest, OldAdvancedSelectionIsCarriedOver)
{
    storeBinary("AdvancedSelection", oldRecord());
    TechniqueParameters record;
    LoadOldAdvancedSelection(reg, record);
    // The 500 written at old offset 12 lands in the long-term moving average 1 period.
    EXPECT_EQ(record, *TechniqueParameters::fromOldLayoutBytes(oldRecord()));
    EXPECT_EQ(record.movingAverage1[kLongTerm].period, 500);

    // Too long; fails the old layout's test (1016 at old offset 12); the current defaults (1 there).
    for (Bytes stored : {Bytes(313, 0), test::oldDistinctBytes(), test::currentDefaultBytes()}) {
        storeBinary("AdvancedSelection", stored);
        record = customRecord();
        LoadOldAdvancedSelection(reg, record);
        // Each of these gives the old layout's defaults, not the current defaults.
        EXPECT_EQ(record, TechniqueParameters::oldLayoutDefaults());
    }
}

// What start-up stores for a data version below 4.15: the old layout is carried over only for a
// version above 0 and only when the stored value does not already pass the current layout's test.
TEST_F(SettingsRecordsTest, UpgradeOfTheTechniqueParameters)
{
    // A custom record that would otherwise pass, made invalid by one field.
    Bytes invalidCurrent = bytesOf(customRecord());
    test::putFloat(invalidCurrent, 304, -1); // a MACD signal period below 0
    const TechniqueParameters migratedOldDefaults = TechniqueParameters::oldLayoutDefaults();
    struct Case
    {
        const char *name;
        std::optional<Bytes> stored;
        float version;
        TechniqueParameters result;
    } cases[] = {
        {"no account, nothing stored", std::nullopt, 0.0f, TechniqueParameters{}},
        {"no account, current record", bytesOf(customRecord()), 0.0f, customRecord()},
        {"no account, old record", test::oldDefaultBytes(), 0.0f, TechniqueParameters{}},
        {"old program, old record", test::oldDefaultBytes(), 2.0f, migratedOldDefaults},
        {"old program, old record with every field",
         oldRecord(),
         4.1f,
         *TechniqueParameters::fromOldLayoutBytes(oldRecord())},
        {"old program, nothing stored", std::nullopt, 3.5f, migratedOldDefaults},
        {"unreadable version, current record kept", bytesOf(customRecord()), 2.0f, customRecord()},
        {"current layout but invalid", invalidCurrent, 2.0f, TechniqueParameters{}},
    };
    // Each case starts from a deleted settings key, so no case sees what the previous one stored.
    // Every case, even one with nothing stored, must end with a stored value holding the expected
    // record. At version 0 nothing is carried over, so an old record gives the current defaults.
    // At version 2.0 a current record that passes is kept, and one that fails gives the current
    // defaults, not the old layout's.
    for (const Case &c : cases) {
        reg.setRootKey(RootKey::LocalMachine);
        reg.DeleteKey(kSettingsKey);
        if (c.stored)
            storeBinary("AdvancedSelection", *c.stored);
        EXPECT_TRUE(UpgradeAdvancedSelection(reg, c.version)) << c.name;
        EXPECT_EQ(storedBinary("AdvancedSelection"), bytesOf(c.result)) << c.name;
    }
}

TEST_F(SettingsRecordsTest, Selection)
{
    // The record starts away from the defaults so that the reset shows.
    SelectionSettings record{1, 7, 1, 25, 5000};
    EXPECT_FALSE(LoadSelection(reg, record));
    EXPECT_EQ(record, SelectionSettings{});
    // The defaults are 0, 0, 0, 10 and 1000.
    EXPECT_EQ(record, (SelectionSettings{0, 0, 0, 10, 1000}));

    ASSERT_TRUE(SaveSelection(reg, SelectionSettings{1, 7, 1, 25, 5000}));
    // The five values are stored as 20 bytes.
    EXPECT_EQ(storedBinary("Selection"), test::fromHex("0100000007000000010000001900000088130000"));
    EXPECT_TRUE(LoadSelection(reg, record));
    EXPECT_EQ(record, (SelectionSettings{1, 7, 1, 25, 5000}));

    // One byte short or long is refused, and the record is reset.
    for (std::size_t size : {19u, 21u}) {
        storeBinary("Selection", Bytes(size, 1));
        EXPECT_FALSE(LoadSelection(reg, record)) << size;
        EXPECT_EQ(record, SelectionSettings{}) << size;
    }
}

TEST_F(SettingsRecordsTest, LightsPattern)
{
    const std::string dashes(22, '-');
    struct Case
    {
        std::optional<std::string> stored;
        std::string pattern;
    } cases[] = {
        {std::nullopt, dashes}, // a missing value is an empty pattern: no light required
        {"B-B--B-B--------------", "B-B--B-B--------------"},
        {"B-B", "B-B" + std::string(19, '-')},
        {"BBBBBBBBBBBBBBBBBBBBBBBBBBBBBB", std::string(22, 'B')},
    };
    // A shorter pattern is padded with '-' to 22 characters and a longer one is cut to 22. A
    // missing value still counts as success.
    for (const Case &c : cases) {
        inKey(kSettingsKey, [&] {
            reg.DeleteValue("Techniques");
            if (c.stored)
                reg.WriteString("Techniques", *c.stored);
        });
        // The "x" start shows the loader overwrites the pattern in every case.
        std::string pattern = "x";
        EXPECT_TRUE(LoadTechniques(reg, pattern)) << c.pattern;
        EXPECT_EQ(pattern, c.pattern);
    }
    // Only a value that is not a text gives the default pattern, with false.
    inKey(kSettingsKey, [&] { reg.WriteInteger("Techniques", 3); });
    std::string pattern;
    EXPECT_FALSE(LoadTechniques(reg, pattern));
    EXPECT_EQ(pattern, kDefaultLightsPattern);

    ASSERT_TRUE(SaveTechniques(reg, "--B-------------------"));
    EXPECT_TRUE(LoadTechniques(reg, pattern));
    EXPECT_EQ(pattern, "--B-------------------");
}

TEST_F(SettingsRecordsTest, ProductKeyValuesNeedTheKey)
{
    // Without the product key, the getters give defaults, the setters fail or are ignored, and
    // nothing is created.
    EXPECT_EQ(GetUploadDelay(reg), 0);
    EXPECT_FALSE(SetUploadDelay(reg, 300));
    SetSmsCountryCode(reg, "64");
    SetSmsPhone(reg, "211234567");
    EXPECT_FALSE(exists(kProductKey)); // nothing created
    EXPECT_EQ(GetSmsCountryCode(reg), "61");
    EXPECT_EQ(GetSmsPhone(reg), kSmsSamplePhone);

    // Creating the empty key is all the setters need.
    inKey(kProductKey, [] {});
    EXPECT_TRUE(SetUploadDelay(reg, 300));
    EXPECT_EQ(GetUploadDelay(reg), 300);
    SetSmsCountryCode(reg, "64");
    SetSmsPhone(reg, "211234567");
    EXPECT_EQ(GetSmsCountryCode(reg), "64");
    EXPECT_EQ(GetSmsPhone(reg), "211234567");
}

TEST_F(SettingsRecordsTest, ServerPortAndSupportAddress)
{
    EXPECT_EQ(GetServerPort(reg), 6711); // no key: the default, and nothing created
    EXPECT_EQ(GetSupportEmail(reg), kDefaultSupportEmail);
    EXPECT_EQ(GetDefaultServer(reg), kDefaultServerHost);
    EXPECT_FALSE(exists(kProductKey));
    const struct
    {
        std::int32_t stored;
        std::uint16_t port;
    } cases[] = {{7000, 7000}, {65535, 65535}, {0, 6711}, {65536, 6711}, {-1, 6711}};
    for (const auto &c : cases) {
        inKey(kProductKey, [&] { reg.WriteInteger("ServerPort", c.stored); });
        EXPECT_EQ(GetServerPort(reg), c.port) << c.stored;
    }
    inKey(kProductKey, [&] {
        reg.WriteString("ServerPort", "7000"); // not an integer
        reg.WriteString("SupportEmail", "help@example.org");
        reg.WriteString("DefaultServer", "data.example.org");
    });
    EXPECT_EQ(GetServerPort(reg), 6711);
    EXPECT_EQ(GetSupportEmail(reg), "help@example.org");
    EXPECT_EQ(GetDefaultServer(reg), "data.example.org");
}

TEST_F(SettingsRecordsTest, ProductKeyValuesFallBackToDefaults)
{
    inKey(kProductKey, [&] {
        reg.WriteString("UploadDelay", "300"); // not an integer
        reg.WriteString("SmsCountryCode", "");
        reg.WriteInteger("SmsPhone", 5); // not a text
    });
    EXPECT_EQ(GetUploadDelay(reg), 0);
    // An empty stored country code falls back to 61, as a missing one does.
    EXPECT_EQ(GetSmsCountryCode(reg), "61");
    EXPECT_EQ(GetSmsPhone(reg), kSmsSamplePhone);
    // The sample number is a setting of its own.
    inKey(kProductKey, [&] { reg.WriteString("SmsSamplePhone", "400000000"); });
    // The fallback phone number is read from the SmsSamplePhone value when that value exists.
    EXPECT_EQ(GetSmsPhone(reg), "400000000");
}

TEST_F(SettingsRecordsTest, AFailingStoreGivesDefaults)
{
    inKey(kProductKey, [&] { reg.WriteInteger("UploadDelay", 300); });
    ASSERT_TRUE(SaveAdvancedSelection(reg, customRecord()));
    // Both tables are dropped while reg is still open on the file.
    test::breakSettingsStore(reg.file());

    TechniqueParameters parameters = customRecord();
    // Each reader falls back to the same defaults as for a missing value; the old-layout loader
    // falls back to the old layout's defaults.
    EXPECT_FALSE(LoadAdvancedSelection(reg, parameters));
    EXPECT_EQ(parameters, TechniqueParameters{});
    LoadOldAdvancedSelection(reg, parameters);
    EXPECT_EQ(parameters, TechniqueParameters::oldLayoutDefaults());
    SelectionSettings selection{1, 1, 1, 1, 1};
    EXPECT_FALSE(LoadSelection(reg, selection));
    EXPECT_EQ(selection, SelectionSettings{});
    std::string pattern;
    EXPECT_FALSE(LoadTechniques(reg, pattern));
    EXPECT_EQ(pattern, kDefaultLightsPattern);
    EXPECT_EQ(GetUploadDelay(reg), 0);
    EXPECT_EQ(GetSmsCountryCode(reg), "61");
    EXPECT_EQ(GetSmsPhone(reg), kSmsSamplePhone);

    // Every writer reports false, the upgrade included. SetSmsPhone returns nothing, so it can
    // only be called.
    EXPECT_FALSE(SaveAdvancedSelection(reg, TechniqueParameters{}));
    EXPECT_FALSE(SaveSelection(reg, SelectionSettings{}));
    EXPECT_FALSE(SaveTechniques(reg, kDefaultLightsPattern));
    EXPECT_FALSE(SetUploadDelay(reg, 0));
    EXPECT_FALSE(UpgradeAdvancedSelection(reg, 2.0f));
    SetSmsPhone(reg, "1"); // ignored
}

} // namespace
} // namespace qb
