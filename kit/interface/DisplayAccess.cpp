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
std::unique_ptr<BPrivate::Display> gDisplay;
std::atomic<BPrivate::Display*> gOpen{nullptr};

void install(std::unique_ptr<BPrivate::Display> display) {
    gDisplay = std::move(display);
    gOpen = gDisplay.get();
    BPrivate::SetDisplayDriver(gDisplay.get());
}

}  // namespace

BPrivate::Display* BPrivate::display() {
    if (Display* open = gOpen.load()) return open;
    std::lock_guard<std::mutex> lock(gLock);
    if (gDisplay) return gDisplay.get();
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
    return gDisplay.get();
}

BPrivate::Display* BPrivate::display_if_open() { return gOpen.load(); }

BPrivate::HeadlessDisplay* BPrivate::UseHeadlessDisplay() {
    std::lock_guard<std::mutex> lock(gLock);
    if (auto* headless = dynamic_cast<HeadlessDisplay*>(gDisplay.get())) return headless;
    if (!gDisplay) install(std::make_unique<HeadlessDisplay>());
    return dynamic_cast<HeadlessDisplay*>(gDisplay.get());
}
