// The program's command line. Its own options have two dashes (--data-dir DIR, --help, --version);
// options with one dash are Qt's (-platform NAME, -style NAME, ...) and left to Qt. --help, --version
// and a wrong option of its own are answered before Qt starts, so they need no display.
#pragma once

#include <string>
#include <vector>

namespace qb::ui {

// The program's version as its user sees it: the about box's caption and --version.
inline constexpr const char *kProgramVersion = "5.097";

struct CommandLine
{
    enum class Action { Run, Help, Version, Refuse };
    Action action = Action::Run;
    // Why the arguments are refused ("unknown option --x").
    std::string error;
};

// Reads the arguments (without the program's name) before Qt has seen them.
CommandLine readCommandLine(const std::vector<std::string> &args);
// Prints what the line asks for and returns the exit status: the usage (--help) or the version on
// standard output with 0; the error and the usage on standard error with 2.
int answer(const CommandLine &line);

} // namespace qb::ui
