/*
 * Runs a window as a looper with its own thread, a tree of views under one top view, and a back
 * buffer that the views are painted into. Invalidated areas collect in fDirty under fDirtyLock and
 * cause one posted update; on the window's thread Compose then paints them and Present hands the
 * painted areas to the display. Messages enter through DispatchMessage, and input goes on to a
 * view chosen by pointer, mouse capture or focus, with shortcuts tried before the focus view. Init
 * starts the thread with dispatching held, and the first Show or a Run lets it go. Windows share
 * two things: the count of modal windows shown and a record of the last document window.
 */
#include "interface/Window.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>

#include "app/AppDefs.h"
#include "app/Application.h"
#include "app/Message.h"
#include "app/Messenger.h"
#include "app/Registry.h"
#include "backends/Display.h"
#include "interface/ControlLook.h"
#include "interface/Cursor.h"
#include "interface/MenuBar.h"
#include "interface/ScrollBar.h"
#include "interface/TextControl.h"
#include "interface/View.h"
#include "interface/WindowPrivate.h"

using BPrivate::pixel_of;

namespace {

// Modal windows now shown. Show adds one and Hide, Quit or the destructor takes it away; while it
// is above zero, windows that are not modal ignore presses and keys.
std::atomic<int32> gModalShown{0};
// Set at each dispatch, so it stays null on a thread that has dispatched nothing for a window.
thread_local BWindow* tWindow = nullptr;
// The document window that last had the keyboard: where floating windows send shortcuts, and
// what alerts are centred on.
std::mutex gDocumentLock;
// A token rather than a pointer, so document_window can test whether the window still exists; 0
// means none.
int32 gDocumentToken = 0;
BRect gDocumentFrame;
constexpr int32 kMaxSide = 16384; // a bigger back buffer is a mistake, not a window

// Keeps the dirty list short: rectangles that touch are merged.
void add_rect(std::vector<BRect>& list, BRect r) {
    if (!r.IsValid()) return;
    // Merging can make r reach rectangles that were already passed over, so the scan starts again
    // after each merge. With 0..9 and 20..29 in the list, adding 10..19 first gives 0..19 and on
    // the next pass 0..29. It ends because each merge takes one entry out.
    for (;;) {
        bool merged = false;
        for (auto it = list.begin(); it != list.end(); ++it) {
            // Grown by one pixel so that rectangles lying side by side merge as well: 0..9 becomes
            // -1..10, which meets 10..19.
            BRect grown = it->InsetByCopy(-1, -1);
            if (grown.Intersects(r)) {
                r = r | *it;
                list.erase(it);
                merged = true;
                break;
            }
        }
        if (!merged) break;
    }
    list.push_back(r);
    // Past 16 entries the list becomes one bounding box: more area may be repainted, but the list
    // stays short to search and to walk.
    if (list.size() > 16) {
        BRect all;
        for (const BRect& each : list)
            all = all | each;
        list.assign(1, all);
    }
}

window_look look_of(window_type type) {
    switch (type) {
    case B_DOCUMENT_WINDOW:
        return B_DOCUMENT_WINDOW_LOOK;
    case B_MODAL_WINDOW:
        return B_MODAL_WINDOW_LOOK;
    case B_BORDERED_WINDOW:
        return B_BORDERED_WINDOW_LOOK;
    case B_FLOATING_WINDOW:
        return B_FLOATING_WINDOW_LOOK;
    default:
        return B_TITLED_WINDOW_LOOK;
    }
}

// A bordered window gets the normal feel here; IsDocument tells it apart by its look.
window_feel feel_of(window_type type) {
    switch (type) {
    case B_MODAL_WINDOW:
        return B_MODAL_APP_WINDOW_FEEL;
    case B_FLOATING_WINDOW:
        return B_FLOATING_APP_WINDOW_FEEL;
    default:
        return B_NORMAL_WINDOW_FEEL;
    }
}

} // namespace

int32 BPrivate::native_window(const BWindow* window) {
    return window ? window->fNative : 0;
}
// Gives null when the token belongs to no handler or to a looper that is not a window. The
// registry lock covers only the lookup and the cast, so the caller must know that the window stays
// alive while it uses the pointer.
BWindow* BPrivate::window_for_token(int32 looperToken) {
    std::lock_guard<std::mutex> registry(registry_lock());
    return dynamic_cast<BWindow*>(handler_for_token(looperToken));
}
int32 BPrivate::modal_windows_shown() {
    return gModalShown.load();
}
BWindow* BPrivate::window_of_this_thread() {
    return tWindow;
}

// Either argument may be null. On false neither is written, so callers must not read them then.
bool BPrivate::document_window(int32* token, BRect* frame) {
    std::lock_guard<std::mutex> lock(gDocumentLock);
    if (!gDocumentToken || !BHandler::IsValid(gDocumentToken)) return false;
    if (token) *token = gDocumentToken;
    if (frame) *frame = gDocumentFrame;
    return true;
}

// Does nothing on a thread other than the window's own, since only that thread may take messages
// from its queue and paint here.
void BPrivate::keep_window_drawn(BWindow* window) {
    if (window && window->IsLooperThread()) window->DispatchWhileBlocked();
}

BWindow::BWindow(BRect frame, const char* title, window_type type, uint32 flags, uint32)
    : BLooper(title), fType(type) {
    Init(frame, title, look_of(type), feel_of(type), flags);
}

