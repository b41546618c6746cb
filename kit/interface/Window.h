// A window: a looper with its own thread, a tree of views and a native window of the
// display. The window composes what was invalidated into its 32-bit back buffer on its own
// thread and presents only the changed rectangles.
//
// Threads and locks:
// - The constructor starts the window's thread; it dispatches nothing until the window is
//   first shown (so a subclass is complete before any hook runs). Windows are created
//   hidden. Quit() from another thread needs the lock; the application quits every window
//   still running when it ends.
// - Every operation needs the window's lock (Lock/Unlock), except Show, Hide and the
//   BLooper posting operations, which take it themselves or need none. The lock is
//   re-entrant for its holder. Hooks run on the window's thread with the window locked.
// - Never wait for another window's lock while holding this one: post to it instead.
//
// Mouse: a press goes to the view under the pointer, and the moves and the release after it
// go to that view until every button is up. Keys go to the focus view; Ctrl+character
// (B_COMMAND_KEY) first looks for a shortcut. A floating window passes the Ctrl+keys it has
// no shortcut for, and F10, to the document window that last had the keyboard (unless a text
// field of its own has the keyboard), so the application's menus answer whichever of its
// windows is in front. While a modal window is
// shown, the other windows ignore the mouse and the keys. A window with B_AVOID_FOCUS never
// takes the keyboard when it is shown.
#pragma once

#include <atomic>
#include <mutex>
#include <string>
#include <vector>

#include "app/Looper.h"
#include "interface/InterfaceDefs.h"
#include "interface/NativeWindow.h"
#include "interface/Painter.h"
#include "support/Rect.h"

class BMenuBar;
class BScrollBar;
class BView;
class BWindow;
namespace BPrivate {
void keep_window_drawn(BWindow* window);
} // namespace BPrivate

class BWindow : public BLooper {
public:
    // frame: the content area in screen coordinates (Width() + 1 by Height() + 1 pixels).
    BWindow(BRect frame, const char* title, window_type type, uint32 flags,
            uint32 workspace = B_CURRENT_WORKSPACE);
    BWindow(BRect frame, const char* title, window_look look, window_feel feel, uint32 flags,
            uint32 workspace = B_CURRENT_WORKSPACE);
    // Deletes every view; the native window goes away. Use Quit(), not delete.
    ~BWindow() override;

    // Hooks.
    virtual void FrameResized(float newWidth, float newHeight) { (void)newWidth, (void)newHeight; }
    virtual void FrameMoved(BPoint newPosition) { (void)newPosition; }
    virtual void WindowActivated(bool active) { (void)active; }
    void MessageReceived(BMessage* message) override;
    void DispatchMessage(BMessage* message, BHandler* handler) override;
    void Quit() override;
    // Starts dispatching; the constructor has already started the thread.
    thread_id Run() override;

    // Shown when the hide count goes from 1 to 0: Show() lowers it, Hide() raises it, a new
    // window has 1. Any thread; they lock the window themselves.
    virtual void Show();
    virtual void Hide();
    bool IsHidden() const { return fHideLevel.load() > 0; }
    void Activate(bool active = true);
    bool IsActive() const { return fActive; }

    // Views.
    void AddChild(BView* child, BView* before = nullptr);
    bool RemoveChild(BView* child);
    int32 CountChildren() const;
    BView* ChildAt(int32 index) const;
    BView* FindView(const char* name) const;
    BView* FindView(BPoint where) const; // the deepest visible view at a window point
    BView* CurrentFocus() const { return fFocus; }

    // Geometry.
    BRect Bounds() const;
    BRect Frame() const { return fFrame; }
    void MoveTo(BPoint leftTop);
    void MoveTo(float x, float y) { MoveTo(BPoint(x, y)); }
    void MoveBy(float dx, float dy);
    void ResizeTo(float width, float height); // the new bounds' right and bottom
    void ResizeBy(float dw, float dh);
    void CenterOnScreen();
    void SetSizeLimits(float minWidth, float maxWidth, float minHeight, float maxHeight);
    void GetSizeLimits(float* minWidth, float* maxWidth, float* minHeight, float* maxHeight) const;
    BPoint ConvertToScreen(BPoint p) const;
    BPoint ConvertFromScreen(BPoint p) const;
    BRect ConvertToScreen(BRect r) const;
    BRect ConvertFromScreen(BRect r) const;

    void SetTitle(const char* title);
    const char* Title() const { return fTitle.c_str(); }
    window_look Look() const { return fLook; }
    window_feel Feel() const { return fFeel; }
    uint32 Flags() const { return fFlags; }
    window_type Type() const { return fType; }
    bool IsModal() const;
    bool IsFloating() const;
    // Buffer pixels each way to a pixel of the window's coordinates: the screen's scale when
    // the window was made (1–4). Views that draw at the screen's resolution make their
    // pictures this much larger (Bitmap.h).
    int32 Scale() const { return fScale; }

    // Ctrl+key (key compared without case; modifiers: extra ones besides B_COMMAND_KEY that
    // must be held) sends a copy of the message to the target (this window when null; a
    // handler of another looper is reached through a messenger). The window takes the
    // message. Adding a key again replaces the earlier shortcut.
    void AddShortcut(uint32 key, uint32 modifiers, BMessage* message, BHandler* target = nullptr);
    void RemoveShortcut(uint32 key, uint32 modifiers);
    bool HasShortcut(uint32 key, uint32 modifiers) const;

