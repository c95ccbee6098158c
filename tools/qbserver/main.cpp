// qbserver: the test data server (see server.h). Writes one line per connection on stderr.
#include <cstdio>
#include <exception>
#include <string>
#include <vector>

#include "server.h"

int main(int argc, char **argv)
{
    try {
        const std::vector<std::string> args(argv + 1, argv + argc);
        if (!args.empty() && (args[0] == "--help" || args[0] == "-h")) {
            std::printf("usage: qbserver %s\n", qbserver::kServerUsage);
            return 0;
        }
        qbserver::TestDataServer server(qbserver::parseServerOptions(args));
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
