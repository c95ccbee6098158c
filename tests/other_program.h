// Another program on the same files, as a child process: it runs a body and ends with the body's
// result, and the two sides step each other through a pipe each way (say one byte, hear it). The child
// uses only what it opens itself (never a connection of the test's), and ends with _exit. And the
// count of this program's waits for a stock's lock.
#pragma once

#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <functional>
#include <string_view>

#include "platform/fault_point.h"

namespace qb::test {

// Counts, while it lives, the times a thread of this program starts to wait for a stock's lock that
// another holder keeps from it (the locks' fault point).
class StockLockWaits
{
public:
    StockLockWaits()
    {
        count_ = 0;
        setFaultHook(&seen);
    }
    ~StockLockWaits() { setFaultHook(nullptr); }
    StockLockWaits(const StockLockWaits &) = delete;
    StockLockWaits &operator=(const StockLockWaits &) = delete;
    int count() const { return count_; }

private:
    static void seen(std::string_view point)
    {
        if (point == "stock lock: waiting for its holder")
            ++count_;
    }
    static inline std::atomic<int> count_{0};
};

class OtherProgram
{
public:
    explicit OtherProgram(const std::function<int(OtherProgram &)> &body)
    {
        int toChild[2], toParent[2];
        if (::pipe(toChild) != 0 || ::pipe(toParent) != 0)
            std::abort();
        child_ = ::fork();
        if (child_ < 0)
            std::abort();
        inChild_ = child_ == 0;
        ::close(inChild_ ? toChild[1] : toChild[0]);
        ::close(inChild_ ? toParent[0] : toParent[1]);
        hearFrom_ = inChild_ ? toChild[0] : toParent[0];
        sayTo_ = inChild_ ? toParent[1] : toChild[1];
        if (!inChild_)
            return;
        int status = 100;
        try {
            status = body(*this);
        } catch (...) {
            status = 101;
        }
        ::_exit(status);
    }
    // The parent waits for the child, which a closed pipe ends while it waits to hear.
    ~OtherProgram() { wait(); }
    OtherProgram(const OtherProgram &) = delete;
    OtherProgram &operator=(const OtherProgram &) = delete;

    void say() { [[maybe_unused]] const ssize_t n = ::write(sayTo_, "!", 1); }
    // Waits for the other side to say something; false when it ended instead.
    bool hear()
    {
        char byte = 0;
        return ::read(hearFrom_, &byte, 1) == 1;
    }
    // Parent: waits for the child's end; its exit status (-1 when it did not exit).
    int wait()
    {
        if (sayTo_ >= 0) {
            ::close(sayTo_);
            ::close(hearFrom_);
            sayTo_ = hearFrom_ = -1;
            int status = 0;
            ::waitpid(child_, &status, 0);
            status_ = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        }
        return status_;
    }

private:
    pid_t child_ = -1;
    bool inChild_ = false;
    int hearFrom_ = -1;
    int sayTo_ = -1;
    int status_ = -1;
};

} // namespace qb::test
