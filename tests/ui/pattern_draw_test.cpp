// The pattern view's frame: labels, grains, selection marks and grid, read pixel by pixel.
#include <cmath>

#include "audio/soundWave.h"
#include "interface/Painter.h"
#include "pattern_fixture.h"

namespace {

using Labels = std::vector<std::string>;

struct LabelCase {
    const char* what;
    float xOffset, yOffset, xFactor, yFactor;
    Labels destination, source;
};

} // namespace

class PatternDrawTest : public PatternTest {
protected:
    // The window and the view to bounds (0, 0, w, h).
    void Resize(float w, float h) {
        Locked(win, [&] {
            win->ResizeTo(w, h);
            view->MoveTo(0, 0);
            view->ResizeTo(w, h);
        });
        Idle();
    }
};

// A 2 s destination and a 1 s source in a plane of 500 × 400 pixels.
TEST_F(PatternDrawTest, LabelsGiveTheTimesAtTheGridLines) {
    ASSERT_TRUE(app->GetDestination()->Set(88200, 44100, false));
    MakeView(514, 414);
    // clang-format off
    const LabelCase cases[] = {
        {"whole plane", 0, 0, 1, 1,
         {"0.000", "0.400", "0.800", "1.200", "1.600"},
         {"0.000", "0.200", "0.400", "0.600", "0.800"}},
        {"second half of the destination", 50, 0, 2, 1,
         {"1.000", "1.200", "1.400", "1.600", "1.800"},
         {"0.000", "0.200", "0.400", "0.600", "0.800"}},
        {"source zoomed at a quarter", 0, 25, 1, 4,
         {"0.000", "0.400", "0.800", "1.200", "1.600"},
         {"0.250", "0.300", "0.350", "0.400", "0.450"}},
        {"offsets below 0 drawn as 0", -1, -1, 1, 1,
         {"0.000", "0.400", "0.800", "1.200", "1.600"},
         {"0.000", "0.200", "0.400", "0.600", "0.800"}},
    };
    // clang-format on
    for (const LabelCase& c : cases) {
        SCOPED_TRACE(c.what);
        Attributes(c.xOffset, c.yOffset, c.xFactor, c.yFactor);
        Redraw();
        EXPECT_EQ(DestinationLabels(), c.destination);
        EXPECT_EQ(SourceLabels(), c.source);
    }
}

TEST_F(PatternDrawTest, EmptySoundsLabelEveryLineZero) {
    ASSERT_TRUE(app->GetDestination()->Set(0, 44100, false));
    MakeView(514, 414);
    Redraw();
    EXPECT_EQ(DestinationLabels(), Labels(5, "0.000"));
}

// Bounds (0, 0, 414, 314): a plane of 400 × 300 pixels.
TEST_F(PatternDrawTest, DiagonalGrainAndGridColumnsInA414By314View) {
    Add(0, 0, 1, 1);
    DeSelect();
    MakeView();
    // The grain's far end, its middle, and nothing past it.
    EXPECT_COLOR(At(400, 300), 127, 0, 127);
    EXPECT_COLOR(At(200, 150), 127, 0, 127);
    EXPECT_COLOR(At(401, 301), 248, 248, 248);
    // Vertical lines at 0, 80, ... 320 in greys 0 to 192, none on the right border.
    const int grey[] = {0, 48, 96, 144, 192};
    for (int i = 0; i < 5; i++) {
        EXPECT_COLOR(At(80 * i, 100), grey[i], grey[i], grey[i]);
        EXPECT_COLOR(At(100, 60 * i), grey[i], grey[i], grey[i]);
    }
    EXPECT_COLOR(At(81, 100), 248, 248, 248);
    EXPECT_COLOR(At(400, 100), 248, 248, 248);
    EXPECT_COLOR(At(100, 300), 248, 248, 248);
}

// Zoomed in, a grain runs on past the plane: nothing of it shows in the corner between the
// two scroll bars, while the plane shows it up to its edge.
TEST_F(PatternDrawTest, GrainsStayOutOfTheScrollBarsCorner) {
    Add(0.1f, 0.1f, 0.9f, 0.9f);
    DeSelect();
    MakeView(414, 414);
    Attributes(0, 0, 2, 2); // pixel 800 x stands for x: the grain from 80 to 720
    Redraw();
    EXPECT_COLOR(At(399, 399), 127, 0, 127);
    for (int d : {1, 7, 13})
        EXPECT_COLOR(At(400 + d, 400 + d), 248, 248, 248);
}

