// Another program on the same files, as a child process: it runs a body and ends with the body's
// result, and the two sides step each other through a pipe each way (say one byte, hear it). The child
// uses only what it opens itself (never a connection of the test's), and ends with _exit. With it,
// what the tests of the stocks' locks between programs share: the body of a program that holds a
// stock, the count of this program's waits for a stock's lock, and a call into the main thread that
// it serves only while it waits.
#pragma once

#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <thread>

#include "analysis/stock_lock.h"
#include "platform/fault_point.h"
#include "platform/file_lock.h"
#include "platform/main_thread.h"

namespace qb::test {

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

// The body of a program on the data directory that takes the stock's lock, says so, and once it hears
// back runs `then` (whose result is the program's; none: 0) before it lets go.
inline std::function<int(OtherProgram &)> holdingStock(std::filesystem::path dataDirectory,
                                                       std::string key,
                                                       std::function<int()> then = {})
{
    return [=](OtherProgram &self) {
        MainThread mainThread;
        StockLocks locks(mainThread, dataDirectory);
        const StockLocks::Held held = locks.lock(key);
        self.say();
        if (!self.hear())
            return 2;
        return then ? then() : 0;
    };
}

// The body of a program that takes the file's lock (the file made when missing), says so, and lets go
// once it hears, or at the latest after atMost seconds, whatever the other side is waiting for.
inline std::function<int(OtherProgram &)> holdingFileLock(std::filesystem::path file,
                                                          unsigned atMost = 30)
{
    return [=](OtherProgram &self) {
        ::alarm(atMost);
        const FileLock held(file, FileLock::Kind::Exclusive, true);
        self.say();
        return self.hear() ? 0 : 2;
    };
}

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

// A call into the main thread from a thread of its own, made at once: the main thread runs it where
// it serves calls, such as while it waits for a stock's lock. finish() (on the main thread) serves it
// if it has not run yet and waits for the thread.
class MainThreadCall
{
public:
    MainThreadCall(MainThread &mainThread, std::function<void()> call)
        : main_(mainThread)
        , thread_([this, call = std::move(call)] {
            main_.runBlocking(call);
            done_ = true;
            main_.notify(); // nothing else wakes the main thread once the call has run
        })
    {}
    ~MainThreadCall() { finish(); }
    MainThreadCall(const MainThreadCall &) = delete;
    MainThreadCall &operator=(const MainThreadCall &) = delete;

    void finish()
    {
        if (!thread_.joinable())
            return;
        main_.serveUntil([&] { return done_.load(); });
        thread_.join();
    }

private:
    MainThread &main_;
    std::atomic<bool> done_{false};
    std::thread thread_; // last: it starts once the members above are made
};

} // namespace qb::test
