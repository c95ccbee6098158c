// A download over loopback TCP from the test data server, its reply blocks decoded into a data module
// as they arrive: the same rows and queue as the reply decoded whole, and a reply the decoder stops on
// ends the reception.
#include <gtest/gtest.h>

#include <fstream>

#include "link/download_reply_consumer.h"
#include "link/tcp_exchange.h"
#include "link_support.h"
#include "received/decoder_support.h"
#include "request.h"

namespace qb {
namespace {

using Lines = std::vector<std::string>;

class DownloadReplyTest : public test::DecoderFixture
{
public:
    DownloadReplyTest() { link.link.Consumer = &consumer; }

    // One download from a server with these options; true when the whole reply was received.
    bool download(qbserver::ServerOptions options)
    {
        test::writeRequestFile(dir / "quill.tx",
                               test::downloadRequestFor(0, {{1, 0}, {2, 0}}).bytes());
        test::InProcessServer server(std::move(options));
        decoder.CreateTechniques();
        UniqueFile out;
        ReceivedFile file;
        const bool ok = ExchangeWithServer(link.link, server.endpoint(), dir / "quill.tx", [&] {
            out = openFile(receivedFile, "wb");
            file = {out.get(), receivedFile.string()};
            return &file;
        });
        out.reset();
        decoder.FreeTechniques();
        return ok;
    }

    test::LinkHarness link;
    DownloadReplyConsumer consumer{decoder};
};

TEST_F(DownloadReplyTest, BlocksAreDecodedAsTheyArrive)
{
    qbserver::ServerOptions options;
    options.market = {qbserver::syntheticService(1, "NZSE", 12, 20),
                      qbserver::syntheticService(2, "ASX", 5, 10)};
    options.maxData = 37; // blocks that end between fields only
    ASSERT_TRUE(download(options));
    EXPECT_FALSE(decoder.bUpdateStopped());
    EXPECT_TRUE(afterReply());
    EXPECT_EQ(host.lines,
              (Lines{"Loading NZSE Descriptions",
                     "Loading ASX Descriptions",
                     "Loading NZSE stocks",
                     "Loading ASX stocks",
                     "Delisting NZSE Stocks",
                     "Delisting ASX Stocks",
                     "Recalculating Stock Financial Values",
                     "Recalculating Portfolio Financial Values"}));

    // The same as the saved reply decoded in one piece.
    const std::string stocks = stockRows(), services = serviceRows();
    const std::vector<std::uint8_t> queue = queueBytes();
    std::ifstream in(receivedFile, std::ios::binary);
    const std::vector<std::uint8_t> reply{std::istreambuf_iterator<char>(in), {}};
    db().exec("DELETE FROM mainPFO");
    std::filesystem::remove(data / "activerec.fil");
    EXPECT_FALSE(decode(reply));
    EXPECT_EQ(rows("SELECT COUNT(*) FROM mainPFO"), "17;");
    EXPECT_EQ(stockRows(), stocks);
    EXPECT_EQ(serviceRows(), services);
    EXPECT_EQ(queueBytes(), queue);
}

TEST_F(DownloadReplyTest, AServerMessageEndsTheDownloadWithFailure)
{
    qbserver::ServerOptions options;
    options.reply.message = "Your account is closed";
    EXPECT_TRUE(download(options));        // the reply arrived whole,
    EXPECT_TRUE(decoder.bUpdateStopped()); // but the decoder stopped on it
    EXPECT_EQ(host.lines, Lines{"Your account is closed"});
    EXPECT_EQ(rows("SELECT COUNT(*) FROM mainPFO"), "0;");
}

} // namespace
} // namespace qb
