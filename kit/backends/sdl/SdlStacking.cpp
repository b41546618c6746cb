// Apart from the rest of the backend: the window system's headers that SDL_syswm.h pulls in
// define macros (None, Status, ...) that clash with the kit's names.
#include "backends/sdl/SdlStacking.h"

#include <SDL.h>
#include <SDL_syswm.h>

namespace BPrivate {

void raise_quietly(SDL_Window* window) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!window || !SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return;
    // Through the Xlib that SDL has loaded already, so the kit links to no more libraries.
    using Raise = int (*)(Display*, Window);
    using Flush = int (*)(Display*);
    static void* xlib = SDL_LoadObject("libX11.so.6");
    static auto raise =
        xlib ? reinterpret_cast<Raise>(SDL_LoadFunction(xlib, "XRaiseWindow")) : nullptr;
    static auto flush = xlib ? reinterpret_cast<Flush>(SDL_LoadFunction(xlib, "XFlush")) : nullptr;
    if (!raise || !flush) return;
    raise(info.info.x11.display, info.info.x11.window);
    flush(info.info.x11.display);
}

} // namespace BPrivate
