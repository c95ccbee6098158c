// The download's reply blocks handed to the reply decoder: each block's data as it is stored, and the
// end of the reply at the block that carries the end mark.
#pragma once

#include "link/block_consumer.h"

namespace qb {

class ReplyDecoder;

class DownloadReplyConsumer final : public BlockConsumer
{
public:
    explicit DownloadReplyConsumer(ReplyDecoder &decoder)
        : decoder_(decoder)
    {}
    // The decoder counts the stream's offsets itself; the total is not needed.
    void UpdateDataWithRxBuffer(const RecordBuffer &rxBuffer,
                                std::int32_t receivedByteTotal) override;
    bool bUpdateStopped() const override;

private:
    ReplyDecoder &decoder_;
};

} // namespace qb
