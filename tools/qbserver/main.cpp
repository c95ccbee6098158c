// qbserver: the test data server (see server.h), or with --modem the fake modem on a pty (see
// fake_modem.h). Writes one line per connection or call on stderr.
#include <cstdio>
#include <exception>
#include <string>
#include <vector>

#include "fake_modem.h"
#include "server.h"

namespace {

// once is read before options is moved into the modem; a pty that cannot be made throws to main,
// which exits with 2.
int serveCalls(qbserver::ServerOptions options)
{
    const bool once = options.once;
    qbserver::FakeModem modem(std::move(options));
    std::fprintf(stderr, "qbserver: modem on %s\n", modem.device().c_str());
    for (;;) {
        const qbserver::CallReport report = modem.serveCall();
        std::fprintf(stderr,
                     "qbserver: call %s (%zu request bytes, %zu reply blocks)%s%s\n",
                     report.hungUp ? "hung up" : "ended",
                     report.request.size(),
                     report.replyBlocks,
                     report.problem.empty() ? "" : ": ",
                     report.problem.c_str());
        // In once mode the exit status is 0 only when the call reported no problem; otherwise
        // calls are served until the process is killed.
        if (once)
            return report.problem.empty() ? 0 : 1;
    }
}

} // namespace

// Exit codes: 0 or 1 from the single session in once mode, 2 for any exception, including bad
// options; --help is recognised only as the first argument.
int main(int argc, char **argv)
{
    try {
        const std::vector<std::string> args(argv + 1, argv + argc);
        if (!args.empty() && (args[0] == "--help" || args[0] == "-h")) {
            std::printf("usage: qbserver %s\n", qbserver::kServerUsage);
            return 0;
        }
        qbserver::ServerOptions options = qbserver::parseServerOptions(args);
        if (options.modem)
            return serveCalls(std::move(options));
        qbserver::TestDataServer server(std::move(options));
        std::fprintf(stderr, "qbserver: listening on port %u\n", server.port());
        for (;;) {
            const qbserver::SessionReport report = server.serveOne();
            std::fprintf(stderr,
                         "qbserver: %s (%zu request blocks, %zu reply blocks)%s%s\n",
                         report.ok ? "served" : "refused",
                         report.requestBlocks,
                         report.replyBlocks,
                         report.ok ? "" : ": ",
                         report.problem.c_str());
            if (server.once())
                return report.ok ? 0 : 1;
        }
    } catch (const std::exception &e) {
        std::fprintf(stderr, "qbserver: %s\n", e.what());
        return 2;
    }
}
