// A reply decoder's host that shows nothing and makes no CSV file, for the benchmarks that decode
// replies.
#pragma once

#include <string>

#include "received/reply_decoder.h"

namespace qb::bench {

class QuietDecoderHost final : public ReplyDecoderHost
{
public:
    void DisplayMessage(const std::string &) override {}
    void SetProgressRange(int, int) override {}
    void SetProgressPosition(int) override {}
    void ProcessMessages() override {}
    bool MakeCsvFile() const override { return false; }
};

} // namespace qb::bench
