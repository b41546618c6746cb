// A view: a rectangle of a window (or of a bitmap that accepts views) that draws itself and
// receives the mouse and keys. Views form a tree; a view's frame is in its parent's
// coordinates, its bounds in its own (they start at (0, 0) unless the view is scrolled).
//
// Threads and locks:
// - A view in a window belongs to that window's looper. Every operation except Invalidate
//   and Sync needs the window's lock (BWindow::Lock, or being called from the window's own
//   thread while it dispatches); before the window is first shown, the thread that made it
//   may set it up without the lock. Invalidate may be called from any thread without the
//   lock: it records the area and posts a redraw to the window.
// - A view in a bitmap is used by whoever holds the bitmap's lock; drawing happens at once.
// - Debug builds check it: a call that changes or draws a view without the lock it needs
//   stops the program, naming the call.
// - The hooks (Draw, MouseDown, ..., FrameResized) are called on the window's thread with
//   the window locked.
//
// Drawing: Draw(updateRect) is called when the window redraws what was invalidated, with
// the view's background already painted (its view colour unless B_TRANSPARENT_COLOR, then
// its view bitmap). Drawing operations may also be called outside Draw; they then draw into
// the window at once and the window shows the result when its thread is idle or on Sync().
// Rectangles cover their edge pixels; a coordinate c stands for the pixel floor(c + 0.5);
// everything is clipped to the visible part of the view.
#pragma once

#include <memory>
#include <vector>

#include "app/Handler.h"
#include "interface/Font.h"
#include "interface/InterfaceDefs.h"
#include "interface/Painter.h"
#include "support/GraphicsDefs.h"
#include "support/LockOrder.h"
#include "support/Rect.h"

class BBitmap;
class BCursor;
class BMessage;
class BWindow;

class BView : public BHandler {
public:
    BView(BRect frame, const char* name, uint32 resizingMode, uint32 flags);
    // Deletes the children. Remove a view from its window first (RemoveChild/RemoveSelf)
    // unless the window deletes it.
    ~BView() override;

    // Hooks.
    virtual void AttachedToWindow() {}
    virtual void AllAttached() {}
    virtual void DetachedFromWindow() {}
    virtual void Draw(BRect updateRect);
    virtual void MouseDown(BPoint where);
    virtual void MouseUp(BPoint where);
    virtual void MouseMoved(BPoint where, uint32 transit, const BMessage* dragMessage);
    virtual void KeyDown(const char* bytes, int32 numBytes);
    virtual void KeyUp(const char* bytes, int32 numBytes);
    virtual void FrameMoved(BPoint newPosition) { (void)newPosition; }
    virtual void FrameResized(float newWidth, float newHeight) { (void)newWidth, (void)newHeight; }
    virtual void WindowActivated(bool active) { (void)active; }
    virtual void MakeFocus(bool focus = true);
    // Moves the bounds' top-left corner to where and redraws; scroll bars call it.
    virtual void ScrollTo(BPoint where);
    void ScrollTo(float x, float y) { ScrollTo(BPoint(x, y)); }
    void ScrollBy(float dx, float dy);
    void MessageReceived(BMessage* message) override;

    // The tree.
    void AddChild(BView* child, BView* before = nullptr);
    bool RemoveChild(BView* child);
    bool RemoveSelf();
    int32 CountChildren() const { return int32(fChildren.size()); }
    BView* ChildAt(int32 index) const;
    BView* Parent() const;                   // null for a view at the top of its window or bitmap
    BView* FindView(const char* name) const; // this view or a descendant
    BWindow* Window() const { return fWindow; }

    // Geometry.
    BRect Frame() const { return fFrame; }
    BRect Bounds() const;
    void MoveTo(BPoint where);
    void MoveTo(float x, float y) { MoveTo(BPoint(x, y)); }
    void MoveBy(float dx, float dy);
    void ResizeTo(float width, float height);
    void ResizeBy(float dw, float dh);
    uint32 ResizingMode() const { return fResizingMode; }
    void SetResizingMode(uint32 mode) {
        CheckLock("SetResizingMode");
        fResizingMode = mode;
    }
    uint32 Flags() const { return fFlags; }
    void SetFlags(uint32 flags) {
        CheckLock("SetFlags");
        fFlags = flags;
    }

