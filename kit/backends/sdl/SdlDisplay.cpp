#include "backends/sdl/SdlDisplay.h"

#include <SDL.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <functional>
#include <future>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "app/AppDefs.h"
#include "app/Looper.h"
#include "app/Message.h"
#include "backends/Backends.h"
#include "backends/sdl/SdlStacking.h"
#include "backends/sdl/XSelections.h"
#include "interface/SystemColors.h"
#include "kernel/OS.h"
#include "storage/Entry.h"
#include "storage/Resources.h"
#include "support/PixelGrid.h"

namespace BPrivate {

namespace {

// What the main thread keeps of a window.
struct Win {
    SDL_Window* sdl = nullptr;
    NativeWindowSpec spec;
    bool shown = false;
    SDL_Cursor* cursor = nullptr; // null: the system default
    int32 parent = 0;             // for a dialog: the window it belongs to
    bool minimized = false;       // a document window the window manager minimised
    bool tucked = false;          // a floating window out of sight with the documents
};

// What window threads hand over: the pixels they presented, until the main thread shows them.
struct Stage {
    std::vector<uint8> pixels; // B, G, R, A
    int32 width = 0, height = 0;
    std::vector<SDL_Rect> dirty;
    bool pending = false;
};

uint32 modifiers_of(SDL_Keymod mod) {
    uint32 m = 0;
    if (mod & KMOD_SHIFT) m |= B_SHIFT_KEY;
    if (mod & KMOD_CTRL) m |= B_COMMAND_KEY | B_CONTROL_KEY;
    if (mod & KMOD_ALT) m |= B_OPTION_KEY;
    if (mod & KMOD_GUI) m |= B_MENU_KEY;
    if (mod & KMOD_CAPS) m |= B_CAPS_LOCK;
    return m;
}

uint32 buttons_of(uint32 sdlState) {
    uint32 b = 0;
    if (sdlState & SDL_BUTTON_LMASK) b |= B_PRIMARY_MOUSE_BUTTON;
    if (sdlState & SDL_BUTTON_RMASK) b |= B_SECONDARY_MOUSE_BUTTON;
    if (sdlState & SDL_BUTTON_MMASK) b |= B_TERTIARY_MOUSE_BUTTON;
    return b;
}

uint32 button_bit(uint8 sdlButton) {
    switch (sdlButton) {
    case SDL_BUTTON_LEFT:
        return B_PRIMARY_MOUSE_BUTTON;
    case SDL_BUTTON_RIGHT:
        return B_SECONDARY_MOUSE_BUTTON;
    case SDL_BUTTON_MIDDLE:
        return B_TERTIARY_MOUSE_BUTTON;
    default:
        return 0;
    }
}

bool is_document(const NativeWindowSpec& spec) {
    return spec.feel == B_NORMAL_WINDOW_FEEL && !(spec.flags & B_DIALOG_WINDOW_) &&
           spec.look != B_NO_BORDER_WINDOW_LOOK && spec.look != B_BORDERED_WINDOW_LOOK;
}

bool is_dialog(const NativeWindowSpec& spec) {
    return (spec.flags & B_DIALOG_WINDOW_) || spec.feel == B_MODAL_APP_WINDOW_FEEL ||
           spec.feel == B_MODAL_ALL_WINDOW_FEEL;
}

// Where a window stands, from the back: document windows, floating windows, the kit's
// dialogs (file panels), modal windows (alerts), pop-up menus.
int layer_of(const NativeWindowSpec& spec) {
    if (spec.feel == B_FLOATING_ALL_WINDOW_FEEL) return 4;
    if (spec.feel == B_MODAL_APP_WINDOW_FEEL || spec.feel == B_MODAL_ALL_WINDOW_FEEL) return 3;
    if (spec.flags & B_DIALOG_WINDOW_) return 2;
    if (spec.feel == B_FLOATING_APP_WINDOW_FEEL) return 1;
    return 0;
}

// One of the application's icons (side × side indices into the system colour map, 255
// transparent) as ARGB pixels; empty when the program has none.
std::vector<uint32> application_icon(type_code type, int side) {
    size_t size = 0;
    const void* data = BResources::Application()->LoadResource(type, 101, &size);
    if (!data || size != size_t(side * side)) return {};
    std::vector<uint32> argb(size);
    auto indices = static_cast<const uint8*>(data);
    for (size_t i = 0; i < size; ++i) {
        rgb_color c = color_for_index(indices[i]);
        argb[i] = indices[i] == 255
                      ? 0
                      : 0xff000000u | uint32(c.red) << 16 | uint32(c.green) << 8 | c.blue;
    }
    return argb;
}

// The one-byte code of a key that types no text, or 0.
char special_key(SDL_Keycode key) {
    switch (key) {
    case SDLK_BACKSPACE:
        return B_BACKSPACE;
    case SDLK_RETURN:
    case SDLK_KP_ENTER:
        return B_ENTER;
    case SDLK_TAB:
        return B_TAB;
    case SDLK_ESCAPE:
        return B_ESCAPE;
    case SDLK_LEFT:
        return B_LEFT_ARROW;
    case SDLK_RIGHT:
        return B_RIGHT_ARROW;
    case SDLK_UP:
        return B_UP_ARROW;
    case SDLK_DOWN:
        return B_DOWN_ARROW;
    case SDLK_INSERT:
        return B_INSERT;
    case SDLK_DELETE:
        return B_DELETE;
    case SDLK_HOME:
        return B_HOME;
    case SDLK_END:
        return B_END;
    case SDLK_PAGEUP:
        return B_PAGE_UP;
    case SDLK_PAGEDOWN:
        return B_PAGE_DOWN;
    default:
        return (key >= SDLK_F1 && key <= SDLK_F12) ? char(B_FUNCTION_KEY) : 0;
    }
}

} // namespace

struct SdlDisplay::Impl {
    std::mutex lock; // guards requests, stages, nextId, ended
    std::deque<std::function<void()>> requests;
    std::map<int32, Stage> stages;
    int32 nextId = 1;
    bool ended = false;
    uint32 wakeEvent = 0;
    std::atomic<std::thread::id> displayThread;

