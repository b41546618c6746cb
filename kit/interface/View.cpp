/*
 * Keeps a tree of views under a window or a bitmap and turns their coordinates into target pixels
 * for hit tests, redraw requests and drawing. Changes to the tree, frames, scrolling or hiding
 * bump one global geometry stamp; BeginPaint compares it with the stamp of its cached painter to
 * know when origin and clip must be worked out again. A drawing primitive asks BeginPaint for the
 * painter, draws if it gets one, then reports the touched pixels through Painted. Invalidate draws
 * nothing itself and asks the window for a later redraw. Views own their children, and tree and
 * geometry changes need the window's or bitmap's lock.
 */
#include "interface/View.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "app/AppDefs.h"
#include "app/Message.h"
#include "interface/Bitmap.h"
#include "interface/Cursor.h"
#include "interface/Window.h"
#include "interface/WindowPrivate.h"

using BPrivate::pixel_of;

namespace {
// One counter serves the views of every window, so a change in one window also makes painters
// elsewhere rebuild on their next use. That costs a little time but spares working out which views
// are affected.
std::atomic<uint64> gGeometryStamp{1};
}

uint64 BPrivate::geometry_stamp() {
    return gGeometryStamp.load(std::memory_order_acquire);
}
// Callers here change the geometry first and bump afterwards; the other way round, a painter built
// in between would carry the new stamp with the old origin and clip.
void BPrivate::geometry_changed() {
    gGeometryStamp.fetch_add(1, std::memory_order_acq_rel);
}

BView::BView(BRect frame, const char* name, uint32 resizingMode, uint32 flags)
    : BHandler(name), fFrame(frame), fResizingMode(resizingMode), fFlags(flags) {}

BView::~BView() {
    // Leaving the parent comes first, while the subtree is whole, so the children's detach hooks
    // still run. The derived destructors have already run by now, so this view's own hook is the
    // base version.
    if (fParent)
        fParent->RemoveChild(this);
    else if (fBitmap)
        fBitmap->RemoveChild(this);
    // Clearing fParent keeps the child's destructor from calling RemoveChild, which would erase
    // from the very list this loop walks.
    for (BView* child : fChildren) {
        child->fParent = nullptr;
        delete child;
    }
    fChildren.clear();
}

void BView::Draw(BRect) {}
void BView::MouseDown(BPoint) {}
void BView::MouseUp(BPoint) {}
void BView::MouseMoved(BPoint, uint32, const BMessage*) {}
void BView::KeyDown(const char*, int32) {}
void BView::KeyUp(const char*, int32) {}
void BView::MessageReceived(BMessage* message) {
    if (message->what == B_MOUSE_WHEEL_CHANGED) {
        // The wheel moves a scroll bar that scrolls this view, else goes to the view around it.
        if (fWindow && fWindow->WheelToScrollBar(this, message)) return;
        // Parent() is null for a view directly under the window's top view, so a wheel message
        // nobody used ends there and is not passed to BHandler.
        if (BView* parent = Parent()) parent->MessageReceived(message);
        return;
    }
    BHandler::MessageReceived(message);
}

// The window's top view is kept from callers: a view directly under it reports no parent. Code
// here that needs the real chain, such as the coordinate conversions, walks fParent instead.
BView* BView::Parent() const {
    if (fWindow && fParent == fWindow->fTop) return nullptr;
    return fParent;
}

// ---- the tree

void BView::AttachTo(BWindow* window, BBitmap* bitmap) {
    // The old window is told while fWindow still names it. Attaching again to the same window
    // skips this, and the Looper() test below then avoids adding the handler twice.
    if (fWindow && fWindow != window) {
        fWindow->ViewRemoved(this);
        fWindow->RemoveHandler(this);
    }
    fWindow = window;
    fBitmap = bitmap;
    if (window && Looper() != window) window->AddHandler(this);
    // Messages climb from child to parent and from the outermost visible level to the window; the
    // next line makes children of fTop skip it, in keeping with Parent().
    if (window) SetNextHandler(fParent ? static_cast<BHandler*>(fParent) : window);
    if (fParent && window && fParent == window->fTop) SetNextHandler(window);
    if (!window) SetNextHandler(nullptr);
    // The cached painter was built on the old target's pixels, so it must not outlive the move.
    fPainter.reset();
    for (BView* child : fChildren)
        child->AttachTo(window, bitmap);
}

