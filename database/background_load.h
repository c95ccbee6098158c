// The coordination of the background worker: at most one runs at a time. A start while the last
// worker is still ending waits for that worker's end notice and starts then, so two never overlap. A
// stop asks the worker to end without waiting; where files or tables the worker uses are about to be
// deleted or rewritten, the stop waits for it (while still serving its calls into the main thread).
// Every end notice carries its worker's generation: the notice of an earlier worker changes nothing.
// Main thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include "platform/main_thread.h"

namespace qb {

class BackgroundLoadCoordinator
{
public:
    using Body = WorkerController::Body;
    // endNotice(generation) runs on the main thread when a worker's body has returned; report gets the
    // text of an exception that escaped a worker's body, on the worker's thread.
    BackgroundLoadCoordinator(MainThread &mainThread,
                              std::function<void(std::uint64_t)> endNotice,
                              WorkerController::FailureReport report);
    ~BackgroundLoadCoordinator();
    BackgroundLoadCoordinator(const BackgroundLoadCoordinator &) = delete;
    BackgroundLoadCoordinator &operator=(const BackgroundLoadCoordinator &) = delete;

    // True from a start until a stop or the current worker's end notice (the running flag).
    bool loading() const { return loading_; }
    std::uint64_t generation() const { return worker_.generation(); }
    // Starts body at once, or, while a worker still runs, asks that one to stop and starts body at its
    // end notice.
    void start(Body body);
    // Does nothing unless loading; clears the flag, drops a start that waits, asks the worker to stop.
    void stop();
    // stop(), then waits until no worker runs.
    void stopAndWait();
    // A worker's end notice: the current worker's clears the flag or starts the body that waited; an
    // earlier worker's changes nothing.
    void ended(std::uint64_t generation);

private:
    void launch(Body body);

    MainThread &main_;
    std::function<void(std::uint64_t)> endNotice_;
    bool loading_ = false;
    Body waiting_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true); // posted notices check it
    WorkerController worker_;
};

} // namespace qb
