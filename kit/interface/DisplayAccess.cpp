// Chooses and opens the display: the headless one when a test asked for it, else SDL.
#include <errno.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <mutex>

#include "backends/Display.h"
#include "backends/headless/HeadlessDisplay.h"
#include "backends/sdl/SdlDisplay.h"

namespace {

std::mutex gLock;
// The display lives as long as the process. It is never torn down by an exit handler: window
// threads may still be calling it then, and the window system itself may be why the process
// is ending (Xlib exits on a lost connection), so calling into it again would hang.
BPrivate::Display* gDisplay = nullptr;
std::atomic<BPrivate::Display*> gOpen{nullptr};

void install(std::unique_ptr<BPrivate::Display> display) {
    gDisplay = display.release();
    gOpen = gDisplay;
    BPrivate::SetDisplayDriver(gDisplay);
}

}  // namespace

BPrivate::Display* BPrivate::display() {
    if (Display* open = gOpen.load()) return open;
    std::lock_guard<std::mutex> lock(gLock);
    if (gDisplay) return gDisplay;
    std::string reason;
    std::unique_ptr<SdlDisplay> sdl;
    // SDL belongs to the main thread: it is opened there when the application runs.
    run_on_main_thread([&] { sdl = SdlDisplay::Open(&reason); });
    if (!sdl) {
        // Nothing can be shown: say why once and end before anything half-made runs on.
        fprintf(stderr, "%s: cannot open a display: %s\n", program_invocation_short_name,
                reason.c_str());
        fflush(stderr);
        fflush(stdout);
        _exit(1);
    }
    install(std::move(sdl));
    return gDisplay;
}

BPrivate::Display* BPrivate::display_if_open() { return gOpen.load(); }

BPrivate::HeadlessDisplay* BPrivate::UseHeadlessDisplay() {
    std::lock_guard<std::mutex> lock(gLock);
    if (auto* headless = dynamic_cast<HeadlessDisplay*>(gDisplay)) return headless;
    if (!gDisplay) install(std::make_unique<HeadlessDisplay>());
    return dynamic_cast<HeadlessDisplay*>(gDisplay);
}
