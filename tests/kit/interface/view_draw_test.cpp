// Drawing through views, pixel by pixel, on the headless display and into bitmaps.
#include <atomic>
#include <functional>
#include <vector>

#include "interface/Bitmap.h"
#include "interface/ControlLook.h"
#include "tests/support/WindowFixture.h"

namespace {

constexpr rgb_color kRed = {255, 0, 0, 255}, kBlue = {0, 0, 255, 255};

// A 40 × 30 window whose one view covers it with a white background and draws with `draw`.
struct Canvas {
    BWindow* window;
    ProbeView* view;
};

} // namespace

class ViewDrawTest : public WindowTest {
protected:
    // The draw function is set before the view is attached and shown, so the first drawing already
    // uses it. It runs again on later redraws, and the call returns only after ShowAndWait, when
    // tests start reading pixels.
    Canvas MakeCanvas(std::function<void(ProbeView*, BRect)> draw,
                      BRect viewFrame = BRect(0, 0, 39, 29)) {
        // Rectangle edges are inclusive: 100 to 139 is 40 columns and 100 to 129 is 30 rows, which
        // the default view frame covers exactly.
        BWindow* w = Make(BRect(100, 100, 139, 129));
        auto* v = new ProbeView(viewFrame, "canvas");
        v->SetViewColor(255, 255, 255);
        v->onDraw = std::move(draw);
        w->AddChild(v);
        ShowAndWait(w);
        return {w, v};
    }
};

TEST_F(ViewDrawTest, LineHasBothEndPointsAndNothingBeyond) {
    Canvas c = MakeCanvas([](ProbeView* v, BRect) {
        v->SetHighColor(kRed);
        // Ten pixels across and five down, so the line is shallow and steps along x.
        v->StrokeLine(BPoint(2, 3), BPoint(12, 8));
    });
    EXPECT_COLOR(Pixel(c.window, 2, 3), 255, 0, 0);
    EXPECT_COLOR(Pixel(c.window, 12, 8), 255, 0, 0);
    EXPECT_COLOR(Pixel(c.window, 1, 3), 255, 255, 255);
    EXPECT_COLOR(Pixel(c.window, 13, 8), 255, 255, 255);
    // One pixel per column on a shallow line.
    for (int x = 2; x <= 12; ++x) {
        int set = 0;
        // The whole column is scanned, so a gap gives 0 and a doubled pixel 2; both fail.
        for (int y = 0; y < 30; ++y)
            set += same_color(Pixel(c.window, x, y), kRed);
        EXPECT_EQ(set, 1) << "column " << x;
    }
}

TEST_F(ViewDrawTest, RectanglesCoverTheirEdges) {
    Canvas c = MakeCanvas([](ProbeView* v, BRect) {
        v->SetHighColor(kRed);
        v->FillRect(BRect(2, 2, 5, 4));
        v->SetHighColor(kBlue);
        v->StrokeRect(BRect(10, 10, 20, 15));
    });
    // The fill covers columns 2 to 5 and rows 2 to 4, so (6, 4) and (5, 5) lie just outside it.
    // The stroke paints its edges only: (15, 10) is on the top edge, while (15, 12) is inside and
    // stays white.
    struct Case {
        int x, y;
        bool red, blue;
    } cases[] = {
        {2, 2, true, false},    {5, 4, true, false},   {6, 4, false, false},
        {5, 5, false, false},   {1, 2, false, false},  {10, 10, false, true},
        {20, 15, false, true},  {15, 10, false, true}, {15, 12, false, false},
        {21, 15, false, false},
    };
    for (const Case& k : cases) {
        rgb_color p = Pixel(c.window, k.x, k.y);
        EXPECT_EQ(same_color(p, kRed), k.red) << k.x << "," << k.y;
        EXPECT_EQ(same_color(p, kBlue), k.blue) << k.x << "," << k.y;
    }
}

