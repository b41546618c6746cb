// Opens the display the program chose where it started (backends/Backends.h), once.
#include <errno.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <mutex>

#include "app/Application.h"
#include "app/Message.h"
#include "backends/Display.h"
#include "kernel/OS.h"

namespace {

std::mutex gLock;
// The display lives as long as the process. It is never torn down by an exit handler: window
// threads may still be calling it then, and the window system itself may be why the process
// is ending (Xlib exits on a lost connection), so calling into it again would hang.
BPrivate::Display* gDisplay = nullptr;
std::atomic<BPrivate::Display*> gOpen{nullptr};
std::atomic<BPrivate::DisplayOpener> gOpener{nullptr};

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
    std::string reason = "this program chose no display";
    std::unique_ptr<Display> opened;
    // A window system may belong to the main thread (SDL's does): it is opened there.
    if (DisplayOpener opener = gOpener.load())
        run_on_main_thread([&] { opened = opener(&reason); });
    if (!opened) {
        // Nothing can be shown: say why once and end before anything half-made runs on.
        fprintf(stderr, "%s: cannot open a display: %s\n", program_invocation_short_name,
                reason.c_str());
        fflush(stderr);
        fflush(stdout);
        _exit(1);
    }
    install(std::move(opened));
    return gDisplay;
}

BPrivate::Display* BPrivate::display_if_open() {
    return gOpen.load();
}

void BPrivate::SetDisplayOpener(DisplayOpener opener) {
    gOpener = opener;
}

BPrivate::Display* BPrivate::install_display(std::unique_ptr<Display> display) {
    std::lock_guard<std::mutex> lock(gLock);
    if (!gDisplay) install(std::move(display));
    return gDisplay;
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

namespace {
// The number a variable holds, when it holds one and nothing more.
bool number_in(const char* text, double* value) {
    if (!text || !*text) return false;
    char* end = nullptr;
    errno = 0;
    double v = strtod(text, &end);
    while (end && (*end == ' ' || *end == '\t' || *end == '\n'))
        ++end;
    if (errno || !end || *end || !std::isfinite(v)) return false;
    *value = v;
    return true;
}
} // namespace

int32 BPrivate::scale_from(const char* poudrelleScale, const char* gdkScale,
                           const char* qtScaleFactor, const char* xftDpi) {
    double v = 0;
    auto whole = [&](const char* text) { return number_in(text, &v) && v == std::floor(v); };
    double found = 0;
    if (whole(poudrelleScale) && v >= 1)
        found = v;
    else if (whole(gdkScale) && v >= 1)
        found = v;
    else if (number_in(qtScaleFactor, &v) && std::floor(v + 0.5) >= 1)
        found = std::floor(v + 0.5);
    else if (number_in(xftDpi, &v) && std::floor(v / 96 + 0.5) >= 1)
        found = std::floor(v / 96 + 0.5);
    return found >= 1 ? int32(std::min(found, 4.0)) : 1;
}

const char BPrivate::kClipboardText[] = "text/plain";

const BPrivate::ClipboardItem* BPrivate::clipboard_item(const ClipboardItems& items,
                                                        const std::string& type) {
    for (const ClipboardItem& item : items)
        if (item.type == type) return &item;
    return nullptr;
}

BPrivate::ClipboardItems BPrivate::clipboard_items_of(const ClipboardItems& items,
                                                      const std::vector<std::string>& types) {
    ClipboardItems found;
    for (const std::string& type : types)
        if (const ClipboardItem* item = clipboard_item(items, type)) found.push_back(*item);
    return found;
}

uint64 BPrivate::Display::NextClipboardSerial() {
    static std::atomic<uint64> serial{0};
    return ++serial;
}

uint64 BPrivate::Display::SetClipboard(bool primary, ClipboardItems items) {
    std::lock_guard<std::mutex> lock(fClipboardLock);
    fClipboard[primary ? 1 : 0] = std::move(items);
    return fClipboardSerial[primary ? 1 : 0] = NextClipboardSerial();
}

status_t BPrivate::Display::ReadClipboard(bool primary, const std::vector<std::string>& types,
                                          ClipboardItems* items, uint64* serial) {
    std::lock_guard<std::mutex> lock(fClipboardLock);
    *items = clipboard_items_of(fClipboard[primary ? 1 : 0], types);
    *serial = fClipboardSerial[primary ? 1 : 0];
    return B_OK;
}

void BPrivate::Display::ReadClipboardAsync(bool primary, std::vector<std::string> types,
                                           ClipboardReply done) {
    ClipboardItems items;
    uint64 serial = 0;
    status_t status = ReadClipboard(primary, types, &items, &serial);
    done(status, std::move(items), serial);
}

std::string BPrivate::Display::ClipboardText(bool primary) {
    ClipboardItems items;
    uint64 serial = 0;
    ReadClipboard(primary, {kClipboardText}, &items, &serial);
    return items.empty() ? std::string() : items[0].bytes;
}

void BPrivate::Display::SetClipboardText(const std::string& text, bool primary) {
    SetClipboard(primary, {{kClipboardText, text}});
}
