// The application object: one per process, a looper whose loop runs while Run() is active.
// Run() keeps the process's main thread for the display (when the interface kit installs
// one) and returns when the application has quit, with every other looper quit and joined.
#pragma once

#include <functional>
#include <string>

#include "app/AppDefs.h"
#include "app/DisplayDriver.h"
#include "app/Looper.h"
#include "app/Messenger.h"
#include "storage/Resources.h"

class BApplication : public BLooper {
public:
    explicit BApplication(const char* signature);
    ~BApplication() override;

    thread_id Run() override;
    void Quit() override;
    bool QuitRequested() override { return true; }
    virtual void ReadyToRun() {}
    virtual void AboutRequested() {}
    virtual void RefsReceived(BMessage*) {}
    void DispatchMessage(BMessage* message, BHandler* handler) override;
    void MessageReceived(BMessage* message) override;

    const char* Signature() const { return fSignature.c_str(); }
    static BResources* AppResources() { return BResources::Application(); }

private:
    std::string fSignature;
};

extern BApplication* be_app;
extern BMessenger be_app_messenger;

namespace BPrivate {

// Runs the task on the thread inside BApplication::Run (the main thread) while it waits
// there with no display yet, and returns when it is done; else runs it at once.
void run_on_main_thread(const std::function<void()>& task);

} // namespace BPrivate