// Parents hear before their children, so a child's AttachedToWindow can read what its parent has
// just set, as BStringView does with the view colour. AllAttached comes once the whole subtree has
// been told.
void BView::CallAttached() {
    AttachedToWindow();
    for (BView* child : fChildren)
        child->CallAttached();
    AllAttached();
}

// The reverse of CallAttached: children are told first, while their parent is still attached.
void BView::CallDetached() {
    for (BView* child : fChildren)
        child->CallDetached();
    DetachedFromWindow();
}

#ifdef POUDRELLE_LOCK_ORDER
void BView::CheckLock(const char* operation) const {
    // A window decides for its views, a bitmap must be locked, and a view with neither may be
    // changed from any thread.
    if (fWindow ? fWindow->MayChangeViews() : !fBitmap || fBitmap->IsLocked()) return;
    char message[512];
    snprintf(message, sizeof message,
             "BView::%s on view \"%s\" by a thread that does not hold the lock of its %s \"%s\"",
             operation, Name(), fWindow ? "window" : "bitmap", fWindow ? fWindow->Title() : "");
    BPrivate::lock_missing(message);
}
#endif

void BView::AddChild(BView* child, BView* before) {
    CheckLock("AddChild");
    // A child that still has a parent is left where it is; the caller must remove it there first.
    if (!child || child->fParent || child == this) return;
    // When before is null or not a child of this view, find gives end() and the child is appended.
    // The last child counts as the front one, since ViewAt searches from the back of the list.
    auto at = std::find(fChildren.begin(), fChildren.end(), before);
    fChildren.insert(at, child);
    child->fParent = this;
    BPrivate::geometry_changed();
    // The whole subtree gets its window before a hook runs, so a hook can already use its
    // children's window.
    if (fWindow || fBitmap) child->AttachTo(fWindow, fBitmap);
    if (fWindow) {
        child->CallAttached();
        child->Invalidate();
    }
}

// The child is detached but not deleted: ownership goes back to the caller. False means it was no
// child of this view.
bool BView::RemoveChild(BView* child) {
    CheckLock("RemoveChild");
    auto it = std::find(fChildren.begin(), fChildren.end(), child);
    if (!child || it == fChildren.end()) return false;
    if (child->fWindow) {
        // The redraw request and the hooks need the child's place in the tree and its window, so
        // both come before the unlinking below.
        child->Invalidate();
        child->CallDetached();
    }
    fChildren.erase(it);
    child->fParent = nullptr;
    child->AttachTo(nullptr, nullptr);
    BPrivate::geometry_changed();
    return true;
}

bool BView::RemoveSelf() {
    if (fParent) return fParent->RemoveChild(this);
    if (fBitmap) return fBitmap->RemoveChild(this);
    return false;
}

BView* BView::ChildAt(int32 index) const {
    return index >= 0 && size_t(index) < fChildren.size() ? fChildren[size_t(index)] : nullptr;
}

BView* BView::FindView(const char* name) const {
    if (!name) return nullptr;
    if (strcmp(Name(), name) == 0) return const_cast<BView*>(this);
    for (BView* child : fChildren)
        if (BView* found = child->FindView(name)) return found;
    return nullptr;
}

// ---- geometry

BRect BView::Bounds() const {
    // The size comes from the frame and the corner from the scroll offset: a frame of (10, 10,
    // 109, 59) scrolled to (0, 20) has bounds (0, 20, 99, 69).
    return BRect(fScroll.x, fScroll.y, fScroll.x + fFrame.Width(), fScroll.y + fFrame.Height());
}

void BView::MoveTo(BPoint where) {
    CheckLock("MoveTo");
    if (where == fFrame.LeftTop()) return;
    // Invalidated twice, before and after the change: the first covers the area being left, the
    // second the area taken.
    Invalidate();
    fFrame.OffsetTo(where);
    BPrivate::geometry_changed();
    Invalidate();
    FrameMoved(where);
}

void BView::MoveBy(float dx, float dy) {
    MoveTo(fFrame.LeftTop() + BPoint(dx, dy));
}