    // The menu bar F10 opens: the first one added to the window sets itself here, and unsets
    // itself when it leaves.
    void SetKeyMenuBar(BMenuBar* bar) { fKeyMenuBar = bar; }
    BMenuBar* KeyMenuBar() const { return fKeyMenuBar; }

    // Redraws what was invalidated and shows what was drawn. On the window's thread (the
    // calling thread holds the lock); from another thread it only posts a redraw.
    void UpdateIfNeeded();
    void Sync() { UpdateIfNeeded(); }
    void Flush() { UpdateIfNeeded(); }

    // The newest pointer state known to the window, in window coordinates.
    BPoint PointerPosition() const { return fMouse; }
    uint32 PointerButtons() const { return fButtons; }

private:
    friend class BView;
    friend class BScrollBar;
    friend int32 BPrivate::native_window(const BWindow*);
    void Init(BRect frame, const char* title, window_look look, window_feel feel, uint32 flags);
    // Requests from views (window locked).
    void InvalidateRect(BRect windowRect); // any thread: under the dirty lock
    void PaintedRect(BRect windowRect);
    void PostUpdate();
    void ViewRemoved(BView* view);
    void SetCursorFor(BView* view);
    void TakePointerFromQueue();
    BPrivate::PixelBuffer BackBuffer();
    void Compose();
    void Present();
    void ResizeBackBuffer();
    void Resized(float width, float height, bool tellDisplay);
    // The window's own handling of what the display posts; false: the looper dispatches it.
    bool HandleOwn(BMessage* message);
    void HandleUpdate(BMessage* message, BHandler* handler);
    void HandleMouse(BMessage* message);
    void HandleKey(BMessage* message);
    void HandleWheel(BMessage* message);
    void HandleResized(BMessage* message);
    void HandleMoved(BMessage* message);
    void HandleActivated(BMessage* message);
    void HandleDrop(BMessage* message);
    // Scroll bars take the wheel turned over the view they scroll: each adds itself while it
    // is in the window. False when none scrolls view in the wheel's direction.
    void AddWheelBar(BScrollBar* bar);
    void RemoveWheelBar(BScrollBar* bar);
    bool WheelToScrollBar(const BView* view, BMessage* message);
    bool HandleShortcut(BMessage* message);
    bool ForwardKey(BMessage* message);
    bool IsDocument() const;
    void NoteDocument();
    void DispatchWhileBlocked();
    friend void BPrivate::keep_window_drawn(BWindow*);
    void DeliverMouse(BMessage* message, BView* view, BPoint where);
    void ShowNow();
    // Whether the calling thread may change the window's views now: it holds the lock, is
    // the window's own thread, or the window has not begun (or has ended) dispatching.
    bool MayChangeViews() const;

    struct Shortcut {
        uint32 key, modifiers;
        BMessage* message;
        int32 targetHandler; // handler token; 0: this window
    };

    std::string fTitle;
    window_type fType = B_UNTYPED_WINDOW;
    window_look fLook = B_TITLED_WINDOW_LOOK;
    window_feel fFeel = B_NORMAL_WINDOW_FEEL;
    uint32 fFlags = 0;
    BRect fFrame;
    float fMinW = 0, fMaxW = 32768, fMinH = 0, fMaxH = 32768;
    std::atomic<int32> fHideLevel{1};
    bool fShownOnce = false;
    std::atomic<bool> fDispatching{false}; // from the first Show (or Run) until deletion
    bool fActive = false;
    int32 fNative = 0;

    BView* fTop; // the root of the view tree, as big as the window
    BView* fFocus = nullptr;
    BView* fMouseView = nullptr;   // holds the mouse while buttons are down
    BView* fPointerView = nullptr; // under the pointer, for transits and cursors
    BPoint fMouse;
    uint32 fButtons = 0;

    std::vector<uint8> fBack;
    int32 fBackW = 0, fBackH = 0; // buffer pixels: the window's size times fScale
    int32 fScale = 1;
    std::mutex fDirtyLock;     // guards fDirty and fUpdatePosted (taken by any thread)
    std::vector<BRect> fDirty; // window pixels, to redraw
    bool fUpdatePosted = false;
    std::vector<BRect> fPainted; // window pixels, drawn but not yet presented
    bool fComposing = false;
    std::vector<BRect> fComposeClip; // window pixels being redrawn
    bool fPointerInside = false;     // the captured view had the pointer at the last move
    std::vector<Shortcut> fShortcuts;
    BMenuBar* fKeyMenuBar = nullptr;
    std::vector<BScrollBar*> fWheelBars;
};

namespace BPrivate {
// The number of modal windows shown now.
int32 modal_windows_shown();
// The window whose thread is the calling thread, or null.
BWindow* window_of_this_thread();
// The document window that last had the keyboard (not a floating window, a dialog or a
// menu): its looper token and its frame on the screen. False when there is none. Any thread.
bool document_window(int32* token, BRect* frame);
// For a window's thread that waits for a modal window (an alert) inside a handler: carries
// out the window's redraws, moves and resizes queued meanwhile, and the input it ignores
// while the modal window is up, so the window never shows stale pixels. The caller holds
// the window's lock.
void keep_window_drawn(BWindow* window);
} // namespace BPrivate