    // Main thread only.
    std::map<int32, Win> windows;
    std::vector<int32> raised; // shown windows that may have the keyboard, front-most last
    // The application's icons, on every window: 32 × 32 through SDL, 16 × 16 added to it.
    std::vector<uint32> icon, smallIcon;
    uint32 buttons = 0;
    std::unique_ptr<BMessage> dropping; // the files of a drop under way
    int32 dropWindow = 0;
    int32 pressedIn = 0; // the window the buttons held now were pressed in
    int32 scale = 1;     // screen pixels each way to a unit of the kit's coordinates

    // The clipboards on X; elsewhere SDL's, which carry text alone: the offers are kept
    // here, and taken as still ours while SDL's text is theirs.
    std::unique_ptr<XSelections> selections;
    std::mutex offerLock;
    ClipboardItems offers[2];
    std::string offeredText[2];
    uint64 offerSerial[2] = {0, 0};

    // A screen pixel's unit.
    float Unit(int pixel) const {
        return float(pixel >= 0 ? pixel / scale : -((-pixel + scale - 1) / scale));
    }

    void Request(std::function<void()> f) {
        {
            std::lock_guard<std::mutex> guard(lock);
            requests.push_back(std::move(f));
        }
        Wake();
    }

    void Wake() {
        SDL_Event e;
        SDL_zero(e);
        e.type = wakeEvent;
        SDL_PushEvent(&e);
    }

    Win* Find(int32 id) {
        auto it = windows.find(id);
        return it == windows.end() ? nullptr : &it->second;
    }

    int32 IdOf(uint32 sdlWindowId) {
        SDL_Window* w = SDL_GetWindowFromID(sdlWindowId);
        for (auto& [id, win] : windows)
            if (win.sdl == w && w) return id;
        return 0;
    }

    void Post(int32 id, BMessage& m) {
        if (Win* win = Find(id)) BLooper::PostToToken(win->spec.looperToken, 0, m, true);
    }

    void Create(int32 id, NativeWindowSpec spec) {
        uint32 flags = SDL_WINDOW_HIDDEN;
        if (!(spec.flags & B_NOT_RESIZABLE)) flags |= SDL_WINDOW_RESIZABLE;
        bool popup = spec.look == B_NO_BORDER_WINDOW_LOOK;
        if (popup || spec.look == B_BORDERED_WINDOW_LOOK) flags |= SDL_WINDOW_BORDERLESS;
        if (popup && spec.feel == B_FLOATING_ALL_WINDOW_FEEL)
            flags |= SDL_WINDOW_POPUP_MENU | SDL_WINDOW_ALWAYS_ON_TOP | SDL_WINDOW_SKIP_TASKBAR;
        else if (spec.feel == B_FLOATING_APP_WINDOW_FEEL)
            flags |= SDL_WINDOW_UTILITY | SDL_WINDOW_SKIP_TASKBAR;
        else if (spec.feel == B_FLOATING_ALL_WINDOW_FEEL)
            flags |= SDL_WINDOW_UTILITY | SDL_WINDOW_ALWAYS_ON_TOP | SDL_WINDOW_SKIP_TASKBAR;
        int w = std::max(1, pixel_of(spec.frame.Width()) + 1) * scale;
        int h = std::max(1, pixel_of(spec.frame.Height()) + 1) * scale;
        SDL_Window* sdl = SDL_CreateWindow(spec.title.c_str(), pixel_of(spec.frame.left) * scale,
                                           pixel_of(spec.frame.top) * scale, w, h, flags);
        if (!sdl) {
            fprintf(stderr, "cannot create a window: %s\n", SDL_GetError());
            return;
        }
        Win& win = windows[id];
        win.sdl = sdl;
        win.spec = spec;
        if (!icon.empty()) {
            if (SDL_Surface* s = SDL_CreateRGBSurfaceWithFormatFrom(icon.data(), 32, 32, 32, 32 * 4,
                                                                    SDL_PIXELFORMAT_ARGB8888)) {
                SDL_SetWindowIcon(sdl, s);
                SDL_FreeSurface(s);
            }
            if (!smallIcon.empty()) add_icon_size(sdl, 16, smallIcon.data());
        }
        if (spec.flags & B_AVOID_FOCUS) refuse_focus(sdl);
        if (layer_of(spec) == 1) mark_group_transient(sdl);
        if (!(flags & SDL_WINDOW_BORDERLESS)) {
            bool resize = !(spec.flags & B_NOT_RESIZABLE);
            set_window_functions(
                sdl, {resize, !(spec.flags & B_NOT_MINIMIZABLE) && !is_dialog(spec),
                      resize && !(spec.flags & B_NOT_ZOOMABLE), !(spec.flags & B_NOT_CLOSABLE)});
        }
    }

