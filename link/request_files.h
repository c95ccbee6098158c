// The request files the data module writes for the data server: the download request and the SMS
// upload request, both into "quill.tx" as records of the transmit buffer (u16 L, then L bytes whose
// last is the terminator, 0 or 255 for the last record), and the test request "com2x.rcv", whose
// records keep the terminator behind their L bytes. A record is closed only between two items, so
// no item is split; an item that does not fit an empty record fails the request.
//
// Download request (little-endian, f32 dates): i32 account, 0x2A, an empty text; per data service
// (in the list table's order) its SERVICE byte and f32 RECEIVED (-1.0 for a service none of whose
// stocks a narrowed request holds); 0; per list code of the stocks asked for, in ascending order, 0,
// the list's SERVICE byte, then per stock (ascending ABBREV) ABBREV, NUL, f32 DAY1; a final 0.
// SMS upload request: i32 account, 0x2B, an empty text, 254; per alert ABBREV, PFOCODE, byte SERVICE,
// i32 UNIQUEID, SMSPHONE, f32 EXPIRE, STARTGAIN, STOPLOSS, i32 STATUSCODE (texts NUL-terminated,
// each field placed on its own); a final 0.
#pragma once

#include <cstdint>
#include <filesystem>

namespace qb {

class Query;
class Table;
class TQuillbarrowDataModule;
class TransmitBuffer;

inline constexpr const char *kRequestFile = "quill.tx";
inline constexpr const char *kTestRequestFile = "com2x.rcv";

inline constexpr std::uint8_t kDownloadRequestMark = 0x2A;
inline constexpr std::uint8_t kSmsUploadMark = 0x2B;
inline constexpr std::uint8_t kSmsAlertsFollow = 254;
// The second byte of the test request's header.
inline constexpr std::uint8_t kTestRequestKind = 21;

// Writes the download request into the file: all stocks of the data services (row 0), or the stocks of
// the list on that 1-based row of the list table, of one group (group above 0) when it is a service.
// False after its error box ("Unable to open zip file", "Unable to locate requested pfocode", or the
// exception line); the last record is closed and the file closed in every case.
bool WriteRequestFile(TQuillbarrowDataModule &dm,
                      const std::filesystem::path &path,
                      int row,
                      int group);

// Writes the SMS upload request from every row of the alerts query (columns of the table "sms").
// False after its error box ("Unable to open zip file"; the exception line captioned "SmsDataToFile
// Error 1" while writing the alerts, "... Error 2" around them, "... Error 3" outermost).
bool SmsDataToFile(TQuillbarrowDataModule &dm, const std::filesystem::path &path, Query &alerts);

// Writes the test request: the header record (terminator 255), then the stocks of the main stock
// list from MainPFOTable's current row to its end, a record at a time (terminator 0, the last 255;
// one empty record with 255 when no row is left). A file that cannot be created logs "Unable to open
// file <path>" through the progress log; a failure gives false.
bool WriteTestRequestFile(TQuillbarrowDataModule &dm, const std::filesystem::path &path);

// The test request's header: i32 account, the service byte, 21, the low 8 bits of the year, month,
// day and u16 hour x 60 + minute of the service's RECEIVED (logs "Unable to find Service <n>" and uses
// day 0 when no list has that SERVICE; logs "Last Update to portfolio <date time>" for a year above
// 1950). An exception shows its line and gives false.
bool PutRequestHeader(TQuillbarrowDataModule &dm, TransmitBuffer &tx, int service);
// From the table's current row on: ABBREV, NUL, u16 year, month, day, u16 hour x 60 + minute of DAY1
// per row, while the record has room for the ABBREV's length + 8; stops on the row that does not fit.
// FormatError when a row does not fit even an empty record.
void PutStockDay1List(TransmitBuffer &tx, Table &stocks);

} // namespace qb
