// One sound drawn as a min/max waveform along one axis of the pattern plane, with the zoom,
// play and stop tools. Main window's thread.
#pragma once

#include <cmath>
#include <functional>
#include <memory>

#include "interface/View.h"

class BBitmap;
class BMessageRunner;
class soundWave;

class waveView : public BView {
public:
    waveView(BRect frame, bool horizontal);
    ~waveView() override;
    void Draw(BRect update) override;
    void MouseDown(BPoint where) override;
    void MouseUp(BPoint where) override;
    void MessageReceived(BMessage* message) override;
    void MouseMoved(BPoint where, uint32 transit, const BMessage* dragMessage) override;

    void SetAttachedWave(soundWave* wave);

    // Told, on the window's thread, what the tools ask: the zoom tools the factor they set
    // (the view has taken it already), the play tool to play this view's sound from its
    // start, the stop tool to stop.
    std::function<void(float zoom)> onZoom;
    std::function<void(soundWave* sound)> onPlay;
    std::function<void()> onStop;
    void SetZoomAttributes(float zoom, float offset);
    // The playhead at this fraction of the sound, NaN for none: a line across the view,
    // drawn over the picture, the old line copied back from it.
    void SetPlayhead(float fraction);
    // Asks for a redraw of the columns that show frames first to last of a sound of frames
    // frames (the whole view when that is not the sound's length any more).
    void InvalidateFrames(int32 first, int32 last, int32 frames);
    // Columns holding a sample at either end of the 16-bit range get red marks along the
    // edge: where a render clipped. For the destination.
    void SetMarksClipping(bool on);
    // A thin band in the selection colour along the edge facing the pattern, over the
    // fractions from to to of the sound (what the selected grain reads or writes); NaN for
    // none.
    void SetBand(float from, float to);
    // Told the fraction of the sound under the pointer as it moves over the view, NaN when
    // it leaves. Window's thread.
    std::function<void(float at)> onPointer;

private:
    void FitBitmap();
    void DrawPlayhead();
    BRect BandStrip(float from, float to) const; // where a band lies, invalid for none

    soundWave* wave = nullptr;
    float offset = 0;
    float zoom = 1;
    float horizontal = 0;
    BView* offscreenView = nullptr;
    BBitmap* offscreen = nullptr;
    BRect pictureSize; // the view's size the picture was made for
    float playhead = NAN;
    bool marksClipping = false;
    float bandFrom = NAN, bandTo = NAN;
    BRect playStrip; // where the line was drawn; invalid for none
    // While another thread holds the sound (a render, a save), the view shows its last
    // picture and tries again a little later instead of stalling the window.
    std::unique_ptr<BMessageRunner> retry;
};