    // The document window in front, or null.
    Win* FrontDocument() {
        for (auto it = raised.rbegin(); it != raised.rend(); ++it)
            if (Win* win = Find(*it); win && win->shown && is_document(win->spec)) return win;
        return nullptr;
    }

    // Floating windows, then the dialogs, then modal ones, are kept above the front
    // document window, and pop-ups above everything. A window manager keeps a window above
    // the one it is transient for; without one (a bare X server) the stacking order is ours,
    // so they are raised again whenever a window comes up or is clicked.
    void KeepAbove() {
        Win* front = FrontDocument();
        SDL_Window* document = front ? front->sdl : nullptr;
        for (int layer = 1; layer <= 4; ++layer) {
            for (auto& [id, win] : windows) {
                if (layer_of(win.spec) != layer || win.sdl == document) continue;
                Win* parent = Find(win.parent);
                SDL_Window* owner = parent && parent->shown ? parent->sdl : document;
                // Floating windows belong to the whole program (mark_group_transient).
                if (owner && layer != 4 && layer != 1) SDL_SetWindowModalFor(win.sdl, owner);
                if (win.shown && (document || layer >= 2)) raise_quietly(win.sdl);
            }
        }
    }

    // The window comes to the front of those that may have the keyboard.
    void Raised(int32 id) {
        raised.erase(std::remove(raised.begin(), raised.end(), id), raised.end());
        raised.push_back(id);
    }

    // A press in a document window brings it to the front with the keyboard, as a window
    // manager does (a bare X server has none; with one, this finds the work done).
    void PressedIn(int32 id) {
        Win* win = Find(id);
        if (!win || !is_document(win->spec) || (win->spec.flags & B_AVOID_FOCUS)) return;
        // While a modal window is up, it keeps the front and the keyboard.
        for (auto& [other, each] : windows) {
            if (each.shown && each.spec.feel == B_MODAL_APP_WINDOW_FEEL) {
                SDL_SetWindowInputFocus(each.sdl);
                return;
            }
        }
        if (!raised.empty() && raised.back() == id) return;
        SDL_RaiseWindow(win->sdl);
        SDL_SetWindowInputFocus(win->sdl);
        Raised(id);
        KeepAbove();
    }

    // A window that has gone: the keyboard goes back to the window in front before it (a
    // bare X server would leave it nowhere).
    void Gone(int32 id) {
        bool wasFront = !raised.empty() && raised.back() == id;
        raised.erase(std::remove(raised.begin(), raised.end(), id), raised.end());
        if (!wasFront) return;
        for (auto it = raised.rbegin(); it != raised.rend(); ++it) {
            if (Win* win = Find(*it); win && win->shown) {
                SDL_SetWindowInputFocus(win->sdl);
                return;
            }
        }
    }

    void ApplyCursor(Win& win) {
        if (SDL_GetMouseFocus() != win.sdl) return;
        SDL_SetCursor(win.cursor ? win.cursor : SDL_GetDefaultCursor());
    }

    void Blit(int32 id, bool all) {
        Win* win = Find(id);
        std::lock_guard<std::mutex> guard(lock);
        auto it = stages.find(id);
        if (it == stages.end()) return;
        Stage& stage = it->second;
        stage.pending = false;
        std::vector<SDL_Rect> dirty;
        dirty.swap(stage.dirty);
        if (!win || !win->sdl || !win->shown || stage.pixels.empty()) return;
        SDL_Surface* surface = SDL_GetWindowSurface(win->sdl);
        if (!surface) return;
        SDL_Surface* source =
            SDL_CreateRGBSurfaceWithFormatFrom(stage.pixels.data(), stage.width, stage.height, 32,
                                               stage.width * 4, SDL_PIXELFORMAT_ARGB8888);
        if (!source) return;
        SDL_SetSurfaceBlendMode(source, SDL_BLENDMODE_NONE);
        if (all) dirty.assign(1, SDL_Rect{0, 0, stage.width, stage.height});
        for (SDL_Rect r : dirty) {
            SDL_Rect to = r;
            SDL_BlitSurface(source, &r, surface, &to);
        }
        SDL_FreeSurface(source);
        SDL_UpdateWindowSurfaceRects(win->sdl, dirty.data(), int(dirty.size()));
    }

    void PostMouse(int32 id, uint32 what, int x, int y, int32 clicks) {
        Win* win = Find(id);
        if (!win) return;
        BMessage m(what);
        m.AddPoint("where", BPoint(Unit(x), Unit(y)));
        int wx = 0, wy = 0;
        SDL_GetWindowPosition(win->sdl, &wx, &wy);
        m.AddPoint("screen_where", BPoint(Unit(x + wx), Unit(y + wy)));
        m.AddInt32("buttons", int32(buttons));
        m.AddInt32("modifiers", int32(modifiers_of(SDL_GetModState())));
        if (what == B_MOUSE_DOWN) m.AddInt32("clicks", clicks);
        m.AddInt64("when", system_time());
        Post(id, m);
    }

