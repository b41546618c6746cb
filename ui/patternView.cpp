#include "ui/patternView.h"

#include <functional>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "app/Messenger.h"
#include "app/granApp.h"
#include "audio/soundWave.h"
#include "interface/Bitmap.h"
#include "interface/Clipboard.h"
#include "interface/Cursor.h"
#include "interface/Painter.h"
#include "interface/ScrollBar.h"
#include "interface/Window.h"
#include "kernel/OS.h"
#include "synthesis/grainGroup.h"
#include "synthesis/history.h"
#include "synthesis/patternFile.h"
#include "synthesis/patternText.h"
#include "synthesis/table.h"
#include "translation/TranslationUtils.h"
#include "ui/colors.h"
#include "ui/granWin.h"
#include "ui/tools.h"

namespace {

const uint32 kGlyphBase = 100; // 'BMP ' 100..109 the digits, 110 any other character
const int kOther = 10;
const bigtime_t kDragPoll = 2000; // end-point drag and spray
const bigtime_t kErasePoll = 1000;
const float kMaxFactor = 32, kMinFactor = 1;
const rgb_color kPicked = kSelectionColor; // the group's grains and the rubber band
const float kDragStart = 2;                // pixels a press moves before it drags
const char kTextType[] = "text/plain";

// One component of a grain's colour, truncated; volumes outside 0..1 stay in range.
uint8 component(float value) {
    if (!(value > 0)) return 0;
    if (value >= 255) return 255;
    return uint8(value);
}

rgb_color grainColor(float v, float p) {
    return rgb_color{component(255 * (1 - v) + 255 * v * p),
                     component(255 * (1 - v) + 255 * v * std::fabs(p - 0.5f)),
                     component(255 * (1 - v) + 255 * v * (1 - p)), 255};
}

// The screen pixels to a pixel of the view's window (1 while the view has no window).
int32 screenScale(const BView* view) {
    return view->Window() ? view->Window()->Scale() : 1;
}

} // namespace

patternView::patternView(BRect frame)
    : BView(frame, "PView", B_FOLLOW_RIGHT | B_FOLLOW_BOTTOM, B_WILL_DRAW | B_NAVIGABLE) {
    MakePicture(Bounds());
    for (int k = 0; k <= kOther; k++)
        glyphs[k] = BTranslationUtils::GetBitmap('BMP ', int32(kGlyphBase + k));
}

patternView::~patternView() {
    ClearViewBitmap();
    delete offscreen; // deletes offscreenView with it
    for (BBitmap* glyph : glyphs)
        delete glyph;
}

void patternView::MakePicture(BRect bounds) {
    BRect picture(0, 0, std::max(bounds.Width(), 0.f), std::max(bounds.Height(), 0.f));
    // At the screen's resolution: lines one screen pixel wide.
    auto* bitmap = new BBitmap(picture, B_RGB32, true, false, screenScale(this));
    auto* view = new BView(picture, "", 0, 0);
    bitmap->AddChild(view);
    SetViewBitmap(bitmap);
    delete offscreen;
    offscreen = bitmap;
    offscreenView = view;
    fPictureFor = bounds;
}

float patternView::PlaneWidth() const {
    return Bounds().right - B_V_SCROLL_BAR_WIDTH; // the scroll bars lie inside the view
}
float patternView::PlaneHeight() const {
    return Bounds().bottom - B_H_SCROLL_BAR_HEIGHT;
}

BPoint patternView::PixelOf(float x, float y) const {
    return BPoint((x - xOffset / 100) * xFactor * PlaneWidth(),
                  (y - yOffset / 100) * yFactor * PlaneHeight());
}

BPoint patternView::PlanePoint(BPoint pixel) const {
    // A view too small to hold a plane still maps to finite points.
    float pw = std::max(PlaneWidth(), 1.f), ph = std::max(PlaneHeight(), 1.f);
    return BPoint(xOffset / 100 + pixel.x / (pw * xFactor),
                  yOffset / 100 + pixel.y / (ph * yFactor));
}

table::shownPart patternView::Shown() const {
    return {xOffset / 100, yOffset / 100, xFactor, yFactor};
}

void patternView::SetAttributes(float xo, float yo, float xf, float yf) {
    xOffset = xo, yOffset = yo, xFactor = xf, yFactor = yf;
}

void patternView::SetAttachedTable(table* grains) {
    attachedTable = grains;
}

void patternView::ScrollTo(BPoint) {
    // The view never scrolls its contents: its owner reads the bars and sets the offsets.
    if (onScroll) onScroll();
}