BWindow::BWindow(BRect frame, const char* title, window_look look, window_feel feel, uint32 flags,
                 uint32)
    : BLooper(title) {
    Init(frame, title, look, feel, flags);
}

void BWindow::Init(BRect frame, const char* title, window_look look, window_feel feel,
                   uint32 flags) {
    fTitle = title ? title : "";
    fLook = look;
    fFeel = feel;
    fFlags = flags;
    // An invalid frame shrinks to its top-left corner. Width 0 still covers one pixel, so the
    // window never starts out empty.
    if (!frame.IsValid()) frame = BRect(frame.left, frame.top, frame.left, frame.top);
    fFrame = frame;
    // Buffer pixels per window unit, from 1 to 4. It must be set before ResizeBackBuffer, which
    // divides and multiplies by it.
    fScale = std::clamp(BPrivate::display()->Scale(), 1, 4);
    ResizeBackBuffer();
    // The top view has no B_WILL_DRAW flag, so Compose paints its background but does not call its
    // Draw.
    fTop = new BView(Bounds(), "top view", B_FOLLOW_ALL, 0);
    fTop->SetViewColor(BPrivate::ControlLook::kPanel);
    fTop->AttachTo(this, nullptr);

    BPrivate::NativeWindowSpec spec;
    spec.frame = fFrame;
    spec.title = fTitle;
    spec.look = fLook;
    spec.feel = fFeel;
    spec.flags = fFlags;
    spec.looperToken = Token();
    fNative = BPrivate::display()->CreateWindow(spec);
    // The thread runs from now on, but dispatches nothing until the first Show.
    SetDispatchHeld(true);
    // Called with its class name because BWindow::Run starts no thread; it only lets the held one
    // dispatch.
    BLooper::Run();
}

BWindow::~BWindow() {
    fDispatching = false; // the views go away on whichever thread deletes the window
    // Quit leaves the hide level at 1 or more, so a modal window that went through it is not
    // counted down a second time here.
    if (fHideLevel.load() <= 0 && IsModal()) --gModalShown;
    {
        std::lock_guard<std::mutex> lock(gDocumentLock);
        if (gDocumentToken == Token()) gDocumentToken = 0;
    }
    // The detach hooks run while the tree is still whole. The window's pointers into the tree are
    // cleared next, before the views they point to are deleted.
    fTop->CallDetached();
    fFocus = fMouseView = fPointerView = nullptr;
    delete fTop;
    fTop = nullptr;
    // The display may already be closed at this point; then there is no native window left to
    // destroy.
    if (BPrivate::Display* display = BPrivate::display_if_open()) display->DestroyWindow(fNative);
    // The window owns the shortcut messages from AddShortcut on.
    for (Shortcut& s : fShortcuts)
        delete s.message;
}

// The thread has been running since Init, so this only releases it and returns its id.
thread_id BWindow::Run() {
    fDispatching = true;
    SetDispatchHeld(false);
    return Thread();
}

void BWindow::Quit() {
    // A window still on screen is hidden first, so it disappears and stops blocking other windows
    // before the looper quits.
    if (fHideLevel.load() <= 0) {
        if (IsModal()) --gModalShown;
        fHideLevel = 1;
        if (auto* display = BPrivate::display_if_open()) display->ShowWindow(fNative, false);
    }
    // A window that was never shown still has its dispatching held from Init.
    SetDispatchHeld(false);
    BLooper::Quit();
}

bool BWindow::IsModal() const {
    return fFeel == B_MODAL_APP_WINDOW_FEEL || fFeel == B_MODAL_ALL_WINDOW_FEEL;
}

bool BWindow::IsFloating() const {
    return fFeel == B_FLOATING_APP_WINDOW_FEEL || fFeel == B_FLOATING_ALL_WINDOW_FEEL;
}

// A window the user works in: not floating, modal, a dialog, a menu or one that avoids the
// keyboard.
bool BWindow::IsDocument() const {
    return fFeel == B_NORMAL_WINDOW_FEEL && !(fFlags & (B_DIALOG_WINDOW_ | B_AVOID_FOCUS)) &&
           fLook != B_NO_BORDER_WINDOW_LOOK && fLook != B_BORDERED_WINDOW_LOOK;
}

// Called when the window gets the keyboard, moves or is resized.
void BWindow::NoteDocument() {
    if (!IsDocument()) return;
    std::lock_guard<std::mutex> lock(gDocumentLock);
    // A background document that moves or is resized must not take the place of the one the user
    // last worked in. So the record changes only when this window is active, when there is no
    // record yet, or when the record is already its own.
    if (fActive || gDocumentToken == 0 || gDocumentToken == Token()) {
        gDocumentToken = Token();
        gDocumentFrame = fFrame;
    }
}

// ---- showing

void BWindow::Show() {
    Lock();
    // Show and Hide are counted, and only the step to 0 shows the window: at level 2 it takes two
    // calls. Extra calls count too, so at level -1 it takes two Hides to hide it.
    if (--fHideLevel == 0) {
        if (IsModal()) ++gModalShown;
        InvalidateRect(Bounds());
        // Posted, so that ShowNow runs on the window's thread, whichever thread called Show.
        PostMessage(B_WINDOW_SHOW_);
        // Set before dispatching is released: from here on MayChangeViews asks for the lock, and
        // the thread must not start while unlocked changes are still allowed.
        fDispatching = true;
        SetDispatchHeld(false);
    }
    Unlock();
}

