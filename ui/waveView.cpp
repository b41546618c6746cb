#include "ui/waveView.h"

#include "ui/colors.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "app/MessageRunner.h"
#include "app/Messenger.h"
#include "app/granApp.h"
#include "audio/soundPlay.h"
#include "audio/soundWave.h"
#include "interface/Bitmap.h"
#include "interface/Cursor.h"
#include "interface/Window.h"
#include "ui/tools.h"

namespace {

const float kMaxZoom = 32, kMinZoom = 1;
const rgb_color kClipped = {255, 0, 0, 255};
const float kEdge = 3;                // thickness of the clip marks and of the band
const bigtime_t kSoundWait = 10000;   // what a redraw waits for the sound before giving up
const bigtime_t kRetryAfter = 100000; // and when it tries again
const uint32 kRetryDraw = 'WVRD';

} // namespace

waveView::waveView(BRect frame, bool isHorizontal)
    : BView(frame, "MyDearView", 0, B_WILL_DRAW), horizontal(isHorizontal ? 1.0f : 0.0f) {
    SetViewColor(255, 255, 255, 255);
}

waveView::~waveView() {
    delete offscreen;
}

void waveView::SetAttachedWave(soundWave* w) {
    wave = w;
}

// The offset is a percentage of the sound's length, and the zoom divides the length shown: zoom 4
// with offset 50 shows the third quarter. No redraw is asked for here.
void waveView::SetZoomAttributes(float z, float o) {
    zoom = z, offset = o;
}

// The picture is as big as the view, so a strip drawn wider or taller than it was at
// start is drawn to its edge, and made at the screen's resolution.
void waveView::FitBitmap() {
    BRect size(0, 0, Bounds().Width(), Bounds().Height());
    const int32 scale = Window() ? Window()->Scale() : 1;
    if (offscreen && pictureSize == size && offscreen->Scale() == scale) return;
    pictureSize = size;
    ClearViewBitmap();
    delete offscreen; // and offscreenView with it
    offscreen = new BBitmap(size, B_CMAP8, true, false, scale);
    offscreenView = new BView(size, "", 0, 0);
    offscreen->AddChild(offscreenView);
    // White until its first waveform, in case the sound is busy when it is first shown.
    offscreen->Lock();
    offscreenView->SetHighColor(255, 255, 255);
    offscreenView->FillRect(offscreenView->Bounds());
    offscreen->Unlock();
    // Shown under Draw while the view redraws; set once per picture, since setting it
    // asks for a redraw.
    SetViewBitmap(offscreen, B_FOLLOW_TOP | B_FOLLOW_LEFT, B_TILE_BITMAP);
}