// ---- drawing

void patternView::Draw(BRect) {
    BRect bounds = Bounds();
    // Compared with the bounds it was made for: a bitmap's own are whole pixels.
    if (!offscreen || bounds.Width() != fPictureFor.Width() ||
        bounds.Height() != fPictureFor.Height() || offscreen->Scale() != screenScale(this))
        MakePicture(bounds);
    if (!offscreen->IsValid()) { // no memory for the picture: the background only
        SetHighColor(248, 248, 248);
        FillRect(bounds);
        return;
    }
    offscreen->Lock();
    offscreenView->SetHighColor(248, 248, 248);
    offscreenView->FillRect(BRect(0, 0, bounds.right, bounds.bottom));
    if (xOffset < 0) xOffset = 0;
    if (yOffset < 0) yOffset = 0;
    DrawLabels();
    DrawGrains();
    DrawGrid();
    // Only the plane shows grains: the corner between the two scroll bars stays clear.
    offscreenView->SetHighColor(248, 248, 248);
    offscreenView->FillRect(
        BRect(PlaneWidth() + 1, PlaneHeight() + 1, bounds.right, bounds.bottom));
    offscreenView->Sync();
    offscreen->Unlock();
    DrawBitmap(offscreen, bounds, bounds);
    DrawPlayhead();
    if (fBand.IsValid()) {
        SetHighColor(kPicked);
        StrokeRect(fBand);
    }
}

void patternView::SetPlayhead(float x, float y) {
    auto same = [](float a, float b) { return a == b || (std::isnan(a) && std::isnan(b)); };
    if (same(x, fPlayX) && same(y, fPlayY)) return;
    fPlayX = x, fPlayY = y;
    // The picture is only copied back, never redrawn: the grains stay as the last frame
    // drew them. A picture not made for these bounds waits for its frame instead.
    const BRect bounds = Bounds();
    const bool current =
        offscreen && offscreen->IsValid() && bounds.Width() == fPictureFor.Width() &&
        bounds.Height() == fPictureFor.Height() && offscreen->Scale() == screenScale(this);
    for (BRect& strip : fPlayStrips) {
        if (!strip.IsValid()) continue;
        if (current)
            DrawBitmap(offscreen, strip, strip);
        else
            Invalidate(strip);
        strip = BRect();
    }
    DrawPlayhead();
}

void patternView::DrawPlayhead() {
    const float pw = PlaneWidth(), ph = PlaneHeight();
    const BPoint at = PixelOf(std::isnan(fPlayX) ? 0 : fPlayX, std::isnan(fPlayY) ? 0 : fPlayY);
    const float px = std::floor(at.x + 0.5f), py = std::floor(at.y + 0.5f);
    fPlayStrips[0] = !std::isnan(fPlayX) && px >= 0 && px < pw ? BRect(px, 0, px, ph - 1) : BRect();
    fPlayStrips[1] = !std::isnan(fPlayY) && py >= 0 && py < ph ? BRect(0, py, pw - 1, py) : BRect();
    SetHighColor(kPlayheadColor);
    for (const BRect& strip : fPlayStrips)
        if (strip.IsValid()) FillRect(strip);
}

void patternView::DrawGlyphs(const char* text, BPoint first, BPoint step) {
    BPoint at = first;
    for (const char* c = text; *c; c++, at += step) {
        int k = *c >= '0' && *c <= '9' ? *c - '0' : kOther;
        if (glyphs[k]) offscreenView->DrawBitmap(glyphs[k], at);
    }
}

void patternView::DrawLabels() {
    float durations[2] = {0, 0}; // destination, source
    if (granApp* app = granApp::Current()) {
        soundWave* sounds[2] = {app->GetDestination(), app->GetSource()};
        for (int k = 0; k < 2; k++) {
            if (!sounds[k]) continue;
            // Without the sound's lock: a frame never waits for a render that holds it.
            const int32 rate = sounds[k]->SampleRate();
            if (rate > 0) durations[k] = float(sounds[k]->Length()) / float(rate);
        }
    }
    const float D = durations[0], S = durations[1];
    const float dStart = D * xOffset / 100, sStart = S * yOffset / 100;
    const float dSpan = D / xFactor, sSpan = S / yFactor;
    const float pw = PlaneWidth(), ph = PlaneHeight();
    char text[64];
    for (int i = 0; i < 5; i++) {
        std::snprintf(text, sizeof text, "%.3f", double(sStart + float(i) * sSpan / 5));
        DrawGlyphs(text, BPoint(5, ph * float(i) / 5 + 24), BPoint(0, 8));
        std::snprintf(text, sizeof text, "%.3f", double(dStart + float(i) * dSpan / 5));
        DrawGlyphs(text, BPoint(pw * float(i) / 5 + 5, 5), BPoint(6, 0));
    }
}

