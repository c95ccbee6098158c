// Writing the archive files: the services and their stocks into "ar1.ark", the common price table
// into "ar2.ark" through the transmit buffer. Both are read in one snapshot of the main database and
// written under temporary names that replace the older files only when both are complete and on the
// disk.
#include <filesystem>
#include <string>

#include "database/data_module.h"
#include "database/data_version.h"
#include "link/transmit_buffer.h"
#include "maintenance/archive_files.h"
#include "maintenance/module_access.h"
#include "platform/binary_io.h"
#include "platform/database.h"
#include "platform/errors.h"
#include "platform/file_replacement.h"

namespace qb {

namespace {

// A day record is five f32 values and one i32, at 4 bytes each.
constexpr std::size_t kDayRecordSize = 24;
// A section's head after its key (the key's NUL and the count byte) and its first day record.
constexpr std::size_t kSectionStart = 2 + kDayRecordSize;

// The text up to its first NUL, then a NUL.
void writeText(BinaryWriter &out, std::string_view text)
{
    text = text.substr(0, text.find('\0'));
    out.writeBytes(text.data(), text.size());
    out.u8(0);
}

std::string_view trimmed(std::string_view text)
{
    // Bytes up to and including the space, control characters among them, are dropped at both
    // ends.
    while (!text.empty() && static_cast<unsigned char>(text.front()) <= ' ')
        text.remove_prefix(1);
    while (!text.empty() && static_cast<unsigned char>(text.back()) <= ' ')
        text.remove_suffix(1);
    return text;
}

std::string numberedColumns(std::string_view prefix)
{
    // Each name gets a leading comma, so the result can follow a fixed column list, as in ",
    // DESCBIT1, ..., DESCBITn".
    std::string columns;
    for (int n = 1; n <= kGroupCount; ++n)
        columns += ", " + groupColumn(prefix, n);
    return columns;
}

void writeServiceArchive(TQuillbarrowDataModule &dm, Database &db, std::FILE *file)
{
    FileWriter out(file);
    out.u8(kServiceArchiveFormat);
    out.i32(GetAccountId(dm.registry()));
    Statement
        services(db,
                 "SELECT RECEIVED, SERVICE, CODE, DESCRIP" + numberedColumns("DESCBIT")
                     + " FROM PFOList WHERE SERVICE > 0 ORDER BY CODE COLLATE NOCASE, PFOINDEX");
    Statement stocks(db,
                     "SELECT ABBREV, DESCRIP" + numberedColumns("BIT")
                         + " FROM mainPFO WHERE PFOCODE = ?1 ORDER BY ABBREVPFO");
    // This is the same order the reader uses to pick a service row by SERVICE.
    while (services.step()) {
        out.f32(static_cast<float>(services.columnDouble(0)));
        out.i32(static_cast<std::int32_t>(services.columnInteger(1)));
        const std::string code = services.column(2).toText();
        writeText(out, trimmed(cutToColumn(code, kCodeColumnSize)));
        // Columns from 3 on are DESCRIP and the group names, each cut, trimmed and written as
        // text.
        for (int i = 3; i < 4 + kGroupCount; ++i)
            writeText(out,
                      trimmed(cutToColumn(services.column(i).toText(), kDescriptionColumnSize)));
        out.u8(0);
        // The stocks are looked up with the full CODE as stored, while the file gets it cut and
        // trimmed.
        stocks.bind(1, Value(code));
        while (stocks.step()) {
            std::uint32_t groups = 0;
            // BITn sets bit n-1 whenever it is non-zero: BIT1 and BIT3 give 5.
            for (int bit = 0; bit < kGroupCount; ++bit)
                if (stocks.columnInteger(2 + bit) != 0)
                    groups |= std::uint32_t{1} << bit;
            out.u32(groups);
            writeText(out, cutToColumn(stocks.column(0).toText(), kCodeColumnSize));
            writeText(out, cutToColumn(stocks.column(1).toText(), kDescriptionColumnSize));
        }
        stocks.reset();
        // This marks the end of the list: a group word of 0 and an empty text, which the reader
        // takes as the end.
        out.i32(0);
        out.u8(0);
    }
    if (out.failed())
        throw FileError(std::string("Unable to write ") + kServiceArchiveFile);
}

void writePriceArchive(TQuillbarrowDataModule &dm, Database &db, std::FILE *file)
{
    FileWriter out(file);
    out.i32(GetAccountId(dm.registry()));
    TransmitBuffer buffer;
    buffer.ResetTransmitBuffer();
    // Only the L data bytes are written, not the length word, so the file holds the sections one
    // after another.
    auto writeOut = [&] {
        out.writeBytes(buffer.filled().data(), buffer.filled().size());
        buffer.ResetTransmitBuffer();
    };
    std::string key;
    std::size_t countAt = 0;
    // countAt remembers where the count byte sits, so each day record can add one to it in place.
    auto startSection = [&] {
        buffer.putText(key);
        countAt = buffer.TxWritePointer;
        buffer.putByte(0);
    };
    Statement rows(db,
                   "SELECT ABBREVPFO, STKDATE, OPEN, LOW, HIGH, CLOSE, VOLUME FROM Stock "
                   "ORDER BY ABBREVPFO, STKDATE, \"INDEX\"");
    for (bool first = true; rows.step(); first = false) {
        std::string rowKey = rows.column(0).toText();
        // first makes the first row open a section even when its key equals the empty starting
        // key.
        if (first || rowKey != key) {
            key = std::move(rowKey);
            logAndPump(dm, key);
            // This reserves room for the key, its NUL, the count byte and one record, so a new
            // section never has to flush before its first record.
            if (!buffer.TransmitBufferHasRoom(key.size() + kSectionStart))
                writeOut();
            startSection();
        }
        // A full buffer is written out and the same key starts again with a fresh count, so a
        // count covers only the records of one fill. Example: key "ABC" takes 5 bytes with its
        // count, and 42 records fit before this flushes.
        if (!buffer.TransmitBufferHasRoom(kDayRecordSize)) {
            writeOut();
            startSection();
        }
        for (int column = 1; column <= 5; ++column) // STKDATE, OPEN, LOW, HIGH, CLOSE
            buffer.putF32(static_cast<float>(rows.columnDouble(column)));
        buffer.putI32(static_cast<std::int32_t>(rows.columnInteger(6)));
        // No fill holds more than 42 records, so the count byte stays below 256.
        ++buffer.TxBuffer.data()[countAt];
        // The loop stops at the first write failure, and the remaining rows are not read.
        if (out.failed())
            break;
    }
    // This writes whatever is left after the last row, which may be nothing.
    writeOut();
    if (out.failed())
        throw FileError(std::string("Unable to write ") + kPriceArchiveFile);
}

} // namespace

bool WriteArchive(TQuillbarrowDataModule &dm)
{
    try {
        logAndPump(dm, "Archiving Descriptions");
        Database &db = mainDatabaseOf(dm);
        const std::filesystem::path dir = dm.sDataDirectory;
        // Both files are read within one read snapshot, so they describe the same state of the
        // database.
        Transaction snapshot(db, Transaction::Kind::Read);
        FileReplacement services(dir / kServiceArchiveFile);
        writeServiceArchive(dm, db, services.get());
        services.finish();
        FileReplacement prices(dir / kPriceArchiveFile);
        writePriceArchive(dm, db, prices.get());
        prices.finish();
        // The replacements are committed only after both files have finished, so an exception
        // anywhere before this point leaves both older files in place.
        snapshot.commit();
        services.commit();
        prices.commit();
        return true;
    } catch (const std::exception &e) {
        dm.notifier().error("Archiving Error", exceptionText(e));
        return false;
    }
}

} // namespace qb
