// A pattern view of a chosen size in a window of its own, beside the real editor on the
// headless display, so the geometry of a test does not hang on the main window's layout; or
// the main window's own pattern view. Either shows and edits the application's grain table.
// Points and pixels are in the view's coordinates.
#pragma once

#include <cmath>
#include <string>
#include <vector>

#include "interface/Bitmap.h"
#include "interface/ScrollBar.h"
#include "synthesis/table.h"
#include "translation/TranslationUtils.h"
#include "ui/patternView.h"
#include "ui_fixture.h"

class PatternTest : public UiTest {
protected:
    // A view whose bounds are (0, 0, w, h), at the top left of its window.
    void MakeView(float w = 414, float h = 314) {
        win = new BWindow(BRect(40, 40, 40 + w, 40 + h), "pattern test", B_TITLED_WINDOW, 0);
        view = new patternView(BRect(0, 0, w, h));
        view->SetAttachedTable(app->GetMotif());
        win->AddChild(view);
        win->Show();
        ownWindow = true;
        Idle();
    }
    // The main window's pattern view.
    void UseMainView() {
        win = MainWindow();
        view = dynamic_cast<patternView*>(PView());
        ASSERT_NE(view, nullptr);
        origin = Locked<BPoint>(win, [&] { return view->ConvertToWindow(BPoint(0, 0)); });
    }
    void TearDown() override {
        if (win && ownWindow) {
            win->Lock();
            win->Quit();
        }
        for (BBitmap* g : glyphs)
            delete g;
        UiTest::TearDown();
    }

    void Attributes(float xo, float yo, float xf, float yf) {
        Locked(win, [&] { view->SetAttributes(xo, yo, xf, yf); });
    }
    void Redraw() {
        view->Invalidate();
        Idle();
    }
    // The plane: the view less the two scroll bars that lie inside it.
    float PlaneWidth() {
        return Locked<float>(win, [&] { return view->Bounds().right - B_V_SCROLL_BAR_WIDTH; });
    }
    float PlaneHeight() {
        return Locked<float>(win, [&] { return view->Bounds().bottom - B_H_SCROLL_BAR_HEIGHT; });
    }
    rgb_color At(int x, int y) {
        return display->PixelAt(win, x + int(origin.x), y + int(origin.y));
    }

    // A grain of the application's table, selected as AddGrain leaves it.
    void Add(float x0, float y0, float x1, float y1, float volume = 1, float pan = 0.5f) {
        grainNode g{};
        g.destStart = x0, g.srcStart = y0, g.destEnd = x1, g.srcEnd = y1;
        g.volume = volume, g.pan = pan;
        ASSERT_TRUE(app->GetMotif()->AddGrain(g));
    }
    void DeSelect() { app->GetMotif()->DeSelect(); }
    std::vector<grainNode> Grains() {
        table* t = app->GetMotif();
        table::Locker lock(t);
        std::vector<grainNode> all;
        for (grainNode* g = t->Root(); g; g = g->next)
            all.push_back(*g);
        return all;
    }
    bool HasSelection() {
        table* t = app->GetMotif();
        table::Locker lock(t);
        return t->Selection() != nullptr;
    }
    grainNode Selected() {
        table* t = app->GetMotif();
        table::Locker lock(t);
        grainNode* g = t->Selection();
        return g ? *g : grainNode{};
    }

    // Mouse input, queued whole before the window reads any of it, then carried out; in the
    // test's window unless another is named.
    void Drag(std::vector<BPrivate::HeadlessDisplay::Step> path) {
        for (auto& step : path)
            step.where += origin;
        Locked(win, [&] { display->Drag(win, path); });
        Idle();
    }
    void Click(BPoint where) { Drag({{where, 1}}); }
    void Tool(int tool) {
        app->SetActiveTool(tool);
        Idle();
    }
    bool CursorShown() {
        BPrivate::CursorImage ignored;
        return display->CursorOf(win, &ignored);
    }

    // The label whose first 5 × 7 cell has its top left at first, each next one a step
    // further: digits, '.' for the eleventh glyph, '?' for a cell that matches none. Five
    // characters at most (times below 10 s), since a grid line may cross the sixth cell.
    std::string Label(BPoint first, BPoint step) {
        if (!glyphs[0])
            for (int k = 0; k < 11; k++)
                glyphs[k] = BTranslationUtils::GetBitmap('BMP ', 100 + k);
        std::string text;
        for (BPoint at = first; text.size() < 5; at += step) {
            int match = -1;
            for (int k = 0; k < 11 && match < 0; k++)
                if (glyphs[k] && CellIs(at, glyphs[k])) match = k;
            if (match < 0) {
                if (CellIsBackground(at)) break;
                match = 99;
            }
            text += match == 99 ? '?' : match == 10 ? '.' : char('0' + match);
        }
        return text;
    }
    std::vector<std::string> DestinationLabels() {
        std::vector<std::string> all;
        float pw = PlaneWidth();
        for (int i = 0; i < 5; i++)
            all.push_back(Label(BPoint(pw * i / 5 + 5, 5), BPoint(6, 0)));
        return all;
    }
    std::vector<std::string> SourceLabels() {
        std::vector<std::string> all;
        float ph = PlaneHeight();
        for (int i = 0; i < 5; i++)
            all.push_back(Label(BPoint(5, ph * i / 5 + 24), BPoint(0, 8)));
        return all;
    }

    BWindow* win = nullptr; // the window of the view
    patternView* view = nullptr;
    BPoint origin; // the view's (0, 0) in its window
    bool ownWindow = false;

private:
    // A cell drawn at a point starts at that point's pixel.
    static int PixelOf(float c) { return int(std::floor(c + 0.5f)); }
    bool CellIs(BPoint at, BBitmap* glyph) {
        for (int y = 0; y < 7; y++)
            for (int x = 0; x < 5; x++)
                if (!same_color(At(PixelOf(at.x) + x, PixelOf(at.y) + y), glyph->PixelAt(x, y)))
                    return false;
        return true;
    }
    bool CellIsBackground(BPoint at) {
        for (int y = 0; y < 7; y++)
            for (int x = 0; x < 5; x++)
                if (!same_color(At(PixelOf(at.x) + x, PixelOf(at.y) + y),
                                make_color(248, 248, 248)))
                    return false;
        return true;
    }
    BBitmap* glyphs[11] = {};
};
