// The pattern plane: time labels, grid and every grain as a coloured segment, and the nine
// editing tools. Main window's thread, with the window locked.
//
// Locks: a frame takes its picture's lock, then each sound's buffer lock for a moment (the
// label durations), then the grain table's while it copies the grains it draws; the lines
// are drawn after the table is released. The tools change grains under the table's lock in
// short spans and never hold it across a selection notice.
//
// Keys (when the view has the focus): Delete or Backspace asks the application to delete
// the selected grain (or the group), 1 to 9 choose tools 0 to 8, Escape drops the selection
// and the group, + and - zoom in and out around the pointer (the plane's centre when it is
// elsewhere), 0 shows the whole plane, the arrows nudge the group by a pixel (Shift: ten).
//
// The group (synthesis/grainGroup.h), with the select tool: a drag from empty plane draws a
// rubber band, Shift+click adds or removes a grain, dragging a picked grain's body moves the
// group (Shift at the press keeps it to one axis). The group's commands come as messages
// (MSG_GROUP_*), sent by the main window's menu (Ctrl+A picks every grain). Picked grains are
// drawn in the selection colour, with handles while there are 200 of them at most.
#pragma once

#include <functional>

#include <cmath>
#include <vector>

#include "interface/View.h"
#include "synthesis/table.h"

class BBitmap;
class BMessage;

// The group's commands, carried out by the pattern view.
enum : uint32 {
    MSG_GROUP_CUT = 'GCUT',
    MSG_GROUP_COPY = 'GCPY',
    MSG_GROUP_PASTE = 'GPST',
    MSG_GROUP_DUPLICATE = 'GDUP',
    MSG_GROUP_ALL = 'GALL',
};
class table;
class granApp;

class patternView : public BView {
public:
    explicit patternView(BRect frame);
    ~patternView() override;
    void Draw(BRect update) override;
    void MouseDown(BPoint where) override;
    void MouseUp(BPoint where) override;
    void ScrollTo(BPoint where) override;
    void KeyDown(const char* bytes, int32 numBytes) override;
    // Ctrl+wheel zooms around the pointer; any other wheel scrolls.
    void MessageReceived(BMessage* message) override;
    void MouseMoved(BPoint where, uint32 transit, const BMessage* dragMessage) override;
    // A MSG_GROUP_* command; false for any other message. A paste reads the clipboard
    // without waiting and pastes when the forms arrive, so a slow or hung program holding
    // the clipboard never stops the window.
    bool GroupCommand(uint32 what);
    static constexpr size_t kMostHandles = 200; // picked grains drawn with their handles

    void SetAttributes(float xOffset, float yOffset, float xFactor, float yFactor);
    void SetAttachedTable(table* grains);

    // The playhead: a line across the plane at the destination's fraction x (vertical) and
    // one at the source's fraction y (horizontal), NaN for none. Only the strips of the old
    // and new lines are drawn, the old ones from the picture as it stands.
    void SetPlayhead(float x, float y);

    // Told, on the window's thread, where the selected grain lies each time a frame draws it
    // elsewhere than the last (has false when none is selected), so the wave views can mark
    // the stretches it reads and writes.
    std::function<void(bool has, float x0, float y0, float x1, float y1)> onSelectionShown;
    // Told, on the window's thread, that a scroll bar inside the view moved.
    std::function<void()> onScroll;

    // Asked to show the plane with these factors and offsets (the owner clamps the offsets
    // to what its scroll bars allow): the zoom tools (which keep the offsets), Ctrl+wheel,
    // the +, - and 0 keys and a middle-button drag. Window's thread. Unset, the zoom tools
    // zoom the view alone.
    std::function<void(float xFactor, float yFactor, float xOffset, float yOffset)> onZoom;
    // Told the plane point under the pointer as it moves over the plane, NaN when it
    // leaves. Window's thread.
    std::function<void(float x, float y)> onPointer;
    // Asked to show a status text (a paste the clipboard's owner failed). Window's thread.
    std::function<void(const char* text)> onStatus;

    // Doubles (by 2) or halves (by 0.5) both factors within 1 to 32, keeping the plane point
    // under pixel where it is; by 0, back to factor 1 and offset 0.
    void ZoomAround(BPoint pixel, float by);

    void EditLigne(bool start);
    void Arrose();
    void Gomme();

private:
    void EachPass(bigtime_t interval, const std::function<void(BPoint)>& pass);
    // The select tool's press for the group; false when it is the single selection's.
    bool GroupPress(BPoint where, uint32 modifiers);
    // Tracking loops: true when the pointer moved.
    bool MoveGroup(bool oneAxis);
    bool RubberBand(BPoint from, bool add);
    void Nudge(float dx, float dy);        // in view pixels
    void Paste(const BMessage& clipboard); // the forms of a paste read, as they arrive
    float PixelWidth() const;              // one view pixel in plane units
    float PixelHeight() const;
    void Pan(); // middle-button drag: the plane follows the pointer until release
    // Where the selected grain was last drawn, and in which colour.
    struct Drawn {
        float x0, y0, x1, y1;
        float volume, pan;
    };

    BPoint PixelOf(float x, float y) const; // plane point to view pixel
    BPoint PlanePoint(BPoint pixel) const;  // view pixel to plane point
    table::shownPart Shown() const;         // what the view shows, for the hit test
    float PlaneWidth() const;               // Pw
    float PlaneHeight() const;              // Ph
    void MakePicture(BRect bounds);         // (re)creates offscreen and offscreenView
    void DrawLabels();
    void DrawGrains();
    void DrawGrid();
    void DrawGlyphs(const char* text, BPoint first, BPoint step);
    void DrawPlayhead(); // the lines where they are now, noted in fPlayStrips
    void Notify();       // the selection notice

    // The tools' handlers, one pair a tool, in kToolHandlers (by Tool). Window's thread,
    // the table attached.
    struct ToolHandlers {
        void (patternView::*press)(BPoint where);
        void (patternView::*release)(BPoint where);
        bool cursor = true; // the tool's cursor while the button is down
    };
    static const ToolHandlers kToolHandlers[];
    void SelectPress(BPoint where);
    void SelectRelease(BPoint where);
    void StampPress(BPoint where);
    void StampRelease(BPoint where);
    void PlayRelease(BPoint where);
    void LinePress(BPoint where);
    void SprayPress(BPoint where);
    void EraserPress(BPoint where);
    void ZoomInRelease(BPoint where);
    void ZoomOutRelease(BPoint where);
    void Zoomed(float xFactor, float yFactor);
    void DefaultCursor();

    BBitmap* offscreen = nullptr;
    BView* offscreenView = nullptr;
    BBitmap* glyphs[11] = {};
    float xOffset = 0, yOffset = 0;
    float xFactor = 1, yFactor = 1;
    bool pressed = false;
    bool draggedEnd = false;    // this press dragged an end point of the selected grain
    bool fGroupGesture = false; // the press was the group's: the release selects nothing
    BRect fBand;                // the rubber band in view pixels; invalid for none
    BPoint fPointer;            // where the pointer was last seen over the view
    bool fPointerInside = false;
    table* attachedTable = nullptr;

    BRect fPictureFor;                                  // the view's bounds when offscreen was made
    std::vector<BPrivate::Painter::ColoredLine> fLines; // a frame's grains, reused
    std::vector<uint8> fPicked;       // beside fLines: which grains are in the group
    std::vector<const void*> fWalked; // the grains of the last frame, in list order
    Drawn fSelected{};
    bool fHasSelected = false;
    float fPlayX = NAN, fPlayY = NAN;
    BRect fPlayStrips[2]; // where the lines were drawn; invalid for none
};
