// The main-thread dispatcher and the worker controller. Workers reach main-thread state only through
// MainThread::runBlocking; the main thread serves those calls from its event loop (GUI) or while it
// waits for a worker (stopAndWait), so a worker can never deadlock against a waiting main thread.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <stop_token>
#include <string>
#include <thread>

namespace qb {

class MainThread
{
public:
    // The constructing thread is the main thread.
    MainThread();
    virtual ~MainThread() = default;
    MainThread(const MainThread &) = delete;
    MainThread &operator=(const MainThread &) = delete;

    bool isMainThread() const { return std::this_thread::get_id() == mainId_; }

    // Runs fn on the main thread and waits for it to finish; inline when already on the main thread.
    // An exception thrown by fn is rethrown to the caller.
    void runBlocking(const std::function<void()> &fn);
    // Queues fn for the main thread and returns at once, from any thread (the main thread included: fn
    // then runs at the next drain). An exception thrown by fn is dropped.
    void post(std::function<void()> fn);

    // Main thread: runs every call queued so far; returns how many ran.
    int drain();
    // Main thread: serves queued calls until done() holds; done() is checked after every wake-up.
    void serveUntil(const std::function<bool()> &done);
    // The same, with done() checked at least every `recheck` too: for a condition that nothing here
    // notifies of, such as a lock another program holds.
    void serveUntil(const std::function<bool()> &done, std::chrono::milliseconds recheck);
    // Any thread: wakes serveUntil so it checks its condition again.
    void notify();

protected:
    // Called from the queuing thread after a call was queued; an event loop posts a drain here.
    virtual void wake() {}

private:
    struct Call;
    void serve(const std::function<bool()> &done, std::optional<std::chrono::milliseconds> recheck);
    std::thread::id mainId_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<std::shared_ptr<Call>> queue_;
};

// Owns at most one worker thread at a time. The worker gets a stop token and its generation number;
// the controller never starts a second worker while one runs. An exception that escapes a worker's
// body ends that worker, not the program, and is never dropped: its text ("Exception type ...
// returned error message: ...") goes to the failure report, called on the worker's thread (standard
// error when there is none).
class WorkerController
{
public:
    using Body = std::function<void(std::stop_token, std::uint64_t generation)>;
    using FailureReport = std::function<void(const std::string &text)>;

    explicit WorkerController(MainThread &mainThread, FailureReport report = {})
        : main_(mainThread)
        , report_(std::move(report))
    {}
    ~WorkerController() { stopAndWait(); }
    WorkerController(const WorkerController &) = delete;
    WorkerController &operator=(const WorkerController &) = delete;

    // Starts body on a new thread and returns true, or returns false when a worker still runs. When the
    // body has returned and running() is false, onEnded(generation) is posted to the main thread.
    bool start(Body body, std::function<void(std::uint64_t generation)> onEnded = {});
    // True from start until the body has returned.
    bool running() const { return thread_.joinable() && !finished_->load(); }
    // Asks the worker to stop without waiting.
    void requestStop();
    // Asks the worker to stop and waits for it; on the main thread it serves runBlocking calls meanwhile.
    void stopAndWait();
    // The generation of the last worker started (0 before the first).
    std::uint64_t generation() const { return generation_; }

private:
    MainThread &main_;
    FailureReport report_;
    std::jthread thread_;
    std::shared_ptr<std::atomic<bool>> finished_ = std::make_shared<std::atomic<bool>>(true);
    std::uint64_t generation_ = 0;
};

} // namespace qb
