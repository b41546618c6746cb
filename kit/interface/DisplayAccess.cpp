// Chooses and opens the display: the headless one when a test asked for it, else SDL.
#include <errno.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <mutex>

#include "app/Message.h"
#include "backends/Display.h"
#include "backends/headless/HeadlessDisplay.h"
#include "backends/sdl/SdlDisplay.h"
#include "kernel/OS.h"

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

} // namespace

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

BPrivate::Display* BPrivate::display_if_open() {
    return gOpen.load();
}

BMessage BPrivate::key_message(uint32 what, const char* bytes, int32 key, uint32 modifiers) {
    BMessage m(what);
    m.AddString("bytes", bytes);
    m.AddInt32("key", key);
    // A character of several bytes has no single raw character.
    m.AddInt32("raw_char", bytes[0] && !bytes[1] ? uint8(bytes[0]) : 0);
    m.AddInt32("modifiers", int32(modifiers));
    m.AddInt64("when", system_time());
    return m;
}

std::vector<std::string> BPrivate::utf8_characters(const char* text) {
    std::vector<std::string> characters;
    for (const char* p = text; p && *p;) {
        size_t length = 1;
        while (p[length] && (uint8(p[length]) & 0xc0) == 0x80)
            ++length;
        characters.emplace_back(p, length);
        p += length;
    }
    return characters;
}

BPrivate::HeadlessDisplay* BPrivate::UseHeadlessDisplay() {
    std::lock_guard<std::mutex> lock(gLock);
    if (auto* headless = dynamic_cast<HeadlessDisplay*>(gDisplay)) return headless;
    if (!gDisplay) install(std::make_unique<HeadlessDisplay>());
    return dynamic_cast<HeadlessDisplay*>(gDisplay);
}
