// The block link's sending side: the request file, block by block.
#include "link/block_link.h"

#include <system_error>

#include "link/block_encoding.h"
#include "platform/binary_io.h"
#include "platform/errors.h"

namespace qb {

bool BlockLink::SendZipFile(const std::filesystem::path &path)
{
    try {
        // Slow mode is on when UploadDelay is above 0; after each sent block it either pauses or
        // waits for the far end's 'K', as awaitSlowUploadAcknowledgement decides.
        const bool slowMode = UploadDelay > 0;
        const UniqueFile file = openFile(path, "rb");
        if (!file) {
            DisplayMessage("Unable to open file " + path.string());
            return false;
        }
        std::error_code sizeError;
        // The error_code overload reports failure instead of throwing, so a size that cannot be
        // read only gives the bar a maximum of 0.
        const auto size = std::filesystem::file_size(path, sizeError);
        DisplayMessage(flavour_.uploadLine);
        // The bar counts whole kilobytes, so a 5000-byte file gives 4, and it is stepped once per
        // record sent.
        if (flavour_.uploadProgressBar)
            env_.log.setupBar(0, sizeError ? 0 : static_cast<int>(size / 1024), 1);

        RequestFileReader reader(file.get());
        for (;;) {
            // Each call fills TxBuffer with the next record. End means every record was sent; any
            // other result besides Record is a problem in the request file and is reported by its
            // text.
            const RequestFileReader::Result read = reader.next(TxBuffer);
            if (read == RequestFileReader::Result::End)
                return true;
            if (read != RequestFileReader::Result::Record) {
                DisplayMessage(requestFileProblemText(read));
                return false;
            }
            // SendInetBuffer encodes whatever TxBuffer holds, so it must come straight after the
            // read that filled it.
            if (!SendInetBuffer())
                return false;
            if (flavour_.uploadProgressBar)
                env_.log.stepBar();
            // Lets the user interface run between blocks.
            pump();
            if (slowMode && !awaitSlowUploadAcknowledgement())
                return false;
        }
    } catch (const std::exception &e) {
        // An exception from opening, reading or sending ends the upload with a message and false.
        DisplayMessage("SendZipFile - " + exceptionText(e));
        return false;
    }
}

bool BlockLink::awaitSlowUploadAcknowledgement()
{
    if (flavour_.slowModePauses) {
        // With pausing slow mode the link waits UploadDelay milliseconds, running the user
        // interface meanwhile, and reads no acknowledgement.
        env_.deadline.pause(std::chrono::milliseconds(UploadDelay), [this] { pump(); });
        return true;
    }
    std::uint8_t answer = 0;
    // Exactly one byte is read, and a failed read is reported as a timeout.
    if (!ReceiveBytes({&answer, 1})) {
        DisplayMessage("Timeout while waiting for slow upload K");
        return false;
    }
    if (answer != 'K') {
        DisplayMessage("Failed to receive slow upload K");
        return false;
    }
    return true;
}

bool BlockLink::SendInetBuffer()
{
    try {
        // The block is encoded with the current SendBlockNumber.
        const EncodedBlock block = encodeBlock(TxBuffer, SendBlockNumber);
        if (!SendBuffer(block.bytes()))
            return false;
        // The number advances only after a successful send, so a failed or throwing send leaves it
        // on the block that did not go out.
        ++SendBlockNumber;
        return true;
    } catch (const std::exception &e) {
        DisplayMessage("SendInetBuffer - " + exceptionText(e));
        return false;
    }
}

bool BlockLink::SendBuffer(std::span<const std::uint8_t> bytes)
{
    try {
        // Writing waits until the transport is ready, for at most timeouts_.wait.
        if (!WaitForWriteReady(timeouts_.wait)) {
            DisplayMessage("Timeout while waiting for write");
            return false;
        }
        transport_->write(bytes);
        return true;
    } catch (const std::exception &e) {
        DisplayMessage("SendBuffer " + exceptionText(e));
        return false;
    }
}

} // namespace qb
