// What SDL cannot say to the window system about the stacking, the kind and the keyboard of
// a window. On X11 only; elsewhere they do nothing, and the window system keeps a window
// above the one it is modal for by itself. Main thread (the one that drives SDL).
#pragma once

#include <string>

struct SDL_Window;

namespace BPrivate {

// Moves a window to the top of the stacking order without asking for the focus, as
// SDL_RaiseWindow does.
void raise_quietly(SDL_Window* window);

// Tells the window manager the window is a dialog (_NET_WM_WINDOW_TYPE_DIALOG), modal when
// modal is set (_NET_WM_STATE_MODAL), that belongs to parent (WM_TRANSIENT_FOR; may be
// null). Call while the window is hidden: a window manager reads these when it maps it.
void mark_dialog(SDL_Window* window, SDL_Window* parent, bool modal);

// Tells the window manager the window is transient for the whole window group
// (WM_TRANSIENT_FOR the root window), as floating palettes are: it stays above every window
// of the program, and minimising it leaves the others alone.
void mark_group_transient(SDL_Window* window);

// Takes a hidden window out of the window manager's hands even when the manager had
// minimised it (SDL withdraws only a window it sees mapped), so no later restoring of the
// other windows brings it back.
void withdraw(SDL_Window* window);

// The window never takes the keyboard: neither the window manager nor a click gives it the
// focus (the "no input" model of the X conventions), clicks still reach it.
void refuse_focus(SDL_Window* window);

// Adds a smaller picture (ARGB, rows top to bottom) to the window's icon that SDL set, for
// task bars and title bars that show small icons.
void add_icon_size(SDL_Window* window, int size, const unsigned int* argb);

// What the window manager offers on the window's frame: resizing, minimising, maximising
// and closing, each only when allowed. For windows with a frame.
struct WindowFunctions {
    bool resize, minimize, maximize, close;
};
void set_window_functions(SDL_Window* window, WindowFunctions functions);

// The title as the window manager reads it (_NET_WM_NAME, UTF-8): SDL's own conversion
// leaves a title with characters outside ASCII ("• take.pattern — Poudrelle") unchanged
// there in the C locale.
void set_utf8_title(SDL_Window* window, const char* title);

// A resource of the X server's resource database (RESOURCE_MANAGER, as xrdb sets it), such
// as "Xft.dpi"; empty when there is none or no X server. Any thread, before SDL's windows.
std::string x_resource(const char* name);

// Xlib's own handler ends the program on any protocol error, such as a request about a
// window that has just gone (SDL can still be sending to a destroyed window). From now on
// such errors are passed over, and any other is said on standard error: the editor never
// dies, and loses no work, for a window the X server no longer knows. After SDL has opened
// its X display.
void survive_x_errors();

} // namespace BPrivate
