// The received-data tests' download window, decoder fixture and replies.
#include "decoder_support.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>

#include "platform/binary_io.h"
#include "platform/database.h"
#include "platform/table_def.h"

namespace qb::test {

// Opens the stock table's own database and adds a trigger that aborts with 'refused'; `when` is
// pasted into the SQL as it stands, and since the trigger is always named refuse, a second call on
// the same table fails in SQLite.
void refuseWrites(const std::filesystem::path &table, const std::string &when)
{
    Database db(table);
    db.exec("CREATE TRIGGER refuse " + when + " ON " + quoteName(kFileTableName)
            + " BEGIN SELECT RAISE(ABORT, 'refused'); END");
}

std::string takeWriteLock(Database &other)
{
    try {
        // A busy timeout of 0 makes a write lock held by another connection fail at once instead
        // of waiting, so the DatabaseError text comes back as the answer.
        other.exec("PRAGMA busy_timeout = 0");
        Transaction write(other);
        write.commit();
        return "taken";
    } catch (const DatabaseError &e) {
        return e.what();
    }
}

std::array<std::string, replies::kGroupCount> groupNames(std::vector<std::string> first)
{
    std::array<std::string, replies::kGroupCount> names;
    // Copies at most kGroupCount names: with two given, slots 0 and 1 are filled and the rest stay
    // empty; names past the array's size are dropped.
    for (std::size_t i = 0; i < first.size() && i < names.size(); ++i)
        names[i] = std::move(first[i]);
    return names;
}

DecoderFixture::DecoderFixture()
{
    decoder.sReceivedFileName = receivedFile.string();
}

bool DecoderFixture::decode(std::span<const std::uint8_t> reply, const replies::Blocks &blocks)
{
    // The temporary stream is flushed and closed at the end of this statement, so the whole reply
    // is on disk before the decoder reads it.
    std::ofstream(receivedFile, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char *>(reply.data()),
               static_cast<std::streamsize>(reply.size()));
    decoder.CreateTechniques();
    const bool stopped = decodeBlocks(decoder, blocks);
    decoder.FreeTechniques();
    return stopped;
}

bool DecoderFixture::afterReply()
{
    const UniqueFile file = openFile(receivedFile, "rb");
    // The delisting check runs before the reconciliation; only the check's result is returned.
    const bool walked = decoder.CheckForDelistedStocks(file.get());
    decoder.ReconcileTransactions();
    return walked;
}

std::string DecoderFixture::stockRows()
{
    std::string bits;
    // The bits follow the last comma with no separator between them, e.g. "...,UPDATED,0110...".
    for (int n = 1; n <= 32; ++n)
        bits += "||BIT" + std::to_string(n);
    // Put together by SQLite: a catalogue of thousands of stocks is compared many times.
    return rows("SELECT group_concat(line, ';') FROM (SELECT ABBREVPFO || ',' || PFOCODE || ',' || "
                "ABBREV || ',' || DESCRIP || ',' || DAY1 || ',' || UPDATED || ','"
                + bits + " AS line FROM mainPFO ORDER BY ABBREVPFO)");
}

std::string DecoderFixture::serviceRows()
{
    std::string names;
    for (int n = 1; n <= 32; ++n)
        names += ", DESCBIT" + std::to_string(n);
    return rows("SELECT PFOINDEX, CODE, SERVICE, DESCRIP, RECEIVED" + names
                + " FROM PFOList ORDER BY PFOINDEX");
}

ssize_t FailingReads::read(void *cookie, char *buffer, size_t size)
{
    auto *self = static_cast<FailingReads *>(cookie);
    // Once good_ bytes are handed out every read fails: with good 10 and reads of 8, the reads
    // return 8, 2, then -1.
    if (self->at_ >= self->good_) {
        errno = EIO;
        return -1;
    }
    const std::size_t n = std::min(size, self->good_ - self->at_);
    std::memcpy(buffer, self->bytes_.data() + self->at_, n);
    self->at_ += n;
    return static_cast<ssize_t>(n);
}

// The stream's cookie is this object, so it cannot be copied; file_ is declared last, so the bytes
// and limit are set before the stream opens.
FailingReads::FailingReads(std::vector<std::uint8_t> bytes, std::size_t good)
    : bytes_(std::move(bytes))
    , good_(good)
    , file_(::fopencookie(this, "rb", {read, nullptr, nullptr, nullptr}))
{}

std::vector<std::uint8_t> DecoderFixture::queueBytes() const
{
    // A missing queue file yields an empty vector.
    std::ifstream in(data / "activerec.fil", std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

} // namespace qb::test
