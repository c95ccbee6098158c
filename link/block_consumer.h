// What a reply block goes to once its data is stored: the download's reply decoder, or the SMS alert
// upload's reply decoder.
#pragma once

#include <cstdint>

#include "link/record_buffer.h"

namespace qb {

class BlockConsumer
{
public:
    virtual ~BlockConsumer() = default;
    // Decodes the data of the block in rxBuffer; receivedByteTotal is the sum of the lengths of the
    // blocks before it (the position of its first data byte in the received file).
    virtual void UpdateDataWithRxBuffer(const RecordBuffer &rxBuffer, std::int32_t receivedByteTotal)
        = 0;
    // True once decoding has stopped for good; the reception then ends after this block.
    virtual bool bUpdateStopped() const = 0;
};

} // namespace qb