void BWindow::Hide() {
    Lock();
    if (++fHideLevel == 1) {
        if (IsModal()) --gModalShown;
        // The capture is dropped because the release may never arrive at a hidden window;
        // otherwise the old view would still hold the mouse after the next Show.
        fMouseView = nullptr;
        fButtons = 0;
        BPrivate::display()->ShowWindow(fNative, false);
    }
    Unlock();
}

void BWindow::ShowNow() {
    // The window may have been hidden again between the post in Show and this call.
    if (IsHidden()) return;
    // Painted before it is shown, so the window appears with its contents already in place.
    UpdateIfNeeded();
    BPrivate::display()->ShowWindow(fNative, true);
    fShownOnce = true;
    if (!(fFlags & B_AVOID_FOCUS)) Activate(true);
}

// Three cases allow it: the window does not dispatch yet (or is being destroyed), it is locked, or
// the caller is its own thread.
bool BWindow::MayChangeViews() const {
    return !fDispatching.load() || IsLocked() || IsLooperThread();
}

void BWindow::Activate(bool active) {
    if (!active || IsHidden()) return;
    BPrivate::display()->ActivateWindow(fNative);
    // Recorded at once and without the tests in NoteDocument, because fActive only becomes true
    // when the display reports the activation.
    if (IsDocument()) {
        std::lock_guard<std::mutex> lock(gDocumentLock);
        gDocumentToken = Token();
        gDocumentFrame = fFrame;
    }
}

// ---- views

void BWindow::AddChild(BView* child, BView* before) {
    fTop->AddChild(child, before);
}
bool BWindow::RemoveChild(BView* child) {
    return fTop->RemoveChild(child);
}
int32 BWindow::CountChildren() const {
    return fTop->CountChildren();
}
BView* BWindow::ChildAt(int32 index) const {
    return fTop->ChildAt(index);
}

BView* BWindow::FindView(const char* name) const {
    // Starts at the top view's children, so the internal top view cannot be found by its name.
    for (BView* child : fTop->fChildren)
        if (BView* found = child->FindView(name)) return found;
    return nullptr;
}

BView* BWindow::FindView(BPoint where) const {
    BView* view = fTop->ViewAt(BPoint(float(pixel_of(where.x)), float(pixel_of(where.y))));
    // Null also where only the top view lies under the point; HandleMouse puts the top view back
    // in, while wheel and drop treat it as no view.
    return view == fTop ? nullptr : view;
}

// Clears every pointer the window keeps to a view that leaves it (or is hidden).
void BWindow::ViewRemoved(BView* view) {
    // Walks from the kept pointer up through its parents, so removing a container also clears
    // pointers to views deep inside it. The parent links must therefore still be intact when this
    // is called. A null pointer counts as not inside.
    auto inside = [view](BView* v) {
        for (; v; v = v->fParent)
            if (v == view) return true;
        return false;
    };
    if (inside(fFocus)) fFocus = nullptr;
    if (inside(fMouseView)) fMouseView = nullptr;
    if (inside(fPointerView)) fPointerView = nullptr;
    if (inside(fKeyMenuBar)) fKeyMenuBar = nullptr;
    fWheelBars.erase(std::remove_if(fWheelBars.begin(), fWheelBars.end(), inside),
                     fWheelBars.end());
}

// ---- geometry

BRect BWindow::Bounds() const {
    return BRect(0, 0, fFrame.Width(), fFrame.Height());
}

void BWindow::MoveTo(BPoint leftTop) {
    if (leftTop == fFrame.LeftTop()) return;
    // The frame changes before the display is told. When the display then reports the same
    // position, HandleMoved sees no difference and FrameMoved is not called twice.
    fFrame.OffsetTo(leftTop);
    BPrivate::display()->MoveWindow(fNative, leftTop);
    NoteDocument();
    FrameMoved(leftTop);
}

void BWindow::MoveBy(float dx, float dy) {
    MoveTo(fFrame.LeftTop() + BPoint(dx, dy));
}

void BWindow::ResizeTo(float width, float height) {
    width = std::clamp(width, fMinW, fMaxW);
    height = std::clamp(height, fMinH, fMaxH);
    Resized(width, height, true);
}

void BWindow::ResizeBy(float dw, float dh) {
    ResizeTo(fFrame.Width() + dw, fFrame.Height() + dh);
}

void BWindow::CenterOnScreen() {
    // Rounded down to keep whole pixels: a screen width of 1919 and a window width of 400 give
    // 759.5, so the left edge is 759.
    BRect screen = BPrivate::display()->ScreenFrame();
    MoveTo(std::floor((screen.Width() - fFrame.Width()) / 2),
           std::floor((screen.Height() - fFrame.Height()) / 2));
}

void BWindow::SetSizeLimits(float minWidth, float maxWidth, float minHeight, float maxHeight) {
    // Each minimum is at least 0 and each maximum at least its minimum, which the std::clamp calls
    // in ResizeTo and HandleResized require. The current frame is left alone until the next
    // resize.
    fMinW = std::max(0.0f, minWidth);
    fMaxW = std::max(fMinW, maxWidth);
    fMinH = std::max(0.0f, minHeight);
    fMaxH = std::max(fMinH, maxHeight);
    // Widths count from the first pixel to the last, while the display wants a number of pixels: a
    // minimum width of 99 is passed as 100.
    BPrivate::display()->SetSizeLimits(fNative, pixel_of(fMinW) + 1, pixel_of(fMaxW) + 1,
                                       pixel_of(fMinH) + 1, pixel_of(fMaxH) + 1);
}