    // Moves and the release of a press still belong to the window that was pressed, in its
    // coordinates, wherever the pointer went: SDL hands them to the window that holds the
    // pointer (the keyboard's window once it captures it) or to none once it left them all.
    void PostHeldMouse(uint32 sdlWindowId, uint32 what, int x, int y) {
        int32 id = IdOf(sdlWindowId);
        Win* pressed = Find(pressedIn);
        if (pressed && id != pressedIn) {
            int gx = 0, gy = 0, wx = 0, wy = 0;
            // The event's own position, on the screen through its window: the global state
            // can lag behind the events still queued.
            Win* from = Find(id);
            if (from) {
                SDL_GetWindowPosition(from->sdl, &gx, &gy);
                gx += x, gy += y;
            } else {
                SDL_GetGlobalMouseState(&gx, &gy);
            }
            SDL_GetWindowPosition(pressed->sdl, &wx, &wy);
            id = pressedIn, x = gx - wx, y = gy - wy;
        }
        PostMouse(id, what, x, y, 0);
    }

    void PostKey(int32 id, uint32 what, const char* bytes, int32 key, uint32 modifiers) {
        BMessage m = key_message(what, bytes, key, modifiers);
        Post(id, m);
    }

    void HandleWindowEvent(const SDL_WindowEvent& e) {
        int32 id = IdOf(e.windowID);
        Win* win = Find(id);
        if (!win) return;
        switch (e.event) {
        case SDL_WINDOWEVENT_CLOSE:
            return CloseClicked(id);
        case SDL_WINDOWEVENT_SIZE_CHANGED:
            return Resized(id, e.data1, e.data2);
        case SDL_WINDOWEVENT_MOVED:
            return Moved(id, e.data1, e.data2);
        case SDL_WINDOWEVENT_EXPOSED:
            return Blit(id, true);
        case SDL_WINDOWEVENT_FOCUS_GAINED:
        case SDL_WINDOWEVENT_FOCUS_LOST:
            return FocusChanged(id, win, e.event == SDL_WINDOWEVENT_FOCUS_GAINED);
        case SDL_WINDOWEVENT_MINIMIZED:
        case SDL_WINDOWEVENT_RESTORED:
            return Minimized(id, win, e.event == SDL_WINDOWEVENT_MINIMIZED);
        case SDL_WINDOWEVENT_ENTER:
            return ApplyCursor(*win);
        case SDL_WINDOWEVENT_LEAVE:
            return PointerLeft(id);
        default:
            return;
        }
    }

    void CloseClicked(int32 id) {
        BMessage m(B_QUIT_REQUESTED);
        m.AddBool("be:close_box", true);
        Post(id, m);
    }

    // A window manager that minimises a floating window minimises that window alone; it goes
    // as its close box would take it, so the program knows it is hidden and can show it
    // again. The floating windows go out of sight with the last document window and come
    // back with it.
    void Minimized(int32 id, Win* win, bool minimized) {
        if (minimized && layer_of(win->spec) == 1) return CloseClicked(id);
        if (!is_document(win->spec)) return;
        win->minimized = minimized;
        bool away = true;
        for (auto& [other, each] : windows)
            if (each.shown && is_document(each.spec) && !each.minimized) away = false;
        for (auto& [other, each] : windows) {
            if (layer_of(each.spec) != 1 || !each.shown || each.tucked == away) continue;
            each.tucked = away;
            if (away) {
                SDL_HideWindow(each.sdl);
            } else {
                SDL_ShowWindow(each.sdl);
                Blit(other, true);
            }
        }
        if (!away) KeepAbove();
    }

    void Resized(int32 id, int width, int height) {
        BMessage m(B_WINDOW_RESIZED);
        m.AddFloat("width", Unit(width) - 1);
        m.AddFloat("height", Unit(height) - 1);
        Post(id, m);
    }

    void Moved(int32 id, int x, int y) {
        BMessage m(B_WINDOW_MOVED);
        m.AddPoint("where", BPoint(Unit(x), Unit(y)));
        Post(id, m);
    }

    // What the window manager focused is the front window from now on. A window that avoids
    // the keyboard gives it back to the window in front.
    void FocusChanged(int32 id, Win* win, bool gained) {
        if (gained && (win->spec.flags & B_AVOID_FOCUS)) {
            if (!raised.empty())
                if (Win* front = Find(raised.back()); front && front->shown && front != win)
                    SDL_SetWindowInputFocus(front->sdl);
            return;
        }
        if (gained) Raised(id);
        BMessage m(B_WINDOW_ACTIVATED);
        m.AddBool("active", gained);
        Post(id, m);
    }

    void PointerLeft(int32 id) {
        if (buttons != 0) return;
        BMessage m(B_MOUSE_EXITED_);
        Post(id, m);
    }

