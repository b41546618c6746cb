// The pattern plane: time labels, grid and every grain as a coloured segment, and the nine
// editing tools. Main window's thread, with the window locked.
//
// Locks: a frame takes its picture's lock, then each sound's buffer lock for a moment (the
// label durations), then the grain table's while it copies the grains it draws; the lines
// are drawn after the table is released. The tools change grains under the table's lock in
// short spans and never hold it across a selection notice.
//
// Keys (when the view has the focus): Delete or Backspace asks the application to delete
// the selected grain, 1 to 9 choose tools 0 to 8, Escape drops the selection.
#pragma once

#include <functional>

#include <cmath>
#include <vector>

#include "interface/View.h"

class BBitmap;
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

    void EditLigne(bool start);
    void Arrose();
    void Gomme();

private:
    void EachPass(bigtime_t interval, const std::function<void(BPoint)>& pass);
    // What a frame needs of one grain, copied under the table's lock.
    struct Drawn {
        float x0, y0, x1, y1;
        float volume, pan;
    };

    BPoint PixelOf(float x, float y) const; // plane point to view pixel
    BPoint PlanePoint(BPoint pixel) const;  // view pixel to plane point
    float PlaneWidth() const;               // Pw
    float PlaneHeight() const;              // Ph
    void MakePicture(BRect bounds);         // (re)creates offscreen and offscreenView
    void DrawLabels();
    void DrawGrains();
    void DrawGrid();
    void DrawGlyphs(const char* text, BPoint first, BPoint step);
    void DrawPlayhead();   // the lines where they are now, noted in fPlayStrips
    void Stamp(BPoint at); // adds the model grain's copy starting at a plane point
    void Notify();         // the selection notice
    void DefaultCursor();

    BBitmap* offscreen = nullptr;
    BView* offscreenView = nullptr;
    BBitmap* glyphs[11] = {};
    float xOffset = 0, yOffset = 0;
    float xFactor = 1, yFactor = 1;
    bool pressed = false;
    table* attachedTable = nullptr;

    BRect fPictureFor;                // the view's bounds when offscreen was made
    std::vector<Drawn> fDrawn;        // reused by every frame
    std::vector<const void*> fWalked; // the grains of the last frame, in list order
    Drawn fSelected{};
    bool fHasSelected = false;
    float fPlayX = NAN, fPlayY = NAN;
    BRect fPlayStrips[2]; // where the lines were drawn; invalid for none
};
