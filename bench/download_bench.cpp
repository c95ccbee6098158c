// A whole Internet Download of 2,000 stocks x 1 day with the full catalogue, into a data directory
// that holds the stocks already: the Connect course against the test data server in this process,
// with the real reply decoder, against the same reply's blocks fed to the decoder from memory (and
// followed up alike) in the same run. Each run starts from the same tables; stocks per second and
// the ratio of the two (aim: at most 1.25).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <fstream>
#include <thread>

#include "data_module_support.h"
#include "link/internet_download.h"
#include "ratio_reporter.h"
#include "replies/reply_cuts.h"
#include "reply_decoder_support.h"
#include "server.h"

namespace {

constexpr int kStocks = 2000;

qbserver::ServerOptions serverOptions()
{
    qbserver::ServerOptions options;
    options.host = "127.0.0.1";
    options.port = 0;
    options.market = {qbserver::syntheticService(1, "NZSE", kStocks, 1)};
    return options;
}

// A window with nothing to show.
class QuietWindow final : public qb::InternetDownloadWindow
{
public:
    qb::ProgressSink &logList() override { return log_; }
    int logLineCount() const override { return 0; }
    void clearLog() override {}
    void scrollLogTo(int) override {}
    void showDownloading() override {}
    void hideCsvBox() override {}
    bool makeCsvFile() const override { return false; }
    std::string serverAddress() const override { return "127.0.0.1"; }
    void showReceivedBlock(std::uint32_t) override {}
    void showProgressBar() override {}
    void setProgressRange(int, int) override {}
    void setProgressPosition(int) override {}
    void showDone() override {}

private:
    qb::bench::QuietProgressSink log_;
};

// A data directory whose stock list holds the server's stocks (from a first download), kept as a
// copy that every run starts from.
class DownloadBench : public qb::bench::BenchDataModule
{
public:
    DownloadBench()
        : BenchDataModule(qb::dayNumberFromDate(2024, 7, 1) + 0.5)
    {
        ok = download();
        std::ifstream in(course.ReceivedFileName, std::ios::binary);
        reply.assign(std::istreambuf_iterator<char>(in), {});
        // The stocks are listed and ask for their day again, as stocks without prices.
        dm->QuillbarrowDb->exec("UPDATE mainPFO SET DAY1 = 0, RECDATE = NULL, PRICE = 0");
        dm->QuillbarrowDb->exec("VACUUM INTO '" + (dir() / "start.sqlite").string() + "'");
        reset();
    }

    bool download()
    {
        qbserver::TestDataServer server(serverOptions());
        course.ServerPort = server.port();
        std::thread session([&] { server.serveOne(); });
        const bool complete = course.Button1Click(0, 0, true);
        session.join();
        return complete;
    }

    // Back to the tables after the first download: stock rows, no queue, no received files, no
    // states or price rows of the stocks.
    void reset()
    {
        namespace fs = std::filesystem;
        dm->QuillbarrowDb->exec("ATTACH '" + (dir() / "start.sqlite").string()
                                + "' AS start; DELETE FROM mainPFO; INSERT INTO mainPFO SELECT * "
                                  "FROM start.mainPFO; DELETE FROM PFOList; INSERT INTO PFOList "
                                  "SELECT * FROM start.PFOList; DETACH start");
        std::vector<fs::path> received;
        for (const fs::directory_entry &entry : fs::directory_iterator(dir()))
            if (entry.path().extension() == ".rvb" || entry.path().filename() == "activerec.fil")
                received.push_back(entry.path());
        for (const fs::path &file : received)
            fs::remove(file);
        for (const fs::directory_entry &entry : fs::directory_iterator(dir() / "NZSE"))
            if (entry.path().extension() != ".db" || entry.path().stem() != "mast")
                fs::remove(entry.path());
    }

    QuietWindow window;
    qb::InternetDownloadCourse course{*dm, window};
    std::vector<std::uint8_t> reply;
    bool ok = false;
};

DownloadBench &bench()
{
    static DownloadBench instance;
    return instance;
}

void BM_Download(benchmark::State &state)
{
    DownloadBench &b = bench();
    for (auto _ : state) {
        state.PauseTiming();
        b.reset();
        state.ResumeTiming();
        if (!b.download())
            state.SkipWithError("the download failed");
    }
    state.counters["stocks/s"] = benchmark::Counter(static_cast<double>(kStocks)
                                                        * state.iterations(),
                                                    benchmark::Counter::kIsRate);
}
BENCHMARK(BM_Download)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_DecodeFromMemory(benchmark::State &state)
{
    DownloadBench &b = bench();
    qb::bench::QuietDecoderHost host;
    const qb::replies::Blocks blocks = qb::replies::cutEvery(b.reply, qb::kLargeReplyLimit);
    for (auto _ : state) {
        state.PauseTiming();
        b.reset();
        const std::string file = (b.dir() / "memory.rvb").string();
        std::ofstream(file, std::ios::binary)
            .write(reinterpret_cast<const char *>(b.reply.data()),
                   static_cast<std::streamsize>(b.reply.size()));
        state.ResumeTiming();
        qb::ReplyDecoder decoder(*b.dm, host);
        decoder.sReceivedFileName = file;
        decoder.CreateTechniques();
        if (qb::decodeBlocks(decoder, blocks)
            || !qb::FollowUpReply(*b.dm, decoder, file, nullptr, [](const std::string &) {}))
            state.SkipWithError("decoding failed");
        decoder.FreeTechniques();
    }
    state.counters["stocks/s"] = benchmark::Counter(static_cast<double>(kStocks)
                                                        * state.iterations(),
                                                    benchmark::Counter::kIsRate);
}
BENCHMARK(BM_DecodeFromMemory)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char **argv)
{
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const double download = reporter.seconds["BM_Download"];
    const double memory = reporter.seconds["BM_DecodeFromMemory"];
    if (download > 0 && memory > 0)
        std::printf("download %.1f ms against the same blocks from memory %.1f ms: ratio %.2f "
                    "(aim at most 1.25)\n",
                    download * 1e3,
                    memory * 1e3,
                    download / memory);
    benchmark::Shutdown();
    return 0;
}