void waveView::Draw(BRect update) {
    if (!wave) return;
    FitBitmap();
    const float w = Bounds().Width(), h = Bounds().Height();
    const bool across = horizontal != 0; // long axis horizontal

    // A render holds the sound for as long as it mixes: rather than freeze the window, show
    // the last picture and draw again shortly (the render's own redraw follows it anyway).
    offscreen->Lock();
    if (!wave->pas_touche_within(kSoundWait)) {
        offscreen->Unlock();
        DrawBitmap(offscreen, Bounds().OffsetToCopy(0, 0), Bounds());
        DrawPlayhead();
        if (!retry) {
            BMessage again(kRetryDraw);
            retry = std::make_unique<BMessageRunner>(BMessenger(this), &again, kRetryAfter, 1);
        }
        return;
    }
    offscreenView->SetHighColor(255, 255, 255);
    offscreenView->FillRect(update.OffsetByCopy(-Bounds().left, -Bounds().top));
    offscreenView->SetHighColor(0, 0, 0, 255);

    const int16* L = wave->SampleL();
    const int16* R = wave->IsMono() ? L : wave->SampleR();
    const long length = wave->Length();
    // One column a pixel of the screen: the picture has scale of them to a view pixel.
    const long scale = offscreen->Scale();
    const long N = long(across ? w : h) * scale;
    const float mid = across ? h / 2 : w / 2;
    const long S = N > 0 ? long(length / (zoom * N)) : 0;
    const long step = S / 10 + 1;

    if (across)
        offscreenView->StrokeLine(BPoint(0, mid), BPoint(w, mid));
    else
        offscreenView->StrokeLine(BPoint(mid, 0), BPoint(mid, h));

    if (L && R && N > 0 && length > 0) {
        const long start = std::max(0L, long(offset * length / 100));
        long first = start;
        auto line = [&](long k, float from, float to, rgb_color c) {
            const float at = float(k) / float(scale);
            if (across)
                offscreenView->AddLine(BPoint(at, from), BPoint(at, to), c);
            else
                offscreenView->AddLine(BPoint(from, at), BPoint(to, at), c);
        };
        // Only the columns the update covers: a live mix redraws the few it changed.
        const float along = across ? update.left - Bounds().left : update.top - Bounds().top;
        const float until = across ? update.right - Bounds().left : update.bottom - Bounds().top;
        const long kFrom = std::clamp(long(std::floor(along)) * scale, 0L, N);
        const long kTo = std::clamp((long(std::ceil(until)) + 1) * scale, kFrom, N);
        first += kFrom * S;
        offscreenView->BeginLineArray(4 * (kTo - kFrom));
        for (long k = kFrom; k < kTo; ++k, first += S) {
            int maxL = -32768, minL = 32767, maxR = -32768, minR = 32767;
            // A column that covers no whole sample (a short sound zoomed in) shows the
            // sample under it.
            long from = S > 0 ? first : start + long(double(k) * length / (double(zoom) * N));
            long span = std::max(S, 1L);
            bool read = false;
            for (long j = 0; j < span && from + j < length; j += step) {
                int l = L[from + j], r = R[from + j];
                maxL = std::max(maxL, l), minL = std::min(minL, l);
                maxR = std::max(maxR, r), minR = std::min(minR, r);
                read = true;
            }
            if (!read) continue;
            // Every sample of the column, not one in ten: a single clipped one counts.
            bool clipped = false;
            for (long j = 0; marksClipping && !clipped && j < span && from + j < length; ++j)
                clipped = L[from + j] == 32767 || L[from + j] == -32768 || R[from + j] == 32767 ||
                          R[from + j] == -32768;
            const int spreadR = maxR - minR, spreadL = maxL - minL;
            const int D = spreadR + spreadL + 1;
            const int red = 255 * spreadR / D, blue = 255 * spreadL / D;
            const int green = std::abs(red - blue) / 2;
            const int hi = (maxR + maxL) / 2, lo = (minR + minL) / 2;
            const int A = std::max(std::abs(hi), std::abs(lo));
            line(k, mid + 2 + mid * A / 20000, mid + 2 - mid * A / 20000,
                 make_color(240, 240, 240));
            line(k, mid + 2 + mid * A / 30000, mid + 2 - mid * A / 30000,
                 make_color(208, 208, 208));
            line(k, mid + mid * hi / 35000, mid + mid * lo / 35000,
                 make_color(uint8(red), uint8(green), uint8(blue)));
            if (clipped) line(k, 0, kEdge - 1, kClipped); // over the halo
        }
        offscreenView->EndLineArray();
    }
    wave->touche();
    BRect band = BandStrip(bandFrom, bandTo);
    if (band.IsValid()) {
        offscreenView->SetHighColor(kSelectionColor);
        offscreenView->FillRect(band.OffsetByCopy(-Bounds().left, -Bounds().top));
    }
    offscreenView->Sync();
    offscreen->Unlock();
    DrawBitmap(offscreen, Bounds().OffsetToCopy(0, 0), Bounds());
    DrawPlayhead();
}

void waveView::MessageReceived(BMessage* message) {
    if (message->what != kRetryDraw) return BView::MessageReceived(message);
    // Cleared so that a draw that fails again can start a new timer.
    retry.reset();
    Invalidate();
}

void waveView::SetPlayhead(float fraction) {
    // NaN never equals itself, so "still no line" needs its own test.
    if (fraction == playhead || (std::isnan(fraction) && std::isnan(playhead))) return;
    playhead = fraction;
    if (playStrip.IsValid()) {
        const BRect b = Bounds();
        // The bitmap can restore the strip only while it matches the view's size; after a resize
        // the strip waits for a full Draw.
        if (offscreen && pictureSize == BRect(0, 0, b.Width(), b.Height()))
            DrawBitmap(offscreen, playStrip.OffsetByCopy(-b.left, -b.top), playStrip);
        else
            Invalidate(playStrip);
        playStrip = BRect();
    }
    DrawPlayhead();
}