TEST_F(ViewDrawTest, NonIntegralCoordinatesRoundOneWay) {
    Canvas c = MakeCanvas([](ProbeView* v, BRect) {
        v->SetHighColor(kRed);
        // Each edge goes to the nearest pixel, with these halves going up: 1.4 to 1, 1.5 to 2,
        // 3.49 to 3 and 3.5 to 4.
        v->FillRect(BRect(1.4f, 1.5f, 3.49f, 3.5f)); // pixels 1..3 across, 2..4 down
    });
    EXPECT_COLOR(Pixel(c.window, 1, 2), 255, 0, 0);
    EXPECT_COLOR(Pixel(c.window, 3, 4), 255, 0, 0);
    // Red here would mean that the top edge at 1.5 had been rounded down.
    EXPECT_COLOR(Pixel(c.window, 1, 1), 255, 255, 255);
    EXPECT_COLOR(Pixel(c.window, 4, 4), 255, 255, 255);
    EXPECT_COLOR(Pixel(c.window, 3, 5), 255, 255, 255);
}

TEST_F(ViewDrawTest, DrawingIsClippedToTheViewAndItsParent) {
    BWindow* w = Make(BRect(0, 0, 39, 29));
    auto* parent = new ProbeView(BRect(5, 5, 24, 24), "parent");
    parent->SetViewColor(0, 255, 0);
    auto* child = new ProbeView(BRect(10, 10, 29, 29), "child"); // sticks out of the parent
    child->SetViewColor(255, 255, 255);
    child->onDraw = [](ProbeView* v, BRect) {
        v->SetHighColor(kRed);
        // The fill reaches far past the view on all four sides, so clipping alone decides where
        // red ends.
        v->FillRect(BRect(-100, -100, 100, 100));
    };
    parent->AddChild(child);
    w->AddChild(parent);
    ShowAndWait(w);
    // The child starts at window (15, 15) and is cut at the parent's edge, window 24.
    EXPECT_COLOR(Pixel(w, 15, 15), 255, 0, 0);
    EXPECT_COLOR(Pixel(w, 24, 24), 255, 0, 0);
    // One column left of the child the parent's green must survive the fill's negative
    // coordinates.
    EXPECT_COLOR(Pixel(w, 14, 15), 0, 255, 0);
    // This pixel is within the child's own frame, window 15 to 34, but past the parent's edge, so
    // the window's background shows.
    EXPECT_COLOR(Pixel(w, 25, 25), BPrivate::ControlLook::kPanel);
    EXPECT_COLOR(Pixel(w, 4, 4), BPrivate::ControlLook::kPanel);
}

TEST_F(ViewDrawTest, LineArrayDrawsEachLineInItsColour) {
    Canvas c = MakeCanvas([](ProbeView* v, BRect) {
        // The count announces the AddLine calls that follow. Each line brings its own colour, so
        // no high colour is set.
        v->BeginLineArray(3);
        v->AddLine(BPoint(0, 0), BPoint(9, 0), kRed);
        v->AddLine(BPoint(0, 2), BPoint(0, 12), kBlue);
        // A line whose ends coincide still paints one pixel.
        v->AddLine(BPoint(5, 5), BPoint(5, 5), make_color(0, 128, 0));
        v->EndLineArray();
    });
    EXPECT_COLOR(Pixel(c.window, 9, 0), 255, 0, 0);
    EXPECT_COLOR(Pixel(c.window, 10, 0), 255, 255, 255);
    EXPECT_COLOR(Pixel(c.window, 0, 12), 0, 0, 255);
    EXPECT_COLOR(Pixel(c.window, 0, 13), 255, 255, 255);
    EXPECT_COLOR(Pixel(c.window, 5, 5), 0, 128, 0);
}

TEST_F(ViewDrawTest, BitmapCopiesUnscaledAndBetweenRectangles) {
    BBitmap picture(BRect(0, 0, 3, 3), B_RGB32);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x) {
            // Rows are found through BytesPerRow, because a row may be padded beyond its pixels.
            uint8* p = static_cast<uint8*>(picture.Bits()) + y * picture.BytesPerRow() + x * 4;
            // The bytes are in the order blue, green, red, alpha. Blue grows with x and green with
            // y, so each pixel's colour tells which source pixel it came from.
            p[0] = uint8(x * 60), p[1] = uint8(y * 60), p[2] = 200, p[3] = 255;
        }
    Canvas c = MakeCanvas([&](ProbeView* v, BRect) {
        v->DrawBitmap(&picture, BPoint(10, 10));
        // Both rectangles are 2 by 2 pixels, so nothing is scaled: source (1, 1) lands on (30, 20)
        // and source (2, 2) on (31, 21).
        v->DrawBitmap(&picture, BRect(1, 1, 2, 2), BRect(30, 20, 31, 21));
    });
    EXPECT_COLOR(Pixel(c.window, 10, 10), 200, 0, 0);
    // Source pixel (3, 2): green is 2 * 60 and blue 3 * 60.
    EXPECT_COLOR(Pixel(c.window, 13, 12), 200, 120, 180);
    EXPECT_COLOR(Pixel(c.window, 14, 13), 255, 255, 255);
    EXPECT_COLOR(Pixel(c.window, 30, 20), 200, 60, 60);
    EXPECT_COLOR(Pixel(c.window, 31, 21), 200, 120, 120);
    EXPECT_COLOR(Pixel(c.window, 32, 21), 255, 255, 255);
}