void patternView::DrawGrains() {
    // The lines are worked out under the table's lock and drawn after it: nobody waits for
    // the drawing.
    fLines.clear();
    fPicked.clear();
    size_t selected = SIZE_MAX, picked = 0;
    Drawn shown{};
    const float sx = xFactor * PlaneWidth(), sy = yFactor * PlaneHeight();
    const float ox = xOffset / 100, oy = yOffset / 100;
    if (attachedTable) {
        table::Locker lock(attachedTable);
        grainNode* selection = attachedTable->Selection();
        // Walking the list waits for each grain in turn. The list seldom changes between two
        // frames, so the grains the last frame found a little further on are asked for ahead
        // of time (a hint only: a stale address is never read).
        const size_t ahead = 16, known = fWalked.size();
        size_t i = 0;
        for (grainNode* g = attachedTable->Root(); g; g = g->next, i++) {
            if (i + ahead < known) __builtin_prefetch(fWalked[i + ahead]);
            if (i < known)
                fWalked[i] = g;
            else
                fWalked.push_back(g);
            if (g == selection) {
                selected = fLines.size();
                shown = {g->destStart, g->srcStart, g->destEnd, g->srcEnd, g->volume, g->pan};
            }
            picked += g->picked != 0;
            fLines.push_back({BPoint((g->destStart - ox) * sx, (g->srcStart - oy) * sy),
                              BPoint((g->destEnd - ox) * sx, (g->srcEnd - oy) * sy),
                              g->picked ? kPicked : grainColor(g->volume, g->pan)});
            fPicked.push_back(g->picked);
        }
        fWalked.resize(i);
    }
    const bool has = selected != SIZE_MAX;
    if (has != fHasSelected || (has && std::memcmp(&shown, &fSelected, sizeof shown) != 0)) {
        fHasSelected = has, fSelected = shown;
        if (onSelectionShown) onSelectionShown(has, shown.x0, shown.y0, shown.x1, shown.y1);
    }
    // The picture's own painter, without the view's per-call bookkeeping. The lines go in
    // runs, each ended where a grain's handles are drawn over what came before.
    BPrivate::Painter painter(offscreen->Buffer(), offscreen->Scale(), true);
    const bool handles = picked <= patternView::kMostHandles && (has || picked > 0);
    size_t from = 0;
    for (size_t i = 0; handles && i < fLines.size(); i++) {
        const float half = i == selected ? 4 : fPicked[i] ? 2 : 0;
        if (half == 0) continue;
        painter.StrokeLines(fLines.data() + from, i + 1 - from);
        from = i + 1;
        const BPoint p1 = fLines[i].a, p2 = fLines[i].b;
        painter.SetHighColor(fLines[i].color);
        painter.FillRect(BRect(p1.x - half, p1.y - half, p1.x + half, p1.y + half));
        painter.FillRect(BRect(p2.x - half, p2.y - half, p2.x + half, p2.y + half));
    }
    painter.StrokeLines(fLines.data() + from, fLines.size() - from);
}

void patternView::DrawGrid() {
    const float pw = PlaneWidth(), ph = PlaneHeight();
    for (int i = 0; i < 5; i++) {
        uint8 g = uint8(48 * i);
        offscreenView->SetHighColor(g, g, g);
        float x = pw * float(i) / 5, y = ph * float(i) / 5;
        offscreenView->StrokeLine(BPoint(x, 0), BPoint(x, ph));
        offscreenView->StrokeLine(BPoint(0, y), BPoint(pw, y));
    }
}

// ---- tools

void patternView::Notify() {
    if (granApp* app = granApp::Current()) app->SelectionChanged();
}

void patternView::DefaultCursor() {
    SetViewCursor(B_CURSOR_SYSTEM_DEFAULT, true);
}

// Each tool's press and release; a tool without one does nothing there. Whatever a tool
// does in the plane is in its two handlers (and the tracking loops they run).
const patternView::ToolHandlers patternView::kToolHandlers[kToolCount] = {
    /* kSelectTool   */ {&patternView::SelectPress, &patternView::SelectRelease},
    /* kStampTool    */ {&patternView::StampPress, &patternView::StampRelease},
    /* kLineTool     */ {&patternView::LinePress, nullptr},
    /* kSprayTool    */ {&patternView::SprayPress, nullptr},
    /* kEraserTool   */ {&patternView::EraserPress, nullptr},
    /* kZoomInTool   */ {nullptr, &patternView::ZoomInRelease},
    /* kZoomOutTool  */ {nullptr, &patternView::ZoomOutRelease},
    /* kPlayTool     */ {nullptr, &patternView::PlayRelease, false},
    /* kStopTool     */ {nullptr, nullptr, false},
};