void BWindow::GetSizeLimits(float* minWidth, float* maxWidth, float* minHeight,
                            float* maxHeight) const {
    if (minWidth) *minWidth = fMinW;
    if (maxWidth) *maxWidth = fMaxW;
    if (minHeight) *minHeight = fMinH;
    if (maxHeight) *maxHeight = fMaxH;
}

BPoint BWindow::ConvertToScreen(BPoint p) const {
    return p + fFrame.LeftTop();
}
BPoint BWindow::ConvertFromScreen(BPoint p) const {
    return p - fFrame.LeftTop();
}
BRect BWindow::ConvertToScreen(BRect r) const {
    return r.OffsetByCopy(fFrame.left, fFrame.top);
}
BRect BWindow::ConvertFromScreen(BRect r) const {
    return r.OffsetByCopy(-fFrame.left, -fFrame.top);
}

void BWindow::SetTitle(const char* title) {
    fTitle = title ? title : "";
    SetName(fTitle.c_str());
    BPrivate::display()->SetTitle(fNative, fTitle.c_str());
}

// Both ways of resizing end here: from the program, with tellDisplay true, and from the display's
// own message, with it false, since the display already has that size.
void BWindow::Resized(float width, float height, bool tellDisplay) {
    float dw = width - fFrame.Width(), dh = height - fFrame.Height();
    // Also ends the round trip: when the display reports a size that ResizeTo has just set,
    // nothing is left to do.
    if (dw == 0 && dh == 0) return;
    fFrame.right = fFrame.left + width;
    fFrame.bottom = fFrame.top + height;
    ResizeBackBuffer();
    if (tellDisplay) BPrivate::display()->ResizeWindow(fNative, fBackW / fScale, fBackH / fScale);
    // The top view passes the new size on to its children according to their resizing modes. This
    // comes after the buffer has its new size, so anything drawn on the way has the right target.
    fTop->ResizeTo(width, height);
    {
        std::lock_guard<std::mutex> lock(fDirtyLock);
        // Rectangles gathered for the old size are dropped, both here and in fPainted, because the
        // whole window is invalidated just below.
        fDirty.clear();
    }
    fPainted.clear();
    InvalidateRect(Bounds());
    NoteDocument();
    FrameResized(width, height);
}

void BWindow::ResizeBackBuffer() {
    // At least one pixel and at most kMaxSide buffer pixels a side. At scale 2 a width of 399
    // gives 400 * 2 = 800, and more than 8192 units are cut to 16384 buffer pixels.
    int32 w = std::clamp(pixel_of(fFrame.Width()) + 1, 1, kMaxSide / fScale) * fScale;
    int32 h = std::clamp(pixel_of(fFrame.Height()) + 1, 1, kMaxSide / fScale) * fScale;
    if (w == fBackW && h == fBackH) return;
    fBackW = w;
    fBackH = h;
    fBack.assign(size_t(w) * size_t(h) * 4, 0);
    // The pixels may have moved in memory, so the painters that views keep must be set up again
    // before they draw.
    BPrivate::geometry_changed();
}

// The result borrows the window's memory: it holds only until ResizeBackBuffer next changes the
// size.
BPrivate::PixelBuffer BWindow::BackBuffer() {
    BPrivate::PixelBuffer buffer;
    buffer.bits = fBack.data();
    buffer.width = fBackW;
    buffer.height = fBackH;
    buffer.bytesPerRow = fBackW * 4;
    buffer.space = B_RGB32;
    return buffer;
}

// ---- redrawing

void BWindow::InvalidateRect(BRect r) {
    // Clipped to the window in unscaled units: a buffer 800 wide at scale 2 ends at 399. An area
    // wholly outside is dropped and posts nothing.
    r = r & BRect(0, 0, float(fBackW / fScale - 1), float(fBackH / fScale - 1));
    if (!r.IsValid()) return;
    {
        std::lock_guard<std::mutex> lock(fDirtyLock);
        add_rect(fDirty, r);
    }
    // Called after the block above has released fDirtyLock, which PostUpdate takes again; a
    // std::mutex cannot be locked twice by one thread.
    PostUpdate();
}

void BWindow::PaintedRect(BRect r) {
    // Unlike fDirty, this list is not guarded by fDirtyLock; it relies on the window's lock, which
    // drawing needs anyway.
    add_rect(fPainted, r);
    // Also on the window's own thread: what a hook drew outside Draw is shown once the
    // current message is done, not at some later redraw.
    PostUpdate();
}

void BWindow::PostUpdate() {
    {
        std::lock_guard<std::mutex> lock(fDirtyLock);
        // One update message waits at a time, however many areas are invalidated. Compose clears
        // the flag when it takes the list.
        if (fUpdatePosted) return;
        fUpdatePosted = true;
    }
    // If the post fails, the flag is taken back; otherwise later invalidations would wait for a
    // message that never comes.
    if (PostMessage(B_VIEW_UPDATE_) != B_OK) {
        std::lock_guard<std::mutex> lock(fDirtyLock);
        fUpdatePosted = false;
    }
}

void BWindow::UpdateIfNeeded() {
    if (!IsLooperThread()) {
        PostUpdate();
        return;
    }
    Compose();
    Present();
}

