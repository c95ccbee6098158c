// The account of what received files owe the tables: a table an earlier version made takes the fields
// added since with its records kept, each kind of record is read where it belongs, and entries are
// read in the order their files came.
#include "database/waiting_entries.h"

#include <gtest/gtest.h>

#include "platform/database.h"
#include "platform/table_def.h"
#include "temp_dir.h"

namespace qb {
namespace {

// The table as an earlier version made it: the key's fields and the later fields given.
void createEarlierTable(Database &main, const std::vector<FieldDef> &later)
{
    std::vector<FieldDef> fields{{"ABBREVPFO", FieldType::String, 20},
                                 {"RECEIVED", FieldType::String, 255},
                                 {"ENTRYOFFSET", FieldType::Integer, 0}};
    fields.insert(fields.end(), later.begin(), later.end());
    createTable(main,
                {kWaitingEntriesTable,
                 fields,
                 {{"", {"ABBREVPFO", "RECEIVED", "ENTRYOFFSET"}, ixPrimary}}});
}

TEST(WaitingEntries, AnEarlierTableKeepsItsEntriesAndEachKindOfRecordIsReadWhereItBelongs)
{
    test::TempDir dir;
    Database main(dir / "Quillbarrow.db");
    // As an earlier version made it: no field for entries set aside.
    createEarlierTable(main, {});
    main.exec("INSERT INTO WaitingEntries VALUES ('AMC2ZASX', 'a.rvb', 40)");
    makeWaitingEntries(main);
    EXPECT_GE(readTableDef(main, kWaitingEntriesTable).fieldIndex("SETASIDE"), 0);
    EXPECT_EQ(waitingEntries(main), (std::vector<WaitingEntry>{{"AMC2ZASX", "a.rvb", 40}}));

    recordWaitingEntry(main, {"AMCASX", "b.rvb", 50});
    recordWaitingEntry(main, {"AMCASX", "c.rvb", 60});
    recordUnfinishedDecode(main, "d.rvb");
    setWaitingEntriesAside(main, {{"AMCASX", "c.rvb", 60}});
    // Recorded again, as a worker that takes an unfinished file in again does, it stays set aside.
    recordWaitingEntry(main, {"AMCASX", "c.rvb", 60});
    EXPECT_EQ(waitingEntries(main),
              (std::vector<WaitingEntry>{{"AMC2ZASX", "a.rvb", 40}, {"AMCASX", "b.rvb", 50}}));
    EXPECT_EQ(waitingEntriesOf(main, "AMCASX"),
              (std::vector<WaitingEntry>{{"AMCASX", "b.rvb", 50}}));
    EXPECT_TRUE(waitingEntriesOf(main, "").empty());
    EXPECT_EQ(entriesSetAside(main), (std::vector<WaitingEntry>{{"AMCASX", "c.rvb", 60}}));
    EXPECT_EQ(unfinishedDecodes(main), std::vector<std::string>{"d.rvb"});
    EXPECT_EQ(receivedFilesOfWaitingEntries(main, dir.path()),
              (std::set<std::filesystem::path>{dir / "a.rvb",
                                               dir / "b.rvb",
                                               dir / "c.rvb",
                                               dir / "d.rvb"}));

    // A stock that moves onto a key that waits for the same entry already has it once.
    recordWaitingEntry(main, {"AMC2ZASX", "b.rvb", 50});
    {
        Transaction t(main);
        rekeyWaitingEntries(main, "AMCASX", "AMC2ZASX");
        t.commit();
    }
    EXPECT_EQ(waitingEntries(main),
              (std::vector<WaitingEntry>{{"AMC2ZASX", "a.rvb", 40}, {"AMC2ZASX", "b.rvb", 50}}));
    EXPECT_EQ(unfinishedDecodes(main), std::vector<std::string>{"d.rvb"});

    dropUnfinishedDecode(main, "d.rvb");
    dropWaitingEntries(main, waitingEntries(main));
    EXPECT_TRUE(unfinishedDecodes(main).empty());
    EXPECT_TRUE(waitingEntries(main).empty());
    EXPECT_EQ(entriesSetAside(main), (std::vector<WaitingEntry>{{"AMC2ZASX", "c.rvb", 60}}));
}

// A decode that a version before the numbering recorded came before every file numbered since: the
// entries taken from it come first too.
TEST(WaitingEntries, TheEntriesOfADecodeRecordedWithoutANumberComeFirst)
{
    test::TempDir dir;
    Database main(dir / "Quillbarrow.db");
    createEarlierTable(main, {{"SETASIDE", FieldType::Boolean, 0}});
    main.exec("INSERT INTO WaitingEntries VALUES ('', 'old.rvb', 0, 0)");
    makeWaitingEntries(main);
    recordUnfinishedDecode(main, "new.rvb");
    recordWaitingEntry(main, {"AMCASX", "new.rvb", 10});
    EXPECT_EQ(unfinishedDecodes(main), (std::vector<std::string>{"old.rvb", "new.rvb"}));
    recordWaitingEntries(main, {{"AMCASX", "old.rvb", 90}}); // as its file is taken in again
    EXPECT_EQ(waitingEntriesOf(main, "AMCASX"),
              (std::vector<WaitingEntry>{{"AMCASX", "old.rvb", 90}, {"AMCASX", "new.rvb", 10}}));
}

// A stock's entries are read in the order their received files came, whatever the files' names, and
// by offset within a file; a file's records without a stock are listed once and all go with the end
// of its decode, whatever offset one carries.
TEST(WaitingEntries, EntriesAreReadInTheOrderTheirFilesCame)
{
    test::TempDir dir;
    Database main(dir / "Quillbarrow.db");
    EXPECT_FALSE(daysWaitFor(main, "AMCASX"));
    recordUnfinishedDecode(main, "z.rvb");
    recordUnfinishedDecode(main, "a.rvb");
    recordWaitingEntry(main, {"AMCASX", "a.rvb", 10});
    recordWaitingEntry(main, {"AMCASX", "z.rvb", 90});
    recordWaitingEntry(main, {"AMCASX", "z.rvb", 50});
    recordWaitingEntry(main, {"AMDASX", "b.rvb", 20}); // of no decode recorded: it comes now
    const std::vector<WaitingEntry> inOrder{{"AMCASX", "z.rvb", 50},
                                            {"AMCASX", "z.rvb", 90},
                                            {"AMCASX", "a.rvb", 10}};
    EXPECT_EQ(waitingEntriesOf(main, "AMCASX"), inOrder);
    EXPECT_TRUE(daysWaitFor(main, "AMCASX"));
    EXPECT_FALSE(daysWaitFor(main, "AMEASX"));
    std::vector<WaitingEntry> all = inOrder;
    all.push_back({"AMDASX", "b.rvb", 20});
    EXPECT_EQ(waitingEntries(main), all);

    main.exec("INSERT INTO WaitingEntries (ABBREVPFO, RECEIVED, ENTRYOFFSET) VALUES ('', 'a.rvb', 40)");
    EXPECT_EQ(unfinishedDecodes(main), (std::vector<std::string>{"z.rvb", "a.rvb"}));
    dropUnfinishedDecode(main, "a.rvb");
    EXPECT_EQ(unfinishedDecodes(main), std::vector<std::string>{"z.rvb"});
    EXPECT_EQ(waitingEntries(main), all);
}

} // namespace
} // namespace qb
