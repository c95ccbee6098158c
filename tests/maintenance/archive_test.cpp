// The archive: the layout of "ar1.ark" and "ar2.ark" as written from the tables, the restore of
// "ar1.ark" into the service list and the main stock list, every failure of the restore with its box
// and log line, and files cut or damaged anywhere.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cstring>

#include "database/data_version.h"
#include "exchange_fixture_support.h"
#include "maintenance/archive_files.h"
#include "platform/binary_io.h"
#include "platform/database.h"

namespace qb::test {
namespace {

// The bytes of an archive file, field by field.
struct ArchiveBytes
{
    // The file's bytes in the order they are appended; a std::string so the zero bytes of numbers
    // and text terminators stay in it.
    std::string bytes;

    // Appends one byte and returns the same object, so a whole file can be built in one chained
    // expression.
    ArchiveBytes &u8(std::uint8_t v)
    {
        bytes.push_back(static_cast<char>(v));
        return *this;
    }
    // Writes the low byte first whatever the host order; for example, 0x80000000 becomes 00 00 00
    // 80.
    ArchiveBytes &u32(std::uint32_t v)
    {
        for (int i = 0; i < 4; ++i)
            u8(static_cast<std::uint8_t>(v >> (8 * i)));
        return *this;
    }
    // Writes the float's IEEE bit pattern through u32, so 1.0f (0x3F800000) becomes 00 00 80 3F.
    ArchiveBytes &f32(float v) { return u32(std::bit_cast<std::uint32_t>(v)); }
    // Appends text with no terminator; the failure cases use this to build codes and descriptions
    // that never reach their NUL.
    ArchiveBytes &raw(std::string_view text)
    {
        bytes += text;
        return *this;
    }
    // A text as the archive stores it: its characters followed by one NUL.
    ArchiveBytes &text(std::string_view text) { return raw(text).u8(0); }
    // The file head: one byte that the restore reads as its version (20), then the account as a
    // u32.
    ArchiveBytes &header(std::int32_t account = 0)
    {
        return u8(20).u32(static_cast<std::uint32_t>(account));
    }
    // One service section: the received date as f32, the service number, code and description,
    // exactly 32 group texts, then a single zero byte that the restore insists on ("Expecting
    // NULL").
    ArchiveBytes &service(float received,
                          std::int32_t number,
                          std::string_view code,
                          std::string_view description,
                          const std::vector<std::string> &groups = {})
    {
        f32(received).u32(static_cast<std::uint32_t>(number)).text(code).text(description);
        // Always 32 group texts; missing names become empty texts, and names past the 32nd are
        // dropped.
        for (std::size_t n = 0; n < 32; ++n)
            text(n < groups.size() ? groups[n] : "");
        return u8(0);
    }
    // One stock: a u32 word with a bit for each group, then its abbreviation and description.
    ArchiveBytes &stock(std::uint32_t groups, std::string_view abbrev, std::string_view description)
    {
        return u32(groups).text(abbrev).text(description);
    }
    // An index of 0 followed by an empty abbreviation ends a stock list; an empty abbreviation
    // with a nonzero index is a failure instead.
    ArchiveBytes &endOfList() { return u32(0).u8(0); }
};

// The archive stores RECEIVED as f32, so the fixture writes this already-rounded value, and the
// restored column can equal it exactly.
const float kReceived = static_cast<float>(dayNumberFromDate(2019, 12, 27) + 0.75);

// The two exchanges with groups, three stocks and a price history in the common table.
class ArchiveTest : public ExchangeFixture
{
protected:
    // ASX gets padded texts with spaces around them, which must come out trimmed in the archive,
    // and named groups 1 and 32; the other group names stay empty.
    ArchiveTest()
    {
        Statement(db(),
                  "UPDATE PFOList SET RECEIVED = ?1, DESCRIP = ' Australian Stock Exchange ', "
                  "DESCBIT1 = 'Banks', DESCBIT32 = 'Miners ' WHERE CODE = 'ASX'")
            .bindDouble(1, kReceived)
            .run();
        addStock("ASX", "ANZ", "ANZ Bank");
        addStock("ASX", "BHP", "BHP Group");
        addStock("NZSE", "AIR", "Air New Zealand");
        // The BIT columns become the group words: ANZ BIT1 gives 1, BHP BIT32 gives 0x80000000,
        // and AIR BIT1 plus BIT3 gives 1 | 4 = 5. ANZ's DAY1 lets the restore show that it keeps
        // it.
        db().exec("UPDATE mainPFO SET BIT1 = 1, DAY1 = 43000 WHERE ABBREVPFO = 'ANZASX';"
                  "UPDATE mainPFO SET BIT32 = 1 WHERE ABBREVPFO = 'BHPASX';"
                  "UPDATE mainPFO SET BIT1 = 1, BIT3 = 1 WHERE ABBREVPFO = 'AIRNZSE';");
    }

