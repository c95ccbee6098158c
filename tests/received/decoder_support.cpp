// The received-data tests' download window, decoder fixture and replies.
#include "decoder_support.h"

#include <algorithm>
#include <fstream>

#include "platform/binary_io.h"

namespace qb::test {

std::array<std::string, replies::kGroupCount> groupNames(std::vector<std::string> first)
{
    std::array<std::string, replies::kGroupCount> names;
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
    std::ofstream(receivedFile, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char *>(reply.data()),
               static_cast<std::streamsize>(reply.size()));
    decoder.CreateTechniques();
    bool stopped = false;
    for (std::size_t i = 0; i < blocks.size() && !stopped; ++i) {
        decoder.UpdateDataWithRxBuffer(blocks[i]);
        stopped = i > 0 && decoder.bUpdateStopped();
    }
    if (!stopped)
        decoder.EndOfReply();
    decoder.FreeTechniques();
    return decoder.bUpdateStopped();
}

bool DecoderFixture::afterReply()
{
    const UniqueFile file = openFile(receivedFile, "rb");
    const bool walked = decoder.CheckForDelistedStocks(file.get());
    decoder.ReconcileTransactions();
    return walked;
}

std::string DecoderFixture::stockRows()
{
    std::string bits;
    for (int n = 1; n <= 32; ++n)
        bits += "||BIT" + std::to_string(n);
    return rows("SELECT ABBREVPFO, PFOCODE, ABBREV, DESCRIP, DAY1, UPDATED, ''" + bits
                + " FROM mainPFO ORDER BY ABBREVPFO");
}

std::string DecoderFixture::serviceRows()
{
    std::string names;
    for (int n = 1; n <= 32; ++n)
        names += ", DESCBIT" + std::to_string(n);
    return rows("SELECT PFOINDEX, CODE, SERVICE, DESCRIP, RECEIVED" + names
                + " FROM PFOList ORDER BY PFOINDEX");
}

std::vector<std::uint8_t> DecoderFixture::queueBytes() const
{
    std::ifstream in(data / "activerec.fil", std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

} // namespace qb::test