// A view in a CMAP8 bitmap stores the nearest colour-map index; the bitmap then shows,
// converted, as another view's background, tiled from the top-left corner.
TEST_F(ViewDrawTest, ViewInCmap8BitmapThenShownAsViewBitmap) {
    // The last argument lets the bitmap take child views, which AddChild below needs.
    BBitmap offscreen(BRect(0, 0, 9, 9), B_CMAP8, true);
    auto* painter = new BView(offscreen.Bounds(), "offscreen", B_FOLLOW_NONE, B_WILL_DRAW);
    offscreen.AddChild(painter);
    ASSERT_TRUE(offscreen.Lock());
    painter->SetHighColor(190, 193, 191); // nearest: grey index 24, (192, 192, 192)
    painter->FillRect(painter->Bounds());
    painter->SetHighColor(255, 0, 0);
    painter->StrokeLine(BPoint(0, 0), BPoint(9, 9));
    // Sync makes sure the drawing has reached the bitmap before its bytes are read.
    painter->Sync();
    offscreen.Unlock();
    const uint8* bits = static_cast<const uint8*>(offscreen.Bits());
    // Byte 1 is pixel (1, 0), beside the red diagonal; byte 0 is pixel (0, 0), on it.
    EXPECT_EQ(bits[1], 24);
    EXPECT_NE(bits[0], 24);
    EXPECT_EQ(offscreen.CountChildren(), 1);
    EXPECT_EQ(offscreen.FindView("offscreen"), painter);

    BWindow* w = Make(BRect(0, 0, 29, 29));
    auto* shown = new ProbeView(BRect(0, 0, 29, 29), "shown");
    shown->SetViewBitmap(&offscreen);
    w->AddChild(shown);
    ShowAndWait(w);
    EXPECT_COLOR(Pixel(w, 1, 0), 192, 192, 192);
    EXPECT_COLOR(Pixel(w, 0, 0), 255, 0, 0);
    EXPECT_COLOR(Pixel(w, 10, 10), 255, 0, 0); // the second tile
    // The tile is 10 pixels wide and high, so (29, 29) is pixel (9, 9) of the third tile, the
    // diagonal's other end.
    EXPECT_COLOR(Pixel(w, 29, 29), 255, 0, 0);
    EXPECT_COLOR(Pixel(w, 11, 10), 192, 192, 192);
    w->Lock();
    // The view was handed the address of a local bitmap, so it gives it up before the bitmap goes
    // out of scope.
    shown->ClearViewBitmap();
    w->Unlock();
    // The painter is detached before it is deleted, so the bitmap is not left with a dangling
    // child.
    ASSERT_TRUE(offscreen.RemoveChild(painter));
    delete painter;
}

TEST_F(ViewDrawTest, ViewColourAndTextDraw) {
    Canvas c = MakeCanvas([](ProbeView* v, BRect) {
        v->SetHighColor(0, 0, 0);
        v->DrawString("Hi", BPoint(2, 20));
    });
    // Counts pixels more than half dark in a box around the baseline at row 20.
    int dark = 0;
    for (int y = 5; y <= 22; ++y)
        for (int x = 2; x < 20; ++x)
            dark += Pixel(c.window, x, y).red < 128;
    EXPECT_GT(dark, 10);
    EXPECT_COLOR(Pixel(c.window, 38, 2), 255, 255, 255);
    c.window->Lock();
    // Drawing text moves the pen by the text's width from its start at x = 2.
    EXPECT_GT(c.view->PenLocation().x, 2);
    c.window->Unlock();
}

