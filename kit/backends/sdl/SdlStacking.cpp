// Apart from the rest of the backend: the window system's headers that SDL_syswm.h pulls in
// define macros (None, Status, ...) that clash with the kit's names.
#include "backends/sdl/SdlStacking.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xatom.h>
#include <X11/Xutil.h>

#include <cstdio>
#include <cstring>
#include <vector>

namespace BPrivate {

namespace {

// The few Xlib calls needed, through the Xlib that SDL has loaded already, so the kit links
// to no more libraries.
struct Xlib {
    // These pointers stay null until the constructor fills them. Their signatures have to match
    // Xlib's own, because the names are looked up at run time and the compiler cannot check one
    // against the other.
    int (*raise)(Display*, Window) = nullptr;
    int (*flush)(Display*) = nullptr;
    Atom (*internAtom)(Display*, const char*, Bool) = nullptr;
    int (*changeProperty)(Display*, Window, Atom, Atom, int, int, const unsigned char*,
                          int) = nullptr;
    int (*setTransientFor)(Display*, Window, Window) = nullptr;
    XWMHints* (*getWMHints)(Display*, Window) = nullptr;
    XWMHints* (*allocWMHints)() = nullptr;
    int (*setWMHints)(Display*, Window, XWMHints*) = nullptr;
    int (*free)(void*) = nullptr;
    Window (*defaultRoot)(Display*) = nullptr;
    int (*withdraw)(Display*, Window, int) = nullptr;
    int (*defaultScreen)(Display*) = nullptr;
    // True only when every function above was found. xlib() hands out the table on that condition
    // alone, so its callers test the table and not the single pointers.
    bool ok = false;