void BView::ResizeTo(float width, float height) {
    CheckLock("ResizeTo");
    // Width is right minus left, so a width of 99 spans 100 pixels. An unchanged size returns
    // early and calls no hook.
    float dw = width - fFrame.Width(), dh = height - fFrame.Height();
    if (dw == 0 && dh == 0) return;
    Invalidate();
    fFrame.right = fFrame.left + width;
    fFrame.bottom = fFrame.top + height;
    BPrivate::geometry_changed();
    // Children follow before FrameResized runs, so the hook finds them already laid out and may
    // override their places.
    ResizeChildren(dw, dh);
    Invalidate();
    FrameResized(width, height);
}

void BView::ResizeBy(float dw, float dh) {
    ResizeTo(fFrame.Width() + dw, fFrame.Height() + dh);
}

void BView::ResizeChildren(float dw, float dh) {
    for (BView* child : fChildren)
        child->ParentResized(dw, dh);
}

// Follows the parent's edges by the resizing mode: far edge only moves, both edges stretch.
void BView::ParentResized(float dw, float dh) {
    auto follow = [](uint32 mode, uint32 nearBit, uint32 farBit, uint32 centerBit, float d,
                     float* moveBy, float* growBy) {
        bool nearEdge = mode & nearBit, farEdge = mode & farBit;
        *moveBy = *growBy = 0;
        // Centring moves by half the change, rounded down to keep whole coordinates: 5 gives 2 and
        // -5 gives -3. With only the near edge or no bit set, the view stays put.
        if (mode & centerBit)
            *moveBy = std::floor(d / 2);
        else if (farEdge && nearEdge)
            *growBy = d;
        else if (farEdge)
            *moveBy = d;
    };
    float mx, gx, my, gy;
    // The low four bits of the mode rule the horizontal axis and the next four the vertical. On
    // one axis a view either moves or grows, never both.
    follow(fResizingMode & 0x0f, B_FOLLOW_LEFT, B_FOLLOW_RIGHT, B_FOLLOW_H_CENTER, dw, &mx, &gx);
    follow(fResizingMode & 0xf0, B_FOLLOW_TOP, B_FOLLOW_BOTTOM, B_FOLLOW_V_CENTER, dh, &my, &gy);
    if (mx != 0 || my != 0) MoveBy(mx, my);
    if (gx != 0 || gy != 0) ResizeBy(gx, gy);
}

void BView::Show() {
    CheckLock("Show");
    // Hiding is counted: two Hide calls need two Show calls, and a Show too many is ignored.
    if (fHideLevel == 0) return;
    if (--fHideLevel == 0) {
        BPrivate::geometry_changed();
        Invalidate();
    }
}

void BView::Hide() {
    CheckLock("Hide");
    if (fHideLevel == 0) Invalidate(); // while the area can still be worked out
    if (fHideLevel++ == 0) {
        BPrivate::geometry_changed();
        if (fWindow) fWindow->ViewRemoved(this);
    }
}

// Looks at the ancestors through fParent, the top view included, and at the window, so a view that
// was never hidden itself can still answer true.
bool BView::IsHidden() const {
    for (const BView* v = this; v; v = v->fParent)
        if (v->SelfHidden()) return true;
    return fWindow && fWindow->IsHidden();
}

// With a scroll offset of (0, 20) and a frame at (10, 10), the point (5, 30) becomes (15, 20) in
// the parent.
BPoint BView::ConvertToParent(BPoint p) const {
    return p - fScroll + fFrame.LeftTop();
}
BPoint BView::ConvertFromParent(BPoint p) const {
    return p - fFrame.LeftTop() + fScroll;
}
BRect BView::ConvertToParent(BRect r) const {
    return BRect(ConvertToParent(r.LeftTop()), ConvertToParent(r.RightBottom()));
}
BRect BView::ConvertFromParent(BRect r) const {
    return BRect(ConvertFromParent(r.LeftTop()), ConvertFromParent(r.RightBottom()));
}

BPoint BView::ConvertToWindow(BPoint p) const {
    for (const BView* v = this; v; v = v->fParent)
        p = v->ConvertToParent(p);
    return p;
}

