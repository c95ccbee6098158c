// The archive: "ar1.ark" keeps every data service with its description and group names and every
// stock of each with its description and groups; "ar2.ark" keeps every row of the common price table
// "Stock". The restore reads "ar1.ark" back into the service list and the main stock list.
//
// Both files are little-endian; texts end with a NUL. "ar1.ark": the format byte 20, the account
// number (i32), then per service (SERVICE > 0, in the list table's order by CODE): f32 RECEIVED, i32
// SERVICE, CODE, DESCRIP, DESCBIT1..32, a 0 byte, then per stock of the service (by ABBREVPFO): i32
// group word (bit i-1 = BITi), ABBREV, DESCRIP; the list ends with i32 0 and an empty text. "ar2.ark":
// the account number, then price sections: ABBREVPFO, a count byte n, n day records of f32 STKDATE,
// OPEN, LOW, HIGH, CLOSE and i32 VOLUME. The sections are packed in the transmit buffer and written
// out each time it is full, so that a section never passes one buffer fill.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

namespace qb {

class TQuillbarrowDataModule;

inline constexpr const char *kServiceArchiveFile = "ar1.ark";
inline constexpr const char *kPriceArchiveFile = "ar2.ark";
inline constexpr std::uint8_t kServiceArchiveFormat = 20;

// Writes both files into the data directory, each under a temporary name that replaces the older
// file only when both are complete. True when both were written; false after the "Archiving Error"
// box, the older archive left as it was.
bool WriteArchive(TQuillbarrowDataModule &dm);

// Restores the services and stocks of the "ar1.ark" stream, in one transaction: true when the whole
// file was read. A file that breaks the format stops the restore with its "DataToPfo Error" box and
// changes nothing; a stock row that cannot be written is shown ("Portfolio loading error") and
// skipped.
bool DataToPfo(TQuillbarrowDataModule &dm, std::FILE *file);
// Reads one service's stock list at the stream's position into the main stock list under listCode.
bool ReadArchiveStockList(TQuillbarrowDataModule &dm, std::FILE *file, const std::string &listCode);
// Opens "ar1.ark" of the data directory and restores it ("Unable to open <path>" when it cannot).
bool RestoreArchive(TQuillbarrowDataModule &dm);

} // namespace qb
