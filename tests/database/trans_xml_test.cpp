// Trans.xml: the exact file written from the old program's table file and from the Trans table, the
// restore (all or nothing, amounts worked out, what a hand-edited file may hold), the bounded reading of
// the old file, and setting the transactions aside to restore them at the next start.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <fstream>
#include <functional>
#include <sstream>

#include "database/paradox_trans.h"
#include "database/schema.h"
#include "database/trans_xml.h"
#include "module_fixture_support.h"

namespace qb {
namespace {

// ---- the old program's table file, built field by field ----

struct OldRecord
{
    // One transaction of the old table file; oldTableFile writes each field at a fixed offset, and
    // a zero or empty field is left as zero bytes.
    DayNumber date = 0;
    std::string pfoCode, abbrev, abbrevPfo, type;
    double unitPrice = 0;
    std::int32_t quantity = 0;
    double comm = 0;
    double dividend = 0;
    double impCredit = 0;
    double taxDeducted = 0;
    double capRedempt = 0;
    std::string auxPfoCode = {};
};

// Record and header sizes in bytes; both are also written into the header, and changing the
// header's record size alone changes what the reader reports.
constexpr int kRecordSize = 163;
constexpr int kHeaderSize = 2048;

// Writes a double in eight bytes, high byte first. Zero stays blank as all zero bytes; a positive
// number gets its top bit set, a negative one has every bit inverted.
void putNumber(std::uint8_t *p, double v)
{
    if (v == 0)
        return; // blank
    std::uint64_t u;
    std::memcpy(&u, &v, sizeof u);
    for (int i = 0; i < 8; ++i)
        p[i] = static_cast<std::uint8_t>(u >> (56 - 8 * i));
    if (v > 0) {
        p[0] |= 0x80;
    } else {
        for (int i = 0; i < 8; ++i)
            p[i] = static_cast<std::uint8_t>(~p[i]);
    }
}

// Writes a 32-bit integer high byte first with its sign bit flipped, zero left blank: 1000 becomes
// 0x800003E8 and -7 becomes 0x7FFFFFF9.
void putLong(std::uint8_t *p, std::int32_t v)
{
    if (v == 0)
        return;
    const std::uint32_t u = static_cast<std::uint32_t>(v) ^ 0x80000000u;
    for (int i = 0; i < 4; ++i)
        p[i] = static_cast<std::uint8_t>(u >> (24 - 8 * i));
}

// Copies at most width bytes with no terminator; the rest of the field stays zero from the zeroed
// buffer.
void putText(std::uint8_t *p, const std::string &text, std::size_t width)
{
    std::memcpy(p, text.data(), std::min(text.size(), width));
}

// Writes the low 16 bits, low byte first, so a negative value is stored as its two's complement
// word.
void putU16(std::vector<std::uint8_t> &bytes, std::size_t at, int v)
{
    bytes[at] = static_cast<std::uint8_t>(v & 0xFF);
    bytes[at + 1] = static_cast<std::uint8_t>((v >> 8) & 0xFF);
}

// Header, then one block of blockSize KB per entry holding its records.
std::vector<std::uint8_t> oldTableFile(const std::vector<std::vector<OldRecord>> &blocks,
                                       int blockSize = 1)
{
    // Header fields: record size at 0, header size at 2, block size in KB at 5 and block count at
    // 12. Blocks follow the 2048-byte header, each blockSize × 1024 bytes.
    const std::size_t blockBytes = static_cast<std::size_t>(blockSize) * 1024;
    std::vector<std::uint8_t> bytes(kHeaderSize + blocks.size() * blockBytes, 0);
    putU16(bytes, 0, kRecordSize);
    putU16(bytes, 2, kHeaderSize);
    bytes[5] = static_cast<std::uint8_t>(blockSize);
    putU16(bytes, 12, static_cast<int>(blocks.size()));
    for (std::size_t b = 0; b < blocks.size(); ++b) {
        const std::size_t block = kHeaderSize + b * blockBytes;
        // The word at block + 4 is the offset of the block's last record: 0 for one record, 163
        // for two, and -163 for an empty block.
        putU16(bytes, block + 4, (static_cast<int>(blocks[b].size()) - 1) * kRecordSize);
        for (std::size_t i = 0; i < blocks[b].size(); ++i) {
            const OldRecord &r = blocks[b][i];
            // Records start six bytes into the block, one every 163 bytes.
            std::uint8_t *p = &bytes[block + 6 + i * kRecordSize];
            // The date is stored as the day number shifted by 693594 days, times 86400000, the
            // milliseconds in a day.
            putNumber(p + 4, (r.date + 693594.0) * 86400000.0);
            putText(p + 12, r.pfoCode, 10);
            putText(p + 22, r.abbrev, 10);
            putText(p + 32, r.abbrevPfo, 20);
            putText(p + 52, r.type, 1);
            putNumber(p + 53, r.unitPrice);
            putLong(p + 61, r.quantity);
            putNumber(p + 65, r.comm);
            putNumber(p + 89, r.dividend);
            putNumber(p + 97, r.impCredit);
            putNumber(p + 105, r.taxDeducted);
            putNumber(p + 113, r.capRedempt);
            putText(p + 153, r.auxPfoCode, 10);
        }
    }
    return bytes;
}

OldRecord buy()
{
    // A buy of 1000 at 12.5 with 29.95 commission, linked to P001: it costs 12.5 × 1000 + 29.95 =
    // 12529.95.
    OldRecord r{.date = dayNumberFromDate(2023, 3, 15),
                .pfoCode = "ASX",
                .abbrev = "BHP",
                .abbrevPfo = "BHPASX",
                .type = "B",
                .unitPrice = 12.5,
                .quantity = 1000,
                .comm = 29.95,
                .auxPfoCode = "P001"};
    return r;
}

OldRecord dividendReversal()
{
    // A dividend with a negative amount and an impCredit amount, no quantity and no portfolio
    // link.
    return OldRecord{.date = dayNumberFromDate(2023, 9, 20),
                     .pfoCode = "ASX",
                     .abbrev = "BHP",
                     .abbrevPfo = "BHPASX",
                     .type = "D",
                     .dividend = -50.25,
                     .impCredit = 21.54};
}

// The exact bytes expected for buy() then dividendReversal(): CRLF line ends, every number written
// even when 0, and an empty AUXPFOCODE as an empty-element tag.
const std::string kTwoRecords
    = "<Quillbarrow>\r\n"
      "<Transaction>\r\n"
      "<DATE>2023-03-15</DATE>\r\n"
      "<ABBREVPFO>BHPASX</ABBREVPFO>\r\n"
      "<TRANSTYPE>B</TRANSTYPE><UNITPRICE>12.5</UNITPRICE><QUANTITY>1000</QUANTITY>"
      "<COMM>29.95</COMM><DIVIDEND>0</DIVIDEND><IMPCREDIT>0</IMPCREDIT><TAXDEDUCTED>0</TAXDEDUCTED>"
      "<CAPREDEMP>0</CAPREDEMP><PFOCODE>ASX</PFOCODE>\r\n"
      "<ABBREV>BHP</ABBREV>\r\n"
      "<AUXPFOCODE>P001</AUXPFOCODE></Transaction>\r\n"
      "<Transaction>\r\n"
      "<DATE>2023-09-20</DATE>\r\n"
      "<ABBREVPFO>BHPASX</ABBREVPFO>\r\n"
      "<TRANSTYPE>D</TRANSTYPE><UNITPRICE>0</UNITPRICE><QUANTITY>0</QUANTITY><COMM>0</COMM>"
      "<DIVIDEND>-50.25</DIVIDEND><IMPCREDIT>21.54</IMPCREDIT><TAXDEDUCTED>0</TAXDEDUCTED>"
      "<CAPREDEMP>0</CAPREDEMP><PFOCODE>ASX</PFOCODE>\r\n"
      "<ABBREV>BHP</ABBREV>\r\n"
      "<AUXPFOCODE /></Transaction>\r\n"
      "</Quillbarrow>\r\n";

std::string fileText(const std::filesystem::path &path)
{
    // Binary mode keeps the CRLF line ends byte for byte.
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

void writeFile(const std::filesystem::path &path, std::string_view bytes)
{
    std::ofstream(path, std::ios::binary).write(bytes.data(), std::streamsize(bytes.size()));
}

void writeFile(const std::filesystem::path &path, const std::vector<std::uint8_t> &bytes)
{
    writeFile(path, std::string_view(reinterpret_cast<const char *>(bytes.data()), bytes.size()));
}

class TransXmlTest : public test::ModuleFixture
{
protected:
    TransXmlTest()
    {
        dm->MakeDataPath(ourTable);
        // A list P001, the portfolio the buys below are linked to.
        addList(4, "P001", ServiceKind::UserPortfolio, "Mine");
    }
    // Saves the Trans table, named by ourTable, to the given file.
    bool saveOurs(const std::filesystem::path &to) { return dm->SaveTransTable(ourTable, to); }
    std::string transRows()
    {
        // The columns the file carries, in INDEX order, so a round trip can be compared as one
        // string.
        return rows("SELECT TRNDATE, PFOCODE, ABBREV, ABBREVPFO, TRANSTYPE, UNITPRICE, QUANTITY, "
                    "COMM, DIVIDEND, IMPCREDIT, TAXDEDUCTED, CAPREDEMPT, AUXPFOCODE FROM Trans "
                    "ORDER BY \"INDEX\"");
    }

    std::string ourTable = "Trans.db";
    std::filesystem::path xml = data / "Trans.xml";
};

TEST_F(TransXmlTest, OldTableFileGivesTheExactFileAndRestoresToTheSameBytes)
{
    const std::filesystem::path old = dir / "Trans.db";
    // One block holding both records.
    writeFile(old, oldTableFile({{buy(), dividendReversal()}}));
    ASSERT_TRUE(dm->SaveTransTable(old.string(), xml.string()));
    EXPECT_EQ(fileText(xml), kTwoRecords);

    addStock("ASX", "BHP");
    ASSERT_TRUE(dm->RestoreTransTable(xml.string()));
    // The restore works the amounts out: the buy's BOUGHTFOR is 12529.95 and EFFB4TAX its
    // negative; the dividend's EFFB4TAX is its -50.25.
    EXPECT_EQ(rows("SELECT \"INDEX\", BOUGHTFOR, SOLDFOR, EFFB4TAX FROM Trans ORDER BY \"INDEX\""),
              "1,12529.95,NULL,-12529.95;2,NULL,NULL,-50.25;");
    // The stock's mainPFO totals are updated from the restored rows.
    EXPECT_EQ(rows("SELECT QUANTITY, BOUGHTFOR, DIVIDEND FROM mainPFO"), "1000,12529.95,-50.25;");
    ASSERT_TRUE(saveOurs(data / "again.xml"));
    // Saving the restored table gives the same bytes as the old file did.
    EXPECT_EQ(fileText(data / "again.xml"), kTwoRecords);
    EXPECT_TRUE(notifier.messages().empty());
}

TEST_F(TransXmlTest, AnEmptyTableGivesTheFirstAndLastLine)
{
    ASSERT_TRUE(saveOurs(xml));
    EXPECT_EQ(fileText(xml), "<Quillbarrow>\r\n</Quillbarrow>\r\n");
    // No Trans.xml.part is left behind after the save.
    EXPECT_FALSE(std::filesystem::exists(data / "Trans.xml.part"));
    EXPECT_TRUE(dm->RestoreTransTable(xml.string()));
    EXPECT_EQ(transRows(), "");
}

TEST_F(TransXmlTest, TextsAndEmptyFieldsSurviveTheRoundTrip)
{
    addStock("ASX", "CAF\xe9");
    // The string is split so the hex escape ends after e9; otherwise the following A, a hex digit,
    // would be read as part of it.
    addTransaction("CAF\xe9"
                   "ASX",
                   "B",
                   dayNumberFromDate(2020, 1, 2),
                   10,
                   1.5,
                   0,
                   "P001");
    // ABBREV holds characters that must be escaped in the file.
    db().exec("UPDATE Trans SET ABBREV = 'Q&A<>', PFOCODE = 'ASX'");
    addTransaction("CAF\xe9"
                   "ASX",
                   " ",
                   dayNumberFromDate(2020, 1, 3),
                   0,
                   0);
    // The second row has NULL commission and link, to show how empties are written and read back.
    db().exec("UPDATE Trans SET COMM = NULL, AUXPFOCODE = NULL WHERE TRANSTYPE = ' '");
    const std::string before = transRows();
    ASSERT_TRUE(saveOurs(xml));
    const std::string text = fileText(xml);
    EXPECT_NE(text.find("<ABBREV>Q&amp;A&lt;&gt;</ABBREV>"), std::string::npos);
    EXPECT_NE(text.find("<ABBREVPFO>CAF\xe9"
                        "ASX</ABBREVPFO>"),
              std::string::npos);
    EXPECT_NE(text.find("<TRANSTYPE> </TRANSTYPE>"), std::string::npos);

    db().exec("DELETE FROM Trans");
    // The stray transaction's blank type is no type the table takes: the file restores nothing until
    // it is put right.
    EXPECT_FALSE(dm->RestoreTransTable(xml.string()));
    EXPECT_EQ(messages(),
              std::vector<std::string>{
                  "RestoreTransTable Error: Exception type FormatError returned error message: "
                  "Transaction 2: the transaction type \" \" is not B, S, D or I"});
    EXPECT_EQ(transRows(), "");
    notifier.clear();
    std::string mended = text;
    // 24 is the length of "<TRANSTYPE> </TRANSTYPE>": 11 + 1 + 12.
    mended.replace(mended.find("<TRANSTYPE> </TRANSTYPE>"), 24, "<TRANSTYPE>I</TRANSTYPE>");
    writeFile(xml, mended);
    ASSERT_TRUE(dm->RestoreTransTable(xml.string()));
    // The texts come back byte for byte, an empty one empty; an empty number comes back as 0.
    EXPECT_EQ(before,
              "43832,ASX,Q&A<>,CAF\xe9"
              "ASX,B,1.5,10,0,NULL,NULL,NULL,NULL,P001;"
              "43833,NULL,NULL,CAF\xe9"
              "ASX, ,0,0,NULL,NULL,NULL,NULL,NULL,NULL;");
    EXPECT_EQ(transRows(),
              "43832,ASX,Q&A<>,CAF\xe9"
              "ASX,B,1.5,10,0,0,0,0,0,P001;"
              "43833,NULL,NULL,CAF\xe9"
              "ASX,I,0,0,0,0,0,0,0,NULL;");
    EXPECT_TRUE(messages().empty());
}

TEST_F(TransXmlTest, ARestoreReadsWhatAUserMayWrite)
{
    addStock("ASX", "R&D");
    // A file as a user might write it: a declaration, a DOCTYPE with an entity, a comment, an
    // unknown NOTE element, fields in any order, spaces around a number, a comma for the decimal
    // point, empty elements, a raw ampersand and an entity reference.
    writeFile(xml,
              "<?xml version=\"1.0\"?>\n"
              "<!DOCTYPE Quillbarrow [<!ENTITY x SYSTEM \"/etc/passwd\">]>\n"
              "<Quillbarrow><!-- mine -->\n"
              "<Transaction><NOTE>bought on a tip</NOTE><ABBREVPFO>R&DASX</ABBREVPFO>"
              "<TRANSTYPE>S</TRANSTYPE><DATE>2021-06-30</DATE><QUANTITY> 400 </QUANTITY>"
              "<UNITPRICE>2,5</UNITPRICE><COMM>12.75</COMM><AUXPFOCODE></AUXPFOCODE><PFOCODE>&x;</"
              "PFOCODE>"
              "<ABBREV></ABBREV></Transaction>\n"
              "<Other><Transaction><DATE>2021-07-01</DATE></Transaction></Other>\n"
              "</Quillbarrow>");
    ASSERT_TRUE(dm->RestoreTransTable(xml.string()));
    // The entity reference is kept as the text &x;, the empty ABBREV becomes NULL, 2,5 is read as
    // 2.5, and the transaction inside Other is not read.
    EXPECT_EQ(transRows(),
              std::to_string(static_cast<int>(dayNumberFromDate(2021, 6, 30)))
                  + ",&x;,NULL,R&DASX,S,2.5,400,12.75,NULL,NULL,NULL,NULL,NULL;");
    // A sale of 400 at 2.5 less 12.75 commission gives SOLDFOR 1000 - 12.75 = 987.25, and EFFB4TAX
    // the same positive amount.
    EXPECT_EQ(rows("SELECT BOUGHTFOR, SOLDFOR, EFFB4TAX FROM Trans"), "NULL,987.25,987.25;");
    // The sale takes the stock's quantity to -400.
    EXPECT_EQ(rows("SELECT QUANTITY, SOLDFOR FROM mainPFO"), "-400,987.25;");
    EXPECT_TRUE(notifier.messages().empty());
}

TEST_F(TransXmlTest, AFaultyFileIsRefusedWholeWithWhereTheFaultIs)
{
    addStock("ASX", "BHP");
    // A valid first transaction; each case adds a faulty second one, and the check is that even
    // the first is not written.
    const std::string good = "<Quillbarrow>\r\n<Transaction><DATE>2021-06-30</DATE>"
                             "<ABBREVPFO>BHPASX</ABBREVPFO><TRANSTYPE>B</TRANSTYPE></Transaction>"
                             "\r\n";
    struct Case
    {
        std::string second; // the file's second transaction and the rest
        std::string where;
    };
    // Each case holds the rest of the file and the start of the fault's place as the message gives
    // it: a line and column for XML faults, the transaction and element for field faults, the
    // transaction alone for rules a hand-entered transaction must keep.
    const std::vector<Case> cases = {
        {"<Transaction><ABBREV>A<B</ABBREV></Transaction></Quillbarrow>",
         "Line 3, column 26: Error parsing start element tag"},
        {"<Transaction><DATE>2021-02-30</DATE></Transaction></Quillbarrow>",
         "Transaction 2, element DATE: \"2021-02-30\" is not a date yyyy-mm-dd"},
        {"<Transaction><DATE>30/06/2021</DATE></Transaction></Quillbarrow>",
         "Transaction 2, element DATE"},
        {"<Transaction><ABBREVPFO>BHPASX</ABBREVPFO></Transaction></Quillbarrow>",
         "Transaction 2, element DATE: the transaction has no date"},
        {"<Transaction><DATE>2021-06-30</DATE><UNITPRICE>1.2.3</UNITPRICE></Transaction>"
         "</Quillbarrow>",
         "Transaction 2, element UNITPRICE"},
        {"<Transaction><DATE>2021-06-30</DATE><COMM>1e300</COMM></Transaction></Quillbarrow>",
         "Transaction 2, element COMM: \"1e300\" is too large an amount"},
        {"<Transaction><DATE>2021-06-30</DATE><QUANTITY>10.5</QUANTITY></Transaction>"
         "</Quillbarrow>",
         "Transaction 2, element QUANTITY"},
        {"<Transaction><DATE>2021-06-30</DATE><QUANTITY>3000000000</QUANTITY></Transaction>"
         "</Quillbarrow>",
         "Transaction 2, element QUANTITY"},
        {"<Transaction><DATE>2021-06-30</DATE><ABBREVPFO>ABCDEFGHIJKLMNOPQRSTU</ABBREVPFO>"
         "</Transaction></Quillbarrow>",
         "Transaction 2, element ABBREVPFO: \"ABCDEFGHIJKLMNOPQRSTU\" is longer than 20 "
         "characters"},
        {"<Transaction><DATE>2021-06-30</DATE><TRANSTYPE>BS</TRANSTYPE></Transaction>"
         "</Quillbarrow>",
         "Transaction 2, element TRANSTYPE"},
        {"<Transaction><DATE>2021-06-30</DATE></Transaction>", "Line 3, column "},
        // What a transaction entered by hand cannot be.
        {"<Transaction><DATE>0001-01-01</DATE><ABBREVPFO>BHPASX</ABBREVPFO>"
         "<TRANSTYPE>B</TRANSTYPE></Transaction></Quillbarrow>",
         "Transaction 2: the date is not between 1900 and 2100"},
        {"<Transaction><DATE>9999-12-31</DATE><ABBREVPFO>BHPASX</ABBREVPFO>"
         "<TRANSTYPE>B</TRANSTYPE></Transaction></Quillbarrow>",
         "Transaction 2: the date is not between 1900 and 2100"},
        {"<Transaction><DATE>2021-06-30</DATE><ABBREVPFO>BHPASX</ABBREVPFO>"
         "<TRANSTYPE>X</TRANSTYPE></Transaction></Quillbarrow>",
         "Transaction 2: the transaction type \"X\" is not B, S, D or I"},
        {"<Transaction><DATE>2021-06-30</DATE><ABBREVPFO>BHPASX</ABBREVPFO>"
         "<TRANSTYPE></TRANSTYPE></Transaction></Quillbarrow>",
         "Transaction 2: the transaction type \"\" is not B, S, D or I"},
        {"<Transaction><DATE>2021-06-30</DATE><ABBREVPFO>BHPASX</ABBREVPFO></Transaction>"
         "</Quillbarrow>",
         "Transaction 2: the transaction type \"\" is not B, S, D or I"},
        {"<Transaction><DATE>2021-06-30</DATE><ABBREVPFO>BHPASX</ABBREVPFO>"
         "<TRANSTYPE>B</TRANSTYPE><QUANTITY>-100</QUANTITY></Transaction></Quillbarrow>",
         "Transaction 2: the quantity is negative"},
        {"<Transaction><DATE>2021-06-30</DATE><ABBREVPFO>BHPASX</ABBREVPFO>"
         "<TRANSTYPE>B</TRANSTYPE><UNITPRICE>-2.5</UNITPRICE></Transaction></Quillbarrow>",
         "Transaction 2: the unit price is negative"},
        {"<Transaction><DATE>2021-06-30</DATE><ABBREVPFO>NONEASX</ABBREVPFO>"
         "<TRANSTYPE>B</TRANSTYPE></Transaction></Quillbarrow>",
         "Transaction 2: the stock NONEASX is not in the stock list"},
    };
    for (const Case &c : cases) {
        notifier.clear();
        writeFile(xml, good + c.second);
        EXPECT_FALSE(dm->RestoreTransTable(xml.string())) << c.second;
        ASSERT_EQ(notifier.messages().size(), 1u) << c.second;
        EXPECT_EQ(notifier.messages()[0].caption, "RestoreTransTable Error");
        EXPECT_NE(notifier.messages()[0].text.find(
                      "Exception type FormatError returned error message: " + c.where),
                  std::string::npos)
            << notifier.messages()[0].text;
        EXPECT_EQ(transRows(), "") << c.second; // not even the first transaction
    }
    // With no stock listed (the tables were deleted), the file is the only record of its stocks.
    db().exec("DELETE FROM mainPFO");
    // With mainPFO emptied, the stock-list check is skipped, so a stock it would refuse is
    // restored.
    writeFile(xml,
              good
                  + "<Transaction><DATE>2021-06-30</DATE><ABBREVPFO>NONEASX</ABBREVPFO>"
                    "<TRANSTYPE>S</TRANSTYPE></Transaction></Quillbarrow>");
    EXPECT_TRUE(dm->RestoreTransTable(xml.string()));
    EXPECT_EQ(rows("SELECT ABBREVPFO FROM Trans ORDER BY \"INDEX\""), "BHPASX;NONEASX;");
}

TEST_F(TransXmlTest, AMissingFileRestoresNothingSilentlyAndABlankOneNothing)
{
    // A missing file returns false with no message; an empty or blank file returns true and
    // restores nothing.
    EXPECT_FALSE(dm->RestoreTransTable((data / "none.xml").string()));
    for (const char *blank : {"", " \r\n\t"}) {
        writeFile(xml, std::string_view(blank));
        EXPECT_TRUE(dm->RestoreTransTable(xml.string())) << '"' << blank << '"';
    }
    EXPECT_TRUE(notifier.messages().empty());
    EXPECT_EQ(transRows(), "");
}

// Both the all-zero blank and a field with only the top bit set decode to 0.
TEST(ParadoxTransTest, StoredNumbersDecode)
{
    struct NumberCase
    {
        std::array<std::uint8_t, 8> bytes;
        double value;
    };
    for (const NumberCase &c : {
             NumberCase{{0xC0, 0x29, 0, 0, 0, 0, 0, 0}, 12.5},
             NumberCase{{0x3F, 0xB6, 0xDF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}, -50.25},
             NumberCase{{0x80, 0, 0, 0, 0, 0, 0, 0}, 0.0},
             NumberCase{{0, 0, 0, 0, 0, 0, 0, 0}, 0.0}, // blank
         })
        EXPECT_EQ(ParadoxNumberToDouble(c.bytes.data()), c.value);
    struct LongCase
    {
        std::array<std::uint8_t, 4> bytes;
        std::int32_t value;
    };
    for (const LongCase &c : {
             LongCase{{0x80, 0x00, 0x03, 0xE8}, 1000},
             LongCase{{0x7F, 0xFF, 0xFF, 0xF9}, -7},
             LongCase{{0x80, 0, 0, 0}, 0},
             LongCase{{0, 0, 0, 0}, 0}, // blank
         })
        EXPECT_EQ(ParadoxLongToInt(c.bytes.data()), c.value);
}

TEST_F(TransXmlTest, TheOldFileIsReadWithinItsBounds)
{
    const std::filesystem::path old = dir / "Trans.db";
    const std::string kept = "the file before";
    // saved is SaveTransTable's result; messages gives each expected message as caption and start
    // of text; transactions counts the <Transaction> elements a successful save writes.
    struct Case
    {
        const char *name;
        std::function<std::vector<std::uint8_t>()> file;
        bool saved;
        std::vector<std::string> messages; // "caption: start of the text"
        int transactions = 0;
    };
    // One such message is expected per block in the 4-KB case.
    const std::string tooLarge = "ReadTransBlock Error: 0x400 * iMaxTableSize > 2048";
    const std::string damaged = "SaveTransTable Error: Exception type FormatError returned error "
                                "message: ";
    const std::vector<Case> cases = {
        {"2-KB blocks",
         [] {
             // Two 2-KB blocks holding one and two records: three transactions.
             return oldTableFile({{buy()}, {buy(), buy()}}, 2);
         },
         true,
         {},
         3},
        {"4-KB blocks: a box for each, nothing written",
         [] {
             // Each 4-KB block is refused on its own, so two messages and no file.
             return oldTableFile({{buy()}, {buy()}}, 4);
         },
         false,
         {tooLarge, tooLarge}},
        {"a negative last-record word: no records",
         [] {
             auto f = oldTableFile({{buy()}, {buy(), buy()}});
             // The first block's last-record word is set to -163, read as no records, so only the
             // second block's two are written.
             putU16(f, kHeaderSize + 4, -kRecordSize);
             return f;
         },
         true,
         {},
         2},
        {"a last record past the block",
         [] {
             auto f = oldTableFile({{buy()}});
             // Offset 6 × 163 = 978 puts the last record at 6 + 978, past the end of the 1024-byte
             // block.
             putU16(f, kHeaderSize + 4, 6 * kRecordSize);
             return f;
         },
         false,
         {damaged + "A block's last record at 978 lies past the end of the block"}},
        {"records shorter than a transaction",
         [] {
             auto f = oldTableFile({{buy()}});
             // A 100-byte record is shorter than the fields read from it.
             putU16(f, 0, 100);
             return f;
         },
         false,
         {damaged + "The table's records of 100 bytes"}},
        {"blocks past the end of the file",
         [] {
             auto f = oldTableFile({{buy()}});
             // Two blocks claimed in a file of 2048 + 1024 bytes: the second would end at 4096.
             putU16(f, 12, 2);
             return f;
         },
         false,
         {damaged + "The table's 2 blocks reach past the end of the file"}},
        {"a block size of 0",
         [] {
             auto f = oldTableFile({{buy()}});
             f[5] = 0;
             return f;
         },
         false,
         {damaged + "The table's header gives a block size of 0"}},
        {"a header cut short",
         [] {
             // Three bytes: the header is cut short.
             return std::vector<std::uint8_t>{0xA3, 0x00, 0x00};
         },
         false,
         {damaged + "Unable to read the table's header: the file ends early"}},
    };
    for (const Case &c : cases) {
        notifier.clear();
        writeFile(old, c.file());
        // The target already holds text, so a failed save must leave it as it was.
        writeFile(xml, kept);
        EXPECT_EQ(dm->SaveTransTable(old.string(), xml.string()), c.saved) << c.name;
        ASSERT_EQ(notifier.messages().size(), c.messages.size()) << c.name;
        for (std::size_t i = 0; i < c.messages.size(); ++i)
            EXPECT_EQ(messages()[i].substr(0, c.messages[i].size()), c.messages[i]) << c.name;
        const std::string text = fileText(xml);
        if (c.saved) {
            std::size_t count = 0;
            // Counts the opening tags, moving one past each match.
            for (std::size_t at = 0; (at = text.find("<Transaction>", at)) != std::string::npos;
                 ++at)
                ++count;
            EXPECT_EQ(count, static_cast<std::size_t>(c.transactions)) << c.name;
        } else {
            EXPECT_EQ(text, kept) << c.name;
        }
        // No Trans.xml.part is left in any case.
        EXPECT_FALSE(std::filesystem::exists(data / "Trans.xml.part")) << c.name;
    }
}

TEST_F(TransXmlTest, ASaveThatCannotBeWrittenFails)
{
    // A missing directory makes the save fail with a FileError.
    EXPECT_FALSE(saveOurs(data / "no-such-directory" / "Trans.xml"));
    ASSERT_EQ(notifier.messages().size(), 1u);
    EXPECT_EQ(notifier.messages()[0].caption, "SaveTransTable Error");
    EXPECT_NE(notifier.messages()[0].text.find("Exception type FileError"), std::string::npos);
}

// ---- setting the transactions aside ----

class RenameRestoreTest : public TransXmlTest
{
protected:
    RenameRestoreTest()
    {
        // The recorder is set and the module restarted with it before the stock and the 10-at-2.0
        // buy are added.
        hooks = &windows;
        restart();
        addStock("ASX", "BHP");
        addTransaction("BHPASX", "B", dayNumberFromDate(2022, 5, 6), 10, 2.0);
    }
    test::RecordingModuleHooks windows;
};

TEST_F(RenameRestoreTest, NothingHappensWithoutAFileThatReadsOrWithoutYes)
{
    struct Case
    {
        const char *name;
        std::optional<std::string> file;
        Answer answer;
        std::string message;
    };
    // Three ways the setting aside stops: no file, a file with month 13, and No to the question;
    // each must leave the one transaction in Trans and only the constructor's start worker call.
    const std::vector<Case> cases = {
        {"no file", std::nullopt, Answer::Yes, "There is no Trans.xml to restore from."},
        {"a faulty file",
         "<Quillbarrow><Transaction><DATE>2022-13-01</DATE></Transaction></Quillbarrow>",
         Answer::Yes,
         "Exception type FormatError returned error message: Transaction 1, element DATE: "
         "\"2022-13-01\" is not a date yyyy-mm-dd"},
        {"no",
         kTwoRecords,
         Answer::No,
         " holds 2 transactions. Set the current transactions aside "
         "and restore these at the next start?"},
    };
    for (const Case &c : cases) {
        notifier.clear();
        std::filesystem::remove(xml);
        if (c.file)
            writeFile(xml, *c.file);
        // The scripted answer is given to the question when one is asked.
        notifier.script({c.answer});
        dm->RenameRestoreTransTable();
        ASSERT_EQ(notifier.messages().size(), 1u) << c.name;
        EXPECT_EQ(notifier.messages()[0].caption, "RenameRestoreTransTable");
        const std::string &text = notifier.messages()[0].text;
        // Only the end of the text is compared, so the start of the question can vary.
        EXPECT_EQ(text.substr(text.size() - std::min(text.size(), c.message.size())), c.message);
        EXPECT_EQ(rows("SELECT count(*) FROM Trans"), "1;") << c.name;
        EXPECT_EQ(windows.calls, std::vector<std::string>{"start worker"}) << c.name;
    }
    // After the loop this is the No case's message, a question starting with Trans.xml of.
    EXPECT_EQ(notifier.messages()[0].kind, MessageKind::Question);
    EXPECT_EQ(notifier.messages()[0].text.substr(0, 13), "Trans.xml of ");
}

TEST_F(RenameRestoreTest, OnYesTheTableGoesAsideAndTheNextStartRestoresTheFile)
{
    writeFile(xml, kTwoRecords);
    // An earlier LastTrans is replaced by the one set aside now.
    db().exec("CREATE TABLE LastTrans(x)"); // an earlier one goes
    notifier.script({Answer::Yes});
    dm->RenameRestoreTransTable();
    // After Yes the windows are released and the program ends, as with a table deletion.
    EXPECT_EQ(windows.calls, (std::vector<std::string>{"start worker", "release windows", "end"}));
    EXPECT_EQ(windows.workersEnded, 1);
    ASSERT_EQ(notifier.messages().size(), 2u);
    EXPECT_EQ(messages()[1],
              "Resart Quillbarrow Required: For the changes to take affect Quillbarrow must be "
              "stopped and then restarted in the normal manner.");
    EXPECT_FALSE(tableExists(db(), "Trans"));
    // The current transaction is kept in LastTrans, not lost.
    EXPECT_EQ(rows("SELECT ABBREVPFO, QUANTITY FROM LastTrans"), "BHPASX,10;");

    // The next start makes Trans again from the file: the buy and the dividend, and a quantity of
    // 1000 from the buy.
    restart();
    EXPECT_EQ(rows("SELECT TRNDATE, TRANSTYPE FROM Trans ORDER BY \"INDEX\""),
              std::to_string(static_cast<int>(dayNumberFromDate(2023, 3, 15))) + ",B;"
                  + std::to_string(static_cast<int>(dayNumberFromDate(2023, 9, 20))) + ",D;");
    EXPECT_EQ(rows("SELECT QUANTITY FROM mainPFO"), "1000;");
}

// A Trans.xml damaged between the setting aside and the next start: the restore appends nothing, the
// transactions set aside come back as they were, and a save and a setting aside after that lose none.
TEST_F(RenameRestoreTest, ADamagedFileAtTheNextStartLosesNoTransaction)
{
    writeFile(xml, kTwoRecords);
    notifier.script({Answer::Yes});
    dm->RenameRestoreTransTable();
    // Half the file is left, so the restore at the next start fails.
    writeFile(xml, kTwoRecords.substr(0, kTwoRecords.size() / 2));
    notifier.clear();
    restart();
    // The row set aside is back in Trans and LastTrans is gone.
    EXPECT_EQ(rows("SELECT ABBREVPFO, QUANTITY FROM Trans"), "BHPASX,10;");
    EXPECT_FALSE(tableExists(db(), "LastTrans"));
    ASSERT_EQ(notifier.messages().size(), 2u);
    EXPECT_EQ(notifier.messages()[0].caption, "RestoreTransTable Error");
    // The restore error is followed by a warning that names LastTrans.
    EXPECT_EQ(notifier.messages()[1].kind, MessageKind::Warning);
    EXPECT_EQ(messages()[1],
              "RestoreTransTable: Trans.xml could not be restored, so the transactions set aside "
              "for it (LastTrans) were put back in Trans as they were. Trans.xml can be mended and "
              "restored again.");

    // Saved again and set aside again: the next start restores them.
    ASSERT_TRUE(saveOurs(xml));
    // The row put back was saved to Trans.xml just above; set aside again, it is restored from the
    // file at the next start, with the set-aside copy in LastTrans.
    notifier.script({Answer::Yes});
    dm->RenameRestoreTransTable();
    restart();
    EXPECT_EQ(rows("SELECT ABBREVPFO, QUANTITY FROM Trans"), "BHPASX,10;");
    EXPECT_EQ(rows("SELECT ABBREVPFO, QUANTITY FROM LastTrans"), "BHPASX,10;");
}

// Transactions of a failed restore that could not be put back stay in LastTrans: no later setting
// aside writes over them.
TEST_F(RenameRestoreTest, TransactionsLeftByAFailedRestoreAreNotSetAsideAgain)
{
    writeFile(xml, kTwoRecords);
    // The state a failed restore leaves when it could not put rows back: LastTrans holding them, a
    // TransSetAside table and an empty Trans.
    db().exec("CREATE TABLE LastTrans AS SELECT * FROM Trans");
    db().exec("CREATE TABLE TransSetAside(SETASIDE)");
    db().exec("DELETE FROM Trans");
    notifier.clear();
    // No answer is scripted: the command stops with an error before any question.
    dm->RenameRestoreTransTable();
    ASSERT_EQ(notifier.messages().size(), 1u);
    EXPECT_EQ(notifier.messages()[0].caption, "RenameRestoreTransTable");
    EXPECT_EQ(notifier.messages()[0].kind, MessageKind::Error);
    EXPECT_EQ(rows("SELECT ABBREVPFO, QUANTITY FROM LastTrans"), "BHPASX,10;");
    EXPECT_TRUE(tableExists(db(), "Trans"));
    // No release or end follows; only the constructor's start worker is recorded.
    EXPECT_EQ(windows.calls, std::vector<std::string>{"start worker"});
}

} // namespace
} // namespace qb