    void Show();
    void Hide();
    bool IsHidden() const; // hidden itself, through an ancestor, or its window is hidden

    BPoint ConvertToParent(BPoint p) const;
    BPoint ConvertFromParent(BPoint p) const;
    BRect ConvertToParent(BRect r) const;
    BRect ConvertFromParent(BRect r) const;
    BPoint ConvertToScreen(BPoint p) const;
    BPoint ConvertFromScreen(BPoint p) const;
    BRect ConvertToScreen(BRect r) const;
    BRect ConvertFromScreen(BRect r) const;
    // In the window's coordinates (or the bitmap's, for a view in a bitmap).
    BPoint ConvertToWindow(BPoint p) const;
    BPoint ConvertFromWindow(BPoint p) const;

    // Redraw requests. Any thread.
    void Invalidate();
    void Invalidate(BRect rect);

    bool IsFocus() const;

    // The pointer in view coordinates and the buttons held. With checkQueue true the window
    // first redraws what was invalidated and takes the next pointer motion waiting in its
    // queue (every one in turn on the headless display, the newest on a real one); a
    // release stays queued so that MouseUp still follows. Window thread, locked.
    void GetMouse(BPoint* location, uint32* buttons, bool checkQueue = true);

    // Shown while the pointer is over this view, or while this view holds the mouse after a
    // press; nullptr or B_CURSOR_SYSTEM_DEFAULT: the system default. The cursor is copied.
    void SetViewCursor(const BCursor* cursor, bool sync = true);

    // Background.
    void SetViewColor(rgb_color color);
    void SetViewColor(uint8 r, uint8 g, uint8 b, uint8 a = 255) {
        SetViewColor(make_color(r, g, b, a));
    }
    rgb_color ViewColor() const { return fViewColor; }
    // Drawn under Draw, anchored at the top left and tiled. The bitmap is borrowed: it must
    // outlive its use here; its lock is taken while it is drawn.
    void SetViewBitmap(const BBitmap* bitmap, uint32 followFlags = B_FOLLOW_TOP | B_FOLLOW_LEFT,
                       uint32 options = B_TILE_BITMAP);
    void ClearViewBitmap();

    // Drawing state.
    void SetHighColor(rgb_color color) {
        CheckLock("SetHighColor");
        fHigh = color;
    }
    void SetHighColor(uint8 r, uint8 g, uint8 b, uint8 a = 255) {
        SetHighColor(make_color(r, g, b, a));
    }
    void SetLowColor(rgb_color color) {
        CheckLock("SetLowColor");
        fLow = color;
    }
    void SetLowColor(uint8 r, uint8 g, uint8 b, uint8 a = 255) {
        SetLowColor(make_color(r, g, b, a));
    }
    rgb_color HighColor() const { return fHigh; }
    rgb_color LowColor() const { return fLow; }
    void SetDrawingMode(drawing_mode mode) {
        CheckLock("SetDrawingMode");
        fMode = mode;
    }
    drawing_mode DrawingMode() const { return fMode; }
    void SetFont(const BFont* font);
    void GetFont(BFont* font) const;
    void SetFontSize(float size) {
        CheckLock("SetFontSize");
        fFont.SetSize(size);
    }
    float StringWidth(const char* text) const { return fFont.StringWidth(text); }
    void GetFontHeight(font_height* height) const { fFont.GetHeight(height); }
    void MovePenTo(BPoint where) {
        CheckLock("MovePenTo");
        fPen = where;
    }
    void MovePenTo(float x, float y) { MovePenTo(BPoint(x, y)); }
    void MovePenBy(float dx, float dy) { MovePenTo(fPen + BPoint(dx, dy)); }
    BPoint PenLocation() const { return fPen; }

