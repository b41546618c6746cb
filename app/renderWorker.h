// Runs the "Render !" command off the application's thread, so the windows and every other
// command go on while a render mixes, and so a render can be stopped.
//
// Requests coalesce: at most one render runs and at most one waits; the waiting one is the
// latest request, and it reads the pattern as it is when it starts. A cancel stops the render
// that runs (within a few milliseconds) and drops the waiting one; a cancelled render leaves
// the destination as it was, since it mixes into a buffer of its own and the destination
// takes the result only once it is whole.
//
// Threads: Request, Cancel, IsBusy and the counts from any thread; Wait from any thread but
// the worker's own. The worker is a looper, so a wait for every looper to be idle waits for
// it too.
#pragma once

#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>

#include "app/Looper.h"
#include "synthesis/granularRenderer.h"

class renderWorker : public BLooper {
public:
    // render mixes with the progress given and says whether the result was kept;
    // progress(percent) is called on the worker's thread a few times a second once a render
    // has taken half a second; finished(stats) after every render that was kept.
    struct Jobs {
        std::function<RenderStats(RenderProgress*)> render;
        std::function<void(int percent)> progress;
        std::function<void(const RenderStats&)> finished;
        std::function<void()> cancelled;
    };
    explicit renderWorker(Jobs jobs);

    void Request();
    void Cancel();
    bool IsBusy() const;
    void Wait(); // until no render runs or waits
    // Stops the looper after any render has been cancelled; the object is deleted by it.
    void Stop();

    int32 Requests() const { return fRequests; }
    int32 Started() const { return fStarted; }
    int32 Cancelled() const { return fCancelled; }

    void MessageReceived(BMessage* message) override;

private:
    void RunAll();

    Jobs fJobs;
    mutable std::mutex fLock;
    std::condition_variable fIdle;
    bool fRunning = false, fWaiting = false;
    bool fCancelNext = false;            // a cancel came before the render that runs had started
    RenderProgress* fProgress = nullptr; // of the render that runs, under fLock
    std::atomic<int32> fRequests{0}, fStarted{0}, fCancelled{0};
};
