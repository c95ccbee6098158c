// The program run as a process with its options: --help and --version answer and end with status 0
// without a display; a wrong option or argument is refused with status 2 before the data directory or
// the settings store is touched. A run that does not end in time has started the program instead.
#include <gtest/gtest.h>

#include <QProcess>
#include <QProcessEnvironment>

#include <string>

#include "temp_dir.h"

namespace {

namespace fs = std::filesystem;

struct Outcome
{
    int status = -1; // -1: crashed, or still running when the time was up
    std::string out;
    std::string err;
};

class ProgramCommandLine : public ::testing::Test
{
protected:
    // Runs the program in the temporary directory, with its home, data directory and settings store
    // there; withDisplay false leaves it no display of any kind.
    Outcome run(const QStringList &args, bool withDisplay)
    {
        QProcessEnvironment env;
        env.insert("HOME", path(""));
        env.insert("XDG_CONFIG_HOME", path("config"));
        env.insert("XDG_DATA_HOME", path("share"));
        env.insert("QUILLBARROW_DATA_DIR", path("data"));
        env.insert("QUILLBARROW_REGISTRY", path("registry.db"));
        if (withDisplay)
            env.insert("QT_QPA_PLATFORM", "offscreen");
        QProcess program;
        program.setProcessEnvironment(env);
        program.setWorkingDirectory(path(""));
        program.start(QB_PROGRAM, args);
        Outcome result;
        if (!program.waitForFinished(30000)) {
            program.kill();
            program.waitForFinished();
        } else if (program.exitStatus() == QProcess::NormalExit) {
            result.status = program.exitCode();
        }
        result.out = program.readAllStandardOutput().toStdString();
        result.err = program.readAllStandardError().toStdString();
        return result;
    }

    QString path(const std::string &name) const
    {
        return QString::fromStdString((dir_.path() / name).string());
    }
    bool touchedNothing() const
    {
        for (const char *made : {"data", "registry.db", "config", "elsewhere", "x", "d"})
            if (fs::exists(dir_ / made))
                return false;
        return true;
    }

private:
    qb::test::TempDir dir_;
};

TEST_F(ProgramCommandLine, HelpAndVersionAnswerWithoutADisplayAndEnd)
{
    struct Case
    {
        QStringList args;
        std::string output; // what standard output starts with
    };
    const Case cases[] = {
        {{"--help"}, "usage: quillbarrow [--data-dir DIR]"},
        {{"-h"}, "usage: quillbarrow [--data-dir DIR]"},
        {{"--data-dir", "elsewhere", "--help"}, "usage: quillbarrow [--data-dir DIR]"},
        {{"--version"}, "Quillbarrow Version 5.097\n"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.args.join(' ').toStdString());
        const Outcome r = run(c.args, false);
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_TRUE(r.out.starts_with(c.output)) << r.out;
        EXPECT_EQ(r.err, "");
        EXPECT_TRUE(touchedNothing());
    }
    EXPECT_NE(run({"--help"}, false).out.find("--version       prints the version and ends"),
              std::string::npos);
    EXPECT_EQ(run({"--version"}, false).out, "Quillbarrow Version 5.097\n");
}

TEST_F(ProgramCommandLine, WrongArgumentsAreRefusedWithTheUsageBeforeAnythingIsMade)
{
    struct Case
    {
        QStringList args;
        bool withDisplay; // the arguments left once Qt has taken its own are read after it starts
        std::string error;
    };
    const Case cases[] = {
        {{"--bogus"}, false, "quillbarrow: unknown option --bogus\n"},
        {{"--data-dir=x", "--verbose", "--help-me"},
         false,
         "quillbarrow: unknown option --verbose\n"},
        {{"--data-dir"}, false, "quillbarrow: --data-dir needs a directory\n"},
        {{"stray"}, true, "quillbarrow: unknown argument stray\n"},
        {{"-platform", "offscreen", "--data-dir", "d", "-x"},
         false,
         "quillbarrow: unknown argument -x\n"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.args.join(' ').toStdString());
        const Outcome r = run(c.args, c.withDisplay);
        EXPECT_EQ(r.status, 2);
        // (after any warning of Qt's)
        EXPECT_NE(r.err.find(c.error + "usage: quillbarrow"), std::string::npos) << r.err;
        EXPECT_EQ(r.out, "");
        EXPECT_TRUE(touchedNothing());
    }
}

} // namespace
