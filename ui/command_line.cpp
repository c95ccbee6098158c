// The program's options.
#include "ui/command_line.h"

#include <cstdio>

namespace qb::ui {

namespace {

constexpr const char *kDataDirOption = "--data-dir";

constexpr const char *kUsage
    = "usage: quillbarrow [--data-dir DIR] [Qt options, e.g. -platform offscreen]\n"
      "       quillbarrow --help | --version\n"
      "\n"
      "Starts Quillbarrow, share-market analysis for private investors.\n"
      "\n"
      "  --data-dir DIR  the data directory; without it $QUILLBARROW_DATA_DIR, else the\n"
      "                  directory of the stored \"Quillbarrow\" alias, else\n"
      "                  $XDG_DATA_HOME/Quillbarrow (~/.local/share/Quillbarrow)\n"
      "  --help          prints this text and ends\n"
      "  --version       prints the version and ends\n"
      "\n"
      "Settings are kept in $QUILLBARROW_REGISTRY, else in\n"
      "$XDG_CONFIG_HOME/Orvelle Systems Ltd/Quillbarrow/registry.db (~/.config/...).\n"
      "Help pages are read from $QUILLBARROW_HELP_DIR, else from share/quillbarrow/help\n"
      "beside the program's directory.\n";

} // namespace

// "--help", "-h" and "--version" win wherever they stand, even after an unknown option:
// {"--bogus", "--version"} returns Version. Arguments with one dash, and words that follow no
// option, pass through unchecked.
CommandLine readCommandLine(const std::vector<std::string> &args)
{
    CommandLine line;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string &arg = args[i];
        if (arg == "--help" || arg == "-h")
            return {CommandLine::Action::Help, {}};
        if (arg == "--version")
            return {CommandLine::Action::Version, {}};
        if (arg == kDataDirOption) {
            // "--data-dir" as the last argument has no directory to take and is refused at once.
            if (i + 1 == args.size())
                return {CommandLine::Action::Refuse, "--data-dir needs a directory"};
            // Skipping the directory keeps it from being read as an option, so "--data-dir --help"
            // takes "--help" as the directory.
            ++i;
        } else if (arg.starts_with("--") && !arg.starts_with(std::string(kDataDirOption) + "=")
                   && line.action == CommandLine::Action::Run) {
            // Only the first unknown option is kept, because later ones find the action already
            // Refuse; "--data-dir=DIR" is let through as a form of its own.
            line = {CommandLine::Action::Refuse, "unknown option " + arg};
        }
    }
    return line;
}

int answer(const CommandLine &line)
{
    switch (line.action) {
    case CommandLine::Action::Help:
        std::fputs(kUsage, stdout);
        return 0;
    case CommandLine::Action::Version:
        std::printf("Quillbarrow Version %s\n", kProgramVersion);
        return 0;
    case CommandLine::Action::Refuse:
        std::fprintf(stderr, "quillbarrow: %s\n%s", line.error.c_str(), kUsage);
        return 2;
    // A line to run prints nothing and gives 0, like Help and Version.
    case CommandLine::Action::Run:
        break;
    }
    return 0;
}

} // namespace qb::ui