    // Drawing.
    void FillRect(BRect rect, const pattern& p = B_SOLID_HIGH);
    void StrokeRect(BRect rect, const pattern& p = B_SOLID_HIGH);
    void StrokeLine(BPoint start, BPoint end, const pattern& p = B_SOLID_HIGH);
    void StrokeLine(BPoint end, const pattern& p = B_SOLID_HIGH); // from the pen; moves it
    void FillEllipse(BRect rect, const pattern& p = B_SOLID_HIGH);
    void StrokeEllipse(BRect rect, const pattern& p = B_SOLID_HIGH);
    void FillTriangle(BPoint a, BPoint b, BPoint c, const pattern& p = B_SOLID_HIGH);
    // Unscaled at a point, or from a rectangle of the bitmap to a rectangle of the view
    // (scaled when the sizes differ); colour spaces are converted. The caller holds the
    // bitmap's lock if another thread may draw into it.
    void DrawBitmap(const BBitmap* bitmap, BPoint where);
    void DrawBitmap(const BBitmap* bitmap, BRect source, BRect destination);
    void DrawBitmap(const BBitmap* bitmap) { DrawBitmap(bitmap, PenLocation()); }
    // Baseline at where (or the pen), in the high colour; the pen moves past the text.
    void DrawString(const char* text, BPoint where);
    void DrawString(const char* text);
    void DrawString(const char* text, int32 length, BPoint where);

    // A batch of lines, each with its own colour, drawn at EndLineArray.
    void BeginLineArray(int32 count);
    void AddLine(BPoint start, BPoint end, rgb_color color);
    void EndLineArray();

    // Makes what was drawn visible. In a window, on the window's thread: shows what was
    // drawn; from another thread: makes sure a redraw is on its way. In a bitmap: nothing
    // to do, drawing is immediate.
    void Sync();
    void Flush() { Sync(); }

private:
    friend class BWindow;
    friend class BBitmap;

    void AttachTo(BWindow* window, BBitmap* bitmap); // recursively
    void CallAttached();
    void CallDetached();
    void ParentResized(float dw, float dh);
    void ResizeChildren(float dw, float dh);
    bool SelfHidden() const { return fHideLevel > 0; }
    // The view's rectangle in target pixels, clipped by its ancestors and the target;
    // invalid when nothing of it can be seen.
    BRect VisibleTargetRect() const;
    BPoint TargetOrigin() const;       // target pixel of the view's (0, 0), scrolling included
    BView* ViewAt(BPoint targetPixel); // the deepest visible view there, or null
    // A painter set up for this view's target, origin and clip, or null when nothing is
    // visible. Valid until the next change of geometry anywhere.
    BPrivate::Painter* BeginPaint();
    void Painted(BRect viewRect); // tells the window what changed outside an update
    void PaintBackground(BPrivate::Painter& painter);
    // Stops the program when the calling thread may not change or draw the view now.
#ifdef POUDRELLE_LOCK_ORDER
    void CheckLock(const char* operation) const;
#else
    void CheckLock(const char*) const {}
#endif

    BRect fFrame;
    BPoint fScroll; // the bounds' top-left corner
    uint32 fResizingMode, fFlags;
    int32 fHideLevel = 0;
    BView* fParent = nullptr;
    std::vector<BView*> fChildren;
    BWindow* fWindow = nullptr;
    BBitmap* fBitmap = nullptr;

    rgb_color fViewColor{255, 255, 255, 255};
    const BBitmap* fViewBitmap = nullptr;
    uint32 fViewBitmapOptions = B_TILE_BITMAP;
    rgb_color fHigh{0, 0, 0, 255}, fLow{255, 255, 255, 255};
    drawing_mode fMode = B_OP_COPY;
    BFont fFont;
    BPoint fPen;
    std::unique_ptr<BCursor> fCursor; // null: system default

    struct Line {
        BPoint a, b;
        rgb_color color;
    };
    std::vector<Line> fLines;
    bool fInLineArray = false;

    std::unique_ptr<BPrivate::Painter> fPainter;
    uint64 fPainterStamp = 0;
};
