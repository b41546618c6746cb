// The wave views: their pixels for sounds of known shape, which samples each column reads,
// zoom and offset, and the zoom, play and stop tools on the running editor.
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <future>
#include <memory>
#include <string>
#include <vector>

#include "audio/soundPlay.h"
#include "audio/soundWave.h"
#include "backends/Backends.h"
#include "interface/ScrollBar.h"
#include "tests/support/DiskAudio.h"
#include "tests/support/MissingSoundOutput.h"
#include "tests/support/TempDir.h"
#include "tests/ui/ui_fixture.h"
#include "ui/waveView.h"

namespace {

// One wave view alone in a window of its size.
class WaveViewTest : public UiTest {
protected:
    void TearDown() override {
        for (BWindow* w : windows) {
            w->Lock();
            w->Quit();
        }
        UiTest::TearDown();
    }
    waveView* Show(soundWave* sound, bool horizontal, float width, float height, float zoom = 1,
                   float offset = 0) {
        auto* w = new BWindow(BRect(0, 0, width, height), "wave", B_TITLED_WINDOW, 0);
        auto* v = new waveView(BRect(0, 0, width, height), horizontal);
        v->SetAttachedWave(sound);
        v->SetZoomAttributes(zoom, offset);
        w->AddChild(v);
        windows.push_back(w);
        w->Show();
        Idle();
        return v;
    }
    rgb_color At(int x, int y) { return display->PixelAt(windows.back(), x, y); }

    std::vector<BWindow*> windows;
};

// Fills a sound: left(i) and right(i) give frame i's samples (right unused when mono).
template <typename L, typename R>
void Fill(soundWave& s, int32 frames, bool mono, L left, R right) {
    ASSERT_TRUE(s.Set(frames, 44100, mono));
    for (int32 i = 0; i < frames; ++i) {
        s.SampleL()[i] = int16(left(i));
        s.SampleR()[i] = mono ? 0 : int16(right(i));
    }
}
int zero(int32) {
    return 0;
}
int loud(int32 i) {
    return i % 2 ? 30000 : -30000;
}

bool white(rgb_color c) {
    return c.red == 255 && c.green == 255 && c.blue == 255;
}
bool black(rgb_color c) {
    return c.red == 0 && c.green == 0 && c.blue == 0;
}

} // namespace

TEST_F(WaveViewTest, WithoutASoundOnlyTheWhiteBackgroundShows) {
    Show(nullptr, true, 200, 60);
    for (int x : {0, 100, 200})
        for (int y : {0, 30, 60})
            EXPECT_COLOR(At(x, y), 255, 255, 255);
}

// A horizontal view 500 columns wide and 90 high: the axis at y = 45.
TEST_F(WaveViewTest, ColumnColoursFollowTheSpreadOfEachChannel) {
    struct Case {
        const char* name;
        bool mono;
        int (*left)(int32);
        int (*right)(int32);
    } cases[] = {
        {"silent", false, zero, zero},
        {"mono", true, loud, zero},
        {"left only", false, loud, zero},
        {"right only", false, zero, loud},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        soundWave s;
        Fill(s, 44100, c.mono, c.left, c.right);
        Show(&s, true, 500, 90);
        const int x = 250;
        if (std::string(c.name) == "silent") {
            // Zero-length lines: the waveform a black point on the axis, the halo a point two
            // pixels below it, white elsewhere.
            EXPECT_COLOR(At(x, 45), 0, 0, 0);
            EXPECT_COLOR(At(x, 47), 208, 208, 208);
            EXPECT_COLOR(At(x, 40), 255, 255, 255);
            EXPECT_COLOR(At(x, 52), 255, 255, 255);
        } else {
            rgb_color wave = At(x, 45 + 8);
            EXPECT_FALSE(white(wave));
            if (std::string(c.name) == "mono") { // purple: red and blue alike, no green
                EXPECT_GT(wave.red, 64);
                EXPECT_NEAR(wave.red, wave.blue, 40);
                EXPECT_LT(wave.green, 40);
            } else if (std::string(c.name) == "left only") {
                EXPECT_GT(wave.blue, wave.red + 100);
            } else {
                EXPECT_GT(wave.red, wave.blue + 100);
            }
            // The light halo beyond the waveform's end (half-amplitude for one channel).
            EXPECT_FALSE(white(At(x, 15)));
        }
    }
}