    // The archive of the fixture's lists as "ar1.ark" holds it: the header and the first service
    // section, then the second.
    static ArchiveBytes firstServiceOfArchive(std::int32_t account)
    {
        // Index 0 holds DESCBIT1 and index 31 holds DESCBIT32, trimmed as the writer trims them.
        std::vector<std::string> groups(32);
        groups[0] = "Banks";
        groups[31] = "Miners";
        // The chain yields an lvalue reference to the temporary, so std::move is what lets the
        // result leave without a copy.
        return std::move(ArchiveBytes()
                             .header(account)
                             .service(kReceived, 2, "ASX", "Australian Stock Exchange", groups)
                             .stock(1, "ANZ", "ANZ Bank")
                             .stock(0x80000000u, "BHP", "BHP Group")
                             .endOfList());
    }
    // NZSE follows ASX because services go out by CODE; it has no RECEIVED, no groups, and service
    // number 1.
    static ArchiveBytes fixtureArchive(std::int32_t account)
    {
        return std::move(firstServiceOfArchive(account)
                             .service(0, 1, "NZSE", "New Zealand Stock Exchange")
                             .stock(5, "AIR", "Air New Zealand")
                             .endOfList());
    }

    // Inserts one row per day, dated 40000 + d with volume 1000 + d, all inside one transaction
    // that is committed at the end.
    void addPrices(const std::string &key, int days)
    {
        Transaction t(db());
        for (int d = 0; d < days; ++d)
            Statement(db(),
                      "INSERT INTO Stock (ABBREVPFO, STKDATE, OPEN, LOW, HIGH, CLOSE, VOLUME) "
                      "VALUES (?1, ?2, 1.5, 1.25, 2, 1.75, ?3)")
                .bind(1, Value(key))
                .bindDouble(2, 40000 + d)
                .bindInteger(3, 1000 + d)
                .run();
        t.commit();
    }

    // Writes the bytes to restore.ark, reopens the file for reading, and returns whatever
    // DataToPfo reports.
    bool restore(const std::string &bytes)
    {
        const UniqueFile file = openFile(writeFile("restore.ark", bytes), "rb");
        return DataToPfo(*dm, file.get());
    }