void patternView::MouseDown(BPoint where) {
    granApp* app = granApp::Current();
    draggedEnd = false;
    MakeFocus(true);
    BMessage* current = Window() ? Window()->CurrentMessage() : nullptr;
    if (current && (current->GetInt32("buttons", 0) & B_TERTIARY_MOUSE_BUTTON)) {
        pressed = false; // the release after a pan does nothing else
        Pan();
        return;
    }
    pressed = true;
    if (!app || !attachedTable) return;
    const int tool = app->GetActiveTool();
    if (!IsTool(tool)) return;
    const ToolHandlers& handlers = kToolHandlers[tool];
    if (handlers.cursor) SetViewCursor(app->GetCurseur(tool), true);
    if (handlers.press) (this->*handlers.press)(where);
}

void patternView::MouseUp(BPoint where) {
    granApp* app = granApp::Current();
    const int tool = app ? app->GetActiveTool() : -1;
    DefaultCursor();
    if (pressed && app && attachedTable && IsTool(tool) && kToolHandlers[tool].release)
        (this->*kToolHandlers[tool].release)(where);
    pressed = false;
    fGroupGesture = false;
}

// Select: a press near an end point of the selected grain drags that end, else it may be
// the group's (GroupPress); a release selects the grain under the pointer.
void patternView::SelectPress(BPoint where) {
    BMessage* current = Window() ? Window()->CurrentMessage() : nullptr;
    const uint32 modifiers = current ? uint32(current->GetInt32("modifiers", 0)) : 0;
    fGroupGesture = false;
    BPoint p1, p2;
    bool handles = false;
    {
        table::Locker lock(attachedTable);
        if (grainNode* g = attachedTable->Selection()) {
            p1 = PixelOf(g->destStart, g->srcStart);
            p2 = PixelOf(g->destEnd, g->srcEnd);
            handles = grainGroup::CountUpTo(*attachedTable, kMostHandles + 1) <= kMostHandles;
        }
    }
    auto near = [&](BPoint p) {
        return std::fabs(where.x - p.x) < 5 && std::fabs(where.y - p.y) < 5;
    };
    if (handles && !(modifiers & B_SHIFT_KEY) && (near(p1) || near(p2))) {
        granApp::Gesture step(granApp::Current(), historyStep::kDrag);
        EditLigne(near(p1));
        draggedEnd = true;
        return;
    }
    fGroupGesture = GroupPress(where, modifiers);
}

void patternView::SelectRelease(BPoint where) {
    // The release that ends an end-point drag lies on that end point, not inside the grain:
    // the dragged grain stays selected, and the drag was one step.
    if (draggedEnd) {
        draggedEnd = false;
        return;
    }
    if (fGroupGesture) return; // the group's press did it all
    // The notice brings the newly selected grain's duration and ratio up to date from its
    // end points: part of this gesture, not a step of its own later.
    granApp::Gesture step(granApp::Current(), historyStep::kDrag);
    BPoint at = PlanePoint(where);
    attachedTable->Select(at.x, at.y, Shown());
    Notify();
}

// Stamp: the model grain's copy where the button is released.
void patternView::StampPress(BPoint) {
    attachedTable->DeSelect();
}

void patternView::StampRelease(BPoint where) {
    granApp::Gesture step(granApp::Current(), historyStep::kStamp);
    BPoint at = PlanePoint(where);
    {
        table::Locker lock(attachedTable);
        attachedTable->AddGrain(
            attachedTable->ModelGrainAt(at.x, at.y, attachedTable->Modele()->duration));
    }
    Notify();
}

// Line: a grain from the press, its end point following the pointer until the release.
void patternView::LinePress(BPoint where) {
    granApp::Gesture step(granApp::Current(), historyStep::kLine);
    BPoint at = PlanePoint(where);
    bool added;
    {
        table::Locker lock(attachedTable);
        added = attachedTable->AddGrain(attachedTable->ModelGrainAt(at.x, at.y, 0));
    }
    if (added) EditLigne(false);
}

void patternView::SprayPress(BPoint) {
    granApp::Gesture step(granApp::Current(), historyStep::kSpray);
    Arrose();
}

