#include "ui/patternView.h"

#include <functional>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "app/granApp.h"
#include "audio/soundWave.h"
#include "interface/Bitmap.h"
#include "interface/Cursor.h"
#include "kernel/OS.h"
#include "synthesis/history.h"
#include "synthesis/table.h"
#include "translation/TranslationUtils.h"
#include "ui/granWin.h"

namespace {

const float kBars = 14;        // the two scroll bars lie inside the view
const uint32 kGlyphBase = 100; // 'BMP ' 100..109 the digits, 110 any other character
const int kOther = 10;
const bigtime_t kDragPoll = 2000; // end-point drag and spray
const bigtime_t kErasePoll = 1000;
const float kMaxFactor = 32, kMinFactor = 1;
const rgb_color kPlayhead = {0, 112, 224, 255};

granApp* theApp() {
    return dynamic_cast<granApp*>(be_app);
}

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

// A line with both end points, drawn straight into the picture when it lies wholly inside,
// with the same pixels as the painter's; false when it crosses an edge (the caller then
// draws it through the painter, which clips it exactly).
bool strokeInside(const BPrivate::PixelBuffer& pic, int32 ax, int32 ay, int32 bx, int32 by,
                  uint32 word) {
    if (ax < 0 || bx < 0 || ay < 0 || by < 0 || ax >= pic.width || bx >= pic.width ||
        ay >= pic.height || by >= pic.height)
        return false;
    int32 dx = std::abs(bx - ax), dy = std::abs(by - ay);
    int32 sx = bx >= ax ? 1 : -1, sy = by >= ay ? 1 : -1;
    uint8* base = pic.bits;
    const int32 bpr = pic.bytesPerRow;
    // Step i moves the minor axis floor((2·i·minor + major) / (2·major)) pixels.
    if (dx >= dy) {
        int32 n = dx, twoM = 2 * dy, twoN = 2 * dx, r = n;
        uint8* row = base + intptr_t(ay) * bpr;
        const intptr_t rowStep = intptr_t(sy) * bpr;
        for (int32 i = 0, x = ax; i <= n; i++, x += sx) {
            std::memcpy(row + intptr_t(x) * 4, &word, 4);
            r += twoM;
            if (r >= twoN) r -= twoN, row += rowStep;
        }
    } else {
        int32 n = dy, twoM = 2 * dx, twoN = 2 * dy, r = n;
        uint8* p = base + intptr_t(ay) * bpr + intptr_t(ax) * 4;
        const intptr_t rowStep = intptr_t(sy) * bpr, colStep = intptr_t(sx) * 4;
        for (int32 i = 0; i <= n; i++, p += rowStep) {
            std::memcpy(p, &word, 4);
            r += twoM;
            if (r >= twoN) r -= twoN, p += colStep;
        }
    }
    return true;
}

// The pixel of a coordinate, by the kit's one rounding rule, inlined for the grain loop.
inline int32 pixelOf(float c) {
    if (!(c > -2e9f && c < 2e9f)) return c > 0 ? INT32_MAX : c < 0 ? INT32_MIN : 0;
    return int32(std::floor(double(c) + 0.5));
}

uint32 pixelWord(rgb_color c) {
    const uint8 bytes[4] = {c.blue, c.green, c.red, 255};
    uint32 word;
    std::memcpy(&word, bytes, 4);
    return word;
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
    auto* bitmap = new BBitmap(picture, B_RGB32, true, false, Window() ? Window()->Scale() : 1);
    auto* view = new BView(picture, "", 0, 0);
    bitmap->AddChild(view);
    SetViewBitmap(bitmap);
    delete offscreen;
    offscreen = bitmap;
    offscreenView = view;
    fPictureFor = bounds;
}

float patternView::PlaneWidth() const {
    return Bounds().right - kBars;
}
float patternView::PlaneHeight() const {
    return Bounds().bottom - kBars;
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

void patternView::SetAttributes(float xo, float yo, float xf, float yf) {
    xOffset = xo, yOffset = yo, xFactor = xf, yFactor = yf;
}

void patternView::SetAttachedTable(table* grains) {
    attachedTable = grains;
}

void patternView::ScrollTo(BPoint) {
    // The view never scrolls its contents: the main window reads the bars and sets the offsets.
    granApp* app = theApp();
    if (app && app->GetWin()) app->GetWin()->SetOffsets();
}

// ---- drawing

void patternView::Draw(BRect) {
    BRect bounds = Bounds();
    // Compared with the bounds it was made for: a bitmap's own are whole pixels.
    if (!offscreen || bounds.Width() != fPictureFor.Width() ||
        bounds.Height() != fPictureFor.Height() || offscreen->Scale() != Window()->Scale())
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
    offscreenView->Sync();
    offscreen->Unlock();
    DrawBitmap(offscreen, bounds, bounds);
    DrawPlayhead();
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
        bounds.Height() == fPictureFor.Height() && offscreen->Scale() == Window()->Scale();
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
    SetHighColor(kPlayhead);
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
    if (granApp* app = theApp()) {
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
    // Copy under the table's lock, draw after it: nobody waits for the lines.
    fDrawn.clear();
    size_t selected = SIZE_MAX;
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
            if (g == selection) selected = fDrawn.size();
            fDrawn.push_back({g->destStart, g->srcStart, g->destEnd, g->srcEnd, g->volume, g->pan});
        }
        fWalked.resize(i);
    }
    const bool has = selected != SIZE_MAX;
    const Drawn shown = has ? fDrawn[selected] : Drawn{};
    if (has != fHasSelected || (has && std::memcmp(&shown, &fSelected, sizeof shown) != 0)) {
        fHasSelected = has, fSelected = shown;
        if (onSelectionShown) onSelectionShown(has, shown.x0, shown.y0, shown.x1, shown.y1);
    }
    const BPrivate::PixelBuffer pic = offscreen->Buffer();
    const float scale = float(offscreen->Scale()); // the picture's pixels to a view pixel
    const float sx = xFactor * PlaneWidth(), sy = yFactor * PlaneHeight();
    const float ox = xOffset / 100, oy = yOffset / 100;
    for (size_t i = 0; i < fDrawn.size(); i++) {
        const Drawn& g = fDrawn[i];
        BPoint p1((g.x0 - ox) * sx, (g.y0 - oy) * sy), p2((g.x1 - ox) * sx, (g.y1 - oy) * sy);
        rgb_color color = grainColor(g.volume, g.pan);
        int32 ax = pixelOf(p1.x * scale), ay = pixelOf(p1.y * scale), bx = pixelOf(p2.x * scale),
              by = pixelOf(p2.y * scale);
        bool outside = (ax < 0 && bx < 0) || (ay < 0 && by < 0) ||
                       (ax >= pic.width && bx >= pic.width) ||
                       (ay >= pic.height && by >= pic.height);
        bool finite = std::isfinite(p1.x) && std::isfinite(p1.y) && std::isfinite(p2.x) &&
                      std::isfinite(p2.y);
        if (finite && !outside && !strokeInside(pic, ax, ay, bx, by, pixelWord(color))) {
            offscreenView->SetHighColor(color);
            offscreenView->StrokeLine(p1, p2);
        }
        if (i == selected) {
            offscreenView->SetHighColor(color);
            offscreenView->FillRect(BRect(p1.x - 4, p1.y - 4, p1.x + 4, p1.y + 4));
            offscreenView->FillRect(BRect(p2.x - 4, p2.y - 4, p2.x + 4, p2.y + 4));
        }
    }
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
    if (granApp* app = theApp()) app->SelectionChanged();
}

void patternView::DefaultCursor() {
    SetViewCursor(B_CURSOR_SYSTEM_DEFAULT, true);
}

void patternView::MouseDown(BPoint where) {
    granApp* app = theApp();
    pressed = true;
    MakeFocus(true);
    if (!app || !attachedTable) return;
    if (app->GetActiveTool() <= 6) SetViewCursor(app->GetCurseur(app->GetActiveTool()), true);
    switch (app->GetActiveTool()) {
    case 0: {
        BPoint p1, p2;
        {
            table::Locker lock(attachedTable);
            grainNode* g = attachedTable->Selection();
            if (!g) break;
            p1 = PixelOf(g->destStart, g->srcStart);
            p2 = PixelOf(g->destEnd, g->srcEnd);
        }
        auto near = [&](BPoint p) {
            return std::fabs(where.x - p.x) < 5 && std::fabs(where.y - p.y) < 5;
        };
        if (near(p1) || near(p2)) {
            granApp::Gesture step(app, historyStep::kDrag);
            EditLigne(near(p1));
        }
        break;
    }
    case 1:
        attachedTable->DeSelect();
        break;
    case 2: {
        granApp::Gesture step(app, historyStep::kLine);
        BPoint at = PlanePoint(where);
        bool added;
        {
            table::Locker lock(attachedTable);
            added = attachedTable->AddNode();
            if (added) {
                grainNode* g = attachedTable->Selection();
                grainNode* model = attachedTable->Modele();
                g->destStart = g->destEnd = at.x;
                g->srcStart = g->srcEnd = at.y;
                g->pan = model->pan;
                g->volume = model->volume;
                g->windowed = 0;
            }
        }
        if (added) EditLigne(false);
        break;
    }
    case 3: {
        granApp::Gesture step(app, historyStep::kSpray);
        Arrose();
        break;
    }
    case 4: {
        granApp::Gesture step(app, historyStep::kErase);
        Gomme();
        break;
    }
    default:
        break;
    }
}

void patternView::MouseUp(BPoint where) {
    granApp* app = theApp();
    int tool = app ? app->GetActiveTool() : -1;
    DefaultCursor();
    BPoint at = PlanePoint(where);
    if (pressed && app && attachedTable && tool >= 0 && tool <= 6) {
        switch (tool) {
        case 0: {
            // The notice brings the newly selected grain's duration and ratio up to date
            // from its end points: part of this gesture, not a step of its own later.
            granApp::Gesture step(app, historyStep::kDrag);
            attachedTable->Select(at.x, at.y);
            Notify();
            break;
        }
        case 1: {
            granApp::Gesture step(app, historyStep::kStamp);
            Stamp(at);
            Notify();
            break;
        }
        case 5:
        case 6:
            if (tool == 5) {
                xFactor = std::min(xFactor * 2, kMaxFactor);
                yFactor = std::min(yFactor * 2, kMaxFactor);
            } else {
                xFactor = std::max(xFactor / 2, kMinFactor);
                yFactor = std::max(yFactor / 2, kMinFactor);
            }
            if (app->GetWin()) app->GetWin()->SetFactors(xFactor, yFactor);
            break;
        default:
            break;
        }
    }
    pressed = false;
}

void patternView::Stamp(BPoint at) {
    table::Locker lock(attachedTable);
    if (!attachedTable->AddNode()) return;
    grainNode* g = attachedTable->Selection();
    grainNode* model = attachedTable->Modele();
    g->destStart = at.x;
    g->srcStart = at.y;
    g->pan = model->pan;
    g->volume = model->volume;
    g->destEnd = at.x + model->duration;
    g->srcEnd = at.y + model->duration * model->ratio;
    g->windowed = 0;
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
        if (attachedTable->AddNode()) {
            grainNode* g = attachedTable->Selection();
            grainNode* model = attachedTable->Modele();
            g->destStart = at.x;
            g->srcStart = at.y;
            int r1 = rand();
            g->pan = model->pan + float(r1 % 200) / 200 - 0.5f;
            if (g->pan > 1) g->pan = 1;
            if (g->pan < 0) g->pan = 0;
            int r2 = rand();
            g->volume = model->volume * (0.5f + float(r2 % 100) / 200);
            int r3 = rand();
            float length = (model->duration / 25) * (0.5f + float(r3 % 100) / 200);
            g->destEnd = g->destStart + length;
            g->srcEnd = g->srcStart + length * model->ratio;
            g->windowed = 1;
        }
        attachedTable->DeSelect();
    });
}

void patternView::Gomme() {
    EachPass(kErasePoll, [this](BPoint at) {
        attachedTable->Select(at.x, at.y);
        attachedTable->RemoveSelection();
    });
}

// ---- keys

void patternView::KeyDown(const char* bytes, int32 numBytes) {
    granApp* app = theApp();
    if (!app || numBytes != 1) {
        BView::KeyDown(bytes, numBytes);
        return;
    }
    char c = bytes[0];
    if (c == B_DELETE || c == B_BACKSPACE) {
        app->PostMessage(MSG_DELETE_GRAIN);
    } else if (c >= '1' && c <= '9') {
        // Carried out on the application's thread: it locks the palette, another window.
        int tool = c - '1';
        app->PostRequest([app, tool] { app->SetActiveTool(tool); });
    } else if (c == B_ESCAPE) {
        if (attachedTable) attachedTable->DeSelect();
        Notify();
    } else {
        BView::KeyDown(bytes, numBytes);
    }
}
