// The editor's windows as the X server shows them, for the benchmarks that start the real
// program on $DISPLAY. Xlib is loaded when first used, so only those measures need it.
#pragma once

#include <dlfcn.h>

#include <cstring>
#include <string>

// Xlib's types only, after the program's headers: its Status macro would rename theirs.
#include <X11/Xlib.h>
#undef Status

struct Xlib {
    void* lib = dlopen("libX11.so.6", RTLD_NOW);
    template <typename F> F get(const char* name) {
        return lib ? reinterpret_cast<F>(dlsym(lib, name)) : nullptr;
    }
    decltype(&XOpenDisplay) open = get<decltype(&XOpenDisplay)>("XOpenDisplay");
    decltype(&XCloseDisplay) close = get<decltype(&XCloseDisplay)>("XCloseDisplay");
    decltype(&XDefaultRootWindow) root = get<decltype(&XDefaultRootWindow)>("XDefaultRootWindow");
    decltype(&XQueryTree) tree = get<decltype(&XQueryTree)>("XQueryTree");
    decltype(&XGetWindowAttributes) attributes =
        get<decltype(&XGetWindowAttributes)>("XGetWindowAttributes");
    decltype(&XFetchName) name = get<decltype(&XFetchName)>("XFetchName");
    decltype(&XFree) free = get<decltype(&XFree)>("XFree");
    decltype(&XSetErrorHandler) onError = get<decltype(&XSetErrorHandler)>("XSetErrorHandler");
    decltype(&XGetImage) image = get<decltype(&XGetImage)>("XGetImage");
    bool ok() const {
        return open && close && root && tree && attributes && name && free && onError && image;
    }

    // A mapped top-level window with this title; its frame on the screen in *a.
    bool Find(Display* d, const char* title, XWindowAttributes* a = nullptr) {
        Window r = root(d), parent, *children = nullptr;
        unsigned count = 0;
        bool found = false;
        if (!tree(d, r, &r, &parent, &children, &count)) return false;
        for (unsigned i = 0; i < count && !found; ++i) {
            XWindowAttributes w;
            if (!attributes(d, children[i], &w) || w.map_state != IsViewable) continue;
            char* n = nullptr;
            if (name(d, children[i], &n) && n) found = strcmp(n, title) == 0;
            if (n) free(n);
            if (found && a) *a = w;
        }
        if (children) free(children);
        return found;
    }
    bool Shown(Display* d, const char* title) { return Find(d, title); }

    // The screen's pixels in a rectangle, row by row (empty when it cannot be read).
    std::string Grab(Display* d, int x, int y, unsigned width, unsigned height) {
        XImage* picture = image(d, root(d), x, y, width, height, AllPlanes, ZPixmap);
        if (!picture) return {};
        std::string bytes;
        for (unsigned row = 0; row < height; ++row)
            bytes.append(picture->data + size_t(row) * picture->bytes_per_line,
                         size_t(width) * picture->bits_per_pixel / 8);
        picture->f.destroy_image(picture);
        return bytes;
    }
};