void patternView::EraserPress(BPoint) {
    granApp::Gesture step(granApp::Current(), historyStep::kErase);
    Gomme();
}

// Zoom in and out: both axes at once, the main window keeping the bars and the wave views
// in step.
void patternView::ZoomInRelease(BPoint) {
    Zoomed(std::min(xFactor * 2, kMaxFactor), std::min(yFactor * 2, kMaxFactor));
}

void patternView::ZoomOutRelease(BPoint) {
    Zoomed(std::max(xFactor / 2, kMinFactor), std::max(yFactor / 2, kMinFactor));
}

// The owner keeps its bars and wave views in step; a view nobody listens to redraws alone.
void patternView::Zoomed(float x, float y) {
    xFactor = x, yFactor = y;
    if (onZoom)
        onZoom(x, y, xOffset, yOffset);
    else
        Invalidate();
}

// Play: the grain under the click alone, or the destination from there; on the
// application's thread, which renders the grain.
void patternView::PlayRelease(BPoint where) {
    granApp* app = granApp::Current();
    BPoint at = PlanePoint(where);
    app->PostRequest([app, at] { app->PlayAt(at.x, at.y); });
}

// Every loop reads the pointer with the queue check on, so the window redraws what the last
// pass's notice invalidated and each queued motion is seen in turn.
void patternView::EditLigne(bool start) {
    BPoint previous, now;
    uint32 buttons = 0;
    // The position of the press: a first motion must not be taken as the starting point.
    GetMouse(&previous, &buttons, false);
    do {
        GetMouse(&now, &buttons, true);
        if (now != previous) {
            BPoint at = PlanePoint(now);
            {
                table::Locker lock(attachedTable);
                if (grainNode* g = attachedTable->Selection()) {
                    (start ? g->destStart : g->destEnd) = at.x;
                    (start ? g->srcStart : g->srcEnd) = at.y;
                    attachedTable->Touched();
                }
            }
            Notify();
            previous = now;
        }
        snooze(kDragPoll);
    } while (buttons);
    {
        table::Locker lock(attachedTable);
        grainNode* g = attachedTable->Selection();
        if (g && g->destStart > g->destEnd) {
            std::swap(g->destStart, g->destEnd);
            std::swap(g->srcStart, g->srcEnd);
            attachedTable->Touched();
        }
    }
    Notify();
    DefaultCursor();
}

// The spray's and the eraser's loop: each pass reads the pointer, changes the grains at its
// plane point under the table's lock, sends the selection notice and sleeps, until every
// button is up (a pass is made even if the button is already up).
void patternView::EachPass(bigtime_t interval, const std::function<void(BPoint)>& pass) {
    BPoint now;
    uint32 buttons = 0;
    do {
        GetMouse(&now, &buttons, true);
        BPoint at = PlanePoint(now);
        {
            table::Locker lock(attachedTable);
            pass(at);
        }
        Notify();
        snooze(interval);
    } while (buttons);
    DefaultCursor();
}

void patternView::Arrose() {
    EachPass(kDragPoll, [this](BPoint at) {
        grainNode* model = attachedTable->Modele();
        const int r1 = rand(), r2 = rand(), r3 = rand(); // pan, volume, length
        float length = (model->duration / 25) * (0.5f + float(r3 % 100) / 200);
        grainNode g = attachedTable->ModelGrainAt(at.x, at.y, length);
        g.pan = std::clamp(model->pan + float(r1 % 200) / 200 - 0.5f, 0.0f, 1.0f);
        g.volume = model->volume * (0.5f + float(r2 % 100) / 200);
        g.windowed = 1;
        // Never selected, so no selection notice brings its duration and ratio up to date:
        // left at zero they would be saved so, and found later as an edit of no step.
        table::Derive(&g);
        attachedTable->AddGrain(g);
        attachedTable->DeSelect();
    });
}

void patternView::Gomme() {
    EachPass(kErasePoll, [this](BPoint at) {
        attachedTable->Select(at.x, at.y, Shown());
        attachedTable->RemoveSelection();
    });
}

// ---- zoom and pan

void patternView::ZoomAround(BPoint pixel, float by) {
    if (!onZoom) return;
    if (by == 0) {
        onZoom(1, 1, 0, 0);
        return;
    }
    const BPoint at = PlanePoint(pixel);
    const float xf = std::clamp(xFactor * by, kMinFactor, kMaxFactor);
    const float yf = std::clamp(yFactor * by, kMinFactor, kMaxFactor);
    const float pw = std::max(PlaneWidth(), 1.f), ph = std::max(PlaneHeight(), 1.f);
    onZoom(xf, yf, 100 * (at.x - pixel.x / (pw * xf)), 100 * (at.y - pixel.y / (ph * yf)));
}