    void HandleEvent(const SDL_Event& e) {
        switch (e.type) {
        case SDL_WINDOWEVENT:
            return HandleWindowEvent(e.window);
        case SDL_MOUSEMOTION:
            return MouseMoved(e.motion);
        case SDL_MOUSEBUTTONDOWN:
            return ButtonDown(e.button);
        case SDL_MOUSEBUTTONUP:
            return ButtonUp(e.button);
        case SDL_MOUSEWHEEL:
            return WheelTurned(e.wheel);
        case SDL_KEYDOWN:
        case SDL_KEYUP:
            return KeyPressed(e.key);
        case SDL_TEXTINPUT:
            return TextTyped(e.text);
        case SDL_DROPBEGIN:
            return DropBegun();
        case SDL_DROPFILE:
            return FileDropped(e.drop);
        case SDL_DROPCOMPLETE:
            return DropEnded(e.drop);
        default:
            return;
        }
    }

    void MouseMoved(const SDL_MouseMotionEvent& e) {
        buttons = buttons_of(e.state);
        PostHeldMouse(e.windowID, B_MOUSE_MOVED, e.x, e.y);
    }

    void ButtonDown(const SDL_MouseButtonEvent& e) {
        if (buttons == 0) pressedIn = IdOf(e.windowID);
        PressedIn(IdOf(e.windowID));
        // A window manager raises what is clicked: a floating window must not stay over a
        // dialog.
        if (Win* win = Find(IdOf(e.windowID)); win && layer_of(win->spec) == 1) KeepAbove();
        buttons |= button_bit(e.button);
        PostMouse(IdOf(e.windowID), B_MOUSE_DOWN, e.x, e.y, e.clicks);
    }

    void ButtonUp(const SDL_MouseButtonEvent& e) {
        buttons &= ~button_bit(e.button);
        PostHeldMouse(e.windowID, B_MOUSE_UP, e.x, e.y);
        if (buttons == 0) pressedIn = 0;
    }

    void WheelTurned(const SDL_MouseWheelEvent& e) {
        // SDL counts away from the user as positive; scrolling down the page is positive here.
        float flip = e.direction == SDL_MOUSEWHEEL_FLIPPED ? -1.0f : 1.0f;
        BMessage m(B_MOUSE_WHEEL_CHANGED);
        m.AddFloat("be:wheel_delta_x", flip * float(e.x));
        m.AddFloat("be:wheel_delta_y", -flip * float(e.y));
        m.AddInt32("modifiers", int32(modifiers_of(SDL_GetModState())));
        if (int32 id = IdOf(e.windowID)) Post(id, m);
    }

    void KeyPressed(const SDL_KeyboardEvent& e) {
        uint32 what = e.type == SDL_KEYDOWN ? B_KEY_DOWN : B_KEY_UP;
        uint32 mods = modifiers_of(SDL_Keymod(e.keysym.mod));
        SDL_Keycode key = e.keysym.sym;
        char bytes[2] = {special_key(key), 0};
        // Text keys arrive as text input, except with Ctrl or Alt (shortcuts).
        if (!bytes[0] && (mods & (B_COMMAND_KEY | B_OPTION_KEY)) && key > 0 && key < 128)
            bytes[0] = char(key);
        int32 code = int32(e.keysym.scancode);
        if (bytes[0] == B_FUNCTION_KEY) code = B_F1_KEY + int32(key - SDLK_F1);
        if (bytes[0]) PostKey(IdOf(e.windowID), what, bytes, code, mods);
    }

    void TextTyped(const SDL_TextInputEvent& e) {
        uint32 mods = modifiers_of(SDL_GetModState());
        if (mods & (B_COMMAND_KEY | B_OPTION_KEY)) return;
        int32 id = IdOf(e.windowID);
        for (const std::string& one : utf8_characters(e.text))
            PostKey(id, B_KEY_DOWN, one.c_str(), 0, mods);
    }

    // The files of one drop come one event each between a begin and a complete; they reach
    // the window together, as one message.
    void DropBegun() { dropping = std::make_unique<BMessage>(B_SIMPLE_DATA); }

    void FileDropped(const SDL_DropEvent& e) {
        if (!dropping) dropping = std::make_unique<BMessage>(B_SIMPLE_DATA);
        entry_ref ref;
        if (e.file && get_ref_for_path(e.file, &ref) == B_OK) dropping->AddRef("refs", &ref);
        SDL_free(e.file);
        if (e.windowID) dropWindow = IdOf(e.windowID);
    }

    void DropEnded(const SDL_DropEvent& e) {
        if (e.windowID) dropWindow = IdOf(e.windowID);
        std::unique_ptr<BMessage> m = std::move(dropping);
        Win* win = Find(dropWindow);
        if (m && win && m->HasField("refs")) {
            // The pointer reports no motion to the window while a drag is on.
            int gx = 0, gy = 0, wx = 0, wy = 0;
            SDL_GetGlobalMouseState(&gx, &gy);
            SDL_GetWindowPosition(win->sdl, &wx, &wy);
            m->AddPoint("where", BPoint(Unit(gx - wx), Unit(gy - wy)));
            Post(dropWindow, *m);
        }
        dropWindow = 0;
    }