TEST_F(PatternDrawTest, GrainColoursFollowVolumeAndPanAndTheGridCoversThem) {
    struct Case {
        float volume, pan;
        int r, g, b;
    } cases[] = {
        {1, 0.5f, 127, 0, 127},      {1, 0, 0, 127, 255},     {1, 1, 255, 127, 0},
        {0.5f, 0.5f, 191, 127, 191}, {1, 0.25f, 63, 63, 191},
    };
    // One horizontal grain a case, on rows 30, 90, ... 270, across the grid line at x = 80.
    for (int i = 0; i < 5; i++)
        Add(0.1f, 0.1f + 0.2f * i, 0.35f, 0.1f + 0.2f * i, cases[i].volume, cases[i].pan);
    DeSelect();
    MakeView();
    for (int i = 0; i < 5; i++) {
        SCOPED_TRACE(i);
        int row = 30 + 60 * i;
        EXPECT_COLOR(At(120, row), cases[i].r, cases[i].g, cases[i].b);
        EXPECT_COLOR(At(80, row), 48, 48, 48);
    }
}

TEST_F(PatternDrawTest, OnlyTheSelectedGrainCarriesItsTwoSquares) {
    Add(0.25f, 0.3f, 0.75f, 0.3f, 1, 0); // from (100, 90) to (300, 90)
    Add(0.25f, 0.7f, 0.75f, 0.7f, 1, 1); // from (100, 210) to (300, 210), selected
    MakeView();
    for (int y : {206, 214}) {
        EXPECT_COLOR(At(96, y), 255, 127, 0);
        EXPECT_COLOR(At(304, y), 255, 127, 0);
    }
    EXPECT_COLOR(At(95, 210), 248, 248, 248);
    EXPECT_COLOR(At(305, 210), 248, 248, 248);
    EXPECT_COLOR(At(300, 215), 248, 248, 248);
    EXPECT_COLOR(At(300, 86), 248, 248, 248);
    DeSelect();
    Redraw();
    EXPECT_COLOR(At(300, 214), 248, 248, 248);
    EXPECT_COLOR(At(300, 210), 255, 127, 0);
}

TEST_F(PatternDrawTest, ZoomMovesTheGrainsAndClipsThemAtTheEdges) {
    Add(0.5f, 0.5f, 1, 1, 1, 0);
    DeSelect();
    MakeView();
    Attributes(50, 50, 2, 2); // the lower right quarter fills the plane
    Redraw();
    EXPECT_COLOR(At(2, 2), 0, 127, 255);
    EXPECT_COLOR(At(400, 300), 0, 127, 255);
    Attributes(50, 50, 4, 4); // a line to (800, 600), cut at the plane's corner
    Redraw();
    EXPECT_COLOR(At(200, 150), 0, 127, 255);
    EXPECT_COLOR(At(400, 300), 0, 127, 255);
    EXPECT_COLOR(At(412, 309), 248, 248, 248); // the corner between the bars stays clear
    EXPECT_COLOR(At(200, 148), 248, 248, 248);
}

// A view of fractional size (the picture's own bounds are whole pixels) is drawn once per
// request, not again and again.
TEST_F(PatternDrawTest, AViewOfFractionalSizeSettlesAfterOneFrame) {
    Add(0, 0, 1, 1, 1, 0);
    DeSelect();
    MakeView(414.6f, 314.6f);
    int presents = display->PresentCount(win);
    Redraw();
    EXPECT_LE(display->PresentCount(win) - presents, 2);
    EXPECT_COLOR(At(200, 150), 0, 127, 255);
}

// Grains far outside the plane are cut at its edges; one with a coordinate that is not a
// number is not drawn at all.
TEST_F(PatternDrawTest, HugeCoordinatesAreClippedAndNonNumbersSkipped) {
    Add(-1e30f, 0.5f, 1e30f, 0.5f, 1, 0);
    Add(std::nanf(""), std::nanf(""), 0.5f, 0.5f, 1, 1);
    DeSelect();
    MakeView();
    for (int x : {1, 200, 414})
        EXPECT_COLOR(At(x, 150), 0, 127, 255);
    EXPECT_COLOR(At(100, 75), 248, 248, 248);
}

// A larger window draws the plane to its edge: the picture follows the view's size.
TEST_F(PatternDrawTest, ThePictureFollowsTheViewsSize) {
    Add(0, 0, 1, 1, 1, 0);
    DeSelect();
    MakeView();
    Resize(1014, 714);
    Idle();
    EXPECT_COLOR(At(1000, 700), 0, 127, 255);
    EXPECT_COLOR(At(500, 350), 0, 127, 255);
    EXPECT_COLOR(At(200, 100), 48, 48, 48); // the second column, at a fifth of 1000
    Resize(214, 114);
    Idle();
    EXPECT_COLOR(At(200, 100), 0, 127, 255);
}