BPoint BView::ConvertFromWindow(BPoint p) const {
    // The way up is undone from the outermost view inwards, so the chain is collected first and
    // walked backwards.
    std::vector<const BView*> chain;
    for (const BView* v = this; v; v = v->fParent)
        chain.push_back(v);
    for (auto it = chain.rbegin(); it != chain.rend(); ++it)
        p = (*it)->ConvertFromParent(p);
    return p;
}

BPoint BView::ConvertToScreen(BPoint p) const {
    p = ConvertToWindow(p);
    return fWindow ? fWindow->ConvertToScreen(p) : p;
}

BPoint BView::ConvertFromScreen(BPoint p) const {
    if (fWindow) p = fWindow->ConvertFromScreen(p);
    return ConvertFromWindow(p);
}

BRect BView::ConvertToScreen(BRect r) const {
    return BRect(ConvertToScreen(r.LeftTop()), ConvertToScreen(r.RightBottom()));
}
BRect BView::ConvertFromScreen(BRect r) const {
    return BRect(ConvertFromScreen(r.LeftTop()), ConvertFromScreen(r.RightBottom()));
}

// Gives the target pixel where view coordinate (0, 0) falls: a frame left of 10 with a scroll of
// 20 gives -10, so coordinate 20 lands on pixel 10. Rounding at each level keeps the origin on
// whole pixels.
BPoint BView::TargetOrigin() const {
    BPoint origin = fParent ? fParent->TargetOrigin() : BPoint();
    return origin + BPoint(float(pixel_of(fFrame.left) - pixel_of(fScroll.x)),
                           float(pixel_of(fFrame.top) - pixel_of(fScroll.y)));
}

// The frame in target pixels, cut by each ancestor and finally by the bitmap or window. A hidden
// ancestor makes it empty, while siblings lying in front are not subtracted.
BRect BView::VisibleTargetRect() const {
    if (SelfHidden()) return BRect();
    BPoint parentOrigin = fParent ? fParent->TargetOrigin() : BPoint();
    BRect r(parentOrigin.x + float(pixel_of(fFrame.left)),
            parentOrigin.y + float(pixel_of(fFrame.top)),
            parentOrigin.x + float(pixel_of(fFrame.right)),
            parentOrigin.y + float(pixel_of(fFrame.bottom)));
    if (fParent) {
        r = r & fParent->VisibleTargetRect();
    } else if (fBitmap) {
        r = r & fBitmap->Bounds();
    } else if (fWindow) {
        r = r & fWindow->Bounds();
    }
    return r.IsValid() ? r : BRect();
}

// The point is in target pixels, not view coordinates. Children are tried front to back, and parts
// of a child outside its parent are not hit, because the visible rectangle is cut to the parent.
BView* BView::ViewAt(BPoint pixel) {
    if (SelfHidden() || !VisibleTargetRect().Contains(pixel)) return nullptr;
    for (auto it = fChildren.rbegin(); it != fChildren.rend(); ++it)
        if (BView* found = (*it)->ViewAt(pixel)) return found;
    return this;
}

void BView::ScrollTo(BPoint where) {
    CheckLock("ScrollTo");
    if (where == fScroll) return;
    fScroll = where;
    BPrivate::geometry_changed();
    Invalidate();
}

void BView::ScrollBy(float dx, float dy) {
    ScrollTo(fScroll + BPoint(dx, dy));
}

// ---- redraw requests

void BView::Invalidate() {
    Invalidate(Bounds());
}

void BView::Invalidate(BRect rect) {
    BWindow* window = fWindow;
    if (!window) return;
    if (!window->IsLocked()) {
        // Our geometry belongs to the window's thread: let it work out the area.
        BMessage request(B_VIEW_UPDATE_);
        request.AddRect("rect", rect);
        window->PostMessage(&request, this);
        return;
    }
    BRect visible = VisibleTargetRect();
    if (!visible.IsValid()) return;
    BPoint origin = TargetOrigin();
    // Rounded first and then shifted by a whole-pixel origin, just as Painted does, so both cover
    // the same pixels for the same rectangle.
    BRect r = BPrivate::pixel_rect(rect).OffsetBy(origin);
    window->InvalidateRect(r & visible);
}

bool BView::IsFocus() const {
    return fWindow && fWindow->fFocus == this;
}