// Only what changed is presented again, and drawing outside Draw shows once the window is
// idle: the display gets exactly the pixels touched, in window coordinates.
TEST_F(ViewDrawTest, InvalidateRedrawsAndDirectDrawingIsPresented) {
    // Atomic because the test changes it while the draw function reads it on the window's thread.
    std::atomic<int> colour{0};
    Canvas c = MakeCanvas(
        [&](ProbeView* v, BRect) {
            v->SetHighColor(colour ? kBlue : kRed);
            v->FillRect(BRect(0, 0, 4, 4));
        },
        BRect(10, 5, 39, 29));
    EXPECT_COLOR(Pixel(c.window, 10, 5), 255, 0, 0);
    int draws = c.view->draws;
    colour = 1;
    c.view->Invalidate(BRect(0, 0, 4, 4)); // unlocked: posted to the window
    Idle();
    EXPECT_COLOR(Pixel(c.window, 10, 5), 0, 0, 255);
    // The view sits at (10, 5) in the window, so its (0, 0, 4, 4) is presented as (10, 5, 14, 9).
    EXPECT_EQ(display->LastPresented(c.window), std::vector<BRect>{BRect(10, 5, 14, 9)});
    c.window->Lock();
    // Exactly one more Draw: a single invalidation must not redraw twice.
    EXPECT_EQ(c.view->draws, draws + 1);
    c.view->SetHighColor(0, 200, 0);
    // Drawn outside Draw, so the lock is taken by hand. The view's offset turns (20, 20, 21, 21)
    // into (30, 25, 31, 26).
    c.view->FillRect(BRect(20, 20, 21, 21));
    c.window->Unlock();
    Idle();
    EXPECT_COLOR(Pixel(c.window, 31, 25), 0, 200, 0);
    EXPECT_EQ(display->LastPresented(c.window), std::vector<BRect>{BRect(30, 25, 31, 26)});
    struct Row {
        const char* what;
        std::function<void(BView*)> draw;
        // For the backwards line, (2.4, 3.6) rounds to (2, 4), and the box from there to (6, 9)
        // moves by (10, 5) to (12, 9, 16, 14). The clipped fill keeps only (0, 0, 1, 1) of the
        // view.
        BRect presented; // window pixels
    } rows[] = {
        {"line drawn backwards", [](BView* v) { v->StrokeLine(BPoint(6, 9), BPoint(2.4f, 3.6f)); },
         BRect(12, 9, 16, 14)},
        {"line array",
         [](BView* v) {
             // The two lines do not touch, yet one box is presented for both: columns 1 to 3 and
             // rows 1 to 8 of the view.
             v->BeginLineArray(2);
             v->AddLine(BPoint(1, 1), BPoint(3, 1), kRed);
             v->AddLine(BPoint(2, 8), BPoint(2, 6), kRed);
             v->EndLineArray();
         },
         BRect(11, 6, 13, 13)},
        {"clipped at the view's edge", [](BView* v) { v->FillRect(BRect(-5, -5, 1, 1)); },
         BRect(10, 5, 11, 6)},
    };
    for (const Row& row : rows) {
        c.window->Lock();
        row.draw(c.view);
        c.window->Unlock();
        Idle();
        EXPECT_EQ(display->LastPresented(c.window), std::vector<BRect>{row.presented}) << row.what;
    }
}

TEST_F(ViewDrawTest, HiddenViewsAndWindowsDrawNothing) {
    Canvas c = MakeCanvas([](ProbeView* v, BRect) {
        v->SetHighColor(kRed);
        v->FillRect(v->Bounds());
    });
    EXPECT_COLOR(Pixel(c.window, 5, 5), 255, 0, 0);
    c.window->Lock();
    c.view->Hide();
    EXPECT_TRUE(c.view->IsHidden());
    c.window->Unlock();
    Idle();
    // With the view hidden, the window's own background must be painted where the red was.
    EXPECT_COLOR(Pixel(c.window, 5, 5), BPrivate::ControlLook::kPanel);
    c.window->Hide();
    EXPECT_TRUE(c.window->IsHidden());
    // No Idle comes before this check, so Hide has to reach the display before it returns.
    EXPECT_FALSE(display->IsShown(c.window));
}
