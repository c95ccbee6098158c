// The block link's receiving side: reply blocks checked, stored and decoded one by one.
#include "link/block_link.h"

#include <string>

#include "link/block_crc.h"
#include "platform/errors.h"
#include "platform/fault_point.h"

namespace qb {

// The first block is received and stored unconditionally. Each stored block is then checked for
// the end mark, and the mark ends the reply with success unless the flavour fails on a stopped
// decoder. Otherwise the next block is fetched, and any failure or a set break ends with false. A
// break set by the first block is therefore noticed only after the second block is stored.
bool BlockLink::ReceiveServerResponse(ReceivedFile *file)
{
    try {
        if (!ReceiveInetBuffer() || !StoreRxBuffer(file))
            return false;
        // The break is looked at after every stored block but the first.
        for (;;) {
            // The end mark is the byte just behind the record. The length check in
            // ReceiveInetBuffer keeps it inside the payload.
            if (RxBuffer.data()[RxBuffer.length()] == kReplyEndMark)
                return !(flavour_.failsWhenStoppedAtEnd && BreakRequested);
            if (!ReceiveInetBuffer() || !StoreRxBuffer(file) || BreakRequested)
                return false;
        }
    } catch (const std::exception &e) {
        DisplayMessage("ReceiveServerResponse " + exceptionText(e));
        return false;
    }
}

// Header, payload and CRC come in three reads. Checks run in order: block number, complement,
// control byte, CRC high then low byte, then record length. Only the low byte is compared, so
// block 256 is expected as 0 and 255. SOH selects the small payload, STX the large. The payload
// lands directly in RxBuffer, so a rejected block leaves its bytes there. Only a valid block
// advances ReceiveBlockNumber.
bool BlockLink::ReceiveInetBuffer()
{
    try {
        std::uint8_t header[kBlockHeaderSize];
        if (!ReceiveBytes(header)) {
            DisplayMessage("Timeout while waiting for block " + std::to_string(ReceiveBlockNumber));
            return false;
        }
        const auto expected = static_cast<std::uint8_t>(ReceiveBlockNumber & 0xFF);
        if (header[1] != expected) {
            DisplayMessage("Wrong block number");
            return false;
        }
        if (header[2] != 255 - expected) {
            DisplayMessage("Wrong complement block number");
            return false;
        }
        if (header[0] != kSoh && header[0] != kStx) {
            DisplayMessage("Control Character 0 ne SOH or STX");
            return false;
        }
        const bool small = header[0] == kSoh;
        const std::span<std::uint8_t> payload(RxBuffer.bytes.data(),
                                              small ? kSmallPayload : kLargePayload);
        if (!ReceiveBytes(payload)) {
            DisplayMessage("Timeout while waiting for data after control characters");
            return false;
        }
        const std::uint16_t crc = BlockCrc::of(payload);
        std::uint8_t sent[kBlockCrcSize];
        if (!ReceiveBytes(sent)) {
            DisplayMessage("Timeout while waiting for data after receiving body");
            return false;
        }
        if (sent[0] != BlockCrc::highByte(crc)) {
            DisplayMessage("CRC failure");
            return false;
        }
        if (sent[1] != BlockCrc::lowByte(crc)) {
            DisplayMessage("CRC complement failure");
            return false;
        }
        // The record and its end mark must lie inside the payload.
        if (RxBuffer.length() > (small ? kSmallReplyLimit : kLargeReplyLimit)) {
            DisplayMessage("Wrong block length");
            return false;
        }
        // Block 0 is never shown on the counter; blocks from 1 on are.
        if (ReceiveBlockNumber >= 1 && env_.showReceivedBlock)
            env_.showReceivedBlock(ReceiveBlockNumber);
        ++ReceiveBlockNumber;
        pump();
        return true;
    } catch (const std::exception &e) {
        DisplayMessage("ReceiveInetBuffer - " + exceptionText(e) + " while reading block "
                       + std::to_string(ReceiveBlockNumber));
        return false;
    }
}

// Succeeds only when every byte arrives. The first wait uses timeouts_.wait and later waits use
// timeouts_.round, one per byte still missing after the first read. With 10 expected and 4 read
// first, at most 6 rounds follow. Each failure logs its own line and then "Error returned from
// ReceiveBytes".
bool BlockLink::ReceiveBytes(std::span<std::uint8_t> destination)
{
    const std::size_t count = destination.size();
    std::size_t got = 0;
    try {
        bool whole = false;
        if (!waitForData(timeouts_.wait)) {
            DisplayMessage(std::to_string(count)
                           + " bytes expected but failed to get a WaitForData");
        } else {
            got = transport_->read(destination);
            whole = got == count;
            // A short read is completed by further waits, one round per missing byte at most; a
            // round whose read brings nothing still counts.
            for (std::size_t round = got; !whole && round < count; ++round) {
                if (!waitForData(timeouts_.round)) {
                    if (got > 0)
                        DisplayMessage(std::to_string(got)
                                       + " bytes read successfully when expecting "
                                       + std::to_string(count));
                    break;
                }
                // Reads only into the part still missing, so bytes already received stay in place.
                got += transport_->read(destination.subspan(got));
                whole = got == count;
            }
            if (!whole)
                DisplayMessage(std::to_string(got) + " bytes read waiting for  "
                               + std::to_string(count) + " but left in error");
        }
        if (!whole)
            DisplayMessage("Error returned from ReceiveBytes");
        return whole;
    } catch (const std::exception &e) {
        DisplayMessage("ReceiveBytes - " + exceptionText(e) + " while reading block "
                       + std::to_string(ReceiveBlockNumber));
        return false;
    }
}

// Writes and flushes the record's bytes when there is a file, then hands the buffer to the
// consumer, then adds the length to the total. A write failure returns before the consumer or the
// total see the block. A consumer that stops sets BreakRequested, yet storing still succeeds and
// the caller decides.
bool BlockLink::StoreRxBuffer(ReceivedFile *file)
{
    const std::uint16_t length = RxBuffer.length();
    if (file) {
        // Written through at once, so a full disk ends the reception before the block is decoded.
        if (std::fwrite(RxBuffer.data(), 1, length, file->file) != length
            || std::fflush(file->file) != 0) {
            DisplayMessage("Error writing to " + file->name);
            return false;
        }
        faultPoint("download: block written");
    }
    if (Consumer) {
        Consumer->UpdateDataWithRxBuffer(RxBuffer, ReceivedByteTotal);
        if (Consumer->bUpdateStopped())
            BreakRequested = true;
    }
    // Blocks of 1000 and 500 bytes: the second is decoded with total 1000, and the total then
    // becomes 1500.
    ReceivedByteTotal += length;
    return true;
}

} // namespace qb