// Paints every view that meets the dirty area, parents before children, into the back
// buffer; the painted area is presented afterwards.
void BWindow::Compose() {
    // While hidden, the dirty list and the posted flag stay as they are, and ShowNow composes them
    // later. The second test keeps a Draw hook that asks for an update from starting another
    // compose inside this one.
    if (IsHidden() || fComposing) return;
    std::vector<BRect> dirty;
    {
        std::lock_guard<std::mutex> lock(fDirtyLock);
        // Taken in one step under the lock, so areas invalidated while painting go into a fresh
        // list and post a new update.
        dirty.swap(fDirty);
        fUpdatePosted = false;
    }
    if (dirty.empty()) return;
    fComposing = true;
    fComposeClip = dirty;
    // A painter kept by a view carries its clip, so painters are marked out of date both when the
    // compose clip is set and when it is cleared.
    BPrivate::geometry_changed();
    struct Walk {
        BWindow* window;
        void operator()(BView* view) {
            BRect visible = view->VisibleTargetRect();
            // A view's visible area is already clipped by its ancestors, so when nothing of it
            // shows, its children can be skipped too.
            if (!visible.IsValid()) return;
            // Draw gets one box around all dirty parts of the view: dirty 0..9 and 90..99 in a
            // view spanning 0..99 give 0..99.
            BRect update;
            for (const BRect& r : window->fComposeClip)
                update = update | (r & visible);
            if (!update.IsValid()) return;
            if (BPrivate::Painter* painter = view->BeginPaint()) {
                view->PaintBackground(*painter);
                if (view->Flags() & B_WILL_DRAW) {
                    // From window to view coordinates: with the view's origin at (30, 40), the
                    // update (30, 40, 49, 59) reaches Draw as (0, 0, 19, 19).
                    BPoint origin = view->TargetOrigin();
                    view->Draw(update.OffsetByCopy(-origin.x, -origin.y));
                }
            }
            // Walked by index with the size read each time, because a Draw hook may change the
            // child list and leave an iterator dangling.
            for (size_t i = 0; i < view->fChildren.size(); ++i)
                (*this)(view->fChildren[i]);
        }
    };
    Walk{this}(fTop);
    fComposing = false;
    fComposeClip.clear();
    BPrivate::geometry_changed();
    for (const BRect& r : dirty)
        add_rect(fPainted, r);
}

void BWindow::Present() {
    if (fPainted.empty()) return;
    std::vector<BRect> rects;
    rects.swap(fPainted);
    // The list taken above may be lost here, since the next Show invalidates the whole window.
    if (IsHidden()) return;
    // The display is given buffer pixels.
    if (fScale > 1)
        for (BRect& r : rects)
            r = BRect(r.left * float(fScale), r.top * float(fScale),
                      r.right * float(fScale) + float(fScale - 1),
                      r.bottom * float(fScale) + float(fScale - 1));
    // A scaled rectangle must cover the last unit's full block of pixels: at scale 2, 10..19 has
    // become 20..39, where the right edge is 19 * 2 + 1.
    BPrivate::display()->Present(fNative, BackBuffer(), rects.data(), int32(rects.size()));
}

// ---- messages

void BWindow::DispatchMessage(BMessage* message, BHandler* handler) {
    tWindow = this;
    // Tested before the handler, since an update may be addressed to a view. The window's own
    // handlers below see only messages addressed to the window itself.
    if (message->what == B_VIEW_UPDATE_) return HandleUpdate(message, handler);
    if (message->what == B_WINDOW_SHOW_) return ShowNow();
    if (handler == this && HandleOwn(message)) return;
    BLooper::DispatchMessage(message, handler);
}

bool BWindow::HandleOwn(BMessage* message) {
    // The close box of a window that has none does nothing; other quit requests are the
    // looper's.
    if (message->what == B_QUIT_REQUESTED)
        return message->GetBool("be:close_box", false) && (fFlags & B_NOT_CLOSABLE);
    static const struct {
        uint32 what;
        void (BWindow::*handle)(BMessage*);
    } kHandlers[] = {
        {B_MOUSE_DOWN, &BWindow::HandleMouse},
        {B_MOUSE_UP, &BWindow::HandleMouse},
        {B_MOUSE_MOVED, &BWindow::HandleMouse},
        {B_MOUSE_EXITED_, &BWindow::HandleMouse},
        {B_KEY_DOWN, &BWindow::HandleKey},
        {B_KEY_UP, &BWindow::HandleKey},
        {B_MOUSE_WHEEL_CHANGED, &BWindow::HandleWheel},
        {B_WINDOW_RESIZED, &BWindow::HandleResized},
        {B_WINDOW_MOVED, &BWindow::HandleMoved},
        {B_WINDOW_ACTIVATED, &BWindow::HandleActivated},
        {B_SIMPLE_DATA, &BWindow::HandleDrop},
    };
    for (const auto& h : kHandlers) {
        if (h.what != message->what) continue;
        (this->*h.handle)(message);
        // Counts as handled even if the handler chose to ignore the message, so blocked input does
        // not go on to the looper.
        return true;
    }
    return false;
}

// A redraw for a view (posted from another thread) invalidates it; one for the window draws.
void BWindow::HandleUpdate(BMessage* message, BHandler* handler) {
    if (handler == this) return UpdateIfNeeded();
    BRect r;
    if (auto* view = dynamic_cast<BView*>(handler); view && message->FindRect("rect", &r) == B_OK)
        view->Invalidate(r);
}

