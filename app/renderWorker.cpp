#include "app/renderWorker.h"

#include <chrono>
#include <thread>

#include "app/Message.h"

namespace {
const uint32 kRun = 'rndr';
constexpr auto kQuiet = std::chrono::milliseconds(500); // no progress shown before this
constexpr auto kShowEvery = std::chrono::milliseconds(250);
} // namespace

renderWorker::renderWorker(Jobs jobs) : BLooper("render"), fJobs(std::move(jobs)) {
    Run();
}

void renderWorker::Request() {
    ++fRequests;
    std::lock_guard<std::mutex> lock(fLock);
    if (fRunning) {
        fWaiting = true; // the render that waits takes the pattern as it is when it starts
        return;
    }
    fRunning = true;
    PostMessage(kRun);
}

void renderWorker::Cancel() {
    std::lock_guard<std::mutex> lock(fLock);
    fWaiting = false;
    if (fProgress)
        fProgress->cancel = true;
    else if (fRunning)
        fCancelNext = true;
}

bool renderWorker::IsBusy() const {
    std::lock_guard<std::mutex> lock(fLock);
    return fRunning;
}

void renderWorker::Wait() {
    std::unique_lock<std::mutex> lock(fLock);
    fIdle.wait(lock, [this] { return !fRunning; });
}

void renderWorker::Stop() {
    Cancel();
    Wait();
    Lock();
    Quit();
}

void renderWorker::MessageReceived(BMessage* message) {
    if (message->what == kRun)
        RunAll();
    else
        BLooper::MessageReceived(message);
}

// One render after the other while requests wait. The mix runs on a thread of its own while
// this one shows how far it is.
void renderWorker::RunAll() {
    for (;;) {
        RenderProgress progress;
        {
            std::lock_guard<std::mutex> lock(fLock);
            fWaiting = false;
            fProgress = &progress;
            progress.cancel = fCancelNext;
            fCancelNext = false;
        }
        ++fStarted;
        RenderStats stats;
        // The mix says when it ends, so a render is taken the moment it is whole; the
        // progress is looked at on a timer in between.
        std::mutex doneLock;
        std::condition_variable doneWake;
        bool done = false;
        std::thread mix([&] {
            RenderStats mixed = fJobs.render(&progress);
            std::lock_guard<std::mutex> guard(doneLock);
            stats = mixed;
            done = true;
            doneWake.notify_one();
        });
        const auto start = std::chrono::steady_clock::now();
        auto next = start + kQuiet;
        {
            std::unique_lock<std::mutex> guard(doneLock);
            while (!doneWake.wait_until(guard, next, [&] { return done; })) {
                next = std::chrono::steady_clock::now() + kShowEvery;
                const int64 total = progress.totalGrainFrames;
                const int percent = total > 0 ? int(100 * progress.grainFrames / total) : 0;
                guard.unlock();
                if (fJobs.progress) fJobs.progress(percent);
                guard.lock();
            }
        }
        mix.join();
        {
            std::lock_guard<std::mutex> lock(fLock);
            fProgress = nullptr;
        }
        if (stats.cancelled) {
            ++fCancelled;
            if (fJobs.cancelled) fJobs.cancelled();
        } else if (fJobs.finished) {
            fJobs.finished(stats);
        }
        std::lock_guard<std::mutex> lock(fLock);
        if (!fWaiting) {
            fRunning = false;
            fIdle.notify_all();
            return;
        }
    }
}