    Xlib() {
        void* lib = SDL_LoadObject("libX11.so.6");
        if (!lib) return;
        // The cast takes its type from the field being filled; f is a reference, so the reference
        // is stripped first. A missing name gives false, which ends the && chain below and leaves
        // ok false.
        auto load = [lib](auto& f, const char* name) {
            f = reinterpret_cast<std::remove_reference_t<decltype(f)>>(SDL_LoadFunction(lib, name));
            return f != nullptr;
        };
        ok = load(raise, "XRaiseWindow") && load(flush, "XFlush") &&
             load(internAtom, "XInternAtom") && load(changeProperty, "XChangeProperty") &&
             load(setTransientFor, "XSetTransientForHint") && load(getWMHints, "XGetWMHints") &&
             load(allocWMHints, "XAllocWMHints") && load(setWMHints, "XSetWMHints") &&
             load(free, "XFree") && load(defaultRoot, "XDefaultRootWindow") &&
             load(withdraw, "XWithdrawWindow") && load(defaultScreen, "XDefaultScreen");
    }
};

// The table is built at the first call and kept for the life of the process. A failed load is
// remembered as well: later calls return null without trying again.
const Xlib* xlib() {
    static const Xlib x;
    return x.ok ? &x : nullptr;
}

// The X display and window of an SDL window, false when it is not an X11 window.
bool x_window(SDL_Window* window, Display** display, Window* xwindow) {
    SDL_SysWMinfo info;
    // SDL compares this version with its own before filling the struct, so it has to be set before
    // SDL_GetWindowWMInfo. On a false return the two outputs are left untouched.
    SDL_VERSION(&info.version);
    if (!window || !SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11)
        return false;
    *display = info.info.x11.display;
    *xwindow = info.info.x11.window;
    return true;
}

// Replaces the whole property with the named atoms; an empty list leaves it present with no
// entries. Format 32 means an array of C longs to Xlib, and Atom is an unsigned long, so the
// vector goes in as it is. Nothing is flushed here; the callers do that once after their last
// request.
void set_atoms(const Xlib* x, Display* d, Window w, const char* property,
               const std::vector<const char*>& names) {
    std::vector<Atom> atoms;
    for (const char* name : names)
        atoms.push_back(x->internAtom(d, name, False));
    x->changeProperty(d, w, x->internAtom(d, property, False), XA_ATOM, 32, PropModeReplace,
                      reinterpret_cast<const unsigned char*>(atoms.data()), int(atoms.size()));
}

} // namespace

namespace {
// Xlib ignores the returned value; returning at all is what keeps the process running. A handler
// must not send requests on the display, so this one only prints.
int passOverXError(Display*, XErrorEvent* error) {
    // Windows, pictures and the like that went away while a request about them was on its
    // way are expected; anything else is worth a line, never the end of the program.
    switch (error->error_code) {
    case BadWindow:
    case BadDrawable:
    case BadPixmap:
    case BadCursor:
        break;
    default:
        fprintf(stderr, "X error %d on request %d.%d (passed over)\n", int(error->error_code),
                int(error->request_code), int(error->minor_code));
    }
    return 0;
}
} // namespace

std::string x_resource(const char* name) {
    const char* driver = SDL_GetCurrentVideoDriver();
    if (!driver || strcmp(driver, "x11") != 0) return "";
    void* lib = SDL_LoadObject("libX11.so.6");
    if (!lib) return "";
    auto open = reinterpret_cast<Display* (*)(const char*)>(SDL_LoadFunction(lib, "XOpenDisplay"));
    auto close = reinterpret_cast<int (*)(Display*)>(SDL_LoadFunction(lib, "XCloseDisplay"));
    auto database =
        reinterpret_cast<char* (*)(Display*)>(SDL_LoadFunction(lib, "XResourceManagerString"));
    if (!open || !close || !database) return "";
    // A connection of its own, so the lookup does not touch the one SDL uses.
    Display* d = open(nullptr);
    if (!d) return "";
    // Lines of "name:<blanks>value".
    std::string all = database(d) ? database(d) : "", value;
    close(d);
    const std::string key = std::string(name) + ":";
    // With name "Xft.dpi" and the text "Xft.dpi:\t96\n", the key is 8 characters and end is 11:
    // the 3 characters "\t96" are taken, and dropping the blank leaves "96". A last line without a
    // newline ends at the text's end. When a name occurs twice the later line wins, and a value of
    // blanks alone becomes empty.
    for (size_t at = 0; at < all.size();) {
        size_t end = all.find('\n', at);
        if (end == std::string::npos) end = all.size();
        if (all.compare(at, key.size(), key) == 0) {
            value = all.substr(at + key.size(), end - at - key.size());
            value.erase(0, value.find_first_not_of(" \t"));
        }
        at = end + 1;
    }
    return value;
}

void survive_x_errors() {
    if (strcmp(SDL_GetCurrentVideoDriver() ? SDL_GetCurrentVideoDriver() : "", "x11") != 0) return;
    void* lib = SDL_LoadObject("libX11.so.6");
    if (!lib) return;
    using Handler = int (*)(Display*, XErrorEvent*);
    auto set = reinterpret_cast<Handler (*)(Handler)>(SDL_LoadFunction(lib, "XSetErrorHandler"));
    // The handler holds for the whole process, not for one connection. XSelections::Open keeps the
    // handler it finds and passes on errors from connections other than its own, so this one still
    // gets SDL's when it was set first.
    if (set) set(passOverXError);
}

void set_utf8_title(SDL_Window* window, const char* title) {
    const Xlib* x = xlib();
    Display* d;
    Window w;
    if (!x || !title || !x_window(window, &d, &w)) return;
    const Atom utf8 = x->internAtom(d, "UTF8_STRING", False);
    // The length is in bytes, without the terminating zero.
    for (const char* property : {"_NET_WM_NAME", "_NET_WM_ICON_NAME"})
        x->changeProperty(d, w, x->internAtom(d, property, False), utf8, 8, PropModeReplace,
                          reinterpret_cast<const unsigned char*>(title), int(strlen(title)));
    x->flush(d);
}

void raise_quietly(SDL_Window* window) {
    const Xlib* x = xlib();
    Display* d;
    Window w;
    if (!x || !x_window(window, &d, &w)) return;
    x->raise(d, w);
    // Xlib only queues requests; without the flush the change could wait until something else
    // sends the queue.
    x->flush(d);
}

void mark_dialog(SDL_Window* window, SDL_Window* parent, bool modal) {
    const Xlib* x = xlib();
    Display* d;
    Window w, p;
    if (!x || !x_window(window, &d, &w)) return;
    set_atoms(x, d, w, "_NET_WM_WINDOW_TYPE", {"_NET_WM_WINDOW_TYPE_DIALOG"});
    // A window manager drops the state when it unmaps a window: set again at each showing.
    if (modal)
        set_atoms(x, d, w, "_NET_WM_STATE", {"_NET_WM_STATE_MODAL"});
    else
        set_atoms(x, d, w, "_NET_WM_STATE", {});
    // A window cannot be transient for itself, and a parent without an X window has nothing to
    // point to; in both cases the hint is not written.
    if (parent && parent != window && x_window(parent, &d, &p)) x->setTransientFor(d, w, p);
    x->flush(d);
}

void mark_group_transient(SDL_Window* window) {
    const Xlib* x = xlib();
    Display* d;
    Window w;
    if (!x || !x_window(window, &d, &w)) return;
    // A window has a single WM_TRANSIENT_FOR, so this and the parent set by mark_dialog replace
    // each other: the last call counts.
    x->setTransientFor(d, w, x->defaultRoot(d));
    x->flush(d);
}

void withdraw(SDL_Window* window) {
    const Xlib* x = xlib();
    Display* d;
    Window w;
    if (!x || !x_window(window, &d, &w)) return;
    // Besides unmapping, XWithdrawWindow sends the root window a synthetic UnmapNotify. That
    // reaches the manager even when the window is already unmapped, where a plain unmap would
    // cause no event. The screen number tells Xlib which root to use.
    x->withdraw(d, w, x->defaultScreen(d));
    x->flush(d);
}

void refuse_focus(SDL_Window* window) {
    const Xlib* x = xlib();
    Display* d;
    Window w;
    if (!x || !x_window(window, &d, &w)) return;
    // The present hints are read first so that their other fields survive the write. Fresh ones
    // come zeroed, and either kind is released with XFree.
    XWMHints* hints = x->getWMHints(d, w);
    if (!hints) hints = x->allocWMHints();
    if (!hints) return;
    // The input field counts only when its flag is set.
    hints->flags |= InputHint;
    hints->input = False;
    x->setWMHints(d, w, hints);
    x->free(hints);
    // Without WM_TAKE_FOCUS among its protocols the window manager does not offer it the
    // focus either; the close box and the manager's pings still work.
    set_atoms(x, d, w, "WM_PROTOCOLS", {"WM_DELETE_WINDOW", "_NET_WM_PING"});
    x->flush(d);
}

// Appends one picture to the list in _NET_WM_ICON, where each is width, height and then its
// pixels. It has to run after SDL sets the icon, since a replacement would drop the addition. argb
// must hold size * size pixels; for size 16 the data is 2 + 256 = 258 longs.
void add_icon_size(SDL_Window* window, int size, const unsigned int* argb) {
    const Xlib* x = xlib();
    Display* d;
    Window w;
    if (!x || !x_window(window, &d, &w) || size <= 0) return;
    // Xlib takes 32-bit properties as longs.
    std::vector<long> data{size, size};
    for (int i = 0; i < size * size; ++i)
        data.push_back(long(argb[i]));
    x->changeProperty(d, w, x->internAtom(d, "_NET_WM_ICON", False), XA_CARDINAL, 32,
                      PropModeAppend, reinterpret_cast<const unsigned char*>(data.data()),
                      int(data.size()));
    x->flush(d);
}

void set_window_functions(SDL_Window* window, WindowFunctions f) {
    const Xlib* x = xlib();
    Display* d;
    Window w;
    if (!x || !x_window(window, &d, &w)) return;
    // The Motif hints, which window managers still read: flags, functions, decorations,
    // input mode, status.
    constexpr unsigned long kFunctions = 1, kDecorations = 2;
    constexpr unsigned long kResize = 2, kMove = 4, kMinimize = 8, kMaximize = 16, kClose = 32;
    constexpr unsigned long kBorder = 2, kResizeHandle = 4, kTitle = 8, kMenu = 16,
                            kMinimizeButton = 32, kMaximizeButton = 64;
    // Moving is always allowed. With only minimize and close set, functions is 4 + 8 + 32 = 44 and
    // decorations is 2 + 8 + 16 + 32 = 58.
    unsigned long functions = kMove | (f.resize ? kResize : 0) | (f.minimize ? kMinimize : 0) |
                              (f.maximize ? kMaximize : 0) | (f.close ? kClose : 0);
    unsigned long decorations = kBorder | kTitle | kMenu | (f.resize ? kResizeHandle : 0) |
                                (f.minimize ? kMinimizeButton : 0) |
                                (f.maximize ? kMaximizeButton : 0);
    // The flags, 1 + 2 = 3, mark the functions and decorations fields as valid; the last two
    // fields stay unmarked and zero.
    long hints[5] = {long(kFunctions | kDecorations), long(functions), long(decorations), 0, 0};
    Atom motif = x->internAtom(d, "_MOTIF_WM_HINTS", False);
    // This property's type is the same atom as its name.
    x->changeProperty(d, w, motif, motif, 32, PropModeReplace,
                      reinterpret_cast<const unsigned char*>(hints), 5);
    x->flush(d);
}

} // namespace BPrivate