    void RunRequests() {
        std::deque<std::function<void()>> batch;
        {
            std::lock_guard<std::mutex> guard(lock);
            batch.swap(requests);
        }
        for (auto& f : batch)
            f();
    }

    void DestroyAll() {
        for (auto& [id, win] : windows) {
            if (win.sdl) SDL_DestroyWindow(win.sdl);
            if (win.cursor) SDL_FreeCursor(win.cursor);
        }
        windows.clear();
    }
};

SdlDisplay::SdlDisplay() : fImpl(std::make_unique<Impl>()) {}

SdlDisplay::~SdlDisplay() {
    fImpl->RunRequests();
    fImpl->DestroyAll();
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    SDL_Quit();
}

void UseSdlDisplay() {
    SetDisplayOpener(
        [](std::string* reason) -> std::unique_ptr<Display> { return SdlDisplay::Open(reason); });
}

std::unique_ptr<SdlDisplay> SdlDisplay::Open(std::string* reason) {
    const char* x11 = getenv("DISPLAY");
    const char* wayland = getenv("WAYLAND_DISPLAY");
    if ((!x11 || !*x11) && (!wayland || !*wayland)) {
        if (reason) *reason = "neither DISPLAY nor WAYLAND_DISPLAY is set";
        return nullptr;
    }
    // Ctrl+C ends the program as usual; the click that activates a window also counts.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    SDL_SetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1");
    SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1");
    SDL_SetHint(SDL_HINT_QUIT_ON_LAST_WINDOW_CLOSE, "0");
    // Windows are painted in software: no GL driver needs to be loaded for them.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    // Only a window system the user sees will do: where it cannot be reached SDL would fall
    // back on its off-screen driver, and the program would run with nothing on the screen.
    if (!getenv("SDL_VIDEODRIVER")) {
        std::string drivers = (x11 && *x11) ? "x11" : "";
        if (wayland && *wayland) drivers += drivers.empty() ? "wayland" : ",wayland";
        SDL_SetHint(SDL_HINT_VIDEODRIVER, drivers.c_str());
    }
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        std::string named;
        if (x11 && *x11) named = std::string("DISPLAY=") + x11;
        if (wayland && *wayland)
            named += (named.empty() ? "" : " or ") + std::string("WAYLAND_DISPLAY=") + wayland;
        if (reason) *reason = named + " does not answer (" + SDL_GetError() + ")";
        return nullptr;
    }
    survive_x_errors();
    std::unique_ptr<SdlDisplay> display(new SdlDisplay());
    if (strcmp(SDL_GetCurrentVideoDriver() ? SDL_GetCurrentVideoDriver() : "", "x11") == 0)
        display->fImpl->selections = XSelections::Open();
    display->fImpl->wakeEvent = SDL_RegisterEvents(1);
    display->fImpl->displayThread = std::this_thread::get_id();
    display->fImpl->icon = application_icon('ICON', 32);
    display->fImpl->smallIcon = application_icon('MICN', 16);
    std::string dpi = x_resource("Xft.dpi");
    display->fImpl->scale =
        scale_from(getenv("POUDRELLE_SCALE"), getenv("GDK_SCALE"), getenv("QT_SCALE_FACTOR"),
                   dpi.empty() ? nullptr : dpi.c_str());
    for (uint32 type : {SDL_DROPBEGIN, SDL_DROPFILE, SDL_DROPCOMPLETE})
        SDL_EventState(type, SDL_ENABLE);
    SDL_StartTextInput();
    return display;
}

bool SdlDisplay::IsDisplayThread() const {
    return std::this_thread::get_id() == fImpl->displayThread.load();
}

int32 SdlDisplay::CreateWindow(const NativeWindowSpec& spec) {
    int32 id;
    {
        std::lock_guard<std::mutex> guard(fImpl->lock);
        id = fImpl->nextId++;
        fImpl->stages[id];
    }
    Impl* impl = fImpl.get();
    fImpl->Request([impl, id, spec] { impl->Create(id, spec); });
    return id;
}

void SdlDisplay::DestroyWindow(int32 id) {
    {
        std::lock_guard<std::mutex> guard(fImpl->lock);
        fImpl->stages.erase(id);
    }
    Impl* impl = fImpl.get();
    fImpl->Request([impl, id] {
        Win* win = impl->Find(id);
        if (!win) return;
        bool shown = win->shown;
        if (win->sdl) SDL_DestroyWindow(win->sdl);
        if (win->cursor) SDL_FreeCursor(win->cursor);
        impl->windows.erase(id);
        if (shown) impl->Gone(id);
    });
}