void patternView::Pan() {
    BPoint start, now;
    uint32 buttons = 0;
    GetMouse(&start, &buttons, false);
    const float xo = xOffset, yo = yOffset;
    const float pw = std::max(PlaneWidth(), 1.f), ph = std::max(PlaneHeight(), 1.f);
    do {
        GetMouse(&now, &buttons, true);
        if (onZoom)
            onZoom(xFactor, yFactor, xo - 100 * (now.x - start.x) / (pw * xFactor),
                   yo - 100 * (now.y - start.y) / (ph * yFactor));
        snooze(kDragPoll);
    } while (buttons);
}

namespace {
// The clipboard's forms for a paste, with "x": where it goes (NaN: where it came from).
constexpr uint32 kPasteRead = 'GPRD';
} // namespace

void patternView::MessageReceived(BMessage* message) {
    if (message->what == kPasteRead) {
        Paste(*message);
        return;
    }
    if (message->what == B_MOUSE_WHEEL_CHANGED &&
        (message->GetInt32("modifiers", 0) & B_COMMAND_KEY)) {
        const float notches = message->GetFloat("be:wheel_delta_y", 0);
        BPoint where;
        uint32 buttons;
        GetMouse(&where, &buttons, false);
        // A turn away from the user zooms in, as in every editor.
        if (notches != 0) ZoomAround(where, notches < 0 ? 2 : 0.5f);
        return;
    }
    BView::MessageReceived(message);
}

void patternView::MouseMoved(BPoint where, uint32 transit, const BMessage*) {
    const bool over = transit != B_EXITED_VIEW && transit != B_OUTSIDE_VIEW && where.x >= 0 &&
                      where.y >= 0 && where.x <= PlaneWidth() && where.y <= PlaneHeight();
    fPointer = where; // where a paste goes
    fPointerInside = over;
    if (!onPointer) return;
    if (!over) {
        onPointer(NAN, NAN);
        return;
    }
    const BPoint at = PlanePoint(where);
    onPointer(at.x, at.y);
}

// ---- keys

void patternView::KeyDown(const char* bytes, int32 numBytes) {
    granApp* app = granApp::Current();
    if (!app || numBytes != 1) {
        BView::KeyDown(bytes, numBytes);
        return;
    }
    char c = bytes[0];
    BMessage* current = Window() ? Window()->CurrentMessage() : nullptr;
    const uint32 modifiers = current ? uint32(current->GetInt32("modifiers", 0)) : 0;
    const float step = modifiers & B_SHIFT_KEY ? 10 : 1;
    const bool arrow =
        c == B_LEFT_ARROW || c == B_RIGHT_ARROW || c == B_UP_ARROW || c == B_DOWN_ARROW;
    if (arrow && attachedTable && grainGroup::CountUpTo(*attachedTable, 1) > 0) {
        Nudge(c == B_LEFT_ARROW    ? -step
              : c == B_RIGHT_ARROW ? step
                                   : 0,
              c == B_UP_ARROW     ? -step
              : c == B_DOWN_ARROW ? step
                                  : 0);
    } else if (c == B_DELETE || c == B_BACKSPACE) {
        app->PostMessage(MSG_DELETE_GRAIN);
    } else if (c >= '1' && c <= '9') {
        // Carried out on the application's thread, after what the window asked it before.
        int tool = kSelectTool + (c - '1');
        app->PostRequest([app, tool] { app->SetActiveTool(tool); });
    } else if (c == '+' || c == '=' || c == '-' || c == '0') {
        BPoint where;
        uint32 buttons;
        GetMouse(&where, &buttons, false);
        if (!(where.x >= 0 && where.y >= 0 && where.x <= PlaneWidth() && where.y <= PlaneHeight()))
            where = BPoint(PlaneWidth() / 2, PlaneHeight() / 2);
        ZoomAround(where, c == '0' ? 0 : c == '-' ? 0.5f : 2);
    } else if (c == B_ESCAPE) {
        if (attachedTable) attachedTable->DeSelect();
        Notify();
    } else {
        BView::KeyDown(bytes, numBytes);
    }
}

// ---- the group

float patternView::PixelWidth() const {
    return 1 / (std::max(PlaneWidth(), 1.f) * xFactor);
}
float patternView::PixelHeight() const {
    return 1 / (std::max(PlaneHeight(), 1.f) * yFactor);
}