// The view's grains are the painter's lines: each line of a table drawn as a grain and drawn
// straight through a painter of the picture's size and scale gives the same pixels. The
// grid and the clear corner between the scroll bars, drawn after the grains, may cover a
// grain's pixel; nothing else differs.
TEST_F(PatternDrawTest, GrainsAreThePaintersLinesAtEveryScale) {
    struct Line {
        const char* what;
        float ax, ay, bx, by; // view pixels in a 414 × 314 view (a 400 × 300 plane)
    };
    const Line lines[] = {
        {"steep", 100, 20, 131, 280},
        {"shallow", 20, 100, 390, 131},
        {"steep reversed", 131, 280, 100, 20},
        {"shallow reversed", 390, 131, 20, 100},
        {"diagonal", 10, 10, 290, 290},
        {"single point", 200.3f, 150.6f, 200.3f, 150.6f},
        {"row", 30, 77, 370, 77},
        {"column", 77, 30, 77, 290},
        {"ends on half pixels", 10.5f, 20.5f, 300.5f, 101.5f},
        {"clipped left", -60, 40, 120, 90},
        {"clipped right", 300, 40, 700, 190},
        {"clipped top", 150, -90, 190, 200},
        {"clipped bottom", 150, 100, 210, 800},
        {"through two corners", -100, -75, 600, 450},
        {"long", 200 - 3e6f, 150 - 0.9e6f, 200 + 4e6f, 150 + 1.2e6f},
        {"far off both ways", 100 + 1e9f, 100 + 5e8f, 100 - 1e9f, 100 - 5e8f},
        {"ends past the pixel range", -5e9f, 150, 5e9f, 150},
        {"wholly outside", 500, 10, 900, 60},
    };
    const rgb_color ink = {0, 127, 255, 255}; // volume 1, pan 0
    struct ScaleBack {
        BPrivate::HeadlessDisplay* d;
        ~ScaleBack() { d->SetScale(1); }
    } back{display};
    table* t = app->GetMotif();
    for (int32 scale : {1, 2}) {
        if (win) {
            win->Lock();
            win->Quit();
            win = nullptr;
        }
        display->SetScale(scale);
        {
            table::Locker lock(t);
            if (t->Root()) t->Extermination();
        }
        MakeView();
        const int w = 415 * scale, h = 315 * scale;
        auto grab = [&] {
            std::vector<rgb_color> pixels(size_t(w * h));
            for (int y = 0; y < h; y++)
                for (int x = 0; x < w; x++)
                    pixels[size_t(y * w + x)] = display->PixelAt(win, x, y);
            return pixels;
        };
        const std::vector<rgb_color> empty = grab();
        for (const Line& l : lines) {
            SCOPED_TRACE(std::string(l.what) + " at scale " + std::to_string(scale));
            {
                table::Locker lock(t);
                if (t->Root()) t->Extermination();
            }
            Add(l.ax / 400, l.ay / 300, l.bx / 400, l.by / 300, 1, 0);
            DeSelect();
            Redraw();
            const std::vector<rgb_color> frame = grab();

            std::vector<uint32> canvas(size_t(w * h), 0);
            BPrivate::PixelBuffer buffer{reinterpret_cast<uint8*>(canvas.data()), w, h, w * 4,
                                         B_RGB32};
            BPrivate::Painter painter(buffer, scale, true);
            painter.StrokeLine(BPoint(l.ax / 400 * 400, l.ay / 300 * 300),
                               BPoint(l.bx / 400 * 400, l.by / 300 * 300), ink);

            int missing = 0, extra = 0, drawn = 0;
            for (size_t i = 0; i < canvas.size(); i++) {
                const rgb_color was = empty[i], now = frame[i];
                const bool grid = was.red == was.green && was.green == was.blue && was.red < 248;
                const bool corner = int(i) % w >= 401 * scale && int(i) / w >= 301 * scale;
                if (canvas[i] != 0) {
                    drawn++;
                    missing += !same_color(now, ink) && !((grid || corner) && same_color(now, was));
                } else {
                    extra += !same_color(now, was);
                }
            }
            EXPECT_EQ(missing, 0) << "pixels of the painter's line the grain lacks";
            EXPECT_EQ(extra, 0) << "pixels the grain changed off the painter's line";
            if (std::string(l.what) == "wholly outside")
                EXPECT_EQ(drawn, 0);
            else
                EXPECT_GT(drawn, 0);
        }
    }
}