TEST_F(WaveViewTest, PositiveSamplesLieBelowTheAxisOrRightOfIt) {
    soundWave s;
    Fill(
        s, 44100, true, [](int32) { return 20000; }, zero);
    // 20000 of 35000 of the half-width 45 from the axis: pixel 45 + 25.7 ≈ 71.
    Show(&s, true, 500, 90);
    EXPECT_COLOR(At(250, 71), 0, 0, 0);
    EXPECT_FALSE(black(At(250, 19)));
    Show(&s, false, 90, 500);
    EXPECT_COLOR(At(71, 250), 0, 0, 0);
    EXPECT_FALSE(black(At(19, 250)));
}

// A redraw while another thread holds the sound (as a render does, for as long as it mixes)
// does not wait for it: the window stays free, the view keeps its last picture, and draws
// the sound again once it is free.
TEST_F(WaveViewTest, ARedrawWhileTheSoundIsHeldKeepsTheLastPictureAndComesBack) {
    soundWave s;
    Fill(
        s, 44100, true, [](int32) { return 20000; }, zero);
    waveView* v = Show(&s, true, 500, 90);
    EXPECT_COLOR(At(250, 71), 0, 0, 0);
    s.pas_touche();
    for (int32 i = 0; i < s.Length(); ++i)
        s.SampleL()[i] = 0;
    v->Invalidate();
    Idle(); // a window stuck behind the sound would never be idle
    EXPECT_COLOR(At(250, 71), 0, 0, 0);
    s.touche();
    bool redrawn = false;
    for (int i = 0; i < 200 && !redrawn; ++i) {
        snooze(10000);
        Idle();
        redrawn = !black(At(250, 71));
    }
    EXPECT_TRUE(redrawn) << "the view did not come back to the sound";
}

// 500 columns over 44100 frames: 88 samples a column, every ninth read (0, 9, ... 81).
TEST_F(WaveViewTest, EachColumnReadsEveryNinthOfItsEightyEightSamples) {
    struct Case {
        int32 at; // the one loud sample of each column
        bool seen;
    } cases[] = {{0, true}, {81, true}, {1, false}, {82, false}, {87, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.at);
        soundWave s;
        Fill(
            s, 44100, true, [&](int32 i) { return i % 88 == c.at && i < 88 * 500 ? 30000 : 0; },
            zero);
        Show(&s, true, 500, 90);
        for (int x : {0, 137, 499})
            EXPECT_EQ(!black(At(x, 45 + 10)) && !white(At(x, 45 + 10)), c.seen) << x;
        if (!c.seen) EXPECT_COLOR(At(137, 45 + 10), 255, 255, 255);
    }
}

TEST_F(WaveViewTest, OffsetFiftyAtZoomTwoStartsInTheMiddle) {
    soundWave s;
    Fill(
        s, 44100, true, [](int32 i) { return i >= 22050 ? loud(i) : 0; }, zero);
    Show(&s, true, 500, 90, 2, 50);
    EXPECT_FALSE(white(At(0, 53)));
    EXPECT_FALSE(white(At(499, 53)));
    Show(&s, true, 500, 90, 2, 0);
    EXPECT_COLOR(At(0, 53), 255, 255, 255);
    EXPECT_COLOR(At(498, 53), 255, 255, 255);
}