void BView::MakeFocus(bool focus) {
    CheckLock("MakeFocus");
    if (!fWindow) return;
    if (focus && fWindow->fFocus != this) {
        BView* previous = fWindow->fFocus;
        // The new focus is stored before the old view is told. The old view's MakeFocus(false)
        // then finds that it is no longer fFocus and only redraws; otherwise it would clear the
        // focus just given.
        fWindow->fFocus = this;
        if (previous) previous->MakeFocus(false);
        Invalidate();
    } else if (!focus && fWindow->fFocus == this) {
        fWindow->fFocus = nullptr;
        Invalidate();
    } else if (!focus) {
        Invalidate();
    }
}

void BView::GetMouse(BPoint* location, uint32* buttons, bool checkQueue) {
    CheckLock("GetMouse");
    if (!fWindow) {
        if (location) *location = BPoint();
        if (buttons) *buttons = 0;
        return;
    }
    // While the looper thread sits in a caller's polling loop it handles no messages, so pending
    // redraws and pointer events are taken here. Other threads get the last state the window
    // recorded.
    if (checkQueue && fWindow->IsLooperThread()) {
        fWindow->UpdateIfNeeded();
        fWindow->TakePointerFromQueue();
    }
    if (location) *location = ConvertFromWindow(fWindow->fMouse);
    if (buttons) *buttons = fWindow->fButtons;
}

void BView::SetViewCursor(const BCursor* cursor, bool sync) {
    CheckLock("SetViewCursor");
    (void)sync; // cursors are set at once
    // The cursor is copied, so the caller keeps its own. Null, the system default or an invalid
    // cursor removes the view's cursor.
    if (!cursor || cursor->IsSystemDefault() || cursor->InitCheck() != B_OK)
        fCursor.reset();
    else
        fCursor = std::make_unique<BCursor>(*cursor);
    if (fWindow) fWindow->SetCursorFor(this);
}

// ---- background

void BView::SetViewColor(rgb_color color) {
    CheckLock("SetViewColor");
    if (color == fViewColor) return;
    fViewColor = color;
    Invalidate();
}

void BView::SetViewBitmap(const BBitmap* bitmap, uint32, uint32 options) {
    CheckLock("SetViewBitmap");
    // Only the pointer is kept, so the bitmap must stay alive until it is replaced or cleared.
    // Setting the same bitmap again still redraws, which shows changed contents.
    fViewBitmap = bitmap;
    fViewBitmapOptions = options;
    Invalidate();
}

void BView::ClearViewBitmap() {
    SetViewBitmap(nullptr);
}

void BView::PaintBackground(BPrivate::Painter& painter) {
    BRect clip = painter.ClipBounds();
    if (!clip.IsValid()) return;
    painter.SetDrawingMode(B_OP_COPY);
    if (fViewColor != B_TRANSPARENT_COLOR) {
        painter.SetHighColor(fViewColor);
        painter.FillRect(clip);
    }
    if (!fViewBitmap) return;
    auto* bitmap = const_cast<BBitmap*>(fViewBitmap);
    bitmap->Lock();
    BRect b = bitmap->Bounds();
    float w = b.Width() + 1, h = b.Height() + 1;
    // An empty bitmap would give a step of zero, and the tiling loops below would never advance.
    if (w >= 1 && h >= 1) {
        BPrivate::PixelBuffer source = bitmap->Buffer();
        // The source rectangle counts the buffer's own pixels, while the tile size comes from the
        // bitmap's bounds; the two differ when the bitmap has a scale above 1.
        BRect all(0, 0, float(source.width - 1), float(source.height - 1));
        BRect bounds = Bounds();
        bool tileX = fViewBitmapOptions & B_TILE_BITMAP_X,
             tileY = fViewBitmapOptions & B_TILE_BITMAP_Y;
        // First tile at or before the clip's left/top edge, anchored at the bounds' corner.
        float x0 = bounds.left, y0 = bounds.top;
        // With bounds starting at 0, tiles 32 wide and a clip starting at 100, this starts at 96.
        // Anchoring to the bounds and not the clip keeps the pattern in line when only part is
        // redrawn.
        if (tileX && clip.left > x0) x0 += std::floor((clip.left - x0) / w) * w;
        if (tileY && clip.top > y0) y0 += std::floor((clip.top - y0) / h) * h;
        for (float y = y0; y <= clip.bottom; y += h) {
            for (float x = x0; x <= clip.right; x += w) {
                painter.DrawBitmap(source, all, BRect(x, y, x + w - 1, y + h - 1));
                if (!tileX) break;
            }
            if (!tileY) break;
        }
    }
    bitmap->Unlock();
}

