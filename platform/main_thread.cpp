// Queue of calls for the main thread, and the worker controller built on it.
#include "platform/main_thread.h"

#include <cstdio>
#include <exception>

#include "platform/errors.h"

namespace qb {

// A Call is shared between the thread that queued it and drain(). done is written and read under
// mutex_, and error is set before done.
struct MainThread::Call
{
    std::function<void()> fn;
    std::exception_ptr error;
    bool done = false;
    bool posted = false; // nobody waits for it
};

MainThread::MainThread()
    : mainId_(std::this_thread::get_id())
{}

void MainThread::runBlocking(const std::function<void()> &fn)
{
    // On the main thread the call runs inline, because queuing it and then waiting would block the
    // only thread that drains the queue.
    if (isMainThread()) {
        fn();
        return;
    }
    auto call = std::make_shared<Call>();
    call->fn = fn;
    {
        std::lock_guard lock(mutex_);
        queue_.push_back(call);
    }
    // notify_all wakes a main thread waiting in serve(), and wake() reaches an event loop that
    // does not wait on changed_.
    changed_.notify_all();
    wake();
    std::unique_lock lock(mutex_);
    // The worker waits on the same condition variable that drain() notifies after each call.
    changed_.wait(lock, [&] { return call->done; });
    if (call->error)
        std::rethrow_exception(call->error);
}

void MainThread::post(std::function<void()> fn)
{
    auto call = std::make_shared<Call>();
    call->fn = std::move(fn);
    call->posted = true;
    {
        std::lock_guard lock(mutex_);
        queue_.push_back(std::move(call));
    }
    changed_.notify_all();
    wake();
}

int MainThread::drain()
{
    int ran = 0;
    for (;;) {
        std::shared_ptr<Call> call;
        {
            std::lock_guard lock(mutex_);
            if (queue_.empty())
                return ran;
            call = std::move(queue_.front());
            queue_.pop_front();
        }
        try {
            call->fn();
        } catch (...) {
            // An exception from a posted call is dropped, because nobody waits to rethrow it.
            if (!call->posted)
                call->error = std::current_exception();
        }
        {
            std::lock_guard lock(mutex_);
            call->done = true;
            // The waiting worker holds the last reference from here on: the exception it rethrows is
            // then freed by the thread that caught it, never by this one while it is still read.
            call.reset();
        }
        changed_.notify_all();
        ++ran;
    }
}

void MainThread::serveUntil(const std::function<bool()> &done)
{
    serve(done, std::nullopt);
}

void MainThread::serveUntil(const std::function<bool()> &done, std::chrono::milliseconds recheck)
{
    serve(done, recheck);
}

void MainThread::serve(const std::function<bool()> &done,
                       std::optional<std::chrono::milliseconds> recheck)
{
    // The queue is drained before each wait, so calls queued before serve() began run at once. The
    // wait's predicate is checked under mutex_, so a call queued in between is not missed.
    for (;;) {
        drain();
        if (done())
            return;
        std::unique_lock lock(mutex_);
        const auto woken = [&] { return !queue_.empty() || done(); };
        if (!recheck)
            changed_.wait(lock, woken);
        else if (!changed_.wait_for(lock, *recheck, woken))
            continue; // time to check done() again
        // Waking with an empty queue means done() held. Otherwise the loop goes round to drain the
        // new calls.
        if (queue_.empty())
            return;
    }
}

void MainThread::notify()
{
    {
        // Taking and releasing the mutex orders this notify after any serve() thread that is
        // between testing its predicate and blocking, so that the wake-up is not lost.
        std::lock_guard lock(mutex_);
    }
    changed_.notify_all();
}

bool WorkerController::start(Body body, std::function<void(std::uint64_t)> onEnded)
{
    if (running())
        return false;
    // The thread can only be joinable here if its body has returned, so this join does not wait on
    // running work.
    if (thread_.joinable())
        thread_.join();
    // Each worker gets its own flag. The lambda keeps its own copy, so it stays valid after a
    // later start() replaces finished_.
    finished_ = std::make_shared<std::atomic<bool>>(false);
    const std::uint64_t generation = ++generation_;
    thread_ = std::jthread([body = std::move(body),
                            onEnded = std::move(onEnded),
                            finished = finished_,
                            generation,
                            this](std::stop_token stop) {
        try {
            body(stop, generation);
        } catch (...) {
            // An escaped exception ends the worker, not the program, and is reported.
            std::string text;
            try {
                throw;
            } catch (const std::exception &e) {
                text = exceptionText(e);
            } catch (...) {
                text = exceptionText("unknown", "");
            }
            if (report_)
                report_(text);
            else
                std::fprintf(stderr,
                             "worker %llu: %s\n",
                             static_cast<unsigned long long>(generation),
                             text.c_str());
        }
        // finished is set before onEnded is posted, so running() is already false when onEnded
        // runs. notify() then wakes a serveUntil in stopAndWait.
        finished->store(true);
        if (onEnded)
            main_.post([onEnded, generation] { onEnded(generation); });
        main_.notify();
    });
    return true;
}

void WorkerController::requestStop()
{
    if (thread_.joinable())
        thread_.request_stop();
}

void WorkerController::stopAndWait()
{
    if (!thread_.joinable())
        return;
    thread_.request_stop();
    // On the main thread the worker may be blocked in runBlocking, so runBlocking calls are served
    // until the body returns. Joining at once would deadlock.
    if (main_.isMainThread()) {
        const auto finished = finished_;
        main_.serveUntil([&] { return finished->load(); });
    }
    thread_.join();
}

} // namespace qb