// A sound shorter than the columns: each column shows the sample under it, not a bar.
TEST_F(WaveViewTest, AColumnCoveringNoWholeSampleShowsTheSampleUnderIt) {
    soundWave s;
    Fill(
        s, 100, true, [](int32 i) { return i % 2 ? -20000 : 20000; }, zero);
    Show(&s, true, 500, 90);   // five columns a sample
    for (int x : {0, 4, 10}) { // samples 0, 0, 2: positive, below the axis
        EXPECT_COLOR(At(x, 71), 0, 0, 0);
        EXPECT_FALSE(black(At(x, 19)));
    }
    for (int x : {5, 9, 15}) { // samples 1, 1, 3: negative, above it
        EXPECT_COLOR(At(x, 19), 0, 0, 0);
        EXPECT_FALSE(black(At(x, 71)));
    }
}

// A source strip wider than it was at start is drawn to its edge.
TEST_F(WaveViewTest, APictureAsBigAsTheViewReachesItsFarEdge) {
    soundWave s;
    Fill(s, 44100, true, loud, zero);
    Show(&s, false, 204, 600);
    // The halo spans 1.5 times the half-width past the axis: to both edges.
    for (int x : {1, 160, 203})
        EXPECT_FALSE(white(At(x, 590))) << x;
}

// The tools on the main window's own views.
class WaveToolTest : public UiTest {
protected:
    BView* SourceView() {
        return Locked<BView*>(MainWindow(), [&] {
            for (int32 i = 0; i < MainWindow()->CountChildren(); ++i) {
                BView* v = MainWindow()->ChildAt(i);
                if (std::string(v->Name()) == "MyDearView") return v;
            }
            return (BView*)nullptr;
        });
    }
    BView* DestinationView() {
        return Locked<BView*>(MainWindow(), [&] {
            BView* found = nullptr;
            for (int32 i = 0; i < MainWindow()->CountChildren(); ++i) {
                BView* v = MainWindow()->ChildAt(i);
                if (std::string(v->Name()) == "MyDearView") found = v;
            }
            return found;
        });
    }
    BPoint Middle(BView* v) {
        return Locked<BPoint>(MainWindow(), [&] {
            BRect f = v->Frame();
            return BPoint((f.left + f.right) / 2, (f.top + f.bottom) / 2);
        });
    }
    void ClickOn(BView* v) {
        display->Click(MainWindow(), Middle(v));
        Idle();
    }
    float BarMax(const char* name) {
        auto* bar = dynamic_cast<BScrollBar*>(ViewOf(MainWindow(), name));
        return Locked<float>(MainWindow(), [&] {
            float min, max;
            bar->GetRange(&min, &max);
            return max;
        });
    }
};

TEST_F(WaveToolTest, ZoomToolsDoubleAndHalveWithinOneToThirtyTwo) {
    struct Case {
        int tool;
        bool destination;
        int clicks;
        const char* bar;
        float max; // the bar's range 1..max that the zoom gives
    } cases[] = {
        {5, true, 1, "hscroll", 51},      // 2
        {5, true, 5, "hscroll", 97.875f}, // 32
        {5, true, 7, "hscroll", 97.875f}, // stays at 32
        {5, false, 2, "vscroll", 76},     // the source view zooms the vertical axis
        {6, true, 1, "hscroll", 1},       // zoom out at 1 stays at 1
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.tool) + " x" + std::to_string(c.clicks) + " " + c.bar);
        TearDown();
        SetUp();
        app->SetActiveTool(c.tool);
        BView* v = c.destination ? DestinationView() : SourceView();
        for (int i = 0; i < c.clicks; ++i)
            ClickOn(v);
        EXPECT_FLOAT_EQ(BarMax(c.bar), c.max);
        EXPECT_FLOAT_EQ(BarMax(c.destination ? "vscroll" : "hscroll"), 0); // the other axis
    }
    // Zoomed in twice, out once: factor 2.
    app->SetActiveTool(5);
    ClickOn(DestinationView());
    ClickOn(DestinationView());
    app->SetActiveTool(6);
    ClickOn(DestinationView());
    EXPECT_FLOAT_EQ(BarMax("hscroll"), 51);
}

