// Command lines run in a shell as a script runs them, and a test base that runs qbtool so, on a data
// directory and a settings store of its own: each call gives the command's output (standard error
// included) and its exit status.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <sys/wait.h>

#include "temp_dir.h"

namespace qb::test {

struct Outcome
{
    std::string output;
    int status = -1;
};

// Runs the command line in a shell: its standard output (and error with 2>&1 in it) and its exit
// status (-1 when it did not exit).
inline Outcome run(const std::string &command)
{
    Outcome result;
    FILE *pipe = ::popen(command.c_str(), "r");
    char buffer[4096];
    for (std::size_t n; pipe && (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;)
        result.output.append(buffer, n);
    const int status = pipe ? ::pclose(pipe) : -1;
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

class QbtoolSession : public ::testing::Test
{
protected:
    // The data directory is there, empty: the first command that opens it makes its tables.
    QbtoolSession() { std::filesystem::create_directory(dir / "data"); }
    Outcome qbtool(const std::string &arguments)
    {
        return run("QUILLBARROW_REGISTRY=" + (dir / "registry.db").string() + " " + QBTOOL_PATH
                   + " " + arguments + " 2>&1");
    }
    // " --data-dir <the session's data directory>"
    std::string data() const { return " --data-dir " + (dir / "data").string(); }
    std::string path(const std::string &name) const { return (dir / name).string(); }

    TempDir dir;
};

} // namespace qb::test
