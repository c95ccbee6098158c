// Locks held and a child process without root's powers, for the tests of databases out of reach.
#include "platform/access_support.h"

#include <grp.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

namespace qb::test {

void holdExclusively(Database &db)
{
    // In exclusive locking mode the lock an exclusive transaction took stays after its end, and no
    // shared memory is left that another connection could read through. Nothing is written.
    db.exec("PRAGMA locking_mode=EXCLUSIVE; BEGIN EXCLUSIVE; COMMIT;");
}

void runUnprivileged(const std::function<void()> &body)
{
    if (::geteuid() != 0) {
        body();
        return;
    }
    constexpr uid_t kNobody = 65534;
    const pid_t child = ::fork();
    ASSERT_GE(child, 0) << "fork failed";
    if (child == 0) {
        if (::setgroups(0, nullptr) != 0 || ::setgid(kNobody) != 0 || ::setuid(kNobody) != 0)
            ::_exit(2);
        body();
        ::_exit(::testing::Test::HasFailure() ? 1 : 0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status)) << "the unprivileged part ended abnormally";
    EXPECT_EQ(WEXITSTATUS(status), 0) << "the unprivileged part failed (2: could not give up root)";
}

void openToEveryone(const std::filesystem::path &path)
{
    using std::filesystem::perms;
    std::filesystem::permissions(path, perms::all);
    if (std::filesystem::is_directory(path))
        for (const auto &entry : std::filesystem::recursive_directory_iterator(path))
            std::filesystem::permissions(entry.path(), perms::all);
}

} // namespace qb::test