// A press on empty plane draws a rubber band (Shift adds to the group); a press on a picked
// grain moves the group; Shift on a grain adds it and moves, or, without a move, takes it
// out. A plain press on a grain outside the group, and a click that never moved, are left
// to the release, which selects as always.
bool patternView::GroupPress(BPoint where, uint32 modifiers) {
    granApp* app = granApp::Current();
    const bool shift = modifiers & B_SHIFT_KEY;
    const BPoint at = PlanePoint(where);
    bool hit, wasPicked;
    {
        table::Locker lock(attachedTable);
        grainNode* g = attachedTable->Hit(at.x, at.y, Shown());
        hit = g != nullptr;
        wasPicked = g && g->picked;
        if (shift && g && !wasPicked) grainGroup::Toggle(*attachedTable, g);
    }
    if (!hit) return RubberBand(where, shift) || shift;
    if (!shift && !wasPicked) return false;
    if (shift && !wasPicked) Notify();
    granApp::Gesture step(app, historyStep::kMove);
    bool moved = MoveGroup(shift);
    if (!moved && shift && wasPicked) {
        {
            table::Locker lock(attachedTable);
            if (grainNode* g = attachedTable->Hit(at.x, at.y, Shown()); g && g->picked)
                grainGroup::Toggle(*attachedTable, g);
        }
        Notify();
    }
    return moved || shift;
}

// Follows the pointer from where it was pressed: the group moves by the pointer's way from
// there, as far as the plane lets it, so going back over an edge keeps the grains under it.
bool patternView::MoveGroup(bool oneAxis) {
    BPoint start, now, previous;
    uint32 buttons = 0;
    GetMouse(&start, &buttons, false);
    previous = start;
    float appliedX = 0, appliedY = 0;
    bool moving = false;
    do {
        GetMouse(&now, &buttons, true);
        float px = now.x - start.x, py = now.y - start.y;
        if (!moving && std::fabs(px) <= kDragStart && std::fabs(py) <= kDragStart) px = py = 0;
        if (now != previous && (px != 0 || py != 0)) {
            moving = true;
            if (oneAxis) (std::fabs(px) >= std::fabs(py) ? py : px) = 0;
            float dx = px * PixelWidth() - appliedX, dy = py * PixelHeight() - appliedY;
            if (grainGroup::Move(*attachedTable, &dx, &dy)) appliedX += dx, appliedY += dy;
            Notify();
            previous = now;
        }
        snooze(kDragPoll);
    } while (buttons);
    DefaultCursor();
    return moving;
}

bool patternView::RubberBand(BPoint from, bool add) {
    const BPoint a = PlanePoint(from);
    BPoint now, previous = from;
    uint32 buttons = 0;
    bool moving = false;
    if (add) {
        // The selection joins the group the band adds to.
        table::Locker lock(attachedTable);
        if (grainNode* g = attachedTable->Selection(); g && !g->picked) {
            attachedTable->NotePicked();
            g->picked = 1;
        }
    }
    do {
        GetMouse(&now, &buttons, true);
        if (!moving && std::fabs(now.x - from.x) <= kDragStart &&
            std::fabs(now.y - from.y) <= kDragStart) {
            snooze(kDragPoll);
            continue;
        }
        if (now != previous || !moving) {
            moving = true;
            fBand = BRect(std::min(from.x, now.x), std::min(from.y, now.y), std::max(from.x, now.x),
                          std::max(from.y, now.y));
            const BPoint b = PlanePoint(now);
            grainGroup::PickInBox(
                *attachedTable,
                {std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y)},
                add);
            Invalidate();
            Notify();
            previous = now;
        }
        snooze(kDragPoll);
    } while (buttons);
    if (moving) {
        fBand = BRect();
        Invalidate();
        Notify();
    }
    DefaultCursor();
    return moving;
}

void patternView::Nudge(float dx, float dy) {
    {
        granApp::Gesture step(granApp::Current(), historyStep::kMove);
        grainGroup::Move(*attachedTable, dx * PixelWidth(), dy * PixelHeight());
    }
    Notify();
}

