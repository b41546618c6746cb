/*
 * Stands in for a window system by keeping each native window as a record with a pixel buffer, in
 * a map guarded by fLock. The kit's calls change those records, and Present copies back-buffer
 * pixels into them, where a test reads them again. In the other direction, injected input becomes
 * messages: the window is looked up once as a Target, a burst is built, and the burst is posted to
 * its looper. Keyboard changes are collected under fLock and posted after it is released. A test
 * injects, calls WaitIdle, and then reads.
 */
#include "backends/headless/HeadlessDisplay.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "app/AppDefs.h"
#include "app/Looper.h"
#include "app/Message.h"
#include "backends/Backends.h"
#include "interface/NativeWindow.h"
#include "kernel/Clock.h"
#include "kernel/OS.h"
#include "storage/Entry.h"
#include "support/PixelGrid.h"
#include "translation/PngCodec.h"

namespace BPrivate {

HeadlessDisplay::HeadlessDisplay() = default;
HeadlessDisplay::~HeadlessDisplay() = default;

HeadlessDisplay* HeadlessDisplay::Current() {
    return dynamic_cast<HeadlessDisplay*>(display_if_open());
}

// install_display returns whichever display is in use, so if another thread installs a different
// kind between the check and the install, the cast still turns that into null.
HeadlessDisplay* UseHeadlessDisplay() {
    if (Display* open = display_if_open()) return dynamic_cast<HeadlessDisplay*>(open);
    return dynamic_cast<HeadlessDisplay*>(install_display(std::make_unique<HeadlessDisplay>()));
}

// The caller holds fLock for as long as it uses the pointer. Adding other windows leaves a map
// entry where it is, but erasing this one ends it.
HeadlessDisplay::Native* HeadlessDisplay::Find(int32 id) {
    auto it = fWindows.find(id);
    return it == fWindows.end() ? nullptr : &it->second;
}

// fScale is atomic, so this needs no fLock. CreateWindow copies the value into the window, so
// windows already made keep their own scale.
void HeadlessDisplay::SetScale(int32 scale) {
    fScale = std::clamp(scale, 1, 4);
}

int32 HeadlessDisplay::CreateWindow(const NativeWindowSpec& spec) {
    std::lock_guard<std::mutex> lock(fLock);
    // Ids start at 1, which leaves 0 free to mean no window in fKeyboard and in Target.
    int32 id = fNextId++;
    Native& n = fWindows[id];
    n.spec = spec;
    n.scale = fScale;
    // A rectangle's edges are inclusive, hence the + 1: a frame from 0 to 99 has Width() 99 and is
    // 100 units wide, or 200 pixels at scale 2. The floor of 1 keeps the buffer from being empty.
    n.width = std::max(1, pixel_of(spec.frame.Width()) + 1) * n.scale;
    n.height = std::max(1, pixel_of(spec.frame.Height()) + 1) * n.scale;
    n.pixels.assign(size_t(n.width) * size_t(n.height) * 4, 0);
    return id;
}

void HeadlessDisplay::DestroyWindow(int32 id) {
    std::vector<Activation> tell;
    {
        std::lock_guard<std::mutex> lock(fLock);
        // The window being destroyed is not told that it lost the keyboard, but the window that
        // inherits the keyboard is told that it got it.
        Gone(id, false, &tell);
        fWindows.erase(id);
    }
    Tell(tell);
}

void HeadlessDisplay::ShowWindow(int32 id, bool show) {
    std::vector<Activation> tell;
    {
        std::lock_guard<std::mutex> lock(fLock);
        Native* n = Find(id);
        // Showing a shown window again changes nothing: it neither restacks the window nor takes
        // the keyboard.
        if (!n || n->shown == show) return;
        n->shown = show;
        if (!show) {
            Gone(id, true, &tell);
        } else {
            // fOrder only grows, so the window shown last gets the highest order in its layer. One
            // with B_AVOID_FOCUS is stacked the same way but stays out of fRaised, so Gone never
            // hands it the keyboard.
            n->order = ++fOrder;
            if (!(n->spec.flags & B_AVOID_FOCUS)) {
                Raised(id);
                GiveKeyboard(id, &tell);
            }
        }
    }
    Tell(tell);
}

void HeadlessDisplay::ActivateWindow(int32 id) {
    std::vector<Activation> tell;
    {
        std::lock_guard<std::mutex> lock(fLock);
        Native* n = Find(id);
        if (!n || !n->shown) return;
        n->order = ++fOrder;
        // Explicit activation gives the keyboard even to a window that avoids the focus. Such a
        // window is still not recorded in fRaised, so the keyboard does not come back to it later.
        if (!(n->spec.flags & B_AVOID_FOCUS)) Raised(id);
        GiveKeyboard(id, &tell);
    }
    Tell(tell);
}

// Taking the id out before appending it keeps it in the list once: with 1, 2, 3 raised, raising 1
// gives 2, 3, 1.
void HeadlessDisplay::Raised(int32 id) {
    fRaised.erase(std::remove(fRaised.begin(), fRaised.end(), id), fRaised.end());
    fRaised.push_back(id);
}

// The caller holds fLock. The loser is queued before the winner, so the two messages are posted in
// that order. Nothing is queued when the window already has the keyboard.
void HeadlessDisplay::GiveKeyboard(int32 id, std::vector<Activation>* tell) {
    if (fKeyboard == id) return;
    if (Native* old = Find(fKeyboard)) tell->push_back({old->spec.looperToken, false});
    fKeyboard = id;
    if (Native* n = Find(id)) tell->push_back({n->spec.looperToken, true});
}

// A window hidden or destroyed: the keyboard goes back to the window raised before it.
void HeadlessDisplay::Gone(int32 id, bool tellIt, std::vector<Activation>* tell) {
    // Removed first, so that the search below cannot choose the window that is going away. With 1,
    // 2, 3 raised and 3 hidden while it has the keyboard, 3 is told false and 2 is told true.
    fRaised.erase(std::remove(fRaised.begin(), fRaised.end(), id), fRaised.end());
    if (fKeyboard != id) return;
    if (Native* n = Find(id); n && tellIt) tell->push_back({n->spec.looperToken, false});
    // Cleared before GiveKeyboard runs, which would otherwise queue a loss for the old window a
    // second time. It stays 0 when no raised window is shown.
    fKeyboard = 0;
    for (auto it = fRaised.rbegin(); it != fRaised.rend(); ++it) {
        if (Native* n = Find(*it); n && n->shown) {
            GiveKeyboard(*it, tell);
            return;
        }
    }
}

void HeadlessDisplay::PressedIn(int32 id) {
    std::vector<Activation> tell;
    {
        std::lock_guard<std::mutex> lock(fLock);
        Native* n = Find(id);
        // Only a normal window with a look other than borderless or plain bordered counts as a
        // document. A press in any other kind leaves the stacking and the keyboard as they were.
        bool document = n && n->spec.feel == B_NORMAL_WINDOW_FEEL &&
                        n->spec.look != B_NO_BORDER_WINDOW_LOOK &&
                        n->spec.look != B_BORDERED_WINDOW_LOOK;
        if (!document || (n->spec.flags & B_AVOID_FOCUS)) return;
        // While a modal window is up, it keeps the front and the keyboard.
        for (auto& [other, each] : fWindows) {
            if (each.shown && each.spec.feel == B_MODAL_APP_WINDOW_FEEL) {
                // The modal window gets the keyboard back if it had lost it. Setting id to 0 then
                // skips the raise below, so the pressed window stays where it is.
                GiveKeyboard(other, &tell);
                id = 0;
                break;
            }
        }
        // A press in the window already raised last needs no new order and queues no messages.
        if (id && !(fRaised.size() && fRaised.back() == id)) {
            n->order = ++fOrder;
            Raised(id);
            GiveKeyboard(id, &tell);
        }
    }
    Tell(tell);
}

void HeadlessDisplay::Tell(const std::vector<Activation>& tell) {
    for (const Activation& a : tell) {
        BMessage m(B_WINDOW_ACTIVATED);
        m.AddBool("active", a.active);
        BLooper::PostToToken(a.token, 0, m, true);
    }
}

bool HeadlessDisplay::HasKeyboard(const BWindow* window) {
    std::lock_guard<std::mutex> lock(fLock);
    // With no keyboard owner fKeyboard is 0, and the first test keeps that from matching a window
    // whose native id is 0.
    return fKeyboard != 0 && fKeyboard == native_window(window);
}

void HeadlessDisplay::SetTitle(int32 id, const char* title) {
    std::lock_guard<std::mutex> lock(fLock);
    if (Native* n = Find(id)) n->spec.title = title ? title : "";
}

void HeadlessDisplay::MoveWindow(int32 id, BPoint leftTop) {
    std::lock_guard<std::mutex> lock(fLock);
    // Only the position changes and no message is posted. Later input takes its screen coordinates
    // from the new origin, through TargetOf.
    if (Native* n = Find(id)) n->spec.frame.OffsetTo(leftTop);
}

void HeadlessDisplay::ResizeWindow(int32 id, int32 width, int32 height) {
    std::lock_guard<std::mutex> lock(fLock);
    Native* n = Find(id);
    // Sizes below 1 are ignored, so the buffer never becomes empty. The window's size limits are
    // not applied here; UserResize applies them before it calls this.
    if (!n || width < 1 || height < 1) return;
    n->spec.frame.right = n->spec.frame.left + float(width - 1);
    n->spec.frame.bottom = n->spec.frame.top + float(height - 1);
    // The frame above is in units and the buffer is in pixels, so the scale is applied only now:
    // 100 units at scale 2 give right = left + 99 and 200 pixels.
    width *= n->scale, height *= n->scale;
    // The overlapping top-left part is carried over and new area starts as zeros. The old width is
    // still needed to find the old rows, so n->width and n->height are updated last.
    std::vector<uint8> pixels(size_t(width) * size_t(height) * 4, 0);
    for (int32 y = 0; y < std::min(height, n->height); ++y)
        memcpy(&pixels[size_t(y) * size_t(width) * 4], &n->pixels[size_t(y) * size_t(n->width) * 4],
               size_t(std::min(width, n->width)) * 4);
    n->pixels.swap(pixels);
    n->width = width;
    n->height = height;
}

void HeadlessDisplay::SetSizeLimits(int32 id, int32 minW, int32 maxW, int32 minH, int32 maxH) {
    std::lock_guard<std::mutex> lock(fLock);
    if (Native* n = Find(id)) n->limits = {minW, maxW, minH, maxH};
}

void HeadlessDisplay::Present(int32 id, const PixelBuffer& buffer, const BRect* rects,
                              int32 count) {
    std::lock_guard<std::mutex> lock(fLock);
    Native* n = Find(id);
    if (!n || !buffer.bits) return;
    // Counted even when count is 0 or every rectangle is clipped away.
    n->presents++;
    n->lastPresented.clear();
    // The back buffer and the window can differ in size, for instance after a resize, so copying
    // is limited to what both contain.
    int32 w = std::min(n->width, buffer.width), h = std::min(n->height, buffer.height);
    for (int32 i = 0; i < count; ++i) {
        int32 left = std::max(0, pixel_of(rects[i].left)),
              top = std::max(0, pixel_of(rects[i].top));
        // Edges are inclusive, so the last valid column is w - 1: in a window 100 pixels wide, a
        // rectangle from 90 to 120 becomes 90 to 99, and 10 pixels a row are copied.
        int32 right = std::min(w - 1, pixel_of(rects[i].right));
        int32 bottom = std::min(h - 1, pixel_of(rects[i].bottom));
        if (left <= right && top <= bottom)
            n->lastPresented.emplace_back(float(left), float(top), float(right), float(bottom));
        // The left <= right test matters: a rectangle wholly outside would give a negative width,
        // which as size_t becomes an enormous copy.
        for (int32 y = top; y <= bottom && left <= right; ++y)
            memcpy(&n->pixels[(size_t(y) * size_t(n->width) + size_t(left)) * 4],
                   buffer.bits + size_t(y) * size_t(buffer.bytesPerRow) + size_t(left) * 4,
                   size_t(right - left + 1) * 4);
    }
}

void HeadlessDisplay::SetCursor(int32 id, const CursorImage* cursor) {
    std::lock_guard<std::mutex> lock(fLock);
    Native* n = Find(id);
    if (!n) return;
    // For null the old image stays in the record, so readers must check hasCursor before they use
    // it.
    n->hasCursor = cursor != nullptr;
    if (cursor) n->cursor = *cursor;
}

BRect HeadlessDisplay::ScreenFrame() {
    std::lock_guard<std::mutex> lock(fLock);
    return fScreen;
}

void HeadlessDisplay::SetScreenFrame(BRect frame) {
    std::lock_guard<std::mutex> lock(fLock);
    fScreen = frame;
}

void HeadlessDisplay::RunDisplay() {
    std::unique_lock<std::mutex> lock(fRunLock);
    // Waiting on a flag means an end signalled before this call is not lost, and a spurious
    // wake-up does not return early. Clearing it afterwards lets a later run wait again. fRunLock
    // is separate from fLock, so windows keep working while this thread blocks.
    fRunEnded.wait(lock, [&] { return fEnded; });
    fEnded = false;
}

void HeadlessDisplay::AppLoopEnded() {
    std::lock_guard<std::mutex> lock(fRunLock);
    fEnded = true;
    fRunEnded.notify_all();
}

// ---- the test's side

HeadlessDisplay::Target HeadlessDisplay::TargetOf(const BWindow* window) {
    std::lock_guard<std::mutex> lock(fLock);
    Native* n = Find(native_window(window));
    // For an unknown window the token stays 0, and Post and PostAll then drop what they are given.
    Target t;
    if (n) {
        t.id = native_window(window);
        t.token = n->spec.looperToken;
        t.origin = n->spec.frame.LeftTop();
    }
    return t;
}

void HeadlessDisplay::Post(const Target& target, BMessage& message) {
    if (target.token) BLooper::PostToToken(target.token, 0, message, true);
}

void HeadlessDisplay::PostAll(const Target& target, const std::vector<BMessage>& burst) {
    if (target.token) BLooper::PostAllToToken(target.token, burst);
}

void HeadlessDisplay::PostMouse(const Target& target, uint32 what, BPoint where, uint32 buttons,
                                uint32 modifiers, int32 clicks) {
    PostAll(target, {MouseMessage(target, what, where, buttons, modifiers, clicks)});
}

BMessage HeadlessDisplay::MouseMessage(const Target& target, uint32 what, BPoint where,
                                       uint32 buttons, uint32 modifiers, int32 clicks) {
    BMessage m(what);
    m.AddPoint("where", where);
    // A point (10, 20) in a window whose content starts at (100, 50) is (110, 70) on the screen.
    // Both are in units, so the scale plays no part.
    m.AddPoint("screen_where", where + target.origin);
    m.AddInt32("buttons", int32(buttons));
    m.AddInt32("modifiers", int32(modifiers));
    if (what == B_MOUSE_DOWN) m.AddInt32("clicks", clicks);
    m.AddInt64("when", system_time());
    return m;
}

// A press is what a display reports of it: the pointer arriving there, then the button.
// Like a real display, a press in a document window brings it to the front with the
// keyboard.
void HeadlessDisplay::Press(const Target& target, BPoint where, uint32 buttons, uint32 modifiers,
                            int32 clicks, std::vector<BMessage>* burst) {
    // This posts any activation messages at once, while the burst is posted later by the caller,
    // so the window hears that it is active before it sees the press.
    PressedIn(target.id);
    burst->push_back(MouseMessage(target, B_MOUSE_MOVED, where, 0, modifiers, 0));
    burst->push_back(MouseMessage(target, B_MOUSE_DOWN, where, buttons, modifiers, clicks));
}

void HeadlessDisplay::Press(BWindow* window, BPoint where, uint32 buttons, uint32 modifiers,
                            int32 clicks) {
    Target t = TargetOf(window);
    std::vector<BMessage> burst;
    Press(t, where, buttons, modifiers, clicks, &burst);
    PostAll(t, burst);
}

void HeadlessDisplay::Move(BWindow* window, BPoint where, uint32 buttons, uint32 modifiers) {
    PostMouse(TargetOf(window), B_MOUSE_MOVED, where, buttons, modifiers, 0);
}

void HeadlessDisplay::Release(BWindow* window, BPoint where, uint32 modifiers) {
    PostMouse(TargetOf(window), B_MOUSE_UP, where, 0, modifiers, 0);
}

void HeadlessDisplay::Wheel(BWindow* window, BPoint where, float dx, float dy, uint32 modifiers) {
    Target t = TargetOf(window);
    BMessage wheel(B_MOUSE_WHEEL_CHANGED);
    wheel.AddFloat("be:wheel_delta_x", dx);
    wheel.AddFloat("be:wheel_delta_y", dy);
    wheel.AddInt32("modifiers", int32(modifiers));
    // The wheel message carries no position, so the move ahead of it tells the window where the
    // pointer is.
    PostAll(t, {MouseMessage(t, B_MOUSE_MOVED, where, 0, modifiers, 0), wheel});
}

void HeadlessDisplay::Click(BWindow* window, BPoint where) {
    // A path of one step adds no moves between, so the window gets a move, a press and a release
    // at the same point.
    Drag(window, {{where, 1}});
}

// The whole drag is queued at once: a tracking loop that starts on the press finds every
// step already waiting, however busy the machine is.
void HeadlessDisplay::Drag(BWindow* window, const std::vector<Step>& path) {
    if (path.empty()) return;
    Target t = TargetOf(window);
    std::vector<BMessage> burst;
    // A first step without buttons would not be a press, so 0 becomes 1. A path of three steps
    // yields five messages: move, down, two moves, up.
    Press(t, path.front().where, path.front().buttons ? path.front().buttons : 1, 0, 1, &burst);
    for (size_t i = 1; i < path.size(); ++i)
        burst.push_back(MouseMessage(t, B_MOUSE_MOVED, path[i].where, path[i].buttons, 0, 0));
    burst.push_back(MouseMessage(t, B_MOUSE_UP, path.back().where, 0, 0, 0));
    PostAll(t, burst);
}

void HeadlessDisplay::Key(BWindow* window, const char* bytes, uint32 modifiers) {
    if (!bytes || !*bytes) return;
    // The cast keeps bytes above 127 positive: for "é" (C3 A9 in UTF-8) the key is 195, where a
    // signed char would give -61.
    Stroke(TargetOf(window), bytes, uint8(bytes[0]), modifiers);
}

void HeadlessDisplay::FunctionKey(BWindow* window, int32 key, uint32 modifiers) {
    // The function keys share this one byte; the key code is what tells them apart.
    const char bytes[2] = {char(B_FUNCTION_KEY), 0};
    Stroke(TargetOf(window), bytes, key, modifiers);
}

void HeadlessDisplay::Stroke(const Target& t, const char* bytes, int32 key, uint32 modifiers) {
    PostAll(t, {key_message(B_KEY_DOWN, bytes, key, modifiers),
                key_message(B_KEY_UP, bytes, key, modifiers)});
}

void HeadlessDisplay::Text(BWindow* window, const char* utf8) {
    // Typed text sends key-downs without key-ups, each with key code 0. Use Key when the release
    // matters.
    std::vector<BMessage> burst;
    for (const std::string& one : utf8_characters(utf8))
        burst.push_back(key_message(B_KEY_DOWN, one.c_str(), 0, 0));
    PostAll(TargetOf(window), burst);
}

// As a window manager does, the size stays within the window's limits.
void HeadlessDisplay::UserResize(BWindow* window, float width, float height) {
    int32 id = native_window(window);
    {
        std::lock_guard<std::mutex> lock(fLock);
        if (Native* n = Find(id)) {
            // Limits count units while width is the bounds' right edge, one less: a maximum of 300
            // clamps width to 299, which ResizeWindow below receives as 300.
            width = std::clamp(width, float(n->limits[0] - 1), float(n->limits[1] - 1));
            height = std::clamp(height, float(n->limits[2] - 1), float(n->limits[3] - 1));
        }
    }
    // fLock must be released by now, since ResizeWindow takes it and std::mutex is not recursive.
    // The buffer changes before the message is posted, so the window reacts with its new size
    // already in place.
    ResizeWindow(id, pixel_of(width) + 1, pixel_of(height) + 1);
    BMessage m(B_WINDOW_RESIZED);
    m.AddFloat("width", width);
    m.AddFloat("height", height);
    Post(TargetOf(window), m);
}

void HeadlessDisplay::CloseBox(BWindow* window) {
    // This only asks: the native window remains until DestroyWindow is called for it.
    BMessage m(B_QUIT_REQUESTED);
    m.AddBool("be:close_box", true);
    Post(TargetOf(window), m);
}

void HeadlessDisplay::DropFiles(BWindow* window, BPoint where,
                                const std::vector<std::string>& paths) {
    BMessage m(B_SIMPLE_DATA);
    for (const std::string& path : paths) {
        entry_ref ref;
        // A path that gives no ref is left out. The message is posted even if no refs remain.
        if (get_ref_for_path(path.c_str(), &ref) == B_OK) m.AddRef("refs", &ref);
    }
    m.AddPoint("where", where);
    Post(TargetOf(window), m);
}

bool HeadlessDisplay::WaitIdle(bigtime_t timeout) {
    // Real time, whatever clock the test installed.
    bigtime_t end = real_time() + timeout;
    int calm = 0;
    while (real_time() < end) {
        bool idle = BLooper::AllIdle();
        calm = idle ? calm + 1 : 0;
        // One idle reading may fall between two pieces of work, so three in a row are required,
        // about a millisecond apart. Idle, idle, busy starts the count again from zero.
        if (calm >= 3) return true;
        real_snooze(1000);
    }
    return false;
}

bool HeadlessDisplay::IsShown(const BWindow* window) {
    std::lock_guard<std::mutex> lock(fLock);
    Native* n = Find(native_window(window));
    return n && n->shown;
}

BRect HeadlessDisplay::FrameOf(const BWindow* window) {
    std::lock_guard<std::mutex> lock(fLock);
    Native* n = Find(native_window(window));
    return n ? n->spec.frame : BRect();
}

std::string HeadlessDisplay::TitleOf(const BWindow* window) {
    std::lock_guard<std::mutex> lock(fLock);
    Native* n = Find(native_window(window));
    return n ? n->spec.title : std::string();
}

rgb_color HeadlessDisplay::PixelAt(const BWindow* window, int32 x, int32 y) {
    std::lock_guard<std::mutex> lock(fLock);
    Native* n = Find(native_window(window));
    // Alpha 0 marks a point outside or an unknown window. Pixels inside always report 255, so
    // black can be told from nothing.
    if (!n || x < 0 || y < 0 || x >= n->width || y >= n->height) return {0, 0, 0, 0};
    const uint8* p = &n->pixels[(size_t(y) * size_t(n->width) + size_t(x)) * 4];
    return {p[2], p[1], p[0], 255};
}

status_t HeadlessDisplay::SavePNG(const BWindow* window, const char* path) {
    std::vector<uint8> pixels;
    PixelBuffer buffer;
    {
        std::lock_guard<std::mutex> lock(fLock);
        Native* n = Find(native_window(window));
        if (!n) return B_BAD_VALUE;
        // Copied under the lock and encoded after it, so writing the file does not hold up windows
        // that are presenting. The buffer points into this local copy, which lives until WritePNG
        // returns.
        pixels = n->pixels;
        buffer.width = n->width;
        buffer.height = n->height;
    }
    buffer.bits = pixels.data();
    buffer.bytesPerRow = buffer.width * 4;
    buffer.space = B_RGB32;
    return path ? WritePNG(buffer, path) : B_BAD_VALUE;
}

bool HeadlessDisplay::CursorOf(const BWindow* window, CursorImage* cursor) {
    std::lock_guard<std::mutex> lock(fLock);
    Native* n = Find(native_window(window));
    // A null cursor argument is allowed, for a caller that only asks whether one is set.
    if (!n || !n->hasCursor) return false;
    if (cursor) *cursor = n->cursor;
    return true;
}

std::vector<BRect> HeadlessDisplay::LastPresented(const BWindow* window) {
    std::lock_guard<std::mutex> lock(fLock);
    Native* n = Find(native_window(window));
    return n ? n->lastPresented : std::vector<BRect>();
}

uint64 HeadlessDisplay::Native::Stacking() const {
    // Later tests override earlier ones, so a modal dialog ends in layer 3, not 2. The layer fills
    // the top 8 bits and order the rest: a floating window of order 5 is above a normal one of
    // order 900.
    uint64 layer = 0;
    if (spec.feel == B_FLOATING_APP_WINDOW_FEEL) layer = 1;
    if (spec.flags & B_DIALOG_WINDOW_) layer = 2;
    if (spec.feel == B_MODAL_APP_WINDOW_FEEL || spec.feel == B_MODAL_ALL_WINDOW_FEEL) layer = 3;
    if (spec.feel == B_FLOATING_ALL_WINDOW_FEEL) layer = 4;
    return layer << 56 | order;
}

int32 HeadlessDisplay::PresentCount(const BWindow* window) {
    std::lock_guard<std::mutex> lock(fLock);
    Native* n = Find(native_window(window));
    return n ? n->presents : 0;
}

BWindow* HeadlessDisplay::ShownWindow(const char* title) {
    // Only the token is kept from the search, and the window is looked up after fLock is released.
    // A null title matches windows whose title is empty.
    int32 token = 0;
    {
        std::lock_guard<std::mutex> lock(fLock);
        uint64 front = 0;
        for (auto& [id, n] : fWindows)
            if (n.shown && n.spec.title == (title ? title : "") && n.Stacking() >= front) {
                front = n.Stacking();
                token = n.spec.looperToken;
            }
    }
    // A shown window is complete: it was shown from its own thread after construction.
    return window_for_token(token);
}

std::vector<std::string> HeadlessDisplay::ShownTitles() {
    std::lock_guard<std::mutex> lock(fLock);
    std::vector<std::pair<uint64, std::string>> shown;
    for (auto& [id, n] : fWindows)
        if (n.shown) shown.emplace_back(n.Stacking(), n.spec.title);
    // Pairs sort by stacking value first, which puts the rearmost window at the start and the
    // front-most at the end.
    std::sort(shown.begin(), shown.end());
    std::vector<std::string> titles;
    for (auto& s : shown)
        titles.push_back(s.second);
    return titles;
}

} // namespace BPrivate