void BWindow::HandleWheel(BMessage* message) {
    // Uses the last known pointer position, not one from the wheel message.
    BView* under = FindView(fMouse);
    if (!under) return;
    // Shift turns a plain wheel sideways, as on every Linux desktop.
    float dy = message->GetFloat("be:wheel_delta_y", 0);
    if ((message->GetInt32("modifiers", 0) & B_SHIFT_KEY) &&
        message->GetFloat("be:wheel_delta_x", 0) == 0 && dy != 0) {
        // The change is made in a copy: a delta of 3 downwards becomes x = 3, y = 0, and the
        // original message stays as it was.
        BMessage sideways(*message);
        sideways.RemoveName("be:wheel_delta_x");
        sideways.RemoveName("be:wheel_delta_y");
        sideways.AddFloat("be:wheel_delta_x", dy);
        sideways.AddFloat("be:wheel_delta_y", 0);
        return under->MessageReceived(&sideways);
    }
    under->MessageReceived(message);
}

void BWindow::HandleResized(BMessage* message) {
    float w, h;
    if (message->FindFloat("width", &w) == B_OK && message->FindFloat("height", &h) == B_OK)
        Resized(std::clamp(w, fMinW, fMaxW), std::clamp(h, fMinH, fMaxH), false);
}

void BWindow::HandleMoved(BMessage* message) {
    BPoint where;
    if (message->FindPoint("where", &where) != B_OK || where == fFrame.LeftTop()) return;
    fFrame.OffsetTo(where);
    NoteDocument();
    FrameMoved(where);
}

void BWindow::HandleActivated(BMessage* message) {
    bool active = message->GetBool("active", false);
    if (active == fActive) return;
    fActive = active;
    // Must follow the change of fActive, which NoteDocument tests.
    if (active) NoteDocument();
    WindowActivated(active);
    struct Tell {
        bool active;
        void operator()(BView* v) {
            v->WindowActivated(active);
            for (BView* c : v->fChildren)
                (*this)(c);
        }
    };
    // The window's hook has run first; now the views are told, parents before children, leaving
    // out the top view.
    for (BView* c : fTop->fChildren)
        Tell{active}(c);
}

// A drop goes to the view under it, else to the window.
void BWindow::HandleDrop(BMessage* message) {
    BPoint where;
    BView* view = message->FindPoint("where", &where) == B_OK ? FindView(where) : nullptr;
    if (view)
        view->MessageReceived(message);
    else
        MessageReceived(message);
}

void BWindow::AddWheelBar(BScrollBar* bar) {
    if (std::find(fWheelBars.begin(), fWheelBars.end(), bar) == fWheelBars.end())
        fWheelBars.push_back(bar);
}

void BWindow::RemoveWheelBar(BScrollBar* bar) {
    fWheelBars.erase(std::remove(fWheelBars.begin(), fWheelBars.end(), bar), fWheelBars.end());
}

bool BWindow::WheelToScrollBar(const BView* view, BMessage* message) {
    float dy = 0, dx = 0;
    message->FindFloat("be:wheel_delta_y", &dy);
    message->FindFloat("be:wheel_delta_x", &dx);
    for (BScrollBar* bar : fWheelBars) {
        // The first bar that scrolls this view along an axis with movement takes the whole
        // message. A missing delta counts as 0, so a purely vertical turn passes over horizontal
        // bars. False leaves the caller free to use the wheel otherwise.
        if (bar->Target() != view || (bar->Orientation() == B_VERTICAL ? dy : dx) == 0) continue;
        bar->MessageReceived(message);
        return true;
    }
    return false;
}

void BWindow::MessageReceived(BMessage* message) {
    // Files dropped where no view wants them are opened by the application.
    if (message->what == B_SIMPLE_DATA && be_app && message->HasField("refs")) {
        BMessage refs(*message);
        refs.what = B_REFS_RECEIVED;
        be_app_messenger.SendMessage(&refs);
        return;
    }
    BLooper::MessageReceived(message);
}

// Only presses and releases come through here; moves need a transit, which HandleMouse works out.
void BWindow::DeliverMouse(BMessage* message, BView* view, BPoint where) {
    BPoint local = view->ConvertFromWindow(where);
    switch (message->what) {
    case B_MOUSE_DOWN:
        view->MouseDown(local);
        break;
    case B_MOUSE_UP:
        view->MouseUp(local);
        break;
    default:
        break;
    }
}