void waveView::InvalidateFrames(int32 firstFrame, int32 lastFrame, int32 frames) {
    const BRect b = Bounds();
    const bool across = horizontal != 0;
    const long scale = offscreen ? offscreen->Scale() : 1;
    const long N = long(across ? b.Width() : b.Height()) * scale; // columns, as Draw has them
    if (!wave || N <= 0 || frames <= 0 || wave->Length() != frames) return Invalidate();
    // As Draw lays the frames out: column k starts at start + k * S, or, when a column
    // covers less than a frame, at start + k * frames / (zoom * N).
    const long start = std::max(0L, long(offset * frames / 100));
    const long S = long(frames / (zoom * N));
    const double per = S > 0 ? double(S) : double(frames) / (double(zoom) * double(N));
    const double k0 = std::floor((double(firstFrame) - double(start)) / per) - 1;
    const double k1 = std::ceil((double(lastFrame) - double(start)) / per) + 1;
    if (k1 < 0 || k0 > double(N - 1)) return;
    const float from = float(std::floor(std::max(k0, 0.0) / double(scale)));
    const float to = float(std::ceil(std::min(k1, double(N - 1)) / double(scale)));
    Invalidate(across ? BRect(b.left + from, b.top, b.left + to, b.bottom)
                      : BRect(b.left, b.top + from, b.right, b.top + to));
}

void waveView::SetMarksClipping(bool on) {
    if (marksClipping == on) return;
    marksClipping = on;
    Invalidate();
}

void waveView::SetBand(float from, float to) {
    if (from > to) std::swap(from, to);
    auto same = [](float a, float b) { return a == b || (std::isnan(a) && std::isnan(b)); };
    if (same(from, bandFrom) && same(to, bandTo)) return;
    BRect old = BandStrip(bandFrom, bandTo);
    bandFrom = from, bandTo = to;
    BRect now = BandStrip(bandFrom, bandTo);
    if (old.IsValid()) Invalidate(old);
    if (now.IsValid()) Invalidate(now);
}

// Along the edge facing the pattern plane: the bottom of the destination's strip, the right
// of the source's. At least a pixel long, however short the stretch.
BRect waveView::BandStrip(float from, float to) const {
    if (!(from <= to)) return BRect();
    const BRect b = Bounds();
    const bool across = horizontal != 0;
    const float span = across ? b.Width() : b.Height();
    const float a = std::floor((from - offset / 100) * zoom * span);
    const float e = std::max(std::ceil((to - offset / 100) * zoom * span), a);
    if (e < 0 || a > span) return BRect();
    const float lo = std::max(a, 0.0f), hi = std::min(e, span);
    return across ? BRect(b.left + lo, b.bottom - kEdge + 1, b.left + hi, b.bottom)
                  : BRect(b.right - kEdge + 1, b.top + lo, b.right, b.top + hi);
}

void waveView::DrawPlayhead() {
    playStrip = BRect();
    if (std::isnan(playhead)) return;
    const BRect b = Bounds();
    const bool across = horizontal != 0;
    const float span = across ? b.Width() : b.Height();
    const float at = std::floor((playhead - offset / 100) * zoom * span + 0.5f);
    if (!(at >= 0 && at <= span)) return;
    playStrip = across ? BRect(b.left + at, b.top, b.left + at, b.bottom)
                       : BRect(b.left, b.top + at, b.right, b.top + at);
    SetHighColor(kPlayheadColor);
    FillRect(playStrip);
}

void waveView::MouseDown(BPoint) {
    granApp* app = granApp::Current();
    const int tool = app ? app->GetActiveTool() : -1;
    if (tool < kZoomInTool || tool > kStopTool) return;
    BCursor* cursor = app->GetCurseur(tool);
    SetViewCursor(cursor ? cursor : B_CURSOR_SYSTEM_DEFAULT);
}

void waveView::MouseUp(BPoint) {
    granApp* app = granApp::Current();
    const int tool = app ? app->GetActiveTool() : -1;
    switch (tool) {
    case kZoomInTool:
    case kZoomOutTool:
        zoom = tool == kZoomInTool ? std::min(zoom * 2, kMaxZoom) : std::max(zoom / 2, kMinZoom);
        if (onZoom)
            onZoom(zoom);
        else
            Invalidate();
        break;
    case kPlayTool:
        if (onPlay) onPlay(wave);
        break;
    case kStopTool:
        if (onStop) onStop();
        break;
    default:
        break;
    }
    SetViewCursor(B_CURSOR_SYSTEM_DEFAULT);
}

void waveView::MouseMoved(BPoint where, uint32 transit, const BMessage*) {
    if (!onPointer) return;
    const BRect b = Bounds();
    if (transit == B_EXITED_VIEW || transit == B_OUTSIDE_VIEW || !b.Contains(where)) {
        onPointer(NAN);
        return;
    }
    const bool across = horizontal != 0;
    const float span = std::max(across ? b.Width() : b.Height(), 1.f);
    const float pos = across ? where.x - b.left : where.y - b.top;
    onPointer(offset / 100 + pos / (zoom * span));
}
