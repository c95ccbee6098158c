// The download's reply blocks into the reply decoder.
#include "link/download_reply_consumer.h"

#include "received/reply_decoder.h"

namespace qb {

void DownloadReplyConsumer::UpdateDataWithRxBuffer(const RecordBuffer &rxBuffer, std::int32_t)
{
    decoder_.UpdateDataWithRxBuffer({rxBuffer.data(), rxBuffer.length()});
    if (rxBuffer.data()[rxBuffer.length()] == kReplyEndMark)
        decoder_.EndOfReply();
}

bool DownloadReplyConsumer::bUpdateStopped() const
{
    return decoder_.bUpdateStopped();
}

} // namespace qb