// States: no button held (events go to the view under the pointer, transits follow the
// pointer) and captured (after a press: everything goes to the pressed view until every
// button is up; it sees B_OUTSIDE_VIEW while the pointer is away from it).
void BWindow::HandleMouse(BMessage* message) {
    BPoint where;
    message->FindPoint("where", &where);
    int32 buttons = message->GetInt32("buttons", 0);
    // A modal window anywhere in the program blocks this one, unless it is modal itself. Moves are
    // still delivered.
    bool blocked = BPrivate::modal_windows_shown() > 0 && !IsModal();
    if (message->what == B_MOUSE_EXITED_) {
        // With a view holding the mouse, leaving the window is no exit: the capture goes on.
        // Otherwise the view last under the pointer is told, with the last known position.
        if (!fMouseView && fPointerView) {
            BView* was = fPointerView;
            fPointerView = nullptr;
            was->MouseMoved(was->ConvertFromWindow(fMouse), B_EXITED_VIEW, nullptr);
        }
        return;
    }
    fMouse = where;
    fButtons = uint32(buttons);
    BView* under = FindView(where);
    if (!under) under = fTop;
    switch (message->what) {
    case B_MOUSE_DOWN: {
        if (blocked) return;
        // A second button pressed during a capture goes to the view that already holds the mouse,
        // even when the pointer is elsewhere.
        BView* target = fMouseView ? fMouseView : under;
        fMouseView = target;
        fPointerInside = true;
        if (target != fPointerView) {
            fPointerView = target;
            SetCursorFor(target);
        }
        DeliverMouse(message, target, where);
        break;
    }
    case B_MOUSE_UP: {
        // Read before the capture ends; afterwards the last release would go to whatever lies
        // under the pointer. While another button is still held, fButtons is not 0 and the capture
        // stays.
        BView* target = fMouseView ? fMouseView : under;
        if (fButtons == 0) fMouseView = nullptr;
        if (!blocked || target == fMouseView) DeliverMouse(message, target, where);
        // The pressed view stays the one under the pointer until the next move, which then
        // tells it and the view now under the pointer about the change.
        break;
    }
    case B_MOUSE_MOVED: {
        if (fMouseView) {
            bool inside = fMouseView->VisibleTargetRect().Contains(
                BPoint(float(pixel_of(where.x)), float(pixel_of(where.y))));
            // After a press inside, moving out gives B_EXITED_VIEW once, then B_OUTSIDE_VIEW for
            // further moves, and coming back gives B_ENTERED_VIEW once.
            uint32 transit = inside ? (fPointerInside ? B_INSIDE_VIEW : B_ENTERED_VIEW)
                                    : (fPointerInside ? B_EXITED_VIEW : B_OUTSIDE_VIEW);
            fPointerInside = inside;
            fMouseView->MouseMoved(fMouseView->ConvertFromWindow(where), transit, nullptr);
            break;
        }
        if (under != fPointerView) {
            BView* was = fPointerView;
            // Updated before the cursor is set, because SetCursorFor ignores a view that is not
            // the current one. The old view hears of its exit before the new one hears of its
            // entry.
            fPointerView = under;
            SetCursorFor(under);
            if (was) was->MouseMoved(was->ConvertFromWindow(where), B_EXITED_VIEW, nullptr);
            under->MouseMoved(under->ConvertFromWindow(where), B_ENTERED_VIEW, nullptr);
        } else {
            under->MouseMoved(under->ConvertFromWindow(where), B_INSIDE_VIEW, nullptr);
        }
        break;
    }
    default:
        break;
    }
}

// What a window does while its thread waits for an alert: its own geometry and redraw
// messages are carried out, and its input (which a modal window makes it ignore) is taken so
// that the ignored clicks do not act once the alert is gone. Anything else waits.
void BWindow::DispatchWhileBlocked() {
    std::vector<BMessage> taken;
    ScanQueue([&](const BMessage& m) {
        switch (m.what) {
        case B_VIEW_UPDATE_:
            if (m.HasField("rect")) return kScanSkip; // for a view: Compose covers it
            return kScanTake;
        case B_WINDOW_RESIZED:
        case B_WINDOW_MOVED:
        case B_WINDOW_ACTIVATED:
        case B_MOUSE_DOWN:
        case B_MOUSE_UP:
        case B_MOUSE_MOVED:
        case B_MOUSE_EXITED_:
        case B_MOUSE_WHEEL_CHANGED:
        case B_KEY_DOWN:
        case B_KEY_UP:
            taken.push_back(m);
            return kScanTake;
        default:
            return kScanSkip;
        }
    });
    // Dispatched after the scan, so that hooks may post or scan the queue themselves. Wheel
    // messages are dropped here because HandleWheel has no test for modal windows; the key and
    // mouse handlers make that test themselves.
    for (BMessage& m : taken)
        if (m.what != B_VIEW_UPDATE_ && m.what != B_MOUSE_WHEEL_CHANGED) DispatchMessage(&m, this);
    // Stands in for the update messages taken above.
    UpdateIfNeeded();
}

void BWindow::TakePointerFromQueue() {
    bool one = BPrivate::display()->DeliversEveryMotion();
    ScanQueue([&](const BMessage& m) {
        if (m.what != B_MOUSE_MOVED && m.what != B_MOUSE_UP && m.what != B_MOUSE_DOWN)
            return kScanSkip;
        BPoint where;
        if (m.FindPoint("where", &where) == B_OK) fMouse = where;
        fButtons = uint32(m.GetInt32("buttons", 0));
        // The position and buttons of the press or release are already noted, though its message
        // stays. With two moves and a release waiting, a display that does not deliver every
        // motion takes both moves, stops at the release and leaves no button held.
        if (m.what != B_MOUSE_MOVED) return kScanStop; // presses and releases stay queued
        return one ? kScanTakeAndStop : kScanTake;
    });
}

void BWindow::SetCursorFor(BView* view) {
    // The view holding the mouse decides the cursor, else the one under the pointer. A request for
    // another view changes nothing on screen.
    BView* shown = fMouseView ? fMouseView : fPointerView;
    if (view != shown || !view) return;
    const BPrivate::CursorImage* image = view->fCursor ? view->fCursor->Image() : nullptr;
    BPrivate::display()->SetCursor(fNative, image);
}

// ---- keys