void SdlDisplay::ShowWindow(int32 id, bool show) {
    Impl* impl = fImpl.get();
    fImpl->Request([impl, id, show] {
        Win* win = impl->Find(id);
        if (!win || win->shown == show) return;
        win->shown = show;
        win->tucked = false;
        if (show) {
            if (is_dialog(win->spec)) {
                Win* front = impl->Find(win->parent);
                if (!front || !front->shown) front = impl->FrontDocument();
                mark_dialog(win->sdl, front ? front->sdl : nullptr,
                            win->spec.feel == B_MODAL_APP_WINDOW_FEEL ||
                                win->spec.feel == B_MODAL_ALL_WINDOW_FEEL);
            }
            SDL_ShowWindow(win->sdl);
            if (!(win->spec.flags & B_AVOID_FOCUS)) {
                impl->Raised(id);
            } else if (!impl->raised.empty()) {
                // Without a window manager SDL gives every window it shows the keyboard.
                if (Win* front = impl->Find(impl->raised.back()); front && front->shown)
                    SDL_SetWindowInputFocus(front->sdl);
            }
            impl->KeepAbove();
            impl->Blit(id, true);
        } else {
            // The keyboard moves to the window in front before this one goes, so no key
            // typed at that moment falls between the two and is lost.
            impl->Gone(id);
            SDL_HideWindow(win->sdl);
            if (layer_of(win->spec) == 1) withdraw(win->sdl);
        }
    });
}

void SdlDisplay::ActivateWindow(int32 id) {
    Impl* impl = fImpl.get();
    fImpl->Request([impl, id] {
        if (Win* win = impl->Find(id); win && win->shown) {
            SDL_RaiseWindow(win->sdl);
            // X gives the keyboard to a pop-up menu and drops it when the menu goes; raising
            // alone does not bring it back.
            SDL_SetWindowInputFocus(win->sdl);
            impl->Raised(id);
            impl->KeepAbove();
        }
    });
}

void SdlDisplay::SetTitle(int32 id, const char* title) {
    Impl* impl = fImpl.get();
    std::string text = title ? title : "";
    fImpl->Request([impl, id, text] {
        if (Win* win = impl->Find(id)) {
            SDL_SetWindowTitle(win->sdl, text.c_str());
            set_utf8_title(win->sdl, text.c_str());
        }
    });
}

void SdlDisplay::MoveWindow(int32 id, BPoint leftTop) {
    Impl* impl = fImpl.get();
    fImpl->Request([impl, id, leftTop] {
        if (Win* win = impl->Find(id))
            SDL_SetWindowPosition(win->sdl, pixel_of(leftTop.x) * impl->scale,
                                  pixel_of(leftTop.y) * impl->scale);
    });
}

void SdlDisplay::ResizeWindow(int32 id, int32 width, int32 height) {
    Impl* impl = fImpl.get();
    fImpl->Request([impl, id, width, height] {
        if (Win* win = impl->Find(id))
            SDL_SetWindowSize(win->sdl, std::max(1, width) * impl->scale,
                              std::max(1, height) * impl->scale);
    });
}

void SdlDisplay::SetSizeLimits(int32 id, int32 minW, int32 maxW, int32 minH, int32 maxH) {
    Impl* impl = fImpl.get();
    fImpl->Request([impl, id, minW, maxW, minH, maxH] {
        Win* win = impl->Find(id);
        if (!win) return;
        // Limits past what SDL's int holds stay as large as it can say.
        auto screen = [impl](int32 units) {
            return int(std::min<int64>(int64(std::max(1, units)) * impl->scale, 1 << 24));
        };
        SDL_SetWindowMinimumSize(win->sdl, screen(minW), screen(minH));
        SDL_SetWindowMaximumSize(win->sdl, screen(maxW), screen(maxH));
    });
}

void SdlDisplay::Present(int32 id, const PixelBuffer& buffer, const BRect* rects, int32 count) {
    if (!buffer.bits || count <= 0) return;
    bool wake = false;
    {
        std::lock_guard<std::mutex> guard(fImpl->lock);
        auto it = fImpl->stages.find(id);
        if (it == fImpl->stages.end()) return;
        Stage& stage = it->second;
        if (stage.width != buffer.width || stage.height != buffer.height) {
            stage.width = buffer.width;
            stage.height = buffer.height;
            stage.pixels.assign(size_t(buffer.width) * size_t(buffer.height) * 4, 0);
            stage.dirty.clear();
        }
        for (int32 i = 0; i < count; ++i) {
            int32 left = std::max(0, pixel_of(rects[i].left)),
                  top = std::max(0, pixel_of(rects[i].top));
            int32 right = std::min(buffer.width - 1, pixel_of(rects[i].right));
            int32 bottom = std::min(buffer.height - 1, pixel_of(rects[i].bottom));
            if (left > right || top > bottom) continue;
            for (int32 y = top; y <= bottom; ++y)
                memcpy(&stage.pixels[(size_t(y) * size_t(stage.width) + size_t(left)) * 4],
                       buffer.bits + size_t(y) * size_t(buffer.bytesPerRow) + size_t(left) * 4,
                       size_t(right - left + 1) * 4);
            stage.dirty.push_back(SDL_Rect{left, top, right - left + 1, bottom - top + 1});
        }
        if (!stage.pending) {
            stage.pending = true;
            wake = true;
        }
    }
    if (wake) {
        Impl* impl = fImpl.get();
        fImpl->Request([impl, id] { impl->Blit(id, false); });
    }
}

void SdlDisplay::SetParent(int32 id, int32 parentId) {
    Impl* impl = fImpl.get();
    fImpl->Request([impl, id, parentId] {
        if (Win* win = impl->Find(id)) win->parent = parentId;
    });
}