namespace {

// The group, or the selected grain alone when no grain is picked, for the clipboard.
std::vector<grainNode> ForClipboard(table& t) {
    table::Locker lock(t);
    if (grainGroup::CountUpTo(t, 1) > 0) return grainGroup::Copy(t);
    std::vector<grainNode> one;
    if (grainNode* g = t.Selection()) {
        one.push_back(*g);
        one.back().next = nullptr;
        one.back().picked = 0;
    }
    return one;
}

// The grains of the clipboard's forms: this program's own bytes, else a pattern text (from
// another copy of the program, or typed). None for anything else, *why then saying so for
// the status bar, its first words enough where the bar is narrow.
std::vector<grainNode> GrainsOf(const BMessage& clip, std::string* why) {
    std::vector<grainNode> grains;
    const void* data = nullptr;
    ssize_t size = 0;
    const bool bytes = clip.FindData(kPatternMimeType, B_MIME_TYPE, &data, &size) == B_OK;
    if (bytes && ReadPatternGrains(data, size_t(size), &grains) == B_OK && !grains.empty())
        return grains;
    grains.clear();
    if (clip.FindData(kTextType, B_MIME_TYPE, &data, &size) == B_OK) {
        patternTextError error;
        if (!IsPatternText(data, size_t(size)))
            *why = "Nothing to paste: the clipboard's text is no grain pattern";
        else if (ParsePatternText(data, size_t(size), &grains, &error) != B_OK)
            *why = "Paste failed: the clipboard's pattern text, " + error.Text();
        else if (grains.empty())
            *why = "Nothing to paste: the clipboard's pattern text holds no grains";
        if (!why->empty()) grains.clear();
        return grains;
    }
    switch (clip.GetInt32(BClipboard::kReadStatusField, B_OK)) {
    case B_OK:
        *why = bytes ? "Paste failed: the clipboard's grains are unreadable"
                     : "Nothing to paste: the clipboard holds no grains";
        break;
    case B_INTERRUPTED:
        *why = "Paste failed: the program holding the clipboard quit while sending it";
        break;
    default:
        *why = "Paste failed: the program holding the clipboard did not answer";
        break;
    }
    return grains;
}

} // namespace

void patternView::Paste(const BMessage& clipboard) {
    if (!attachedTable) return;
    std::string why;
    std::vector<grainNode> grains = GrainsOf(clipboard, &why);
    if (grains.empty()) {
        if (onStatus) onStatus(why.c_str());
        return;
    }
    float x = clipboard.GetFloat("x", NAN);
    if (std::isnan(x)) { // where the grains were
        x = INFINITY;
        for (const grainNode& g : grains)
            x = std::min(x, std::min(g.destStart, g.destEnd));
    }
    {
        granApp::Gesture step(granApp::Current(), historyStep::kPaste);
        grainGroup::Paste(*attachedTable, grains, x);
    }
    Notify();
}

bool patternView::GroupCommand(uint32 what) {
    granApp* app = granApp::Current();
    if (!attachedTable) return false;
    table& t = *attachedTable;
    switch (what) {
    case MSG_GROUP_ALL:
        grainGroup::PickAll(t);
        break;
    case MSG_GROUP_COPY:
    case MSG_GROUP_CUT: {
        std::vector<grainNode> grains = ForClipboard(t);
        if (grains.empty()) return true;
        std::vector<uint8> bytes = EncodeGrains(grains.data(), grains.size());
        std::string text = GrainsToText(grains.data(), grains.size());
        if (be_clipboard->Lock()) {
            be_clipboard->Clear();
            BMessage* clip = be_clipboard->Data();
            clip->AddData(kPatternMimeType, B_MIME_TYPE, bytes.data(), ssize_t(bytes.size()));
            clip->AddData(kTextType, B_MIME_TYPE, text.data(), ssize_t(text.size()));
            be_clipboard->Commit();
            be_clipboard->Unlock();
        }
        if (what == MSG_GROUP_COPY) return true;
        granApp::Gesture step(app, historyStep::kCut);
        table::Locker lock(t);
        if (grainGroup::CountUpTo(t, 1) > 0)
            grainGroup::Delete(t);
        else
            t.RemoveSelection();
        break;
    }
    case MSG_GROUP_PASTE: {
        // At the pointer's time when the paste was asked for, over the plane.
        BMessage read(kPasteRead);
        read.AddFloat("x", fPointerInside ? PlanePoint(fPointer).x : NAN);
        be_clipboard->SendData(BMessenger(this), read, {kPatternMimeType});
        return true;
    }
    case MSG_GROUP_DUPLICATE: {
        granApp::Gesture step(app, historyStep::kDuplicate);
        table::Locker lock(t);
        if (grainGroup::CountUpTo(t, 1) == 0) {
            grainNode* g = t.Selection();
            if (!g) return true;
            t.NotePicked();
            g->picked = 1;
        }
        grainGroup::Duplicate(t, 10 * PixelWidth(), 10 * PixelHeight());
        break;
    }
    default:
        return false;
    }
    Notify();
    return true;
}
