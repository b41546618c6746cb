// The editor on a screen of scale 2: the palette, all pictures and bevels, is its scale-1
// self enlarged pixel for pixel; the windows' buffers are twice as large each way while their
// frames keep their sizes; the pattern and wave views draw at the screen's resolution (a grain
// and the wave's middle line one screen pixel thick); text is rendered at twice its size.
// Screenshots of the three windows at scale 2 go among the test artifacts.
#include <vector>

#include "synthesis/table.h"
#include "tests/ui/ui_fixture.h"

namespace {

class ScaleTest : public UiTest {
protected:
    void TearDown() override {
        UiTest::TearDown();
        display->SetScale(1);
    }
    // The editor again, from scratch, on a screen of this scale.
    void Restart(int32 scale) {
        UiTest::TearDown();
        display->SetScale(scale);
        UiTest::SetUp();
    }
    struct Shot {
        int w = 0, h = 0;
        std::vector<rgb_color> pixels;
        rgb_color At(int x, int y) const { return pixels[size_t(y * w + x)]; }
    };
    Shot Grab(BWindow* window, int scale) {
        BRect frame = display->FrameOf(window);
        Shot s;
        s.w = int(frame.Width() + 1) * scale, s.h = int(frame.Height() + 1) * scale;
        for (int y = 0; y < s.h; y++)
            for (int x = 0; x < s.w; x++)
                s.pixels.push_back(display->PixelAt(window, x, y));
        return s;
    }
    int Rows(BWindow* window, int x, int fromY, int toY, rgb_color colour) {
        int n = 0;
        for (int y = fromY; y <= toY; y++)
            n += same_color(display->PixelAt(window, x, y), colour);
        return n;
    }
};

TEST_F(ScaleTest, ThePaletteIsItsScaleOneSelfEnlarged) {
    const Shot one = Grab(Palette(), 1);
    const BRect frame = display->FrameOf(Palette());
    Restart(2);
    EXPECT_EQ(display->FrameOf(Palette()), frame) << "the frame keeps its units";
    const Shot two = Grab(Palette(), 2);
    int wrong = 0;
    for (int y = 0; y < two.h; y++)
        for (int x = 0; x < two.w; x++)
            wrong += !same_color(two.At(x, y), one.At(x / 2, y / 2));
    EXPECT_EQ(wrong, 0) << "pixels of the palette at scale 2 unlike its scale-1 pixel";
    EXPECT_EQ(display->PixelAt(Palette(), two.w, 0).alpha, 0) << "the buffer ends at twice";
    Screenshot(Palette(), "scale2-palette");
}

TEST_F(ScaleTest, TheViewsDrawAtTheScreensResolution) {
    Restart(2);
    {
        table* t = app->GetMotif();
        table::Locker lock(t);
        ASSERT_TRUE(t->AddNode());
        grainNode* g = t->Selection();
        g->destStart = 0.1f, g->srcStart = 0.43f, g->destEnd = 0.9f, g->srcEnd = 0.43f;
        g->volume = 1, g->pan = 0.5f;
        t->DeSelect();
    }
    MainWindow()->PostRequest([this] { MainWindow()->UpdateAll(); });
    Idle();
    BView* plane = PView();
    const BRect pv = Locked<BRect>(MainWindow(), [&] { return plane->Frame(); });
    // A level grain across the plane: one row of screen pixels in the middle of a column.
    const int x = int(pv.left + pv.Width() / 2) * 2;
    int coloured = 0;
    for (int y = int(pv.top) * 2; y < int(pv.top + pv.Height() / 2) * 2 + 100; y++) {
        rgb_color c = display->PixelAt(MainWindow(), x, y);
        coloured += std::max({c.red, c.green, c.blue}) - std::min({c.red, c.green, c.blue}) > 48;
    }
    EXPECT_EQ(coloured, 1) << "screen rows the level grain covers";
    // The destination's wave view, empty: its middle line one screen row.
    BView* wave =
        Locked<BView*>(MainWindow(), [&] { return MainWindow()->FindView("MyDearView"); });
    ASSERT_NE(wave, nullptr);
    BRect top;
    Locked(MainWindow(), [&] {
        for (int32 i = 0; BView* child = MainWindow()->ChildAt(i); i++)
            if (child->Frame().top == 20 && child != MainWindow()->FindView("Menu"))
                top = child->Frame();
    });
    ASSERT_TRUE(top.IsValid());
    const int column = int(top.left + 20) * 2;
    EXPECT_EQ(
        Rows(MainWindow(), column, int(top.top) * 2, int(top.bottom) * 2 + 1, make_color(0, 0, 0)),
        1)
        << "screen rows of the middle line";
    Screenshot(MainWindow(), "scale2-main");
    Screenshot(Properties(), "scale2-properties");
}

} // namespace