// ---- drawing

void BView::SetFont(const BFont* font) {
    CheckLock("SetFont");
    // Affects later drawing only; unlike SetViewColor it asks for no redraw.
    if (font) fFont = *font;
}

void BView::GetFont(BFont* font) const {
    if (font) *font = fFont;
}

// Null means there is nothing to draw on or nothing visible, and callers then skip both drawing
// and Painted. The painter stays the view's own and is reused by later calls.
BPrivate::Painter* BView::BeginPaint() {
    CheckLock("drawing call");
    BPrivate::PixelBuffer target;
    int32 scale = 1;
    if (fBitmap) {
        target = fBitmap->Buffer();
        scale = fBitmap->Scale();
    } else if (fWindow) {
        target = fWindow->BackBuffer();
        scale = fWindow->fScale;
    } else {
        return nullptr;
    }
    if (!target.bits) return nullptr;
    // Read before the geometry is worked out, so a bump that arrives meanwhile leaves this painter
    // with an old stamp and the next call rebuilds it.
    uint64 stamp = BPrivate::geometry_stamp();
    if (!fPainter || fPainterStamp != stamp || fPainter->Target().bits != target.bits ||
        fPainter->Scale() != scale) {
        // A window's views are enlarged; a picture made at the screen's resolution is drawn
        // finely.
        fPainter = std::make_unique<BPrivate::Painter>(target, scale, fBitmap != nullptr);
        fPainterStamp = stamp;
        BRect visible = VisibleTargetRect();
        std::vector<BRect> clip;
        if (visible.IsValid()) {
            // During a compose the clip is the window's list of pieces cut to this view. It is
            // copied when the painter is built, so a changed list counts only after a rebuild.
            if (fWindow && fWindow->fComposing) {
                for (const BRect& r : fWindow->fComposeClip) {
                    BRect piece = r & visible;
                    if (piece.IsValid()) clip.push_back(piece);
                }
            } else {
                clip.push_back(visible);
            }
        }
        fPainter->SetOrigin(TargetOrigin());
        fPainter->SetClipRects(clip);
    }
    if (!fPainter->ClipBounds().IsValid()) return nullptr;
    // Set on each call because the painter is kept between calls; a new colour or mode thus needs
    // no rebuild.
    fPainter->SetHighColor(fHigh);
    fPainter->SetLowColor(fLow);
    fPainter->SetDrawingMode(fMode);
    return fPainter.get();
}

namespace {
// The smallest rectangle holding both points, for shapes given by their corners.
BRect span(BPoint a, BPoint b) {
    return BRect(std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y));
}
} // namespace

// Only the pixels a primitive may have touched are shown again (all of the view when they
// are not known: text).
void BView::Painted(BRect viewRect) {
    if (!fWindow || fWindow->fComposing) return;
    BRect visible = VisibleTargetRect();
    if (!visible.IsValid()) return;
    if (viewRect.IsValid())
        visible = visible & BPrivate::pixel_rect(viewRect).OffsetBy(TargetOrigin());
    if (visible.IsValid()) fWindow->PaintedRect(visible);
}

void BView::FillRect(BRect rect, const pattern& p) {
    if (auto* painter = BeginPaint()) {
        painter->FillRect(rect, p);
        Painted(rect);
    }
}

void BView::StrokeRect(BRect rect, const pattern& p) {
    if (auto* painter = BeginPaint()) {
        painter->StrokeRect(rect, p);
        Painted(rect);
    }
}

void BView::StrokeLine(BPoint start, BPoint end, const pattern& p) {
    // The pen moves even when nothing can be drawn, so a chain of lines goes on from the right
    // point once part of it is visible.
    fPen = end;
    if (auto* painter = BeginPaint()) {
        painter->StrokeLine(start, end, p);
        Painted(span(start, end));
    }
}

void BView::StrokeLine(BPoint end, const pattern& p) {
    StrokeLine(fPen, end, p);
}