void BWindow::HandleKey(BMessage* message) {
    if (BPrivate::modal_windows_shown() > 0 && !IsModal()) return;
    const char* bytes = message->GetString("bytes", "");
    int32 length = int32(strlen(bytes));
    bool forwarded = message->GetBool("be:forwarded_", false);
    // Shortcuts come before everything else, so a key registered here does not reach the focus
    // view.
    if (message->what == B_KEY_DOWN && HandleShortcut(message)) return;
    bool f10 = bytes[0] == B_FUNCTION_KEY && message->GetInt32("key", 0) == B_F10_KEY &&
               !(message->GetInt32("modifiers", 0) & B_COMMAND_KEY);
    if (message->what == B_KEY_DOWN && f10 && fKeyMenuBar) {
        fKeyMenuBar->OpenFromKeyboard();
        return;
    }
    // A shortcut passed on from a floating window goes no further.
    if (forwarded || ForwardKey(message)) return;
    if (!fFocus) return;
    if (message->what == B_KEY_DOWN)
        fFocus->KeyDown(bytes, length);
    else
        fFocus->KeyUp(bytes, length);
}

namespace {
// Ctrl is the command key; these are the modifiers a shortcut may require on top of it.
constexpr uint32 kShortcutModifiers = B_SHIFT_KEY | B_OPTION_KEY;
uint32 lower_key(uint32 key) {
    // Only ASCII letters are folded, so 'S' and 's' are one shortcut; tolower is not defined for
    // values beyond the range of unsigned char.
    return key < 128 ? uint32(tolower(int(key))) : key;
}
} // namespace

// A floating window (the palette, an inspector) has no menus of its own: the Ctrl+keys it
// does not know, and F10, are the document window's.
bool BWindow::ForwardKey(BMessage* message) {
    if (!IsFloating() || message->what != B_KEY_DOWN) return false;
    // A text field of its own keeps its editing keys (Ctrl+A, C, V, X).
    if (dynamic_cast<BTextControl*>(fFocus)) return false;
    const char* bytes = message->GetString("bytes", "");
    uint32 modifiers = uint32(message->GetInt32("modifiers", 0));
    bool f10 = bytes[0] == B_FUNCTION_KEY && message->GetInt32("key", 0) == B_F10_KEY;
    if (!(modifiers & B_COMMAND_KEY) && !f10) return false;
    int32 token = 0;
    // With no document window, or when this window is itself the recorded one, the key stays here
    // and goes to the focus view.
    if (!BPrivate::document_window(&token, nullptr) || token == Token()) return false;
    BMessage copy(*message);
    // The mark stops the receiving window from passing the key on again or giving it to its focus
    // view.
    copy.AddBool("be:forwarded_", true);
    BLooper::PostToToken(token, 0, copy, true);
    return true;
}

bool BWindow::HandleShortcut(BMessage* message) {
    uint32 modifiers = uint32(message->GetInt32("modifiers", 0));
    if (!(modifiers & B_COMMAND_KEY)) return false;
    uint32 key = lower_key(uint32(message->GetInt32("raw_char", 0)));
    // Without a raw character the first byte of the text is used. The cast to uint8 keeps a byte
    // above 127 from turning into a huge key.
    if (key == 0) key = lower_key(uint8(message->GetString("bytes", "")[0]));
    for (const Shortcut& s : fShortcuts) {
        // Shift and Option must match exactly, so Ctrl+Shift+S does not fire a shortcut set for
        // Ctrl+S. Other modifiers are masked out.
        if (s.key != key || s.modifiers != (modifiers & kShortcutModifiers)) continue;
        if (s.targetHandler == 0) {
            PostMessage(s.message);
            return true;
        }
        // The target is looked up by token at the time of the key press, so one that has gone or
        // has no looper gets nothing, though the key is still used up. The post waits until the
        // registry lock is released.
        int32 looperToken = 0;
        {
            std::lock_guard<std::mutex> registry(BPrivate::registry_lock());
            BHandler* target = BPrivate::handler_for_token(s.targetHandler);
            if (target && target->Looper()) looperToken = target->Looper()->Token();
        }
        if (looperToken) BLooper::PostToToken(looperToken, s.targetHandler, *s.message, false);
        return true;
    }
    return false;
}

void BWindow::AddShortcut(uint32 key, uint32 modifiers, BMessage* message, BHandler* target) {
    if (!message) return;
    // A key and modifier pair has one entry at most: a new shortcut replaces the old one. The
    // window takes ownership of the message.
    RemoveShortcut(key, modifiers);
    Shortcut s{lower_key(key), modifiers & kShortcutModifiers, message, 0};
    // Token 0 stands for the window itself, which is also the target when none is given.
    if (target && target != this) s.targetHandler = target->Token();
    fShortcuts.push_back(s);
}

void BWindow::RemoveShortcut(uint32 key, uint32 modifiers) {
    key = lower_key(key);
    modifiers &= kShortcutModifiers;
    for (auto it = fShortcuts.begin(); it != fShortcuts.end(); ++it) {
        if (it->key == key && it->modifiers == modifiers) {
            delete it->message;
            fShortcuts.erase(it);
            return;
        }
    }
}

bool BWindow::HasShortcut(uint32 key, uint32 modifiers) const {
    // Put in the same form as the stored shortcuts, so case and modifiers that do not count make
    // no difference.
    key = lower_key(key);
    modifiers &= kShortcutModifiers;
    for (const Shortcut& s : fShortcuts)
        if (s.key == key && s.modifiers == modifiers) return true;
    return false;
}
