// Writing the download and SMS upload requests and the test request file.
#include "link/request_files.h"

#include <optional>
#include <set>
#include <string>
#include <string_view>

#include "database/data_module.h"
#include "database/data_version.h"
#include "database/list_rows.h"
#include "link/stock_selection.h"
#include "link/transmit_buffer.h"
#include "platform/binary_io.h"
#include "platform/day_number.h"
#include "platform/errors.h"
#include "platform/locale_format.h"
#include "platform/query.h"

namespace qb {

namespace {

// The caption of an error box that names none.
constexpr const char *kErrorCaption = "Error";
// Shown by both WriteRequestFile and SmsDataToFile when openFile gives no file.
constexpr const char *kCannotOpenRequest = "Unable to open zip file";

// A text field as the request carries it: up to its first NUL.
std::string_view textField(const std::string &text)
{
    // find gives npos when there is no NUL, and substr(0, npos) keeps the whole text; the text A,
    // B, NUL, C gives "AB".
    return std::string_view(text).substr(0, text.find('\0'));
}

// Closes the file; FileError when a write or the close failed.
void closeFile(UniqueFile &file)
{
    // The error flag is read before fclose because a closed stream cannot be asked. release hands
    // the FILE to fclose, so the UniqueFile does not close it again. Both checks run before the
    // throw, so the file is closed even after a write error.
    const bool written = std::ferror(file.get()) == 0;
    const bool closed = std::fclose(file.release()) == 0;
    if (!written || !closed)
        throw FileError("Unable to write the request file");
}

// Closes the request's last record and the file; an error shows its line and gives false.
bool finishRequest(TQuillbarrowDataModule &dm,
                   TransmitBuffer &tx,
                   UniqueFile &file,
                   std::string_view caption)
{
    // Also runs after a failed write, so the bytes already buffered reach the file and the file is
    // closed. A throw from either step is shown under the caller's caption.
    try {
        tx.CloseLastTransmitRecord(file.get());
        closeFile(file);
        return true;
    } catch (const std::exception &e) {
        dm.notifier().error(caption, exceptionText(e));
        return false;
    }
}

// Resets the buffer so nothing of an earlier request remains, then writes the account, the mark
// byte and an empty text without asking for room.
void putRequestStart(TQuillbarrowDataModule &dm, TransmitBuffer &tx, std::uint8_t mark)
{
    tx.ResetTransmitBuffer();
    tx.putI32(GetAccountId(dm.registry()));
    tx.putByte(mark);
    tx.putText("");
}

// Steps 2 to 7 of the download request; false after "Unable to locate requested pfocode".
bool putDownloadRequest(
    TQuillbarrowDataModule &dm, TransmitBuffer &tx, std::FILE *file, int row, int group)
{
    putRequestStart(dm, tx, kDownloadRequestMark);
    Database &db = dm.mainDatabase();
    // The list rows are read once and serve both the RECEIVED section and the search for each
    // stock's service.
    const std::vector<ListRow> lists = readListRows(db);
    StockSelection selection = StockSelection::allServices();
    // Row 0 keeps every data service. Row n picks lists[n - 1], so row 1 is the first list row. A
    // row outside 1..size throws FormatError, which WriteRequestFile shows.
    if (row != 0) {
        if (row < 1 || static_cast<std::size_t>(row) > lists.size())
            throw FormatError("The list table has no row " + std::to_string(row));
        const ListRow &chosen = lists[static_cast<std::size_t>(row - 1)];
        selection = StockSelection::ofList(chosen.service, chosen.code, group);
    }
    Query stocks(db);
    // Field 0 is ABBREV, field 1 PFOCODE and field 2 DAY1. Ordering by PFOCODE first keeps each
    // list code's stocks together, which the grouping loop below needs to emit one group per code.
    selection.open(stocks,
                   "m.ABBREV AS ABBREV, m.PFOCODE AS PFOCODE, m.DAY1 AS DAY1",
                   "m.PFOCODE, m.ABBREV");

    // The list codes present in the selection decide below which services keep their RECEIVED.
    std::set<std::string> selectedCodes;
    for (stocks.First(); !stocks.Eof(); stocks.Next())
        selectedCodes.insert(stocks.Fields(1).toText());
    for (const ListRow &list : lists) {
        if (list.service <= 0)
            continue;
        // Only a narrowed request (row != 0) sends -1.0, for a list whose code has no selected
        // stock; with row 0 every service sends its RECEIVED.
        const float received = row != 0 && selectedCodes.count(list.code) == 0
                                   ? -1.0f
                                   : static_cast<float>(list.received);
        // Room is asked before each pair, so a record never splits a SERVICE byte from its
        // RECEIVED.
        tx.MakeTransmitRoom(file, 8);
        tx.putByte(static_cast<std::uint8_t>(list.service));
        tx.putF32(received);
    }
    tx.MakeTransmitRoom(file, 1);
    tx.putByte(0);

    // On a missing code the loop stops early, but the final 0 is still written and false tells the
    // caller.
    bool located = true;
    std::optional<std::string> listCode;
    for (stocks.First(); !stocks.Eof(); stocks.Next()) {
        const std::string code = stocks.Fields(1).toText();
        // A nullopt listCode never equals a string, so the first row always opens a group; rows
        // coded A, A, B open two groups.
        if (code != listCode) {
            listCode = code;
            tx.MakeTransmitRoom(file, 1);
            tx.putByte(0);
            const ListRow *list = nullptr;
            // The first list row with the stock's code, in list-table order, gives the group's
            // SERVICE byte.
            for (const ListRow &candidate : lists)
                if (candidate.code == code) {
                    list = &candidate;
                    break;
                }
            if (!list) {
                dm.notifier().error(kErrorCaption, "Unable to locate requested pfocode");
                located = false;
                break;
            }
            tx.MakeTransmitRoom(file, 4);
            tx.putByte(static_cast<std::uint8_t>(list->service));
        }
        const std::string abbrevText = stocks.Fields(0).toText();
        const std::string_view abbrev = textField(abbrevText);
        // Room for the ABBREV, its NUL and the f32 DAY1: an ABBREV of 3 characters asks for 8
        // bytes.
        tx.MakeTransmitRoom(file, abbrev.size() + 5);
        tx.putText(abbrev);
        tx.putF32(static_cast<float>(stocks.Fields(2).toFloat()));
    }
    tx.MakeTransmitRoom(file, 1);
    tx.putByte(0);
    return located;
}

// One field of an alert, after its own room check.
void putAlertText(TransmitBuffer &tx, std::FILE *file, const Value &value)
{
    const std::string text = value.toText();
    const std::string_view field = textField(text);
    // The text and its NUL are placed together, so a text field is never split across records.
    tx.MakeTransmitRoom(file, field.size() + 1);
    tx.putText(field);
}
// Each numeric field asks for room alone, so a record may close between any two fields of one
// alert.
void putAlertByte(TransmitBuffer &tx, std::FILE *file, const Value &value)
{
    tx.MakeTransmitRoom(file, 1);
    tx.putByte(static_cast<std::uint8_t>(value.toInteger()));
}
void putAlertI32(TransmitBuffer &tx, std::FILE *file, const Value &value)
{
    tx.MakeTransmitRoom(file, 4);
    tx.putI32(static_cast<std::int32_t>(value.toInteger()));
}
void putAlertF32(TransmitBuffer &tx, std::FILE *file, const Value &value)
{
    tx.MakeTransmitRoom(file, 4);
    tx.putF32(static_cast<float>(value.toFloat()));
}

void putAlerts(TransmitBuffer &tx, std::FILE *file, Query &alerts)
{
    for (alerts.First(); !alerts.Eof(); alerts.Next()) {
        putAlertText(tx, file, alerts.FieldByName("ABBREV"));
        putAlertText(tx, file, alerts.FieldByName("PFOCODE"));
        putAlertByte(tx, file, alerts.FieldByName("SERVICE"));
        putAlertI32(tx, file, alerts.FieldByName("UNIQUEID"));
        putAlertText(tx, file, alerts.FieldByName("SMSPHONE"));
        putAlertF32(tx, file, alerts.FieldByName("EXPIRE"));
        putAlertF32(tx, file, alerts.FieldByName("STARTGAIN"));
        putAlertF32(tx, file, alerts.FieldByName("STOPLOSS"));
        putAlertI32(tx, file, alerts.FieldByName("STATUSCODE"));
    }
    tx.MakeTransmitRoom(file, 1);
    tx.putByte(0);
}

// hour x 60 + minute of the moment's time of day (rounded to the millisecond).
std::uint16_t minuteOfDay(DayNumber moment)
{
    const TimeOfDay time = timeFromDayNumber(moment);
    // 14:35 gives 14 x 60 + 35 = 875; the largest value, 1439, fits the u16.
    return static_cast<std::uint16_t>(time.hour * 60 + time.minute);
}

// The test request's records keep the terminator behind their L bytes.
void writeTestRecord(TransmitBuffer &tx, std::FILE *file, std::uint8_t terminator)
{
    tx.EndTransmitRecord(terminator);
    // The write covers the 2 length bytes, the L data bytes and the terminator that
    // EndTransmitRecord put after them, so L = 10 writes 13 bytes.
    const std::size_t size = 2 + static_cast<std::size_t>(tx.TxBuffer.length()) + 1;
    if (std::fwrite(tx.TxBuffer.bytes.data(), 1, size, file) != size)
        throw FileError("Unable to write the test request file");
}

} // namespace

bool WriteRequestFile(TQuillbarrowDataModule &dm,
                      const std::filesystem::path &path,
                      int row,
                      int group)
{
    UniqueFile file = openFile(path, "wb");
    if (!file) {
        dm.notifier().error(kErrorCaption, kCannotOpenRequest);
        return false;
    }
    TransmitBuffer tx;
    // ok stays false when putDownloadRequest throws; the partial request is still closed below.
    bool ok = false;
    try {
        ok = putDownloadRequest(dm, tx, file.get(), row, group);
    } catch (const std::exception &e) {
        dm.notifier().error(kErrorCaption, exceptionText(e));
    }
    // finishRequest runs first, so the last record and the file are closed even when ok is false.
    return finishRequest(dm, tx, file, kErrorCaption) && ok;
}

bool SmsDataToFile(TQuillbarrowDataModule &dm, const std::filesystem::path &path, Query &alerts)
{
    try {
        UniqueFile file = openFile(path, "wb");
        if (!file) {
            dm.notifier().error(kErrorCaption, kCannotOpenRequest);
            return false;
        }
        TransmitBuffer tx;
        bool ok = true;
        try {
            putRequestStart(dm, tx, kSmsUploadMark);
            // The 254 byte follows the empty text directly, in the freshly reset buffer, with no
            // room check.
            tx.putByte(kSmsAlertsFollow);
            try {
                putAlerts(tx, file.get(), alerts);
            } catch (const std::exception &e) {
                dm.notifier().error("SmsDataToFile Error 1", exceptionText(e));
                ok = false;
            }
        } catch (const std::exception &e) {
            dm.notifier().error("SmsDataToFile Error 2", exceptionText(e));
            ok = false;
        }
        // The last record is closed even after a caught failure, so the alerts already buffered
        // reach the file.
        return finishRequest(dm, tx, file, "SmsDataToFile Error 2") && ok;
    } catch (const std::exception &e) {
        dm.notifier().error("SmsDataToFile Error 3", exceptionText(e));
        return false;
    }
}

bool WriteTestRequestFile(TQuillbarrowDataModule &dm, const std::filesystem::path &path)
{
    UniqueFile file = openFile(path, "wb");
    if (!file) {
        // An open failure goes to the progress log, not to an error box as in the other two
        // writers.
        dm.LogProgress("Unable to open file " + path.string());
        return false;
    }
    try {
        TransmitBuffer tx;
        tx.ResetTransmitBuffer();
        // PutRequestHeader catches its own exceptions, so the stock records are written even after
        // a failed header; its result becomes this function's result.
        const bool header = PutRequestHeader(dm, tx, 1);
        writeTestRecord(tx, file.get(), kLastRecord);
        // Reading starts at the table's current row, and PutStockDay1List moves the table on,
        // leaving it at Eof once writing succeeds.
        Table &stocks = dm.MainPFOTable;
        // A do-while loop, so a table already at Eof still writes one empty record marked
        // kLastRecord.
        do {
            tx.ResetTransmitBuffer();
            PutStockDay1List(tx, stocks);
            // The terminator is chosen after filling. Eof means the last row fit, so this record
            // is the last.
            writeTestRecord(tx, file.get(), stocks.Eof() ? kLastRecord : kMoreRecords);
        } while (!stocks.Eof());
        closeFile(file);
        return header;
    } catch (const std::exception &e) {
        dm.notifier().error(kErrorCaption, exceptionText(e));
        return false;
    }
}

bool PutRequestHeader(TQuillbarrowDataModule &dm, TransmitBuffer &tx, int service)
{
    try {
        tx.putI32(GetAccountId(dm.registry()));
        tx.putByte(static_cast<std::uint8_t>(service));
        tx.putByte(kTestRequestKind);
        // LIMIT 1 over the list table's order takes the first list row with that SERVICE when
        // several share it.
        Query list(dm.mainDatabase(),
                   std::string("SELECT RECEIVED FROM PFOList WHERE SERVICE = :s ORDER BY ")
                       + kListTableOrder + " LIMIT 1");
        list.ParamByName("s", Value(service));
        list.Open();
        DayNumber received = 0;
        if (list.IsEmpty())
            dm.LogProgress("Unable to find Service " + std::to_string(service));
        else
            received = list.Fields(0).toFloat();
        const CalendarDate date = dateFromDayNumber(received);
        if (date.year > 1950)
            dm.LogProgress("Last Update to portfolio " + formatDateTime(received, dm.locale()));
        // Only the year's low byte is sent, so years 256 apart give the same byte;
        // PutStockDay1List sends the full year as u16.
        tx.putByte(static_cast<std::uint8_t>(date.year & 0xFF));
        tx.putByte(static_cast<std::uint8_t>(date.month));
        tx.putByte(static_cast<std::uint8_t>(date.day));
        tx.putU16(minuteOfDay(received));
        return true;
    } catch (const std::exception &e) {
        dm.notifier().error(kErrorCaption, exceptionText(e));
        return false;
    }
}

void PutStockDay1List(TransmitBuffer &tx, Table &stocks)
{
    const Field abbrevField = stocks.FieldByName("ABBREV");
    const Field day1Field = stocks.FieldByName("DAY1");
    for (; !stocks.Eof(); stocks.Next()) {
        const std::string abbrevText = abbrevField.asString();
        const std::string_view abbrev = textField(abbrevText);
        // Each row asks for its ABBREV length + 8, which covers the text, its NUL and the six
        // bytes of date and time.
        if (!tx.TransmitBufferHasRoom(abbrev.size() + 8)) {
            // An empty buffer that still lacks room means the row can never fit. Throwing here
            // ends WriteTestRequestFile's loop, which would otherwise write empty records without
            // end because Eof never comes.
            if (tx.TxBuffer.length() == 0)
                throw FormatError("The stock " + std::string(abbrev)
                                  + " does not fit a record of the test request");
            // Returning without Next leaves the row that did not fit as current, so the next
            // record starts with it.
            return;
        }
        const DayNumber day1 = day1Field.asFloat();
        const CalendarDate date = dateFromDayNumber(day1);
        tx.putText(abbrev);
        tx.putU16(static_cast<std::uint16_t>(date.year));
        tx.putByte(static_cast<std::uint8_t>(date.month));
        tx.putByte(static_cast<std::uint8_t>(date.day));
        tx.putU16(minuteOfDay(day1));
    }
}

} // namespace qb