void BView::FillEllipse(BRect rect, const pattern& p) {
    if (auto* painter = BeginPaint()) {
        painter->FillEllipse(rect, p);
        Painted(rect);
    }
}

void BView::StrokeEllipse(BRect rect, const pattern& p) {
    if (auto* painter = BeginPaint()) {
        painter->StrokeEllipse(rect, p);
        Painted(rect);
    }
}

void BView::FillTriangle(BPoint a, BPoint b, BPoint c, const pattern& p) {
    if (auto* painter = BeginPaint()) {
        painter->FillTriangle(a, b, c, p);
        // Two spans are enough, since together they hold all three corners.
        Painted(span(a, b) | span(b, c));
    }
}

void BView::DrawBitmap(const BBitmap* bitmap, BPoint where) {
    if (!bitmap || !bitmap->IsValid()) return;
    if (auto* painter = BeginPaint()) {
        BPrivate::PixelBuffer source = const_cast<BBitmap*>(bitmap)->Buffer();
        float x = float(pixel_of(where.x)), y = float(pixel_of(where.y));
        BRect to = bitmap->Bounds().OffsetToCopy(x, y);
        painter->DrawBitmap(source, BRect(0, 0, float(source.width - 1), float(source.height - 1)),
                            to);
        Painted(to);
    }
}

void BView::DrawBitmap(const BBitmap* bitmap, BRect source, BRect destination) {
    if (!bitmap || !bitmap->IsValid()) return;
    if (auto* painter = BeginPaint()) {
        // The source in the picture's own pixels.
        const float s = float(bitmap->Scale());
        // At scale 2, source columns 3 to 5 become pixels 6 to 11: the right edge takes in the
        // last pixel of its unit.
        BRect pixels(float(pixel_of(source.left)) * s, float(pixel_of(source.top)) * s,
                     float(pixel_of(source.right)) * s + s - 1,
                     float(pixel_of(source.bottom)) * s + s - 1);
        painter->DrawBitmap(const_cast<BBitmap*>(bitmap)->Buffer(), pixels, destination);
        Painted(destination);
    }
}

void BView::DrawString(const char* text, BPoint where) {
    if (!text) return;
    if (auto* painter = BeginPaint()) {
        painter->DrawString(text, where, fFont);
        Painted(BRect());
    }
    // The pen ends up after the text even when it was clipped away, so a following DrawString
    // without a position continues the line.
    fPen = where + BPoint(fFont.StringWidth(text), 0);
}

void BView::DrawString(const char* text) {
    DrawString(text, fPen);
}

void BView::DrawString(const char* text, int32 length, BPoint where) {
    if (!text || length <= 0) return;
    // The length counts bytes, and an earlier terminator ends the text sooner. The copy adds the
    // terminator that the text itself may lack.
    std::string part(text, strnlen(text, size_t(length)));
    DrawString(part.c_str(), where);
}

void BView::BeginLineArray(int32 count) {
    CheckLock("BeginLineArray");
    fLines.clear();
    // The count is only a hint for the reservation, capped at 1048576 entries so that a huge value
    // does not claim memory; AddLine may go beyond it.
    if (count > 0) fLines.reserve(size_t(std::min(count, int32(1 << 20))));
    fInLineArray = true;
}

void BView::AddLine(BPoint start, BPoint end, rgb_color color) {
    CheckLock("AddLine");
    if (!fInLineArray) return;
    fLines.push_back({start, end, color});
}

// Draws the collected lines in their own colours with a single Painted call, and leaves the pen
// alone. The lines are dropped even when there was nothing to draw on.
void BView::EndLineArray() {
    fInLineArray = false;
    if (auto* painter = BeginPaint()) {
        BRect touched;
        for (const Line& line : fLines) {
            painter->StrokeLine(line.a, line.b, line.color);
            touched = touched | span(line.a, line.b);
        }
        // An invalid rectangle tells Painted to show the whole view, so an empty array must not
        // report one.
        if (touched.IsValid()) Painted(touched);
    }
    fLines.clear();
}

void BView::Sync() {
    // Does nothing when called from a thread other than the window's own.
    if (fWindow && fWindow->IsLooperThread()) fWindow->UpdateIfNeeded();
}
