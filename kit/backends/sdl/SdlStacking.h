// What SDL cannot do about the stacking of windows. Main thread (the one that drives SDL).
#pragma once

struct SDL_Window;

namespace BPrivate {

// Moves a window to the top of the stacking order without asking for the focus, as
// SDL_RaiseWindow does. On X11 only; elsewhere the window system keeps a window above the one
// it is modal for by itself.
void raise_quietly(SDL_Window* window);

} // namespace BPrivate