TEST_F(WaveToolTest, TheToolsCursorShowsWhileTheButtonIsDown) {
    for (int tool : {0, 5, 6, 7, 8}) {
        SCOPED_TRACE(tool);
        app->SetActiveTool(tool);
        BPoint at = Middle(DestinationView());
        display->Press(MainWindow(), at);
        Idle();
        BPrivate::CursorImage shown;
        EXPECT_EQ(display->CursorOf(MainWindow(), &shown), tool >= 5);
        display->Release(MainWindow(), at);
        Idle();
        EXPECT_FALSE(display->CursorOf(MainWindow(), &shown));
        app->DoStop();
    }
}

namespace {

off_t Played() {
    return DiskAudio::Recorded();
}
bool PlayedGrows(off_t beyond) {
    for (int i = 0; i < 2000 && Played() < beyond; ++i)
        snooze(5000);
    return Played() >= beyond;
}
// The frames played since the byte offset from, as the index that SampleL carries; silent
// frames left out.
std::vector<int32> PlayedSince(off_t from) {
    std::ifstream in(DiskAudio::path, std::ios::binary);
    in.seekg(from);
    std::vector<float> floats;
    float pair[2];
    while (in.read(reinterpret_cast<char*>(pair), sizeof pair))
        if (pair[1] != 0) floats.push_back(pair[1]);
    std::vector<int32> frames;
    for (float f : floats)
        frames.push_back(int32(std::lround(f * 32768.0f)));
    return frames;
}

} // namespace

TEST_F(WaveToolTest, PlayRestartsTheViewsSoundFromItsFirstFrame) {
    const int32 kFrames = 20000;
    soundWave* src = app->GetSource();
    ASSERT_TRUE(src->Set(kFrames, 44100, true));
    src->pas_touche();
    for (int32 i = 0; i < kFrames; ++i)
        src->SampleL()[i] = int16(i + 1);
    src->touche();
    const off_t mark = Played();

    app->SetActiveTool(7);
    ClickOn(SourceView());
    ASSERT_TRUE(app->GetLecteur()->IsPlaying());
    ASSERT_TRUE(PlayedGrows(mark + 12 * kFrames)); // about a loop and a half
    ClickOn(SourceView());                         // again, part way through
    ASSERT_TRUE(PlayedGrows(Played() + 4 * kFrames));
    app->SetActiveTool(8);
    ClickOn(SourceView());
    EXPECT_FALSE(app->GetLecteur()->IsPlaying());

    std::vector<int32> frames = PlayedSince(mark);
    ASSERT_GT(frames.size(), size_t(kFrames));
    EXPECT_EQ(frames[0], 1); // frame 0 first
    // Every frame follows the one before, wraps from the last to the first, or starts
    // again at the first; the second click started again at least once.
    int restarts = 0;
    for (size_t i = 1; i < frames.size(); ++i) {
        if (frames[i] == frames[i - 1] + 1 || (frames[i - 1] == kFrames && frames[i] == 1))
            continue;
        ASSERT_EQ(frames[i], 1) << "after " << frames[i - 1] << " at " << i;
        ++restarts;
    }
    EXPECT_GE(restarts, 1);
}

