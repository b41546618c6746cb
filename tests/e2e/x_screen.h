// The X screen as the end-to-end tests see it: top-level windows by title, screen pixels,
// and the close box as a window manager would work it. Xvfb runs no window manager, so the
// program's windows are the root's own children, and closing one is a WM_DELETE_WINDOW
// message like the one a title bar's close box sends.
#pragma once

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/Xfixes.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

// Polls until done() holds or the time is up; true when it held. Waiting for what the screen
// or the disk shows, rather than sleeping, keeps a loaded machine from failing a test.
inline bool wait_for(const std::function<bool()>& done, double seconds = 20) {
    auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (std::chrono::steady_clock::now() < end) {
        if (done()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(40));
    }
    return done();
}

class XScreen {
public:
    XScreen() : fDisplay(XOpenDisplay(nullptr)) {
        // The program opens and closes windows while we look: a window gone between
        // listing the tree and asking about it is an expected BadWindow, not a reason for
        // Xlib's default handler to end the test process.
        XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
    }
    ~XScreen() {
        if (fDisplay) XCloseDisplay(fDisplay);
    }
    XScreen(const XScreen&) = delete;
    XScreen& operator=(const XScreen&) = delete;

    bool IsOpen() const { return fDisplay != nullptr; }
    int Width() const { return DisplayWidth(fDisplay, DefaultScreen(fDisplay)); }
    int Height() const { return DisplayHeight(fDisplay, DefaultScreen(fDisplay)); }

    struct Shown {
        Window id;
        std::string title;
        int x, y, width, height;
    };
    // The mapped top-level windows, bottom-most first.
    std::vector<Shown> Windows() {
        std::vector<Shown> shown;
        Window root = DefaultRootWindow(fDisplay), parent, *children = nullptr;
        unsigned count = 0;
        if (!XQueryTree(fDisplay, root, &root, &parent, &children, &count)) return shown;
        for (unsigned i = 0; i < count; ++i) {
            XWindowAttributes a;
            if (!XGetWindowAttributes(fDisplay, children[i], &a) || a.map_state != IsViewable)
                continue;
            char* name = nullptr;
            std::string title;
            if (XFetchName(fDisplay, children[i], &name) && name) title = name;
            if (name) XFree(name);
            shown.push_back({children[i], title, a.x, a.y, a.width, a.height});
        }
        if (children) XFree(children);
        return shown;
    }

    bool Find(const std::string& title, Shown* found) {
        for (const Shown& w : Windows())
            if (w.title == title) {
                *found = w;
                return true;
            }
        return false;
    }

    // The colour of a screen pixel as 0xRRGGBB.
    unsigned long Pixel(int x, int y) {
        XImage* image =
            XGetImage(fDisplay, DefaultRootWindow(fDisplay), x, y, 1, 1, AllPlanes, ZPixmap);
        if (!image) return ~0ul;
        unsigned long p = XGetPixel(image, 0, 0) & 0xffffff;
        XDestroyImage(image);
        return p;
    }

    void Close(Window window) {
        XEvent e{};
        e.xclient.type = ClientMessage;
        e.xclient.window = window;
        e.xclient.message_type = XInternAtom(fDisplay, "WM_PROTOCOLS", False);
        e.xclient.format = 32;
        e.xclient.data.l[0] = long(XInternAtom(fDisplay, "WM_DELETE_WINDOW", False));
        e.xclient.data.l[1] = CurrentTime;
        XSendEvent(fDisplay, window, False, NoEventMask, &e);
        XFlush(fDisplay);
    }

    // Destroys another program's window, as the X protocol lets any client do: what that
    // program asks about it afterwards is an X error of its own.
    void Destroy(Window window) {
        XDestroyWindow(fDisplay, window);
        XSync(fDisplay, False);
    }

    void MovePointer(int x, int y) {
        XWarpPointer(fDisplay, None, DefaultRootWindow(fDisplay), 0, 0, 0, 0, x, y);
        XFlush(fDisplay);
    }

    // The cursor shown now: its hot spot and its 16 × 16 pixels (0xAARRGGBB), false when it is
    // not 16 × 16.
    bool Cursor(int* hotX, int* hotY, std::vector<unsigned long>* pixels) {
        XFixesCursorImage* image = XFixesGetCursorImage(fDisplay);
        if (!image) return false;
        bool ours = image->width == 16 && image->height == 16;
        pixels->clear();
        *hotX = image->xhot;
        *hotY = image->yhot;
        // Xlib hands 32-bit values out in longs, sign-extended.
        if (ours)
            for (int i = 0; i < 256; ++i)
                pixels->push_back(image->pixels[i] & 0xffffffffu);
        XFree(image);
        return ours;
    }

    // Drags files from a window of ours onto the target and drops them at a screen point, as
    // a file manager does (the XDND protocol, version 5). False when the target does not take
    // them within a few seconds.
    bool DropFiles(Window target, int x, int y, const std::string& uriList) {
        Window root = DefaultRootWindow(fDisplay);
        Window source = XCreateSimpleWindow(fDisplay, root, 0, 0, 1, 1, 0, 0, 0);
        Atom uris = XInternAtom(fDisplay, "text/uri-list", False);
        Atom selection = XInternAtom(fDisplay, "XdndSelection", False);
        XSetSelectionOwner(fDisplay, selection, source, CurrentTime);
        XWarpPointer(fDisplay, None, root, 0, 0, 0, 0, x, y);
        auto send = [&](const char* type, long l1, long l2, long l3, long l4) {
            XEvent e{};
            e.xclient.type = ClientMessage;
            e.xclient.window = target;
            e.xclient.message_type = XInternAtom(fDisplay, type, False);
            e.xclient.format = 32;
            e.xclient.data.l[0] = long(source);
            e.xclient.data.l[1] = l1;
            e.xclient.data.l[2] = l2;
            e.xclient.data.l[3] = l3;
            e.xclient.data.l[4] = l4;
            XSendEvent(fDisplay, target, False, NoEventMask, &e);
            XFlush(fDisplay);
        };
        send("XdndEnter", 5L << 24, long(uris), 0, 0);
        send("XdndPosition", 0, long(x) << 16 | y, CurrentTime,
             long(XInternAtom(fDisplay, "XdndActionCopy", False)));
        send("XdndDrop", 0, CurrentTime, 0, 0);
        Atom finished = XInternAtom(fDisplay, "XdndFinished", False);
        bool done = false;
        for (int i = 0; i < 300 && !done; ++i) {
            while (XPending(fDisplay) && !done) {
                XEvent e;
                XNextEvent(fDisplay, &e);
                if (e.type == SelectionRequest) {
                    XSelectionRequestEvent& r = e.xselectionrequest;
                    XChangeProperty(fDisplay, r.requestor, r.property, r.target, 8, PropModeReplace,
                                    reinterpret_cast<const unsigned char*>(uriList.data()),
                                    int(uriList.size()));
                    XEvent answer{};
                    answer.xselection.type = SelectionNotify;
                    answer.xselection.requestor = r.requestor;
                    answer.xselection.selection = r.selection;
                    answer.xselection.target = r.target;
                    answer.xselection.property = r.property;
                    answer.xselection.time = r.time;
                    XSendEvent(fDisplay, r.requestor, False, NoEventMask, &answer);
                    XFlush(fDisplay);
                } else if (e.type == ClientMessage && e.xclient.message_type == finished) {
                    done = true;
                }
            }
            if (!done) usleep(10000);
        }
        XDestroyWindow(fDisplay, source);
        XFlush(fDisplay);
        return done;
    }

private:
    Display* fDisplay;
};