void SdlDisplay::SetCursor(int32 id, const CursorImage* cursor) {
    Impl* impl = fImpl.get();
    bool custom = cursor != nullptr;
    CursorImage image{};
    if (cursor) image = *cursor;
    fImpl->Request([impl, id, custom, image]() mutable {
        Win* win = impl->Find(id);
        if (!win) return;
        SDL_Cursor* old = win->cursor;
        win->cursor = nullptr;
        if (custom) {
            // Enlarged by whole pixels, as every picture is.
            const int n = impl->scale, side = 16 * n;
            std::vector<uint8> big(size_t(side * side * 4));
            for (int y = 0; y < side; ++y)
                for (int x = 0; x < side; ++x)
                    memcpy(&big[size_t(y * side + x) * 4],
                           &image.pixels[size_t((y / n) * 16 + x / n) * 4], 4);
            SDL_Surface* s = SDL_CreateRGBSurfaceWithFormatFrom(big.data(), side, side, 32,
                                                                side * 4, SDL_PIXELFORMAT_ARGB8888);
            if (s) {
                win->cursor =
                    SDL_CreateColorCursor(s, image.hotX * n + n / 2, image.hotY * n + n / 2);
                SDL_FreeSurface(s);
            }
        }
        impl->ApplyCursor(*win);
        if (old) SDL_FreeCursor(old);
    });
}

namespace {
std::string read_clipboard(bool primary) {
    char* text = primary ? SDL_GetPrimarySelectionText() : SDL_GetClipboardText();
    std::string copy = text ? text : "";
    SDL_free(text);
    return copy;
}
} // namespace

uint64 SdlDisplay::SetClipboard(bool primary, ClipboardItems items) {
    uint64 serial = NextClipboardSerial();
    if (fImpl->selections) {
        fImpl->selections->Set(primary, std::move(items), serial);
        return serial;
    }
    std::string text;
    for (const ClipboardItem& item : items)
        if (item.type == kClipboardText) text = item.bytes;
    {
        std::lock_guard<std::mutex> guard(fImpl->offerLock);
        fImpl->offers[primary] = std::move(items);
        fImpl->offeredText[primary] = text;
        fImpl->offerSerial[primary] = serial;
    }
    fImpl->Request([text, primary] {
        if (primary)
            SDL_SetPrimarySelectionText(text.c_str());
        else
            SDL_SetClipboardText(text.c_str());
    });
    return serial;
}

status_t SdlDisplay::ReadClipboard(bool primary, const std::vector<std::string>& types,
                                   ClipboardItems* items, uint64* serial) {
    if (fImpl->selections) return fImpl->selections->Read(primary, types, items, serial);
    items->clear();
    *serial = 0;
    std::string text;
    if (IsDisplayThread()) {
        text = read_clipboard(primary);
    } else {
        auto answer = std::make_shared<std::promise<std::string>>();
        std::future<std::string> read = answer->get_future();
        fImpl->Request([answer, primary] { answer->set_value(read_clipboard(primary)); });
        if (read.wait_for(std::chrono::seconds(1)) != std::future_status::ready) return B_TIMED_OUT;
        text = read.get();
    }
    std::lock_guard<std::mutex> guard(fImpl->offerLock);
    if (fImpl->offerSerial[primary] != 0 && text == fImpl->offeredText[primary]) {
        *items = clipboard_items_of(fImpl->offers[primary], types);
        *serial = fImpl->offerSerial[primary];
    } else if (!text.empty() &&
               std::find(types.begin(), types.end(), kClipboardText) != types.end()) {
        items->push_back({kClipboardText, text});
    }
    return B_OK;
}

void SdlDisplay::ReadClipboardAsync(bool primary, std::vector<std::string> types,
                                    ClipboardReply done) {
    if (fImpl->selections)
        fImpl->selections->ReadAsync(primary, std::move(types), std::move(done));
    else
        Display::ReadClipboardAsync(primary, std::move(types), std::move(done));
}

BRect SdlDisplay::ScreenFrame() {
    SDL_Rect r;
    if (SDL_GetDisplayBounds(0, &r) != 0) return BRect(0, 0, 1023, 767);
    const Impl& i = *fImpl;
    return BRect(i.Unit(r.x), i.Unit(r.y), i.Unit(r.x + r.w) - 1, i.Unit(r.y + r.h) - 1);
}

int32 SdlDisplay::Scale() const {
    return fImpl->scale;
}

void SdlDisplay::RunDisplay() {
    fImpl->displayThread = std::this_thread::get_id();
    for (;;) {
        fImpl->RunRequests();
        {
            std::lock_guard<std::mutex> guard(fImpl->lock);
            if (fImpl->ended) {
                fImpl->ended = false;
                break;
            }
        }
        SDL_Event e;
        if (SDL_WaitEventTimeout(&e, 100)) {
            do {
                if (e.type != fImpl->wakeEvent) fImpl->HandleEvent(e);
            } while (SDL_PollEvent(&e));
        }
    }
    // The windows have all quit by now; whatever native window is left goes with the loop.
    fImpl->RunRequests();
    fImpl->DestroyAll();
}

void SdlDisplay::AppLoopEnded() {
    {
        std::lock_guard<std::mutex> guard(fImpl->lock);
        fImpl->ended = true;
    }
    fImpl->Wake();
}

} // namespace BPrivate