    std::filesystem::path archive(const char *name) const { return data / name; }
};

// The price sections of an "ar2.ark": key, count and offset of each.
std::vector<std::string> priceSections(const std::string &bytes)
{
    // Each section is a NUL-terminated key, one count byte, then that many 24-byte day records,
    // after a 4-byte file head.
    std::vector<std::string> sections;
    std::size_t at = 4;
    while (at < bytes.size()) {
        const std::size_t nul = bytes.find('\0', at);
        // The count is a single unsigned byte, so a section holds at most 255 days.
        const std::size_t count = static_cast<unsigned char>(bytes.at(nul + 1));
        sections.push_back(bytes.substr(at, nul - at) + " " + std::to_string(count) + " at "
                           + std::to_string(at));
        // For example, "ABCDASX" at 4 has its NUL at 11 and its count at 12, so the next section
        // starts at 11 + 2 + 42 × 24 = 1021.
        at = nul + 2 + 24 * count;
    }
    return sections;
}

TEST_F(ArchiveTest, ServicesAndTheirStocksAreWrittenInListOrderWithTheirGroupWords)
{
    // The account written here must come back as the header's u32 in ar1.ark.
    ASSERT_TRUE(SetAccountId(registry, 4321));
    ASSERT_TRUE(WriteArchive(*dm));
    // Services by CODE with their texts trimmed, the delisted list left out; BIT32 alone sets only the
    // sign bit.
    EXPECT_EQ(fileText(archive("ar1.ark")), fixtureArchive(4321).bytes);
    EXPECT_EQ(logTexts().front(), "Archiving Descriptions");
    EXPECT_TRUE(notifier.messages().empty());
    // The archive is written under a ".part" name that must not be left behind once the write
    // succeeds.
    EXPECT_FALSE(std::filesystem::exists(archive("ar1.ark.part")));
}

TEST_F(ArchiveTest, PriceSectionsFillTheTransmitBufferAndNeverPassAFill)
{
    ASSERT_TRUE(WriteArchive(*dm));
    // With no prices, ar2.ark holds only its 4-byte head.
    EXPECT_EQ(fileText(archive("ar2.ark")), std::string(4, '\0')); // an empty price table

    // Each ABCDASX section head is 7 + NUL + count = 9 bytes. With the room rule of L + n below
    // 1022, 9 + 42 × 24 = 1017 fits, while 43 days (1041) does not; so 100 days split as 42, 42
    // and 16.
    addPrices("ABCDASX", 100); // a key of 7 characters
    addPrices("ZZZASX", 1);
    ASSERT_TRUE(WriteArchive(*dm));
    const std::string bytes = fileText(archive("ar2.ark"));
    // Two fills of 1017 bytes (9 + 42 x 24), then 16 days, and the next stock in the same fill.
    EXPECT_EQ(priceSections(bytes),
              (std::vector<std::string>{"ABCDASX 42 at 4",
                                        "ABCDASX 42 at 1021",
                                        "ABCDASX 16 at 2038",
                                        "ZZZASX 1 at 2431"}));
    // The last section's start, plus 6 key bytes, plus its NUL and count byte, plus one 24-byte
    // day.
    EXPECT_EQ(bytes.size(), 2431u + 6 + 2 + 24);
    // The first day record: f32 STKDATE, OPEN, LOW, HIGH, CLOSE, i32 VOLUME.
    const std::string first
        = ArchiveBytes().f32(40000).f32(1.5f).f32(1.25f).f32(2).f32(1.75f).u32(1000).bytes;
    // The first day starts after the 4-byte file head and the 9-byte section head.
    EXPECT_EQ(bytes.substr(4 + 9, 24), first);
    const std::vector<std::string> log = logTexts();
    // The key is logged once, although its days are split over three sections.
    EXPECT_EQ(std::count(log.begin(), log.end(), "ABCDASX"), 1); // once for all its sections
}

TEST_F(ArchiveTest, RestoreBringsBackBothExchangesAndEveryStockUnderItsList)
{
    ASSERT_TRUE(WriteArchive(*dm));
    // Removes one exchange and one stock and spoils the other exchange's texts, so that the
    // restore has to bring every one of them back.
    db().exec("DELETE FROM PFOList WHERE CODE = 'NZSE';"
              "UPDATE PFOList SET DESCRIP = 'changed', RECEIVED = 0, DESCBIT1 = '' WHERE CODE = "
              "'ASX';"
              "DELETE FROM mainPFO WHERE ABBREVPFO = 'AIRNZSE';");
    ASSERT_TRUE(RestoreArchive(*dm));
    EXPECT_TRUE(notifier.messages().empty());
    // RECEIVED is compared as the text of the float-rounded value that went through the archive.
    const std::string received = Value(static_cast<double>(kReceived)).toText();
    EXPECT_EQ(rows("SELECT CODE, SERVICE, DESCRIP, RECEIVED, DESCBIT1, DESCBIT32 FROM PFOList "
                   "WHERE SERVICE > 0 ORDER BY CODE"),
              "ASX,2,Australian Stock Exchange," + received
                  + ",Banks,Miners;"
                    "NZSE,1,New Zealand Stock Exchange,0,,;");
    // Stocks found keep DAY1 and their groups; the one missing comes back asking for 84 days, with no
    // groups.
    const int today = static_cast<int>(clock.today());
    // Today is the fixture clock's day; the restored AIR row gets UPDATED = today and DAY1 = today
    // - 84, while the rows that already existed keep their own DAY1 and BIT columns.
    EXPECT_EQ(rows("SELECT ABBREVPFO, PFOCODE, ABBREV, DESCRIP, UPDATED, DAY1, BIT1, BIT32 FROM "
                   "mainPFO ORDER BY ABBREVPFO"),
              "AIRNZSE,NZSE,AIR,Air New Zealand," + std::to_string(today) + ","
                  + std::to_string(today - 84) + ",NULL,NULL;" + "ANZASX,ASX,ANZ,ANZ Bank,"
                  + std::to_string(today) + ",43000,1,NULL;" + "BHPASX,ASX,BHP,BHP Group,"
                  + std::to_string(today) + ",NULL,NULL,1;");
    // After the archiving line, the restore logs each service code it reads.
    EXPECT_EQ(logTexts(), (std::vector<std::string>{"Archiving Descriptions", "ASX", "NZSE"}));
}

TEST_F(ArchiveTest, CodesAndAbbreviationsAreCutToTheirColumnsBeforeTheKeyIsMade)
{
    // 18 characters still read whole, because they end in a NUL; the restore then cuts the code
    // and the abbreviation to 10 characters each, and the key is abbreviation + code.
    const std::string eighteen = "ABCDEFGHIJKLMNOPQR";
    ASSERT_TRUE(restore(ArchiveBytes()
                            .header()
                            .service(0, 7, eighteen, "Long")
                            .stock(0, "LONGABBREVIATION18", "x")
                            .endOfList()
                            .bytes));
    EXPECT_EQ(rows("SELECT CODE FROM PFOList WHERE SERVICE = 7"), "ABCDEFGHIJ;");
    EXPECT_EQ(rows("SELECT ABBREVPFO, PFOCODE, ABBREV FROM mainPFO WHERE PFOCODE = 'ABCDEFGHIJ'"),
              "LONGABBREVABCDEFGHIJ,ABCDEFGHIJ,LONGABBREV;");
}

TEST_F(ArchiveTest, AFileCutAfterAListEndRestoresWhatCameBefore)
{
    // Ends right after ASX's list end, which the restore accepts as a whole file.
    const std::string firstService = firstServiceOfArchive(0).bytes;
    db().exec("DELETE FROM mainPFO");
    ASSERT_TRUE(restore(firstService));
    EXPECT_TRUE(notifier.messages().empty());
    EXPECT_EQ(rows("SELECT ABBREVPFO FROM mainPFO ORDER BY ABBREVPFO"), "ANZASX;BHPASX;");
}

// One bad file: a name for the trace, the file bytes, the box text after "DataToPfo Error: ", and
// the log lines expected last.
struct RestoreFailure
{
    const char *name;
    std::string bytes;
    std::string box;
    std::vector<std::string> logTail; // the last lines logged
};

TEST_F(ArchiveTest, EveryFormatFailureHasItsBoxAndLogLineAndChangesNothing)
{
    // A head with the date and service number read, positioned at the code.
    auto head = [] { return ArchiveBytes().header().f32(kReceived).u32(2); };
    // A complete ASX section with no stocks yet, positioned at the first stock index.
    auto section = [] { return ArchiveBytes().header().service(0, 2, "ASX", "Australian"); };
    const std::string nineteen(19, 'C'), ninetyNine(99, 'D');
    const RestoreFailure failures[] = {
        {"empty", "", "Error reading version", {"Error reading version"}},
        {"account", "\x14\x01\x02", "Error reading user number", {"Error reading user number"}},
        {"first date",
         ArchiveBytes().header().u8(1).u8(2).bytes,
         "Error reading date",
         {"Error reading date"}},
        {"service",
         ArchiveBytes().header().f32(0).u8(2).bytes,
         "Error reading service",
         {"Error reading service"}},
        {"code 19",
         head().raw(nineteen).bytes,
         "Error reading code - No Null",
         {"Error reading code - No NULL"}},
        {"code eof", head().raw("AS").bytes, "Unexpected Eof in code", {"Unexpected Eof in code"}},
        {"description 99",
         head().text("ASX").raw(ninetyNine).bytes,
         "Error reading Description - no NULL",
         {"ASX", "Error reading Description - no NULL"}},
        {"description eof",
         head().text("ASX").raw("Aus").bytes,
         "Unexpected Eof in description",
         {"ASX", "Unexpected Eof in description"}},
        {"group 99",
         head().text("ASX").text("A").text("").raw(ninetyNine).bytes,
         "Error reading Descbit - no NULL",
         {"ASX", "Error reading Descbit - no NULL"}},
        {"group eof",
         head().text("ASX").text("A").text("Ban").bytes,
         "Unexpected Eof in descbit",
         {"ASX", "Unexpected eof in descbit"}},
        {"not null",
         section().bytes.substr(0, section().bytes.size() - 1) + "A",
         "Expecting NULL and received A",
         {"ASX", "Expecting NULL and received A"}},
        {"null eof",
         section().bytes.substr(0, section().bytes.size() - 1),
         "Unexpected Eof in null",
         {"ASX", "Unexpected Eof in null"}},
        {"first index", section().u8(1).bytes, "Error reading Index", {"ASX", "Error reading index"}},
        {"abbrev 19",
         section().u32(0).raw(nineteen).bytes,
         "Error reading Abbrev - no NULL",
         {"ASX", "Error reading Abbrev - no NULL", nineteen}},
        {"abbrev eof",
         section().u32(0).raw("AN").bytes,
         "Unexpected Eof in abbrev",
         {"ASX", "Unexpected eof in abbrev"}},
        {"empty abbrev",
         section().u32(5).text("").bytes,
         "zero length abbrev but index value greater than zero",
         {"ASX", "zero length abbrev but index value greater than zero"}},
        {"stock description 99",
         section().u32(0).text("ANZ").raw(ninetyNine).bytes,
         "Error reading Abbrev Desc - no NULL",
         {"ASX", "Error reading Abbrev Desc - no NULL"}},
        {"stock description eof",
         section().u32(0).text("ANZ").raw("AN").bytes,
         "Unexpected Eof in Abbrev description",
         {"ASX", "Unexpected Eor in Abbrev description"}},
        {"later index",
         section().stock(0, "ANZ", "ANZ Bank").u8(0).bytes,
         "Error reading Index",
         {"ASX", "Error reading Index"}},
        {"later date", section().endOfList().u8(0).u8(0).bytes, "Error reading date", {"ASX"}},
        // Fields that read whole but cannot be what the archive writes: no data service, codes
        // that are empty or not printable text; zeros without end among them.
        {"service 0",
         ArchiveBytes().header().service(0, 0, "ASX", "A").endOfList().bytes,
         "Error reading service",
         {"Error reading service"}},
        {"service below 0",
         ArchiveBytes().header().service(0, -2, "P001", "A").endOfList().bytes,
         "Error reading service",
         {"Error reading service"}},
        {"zeros", std::string(5000, '\0'), "Error reading service", {"Error reading service"}},
        {"empty code",
         ArchiveBytes().header().service(0, 2, "", "A").endOfList().bytes,
         "Error reading code",
         {"Error reading code"}},
        {"code with a control byte",
         ArchiveBytes().header().service(0, 2, "AS\x1b", "A").endOfList().bytes,
         "Error reading code",
         {"Error reading code"}},
        {"abbrev with a control byte",
         section().stock(0, "AN\nZ", "ANZ Bank").endOfList().bytes,
         "Error reading Abbrev",
         {"ASX", "Error reading abbrev"}},
        {"abbrev with an undefined byte",
         section().stock(1, "\x8f", "x").endOfList().bytes,
         "Error reading Abbrev",
         {"ASX", "Error reading abbrev"}},
    };
    // A snapshot of the lists and stocks; every failure must leave it exactly as it was, so
    // nothing is kept from the part that did read.
    const std::string before = listsAndStocks();
    for (const RestoreFailure &failure : failures) {
        SCOPED_TRACE(failure.name);
        // Both are cleared for each case, so the messages and log lines checked belong to this
        // file alone.
        notifier.clear();
        log.lines.clear();
        EXPECT_FALSE(restore(failure.bytes));
        // Exactly one box is shown, carrying the common prefix.
        EXPECT_EQ(messages(), std::vector<std::string>{"DataToPfo Error: " + failure.box});
        const std::vector<std::string> texts = logTexts();
        // Stops before the iterator subtraction below could go before the start of the log.
        ASSERT_GE(texts.size(), failure.logTail.size());
        EXPECT_EQ(std::vector<std::string>(texts.end()
                                               - static_cast<std::ptrdiff_t>(failure.logTail.size()),
                                           texts.end()),
                  failure.logTail);
        EXPECT_EQ(listsAndStocks(), before);
    }
}

TEST_F(ArchiveTest, AStockRowThatCannotBeWrittenIsShownAndSkipped)
{
    // The trigger makes the insert of one stock fail, to show how a single failed row is handled.
    db().exec("CREATE TRIGGER refuse BEFORE INSERT ON mainPFO WHEN NEW.ABBREV = 'BAD' "
              "BEGIN SELECT RAISE(ABORT, 'refused'); END;");
    EXPECT_TRUE(restore(ArchiveBytes()
                            .header()
                            .service(0, 2, "ASX", "Australian Stock Exchange")
                            .stock(0, "BAD", "refused")
                            .stock(0, "NEW", "taken")
                            .endOfList()
                            .bytes));
    // The restore still succeeds: one "Portfolio loading error" box is shown for the refused row,
    // and the next stock is still stored.
    ASSERT_EQ(notifier.messages().size(), 1u);
    EXPECT_EQ(notifier.messages()[0].caption, "Portfolio loading error");
    EXPECT_NE(notifier.messages()[0].text.find("refused"), std::string::npos);
    EXPECT_EQ(logTexts().back(), notifier.messages()[0].text);
    EXPECT_EQ(rows("SELECT ABBREVPFO FROM mainPFO WHERE PFOCODE = 'ASX' ORDER BY ABBREVPFO"),
              "ANZASX;BHPASX;NEWASX;");
}

TEST_F(ArchiveTest, WithoutFilesTheRestoreSaysSoAndAFailedArchiveKeepsTheOlderOne)
{
    // With no ar1.ark, the box names the full path that could not be opened.
    EXPECT_FALSE(RestoreArchive(*dm));
    EXPECT_EQ(messages(),
              std::vector<std::string>{"DataToPfo Error: Unable to open "
                                       + archive("ar1.ark").string()});

    ASSERT_TRUE(WriteArchive(*dm));
    const std::string older = fileText(archive("ar1.ark"));
    db().exec("DELETE FROM mainPFO");
    // A directory at the part name of ar2.ark makes that file impossible to write, after ar1 has
    // been built from a now-empty stock table.
    std::filesystem::create_directory(archive("ar2.ark.part")); // ar2.ark cannot be written
    notifier.clear();
    EXPECT_FALSE(WriteArchive(*dm));
    ASSERT_EQ(notifier.messages().size(), 1u);
    EXPECT_EQ(notifier.messages()[0].caption, "Archiving Error");
    EXPECT_NE(notifier.messages()[0].text.find("ar2.ark.part"), std::string::npos);
    // The failure keeps the earlier ar1.ark rather than the one built from the emptied table, and
    // removes its part file.
    EXPECT_EQ(fileText(archive("ar1.ark")), older);
    EXPECT_FALSE(std::filesystem::exists(archive("ar1.ark.part")));
}

TEST_F(ArchiveTest, CutOrDamagedAnywhereTheRestoreFailsCleanlyOrSucceeds)
{
    const std::string whole = fixtureArchive(0).bytes;
    const std::size_t firstEnd = firstServiceOfArchive(0).bytes.size();
    // These restores run with no progress list box set.
    dm->ProgressListBox = nullptr;
    std::string before = listsAndStocks();
    // A restore that fails must leave the lists as they were; one that succeeds may change them.
    auto check = [&](const std::string &bytes, std::size_t at) {
        const bool result = restore(bytes);
        const std::string after = listsAndStocks();
        if (!result) {
            EXPECT_EQ(after, before) << at;
        }
        before = after;
        return result;
    };
    // Only three lengths read whole: the 5-byte head alone, a cut right after ASX's list end, and
    // the full file.
    for (std::size_t length = 0; length <= whole.size(); ++length) {
        // Only a cut between two service sections is a whole file.
        EXPECT_EQ(check(whole.substr(0, length), length),
                  length == 5 || length == firstEnd || length == whole.size())
            << length;
    }
    // A damaged byte: a NUL ends a text early, 0xFF lets it run on and makes numbers large.
    for (std::size_t at = 0; at < whole.size(); ++at) {
        std::string damaged = whole;
        // Even offsets get a NUL and odd ones 0xFF, so every field is damaged both ways across the
        // loop.
        damaged[at] = at % 2 == 0 ? '\0' : '\xff';
        // Whether a damaged file is accepted is not checked; only that a refused one changes
        // nothing.
        check(damaged, at);
    }
}

} // namespace
} // namespace qb::test
