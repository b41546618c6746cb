// The cases every display must pass, on the SDL display of an X server.
#include <cstdlib>

#include "backends/Backends.h"
#include "tests/support/DisplayCases.h"
#include "x_screen.h"

namespace {

// Acts on the windows from outside, as a desktop would: the toolkit is asked only for a window's
// title and screen position, and XScreen does the rest.
class XProbe : public DisplayProbe {
public:
    bool ScreenPixel(int x, int y, rgb_color* colour) override {
        unsigned long p = fScreen.Pixel(x, y);
        *colour = make_color(uint8(p >> 16), uint8(p >> 8), uint8(p));
        return true;
    }
    void Drop(BWindow* window, BPoint where, const std::vector<std::string>& paths) override {
        std::string uris;
        for (const std::string& path : paths) {
            uris += "file://";
            for (char c : path)
                uris += c == ' ' ? std::string("%20") : std::string(1, c);
            uris += "\r\n";
        }
        XScreen::Shown target{};
        // The X window is found by its title; without a match nothing is dropped and the caller
        // isn't told.
        if (!fScreen.Find(Title(window), &target)) return;
        BPoint screen = Screen(window, where);
        fScreen.DropFiles(target.id, int(screen.x), int(screen.y), uris);
    }
    void PointTo(BWindow* window, BPoint where) override {
        BPoint screen = Screen(window, where);
        fScreen.MovePointer(int(screen.x), int(screen.y));
    }
    bool CursorShown(BWindow*, int* hotX, int* hotY, std::vector<uint32>* pixels) override {
        std::vector<unsigned long> shown;
        if (!fScreen.Cursor(hotX, hotY, &shown)) return false;
        // Narrows each unsigned long, 64 bits wide on LP64 systems, to 32.
        pixels->assign(shown.begin(), shown.end());
        return true;
    }
    bool IsOpen() const { return fScreen.IsOpen(); }

private:
    static BPoint Screen(BWindow* window, BPoint where) {
        window->Lock();
        BPoint screen = window->ConvertToScreen(where);
        window->Unlock();
        return screen;
    }
    static std::string Title(BWindow* window) {
        window->Lock();
        // Copied under the lock, since the window owns the string.
        std::string title = window->Title();
        window->Unlock();
        return title;
    }
    XScreen fScreen;
};

std::unique_ptr<DisplayProbe> x_server() {
    const char* display = getenv("DISPLAY");
    if (!display || !*display) return nullptr;
    auto probe = std::make_unique<XProbe>();
    if (!probe->IsOpen()) return nullptr;
    // Chosen only once the probe is open, so a null return leaves the display choice untouched.
    BPrivate::UseSdlDisplay();
    return probe;
}

} // namespace

DISPLAY_CASES(SdlDisplayCases, x_server)