// A render holds the source: the play tool clicked on its view leaves the main window live
// (the start waits on the application's thread), and the sound plays once it is let go.
TEST_F(WaveToolTest, PlayWhileARenderHoldsTheSoundLeavesTheMainWindowLive) {
    soundWave* src = app->GetSource();
    const BPoint at = Middle(SourceView());
    app->SetActiveTool(7);
    src->pas_touche();
    display->Click(MainWindow(), at);
    auto done = std::make_shared<std::promise<void>>();
    std::future<void> answered = done->get_future();
    ASSERT_EQ(MainWindow()->PostRequest([done] { done->set_value(); }), B_OK);
    // Generous: it only tells a window that answers from one that waits out the hold.
    const bool live = answered.wait_for(std::chrono::seconds(20)) == std::future_status::ready;
    src->touche();
    EXPECT_TRUE(live);
    Idle();
    EXPECT_TRUE(app->GetLecteur()->IsPlaying(src));
    app->SetActiveTool(8);
    ClickOn(SourceView());
    EXPECT_FALSE(app->GetLecteur()->IsPlaying());
}

// No device: the play tool's first click says why, later ones say nothing more, and once a
// device is there the same tool plays.
TEST_F(WaveToolTest, WithoutASoundOutputPlayAlertsOnceAndPlaysWhenOneComes) {
    MissingSoundOutput::Use();
    app->SetActiveTool(7);
    ClickOn(DestinationView());
    ClickOn(SourceView());
    EXPECT_FALSE(app->GetLecteur()->IsPlaying());
    EXPECT_EQ(Alerts(), std::vector<std::string>{std::string("Couldn't play the sound.\n") +
                                                 MissingSoundOutput::kReason});
    MissingSoundOutput::plugged = true;
    ClickOn(DestinationView());
    EXPECT_TRUE(app->GetLecteur()->IsPlaying());
    EXPECT_EQ(Alerts().size(), 1u);
    app->SetActiveTool(8);
    ClickOn(DestinationView());
    BPrivate::UseSdlSoundOutput();
}

// 441 columns over 44100 frames: 100 frames a column. Frames 10 000 to 10 999 hold a
// clipped sample each (at either end of the range): columns 100 to 109 are marked red along
// the top, only when the view marks clipping.
TEST_F(WaveViewTest, ClippedColumnsAreMarkedRedAlongTheTop) {
    soundWave s;
    Fill(
        s, 44100, false,
        [](int32 i) { return i >= 10000 && i < 11000 && i % 100 == 37 ? 32767 : 1000; },
        [](int32 i) { return i == 10950 ? -32768 : -1000; });
    waveView* v = Show(&s, true, 441, 60);
    auto red = [&](int x) {
        rgb_color c = At(x, 1);
        return c.red == 255 && c.green == 0 && c.blue == 0;
    };
    EXPECT_FALSE(red(105));
    Locked(windows.back(), [&] { v->SetMarksClipping(true); });
    Idle();
    for (int x : {100, 105, 109})
        EXPECT_TRUE(red(x)) << x;
    for (int x : {0, 99, 110, 300})
        EXPECT_FALSE(red(x)) << x;
}

// The selected grain's stretch as a band along the bottom of a horizontal view, in the
// selection colour, following the zoom; gone with the selection.
TEST_F(WaveViewTest, TheBandMarksAStretchAlongTheEdge) {
    soundWave s;
    Fill(s, 44100, true, zero, zero);
    waveView* v = Show(&s, true, 400, 60);
    auto band = [&](int x) {
        rgb_color c = At(x, 59);
        return c.red == 255 && c.green == 140 && c.blue == 0;
    };
    Locked(windows.back(), [&] { v->SetBand(0.5f, 0.25f); });
    Idle();
    for (int x : {100, 150, 200})
        EXPECT_TRUE(band(x)) << x;
    for (int x : {98, 202, 300})
        EXPECT_FALSE(band(x)) << x;
    EXPECT_TRUE(white(At(150, 50))) << "the band is thin";
    Locked(windows.back(), [&] {
        v->SetZoomAttributes(2, 25);
        v->Invalidate();
    });
    Idle();
    EXPECT_TRUE(band(0));
    EXPECT_TRUE(band(200));
    EXPECT_FALSE(band(202));
    Locked(windows.back(), [&] { v->SetBand(NAN, NAN); });
    Idle();
    EXPECT_FALSE(band(100));
}
