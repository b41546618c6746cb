// The X screen as the end-to-end tests see it: top-level windows by title, screen pixels,
// and the close box as a window manager would work it. Xvfb runs no window manager, so the
// program's windows are the root's own children, and closing one is a WM_DELETE_WINDOW
// message like the one a title bar's close box sends.
#pragma once

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <string>
#include <vector>

class XScreen {
public:
    XScreen() : fDisplay(XOpenDisplay(nullptr)) {}
    ~XScreen() {
        if (fDisplay) XCloseDisplay(fDisplay);
    }
    XScreen(const XScreen&) = delete;
    XScreen& operator=(const XScreen&) = delete;

    bool IsOpen() const { return fDisplay != nullptr; }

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

private:
    Display* fDisplay;
};
