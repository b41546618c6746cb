#include "app/Application.h"

#include <cstdio>

BApplication* be_app = nullptr;
BMessenger be_app_messenger;

namespace {
BPrivate::DisplayDriver* gDisplay = nullptr;
}

void BPrivate::SetDisplayDriver(DisplayDriver* driver) { gDisplay = driver; }
BPrivate::DisplayDriver* BPrivate::GetDisplayDriver() { return gDisplay; }

BApplication::BApplication(const char* signature) : BLooper("application"), fSignature(signature ? signature : "") {
    if (be_app) fprintf(stderr, "BApplication: a second application object was created\n");
    be_app = this;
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
void quitOtherLoopers(BLooper* app) { BLooper::QuitAllExcept(app); }

}  // namespace

thread_id BApplication::Run() {
    PostMessage(B_READY_TO_RUN);
    struct Ender {
        BApplication* app;
        static status_t run(void* self) {
            auto* a = static_cast<BApplication*>(self);
            a->RunLoopHere();
            quitOtherLoopers(a);
            if (gDisplay) gDisplay->AppLoopEnded();
            return B_OK;
        }
    };
    thread_id id = spawn_thread(&Ender::run, "application", B_NORMAL_PRIORITY, this);
    resume_thread(id);
    if (gDisplay) gDisplay->RunDisplay();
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
    case B_ABOUT_REQUESTED: AboutRequested(); break;
    case B_READY_TO_RUN: ReadyToRun(); break;
    case B_REFS_RECEIVED: RefsReceived(message); break;
    default: MessageReceived(message); break;
    }
}

void BApplication::MessageReceived(BMessage* message) { BLooper::MessageReceived(message); }
