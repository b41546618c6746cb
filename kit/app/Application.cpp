#include "app/Application.h"

#include <condition_variable>
#include <cstdio>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

BApplication* be_app = nullptr;
BMessenger be_app_messenger;

namespace {

// What the main thread does while the application runs: it waits for work (a task from
// another thread, or a display to drive) until the application's loop has ended.
struct MainThread {
    std::mutex lock;
    std::condition_variable changed;
    BPrivate::DisplayDriver* display = nullptr;
    bool running = false; // BApplication::Run is active on the main thread
    std::thread::id id;
    bool appEnded = false;
    bool displayTold = false; // the display was told that the loop ended
    std::deque<std::function<void()>*> tasks;
};

MainThread& main_thread() {
    static MainThread m;
    return m;
}

} // namespace

void BPrivate::SetDisplayDriver(DisplayDriver* driver) {
    MainThread& m = main_thread();
    std::lock_guard<std::mutex> lock(m.lock);
    m.display = driver;
    m.changed.notify_all();
}

BPrivate::DisplayDriver* BPrivate::GetDisplayDriver() {
    MainThread& m = main_thread();
    std::lock_guard<std::mutex> lock(m.lock);
    return m.display;
}

void BPrivate::run_on_main_thread(const std::function<void()>& task) {
    MainThread& m = main_thread();
    std::unique_lock<std::mutex> lock(m.lock);
    if (!m.running || m.appEnded || m.display || std::this_thread::get_id() == m.id) {
        lock.unlock();
        task();
        return;
    }
    std::function<void()> copy = task;
    bool done = false;
    std::function<void()> wrapped = [&] {
        copy();
        std::lock_guard<std::mutex> guard(m.lock);
        done = true;
        m.changed.notify_all();
    };
    m.tasks.push_back(&wrapped);
    m.changed.notify_all();
    m.changed.wait(lock, [&] { return done; });
}

BApplication::BApplication(const char* signature)
    : BLooper("application"), fSignature(signature ? signature : "") {
    if (be_app) fprintf(stderr, "BApplication: a second application object was created\n");
    be_app = this;
    // The application's thread locks windows; no window's thread locks the application.
    SetLockRank(B_LOCK_RANK_APPLICATION);
    be_app_messenger = BMessenger(this);
}

BApplication::~BApplication() {
    if (be_app == this) {
        be_app = nullptr;
        be_app_messenger = BMessenger();
    }
}

namespace {

// Runs on the application's thread once its loop has ended: every other looper (the
// windows) is quit and joined while the display still serves them.
void quitOtherLoopers(BLooper* app) {
    BLooper::QuitAllExcept(app);
}

} // namespace

thread_id BApplication::Run() {
    PostMessage(B_READY_TO_RUN);
    MainThread& m = main_thread();
    {
        std::lock_guard<std::mutex> lock(m.lock);
        m.running = true;
        m.appEnded = m.displayTold = false;
        m.id = std::this_thread::get_id();
    }
    struct Ender {
        static status_t run(void* self) {
            auto* a = static_cast<BApplication*>(self);
            a->RunLoopHere();
            quitOtherLoopers(a);
            MainThread& m = main_thread();
            BPrivate::DisplayDriver* display;
            {
                std::lock_guard<std::mutex> lock(m.lock);
                m.appEnded = true;
                display = m.display;
                m.displayTold = display != nullptr;
                m.changed.notify_all();
            }
            if (display) display->AppLoopEnded();
            return B_OK;
        }
    };
    thread_id id = spawn_thread(&Ender::run, "application", B_NORMAL_PRIORITY, this);
    resume_thread(id);
    // The main thread serves tasks until a display is there to drive, or the loop ends.
    std::unique_lock<std::mutex> lock(m.lock);
    for (;;) {
        m.changed.wait(lock, [&] { return !m.tasks.empty() || m.display || m.appEnded; });
        if (!m.tasks.empty()) {
            std::function<void()>* task = m.tasks.front();
            m.tasks.pop_front();
            lock.unlock();
            (*task)();
            lock.lock();
            continue;
        }
        BPrivate::DisplayDriver* display = m.display;
        // A display installed after the loop ended was never told; it has nothing to show.
        if (display && (!m.appEnded || m.displayTold)) {
            lock.unlock();
            display->RunDisplay();
            lock.lock();
        }
        break;
    }
    m.running = false;
    lock.unlock();
    wait_for_thread(id, nullptr);
    return id;
}

void BApplication::Quit() {
    std::lock_guard<std::mutex> lock(fQueueLock);
    fQuitting = true;
    fQueueChanged.notify_all();
}

void BApplication::DispatchMessage(BMessage* message, BHandler* handler) {
    if (handler != this) {
        BLooper::DispatchMessage(message, handler);
        return;
    }
    switch (message->what) {
    case B_QUIT_REQUESTED:
        if (QuitRequested()) Quit();
        break;
    case B_ABOUT_REQUESTED:
        AboutRequested();
        break;
    case B_READY_TO_RUN:
        ReadyToRun();
        break;
    case B_REFS_RECEIVED:
        RefsReceived(message);
        break;
    default:
        MessageReceived(message);
        break;
    }
}

void BApplication::MessageReceived(BMessage* message) {
    BLooper::MessageReceived(message);
}
