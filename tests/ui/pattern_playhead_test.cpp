// The playhead while a sound plays through SDL's disk driver: a line on the played sound's
// wave view and across the pattern view at the frame the player says is heard, following the
// zoom, drawn over the pattern's picture without redrawing it, and gone once the sound stops.
//
// The runner is made under a virtual clock, so the line moves only when the test moves the
// clock. The disk driver takes 200 ms a buffer, so the frame heard (with the clock standing
// still, the first frame of the last buffer) seldom changes while a tick is handled.
#include <cstdlib>
#include <string>

#include "audio/soundPlay.h"
#include "audio/soundWave.h"
#include "kernel/Clock.h"
#include "tests/support/TempDir.h"
#include "tests/ui/pattern_fixture.h"
#include "ui/colors.h"
#include "ui/waveView.h"

namespace {

class DiskAudio : public ::testing::Environment {
public:
    void SetUp() override {
        dir = std::make_unique<TempDir>();
        setenv("SDL_AUDIODRIVER", "disk", 1);
        setenv("SDL_DISKAUDIOFILE", (*dir / "played.raw").c_str(), 1);
        setenv("SDL_DISKAUDIODELAY", "200", 1);
    }
    void TearDown() override { dir.reset(); }
    std::unique_ptr<TempDir> dir;
};
const auto* const kDiskAudio = ::testing::AddGlobalTestEnvironment(new DiskAudio);

const rgb_color kLine = kPlayheadColor;

} // namespace

class PlayheadTest : public PatternTest {
protected:
    void SetUp() override {
        PatternTest::SetUp();
        UseMainView();
        ASSERT_TRUE(app->GetDestination()->Set(3 * 44100, 44100, false));
        ASSERT_TRUE(app->GetSource()->Set(2 * 44100, 44100, true));
        Locked(win, [&] {
            for (int32 i = 0; i < win->CountChildren(); i++)
                if (auto* w = dynamic_cast<waveView*>(win->ChildAt(i)))
                    (w->Frame().top < 30 ? destination : source) = w;
        });
        ASSERT_NE(destination, nullptr);
        ASSERT_NE(source, nullptr);
        Redraw();
    }
    void TearDown() override {
        app->GetLecteur()->Stop();
        PatternTest::TearDown();
    }

    // The first column of a row (or row of a column) of a view in the playhead's colour.
    int Find(BView* v, bool column, int at, int length) {
        for (int i = 0; i < length; i++)
            if (same_color(column ? Pixel(v, i, at) : Pixel(v, at, i), kLine)) return i;
        return -1;
    }
    int PatternColumn() { return Find(view, true, int(PlaneHeight()) - 6, int(PlaneWidth())); }
    int PatternRow() { return Find(view, false, int(PlaneWidth()) - 6, int(PlaneHeight())); }
    BRect Bounds(BView* v) {
        return Locked<BRect>(win, [&] { return v->Bounds(); });
    }

    // The play or stop tool pressed on a wave view.
    void UseTool(int tool, BView* on) {
        Tool(tool);
        BRect f = Locked<BRect>(win, [&] { return on->Frame(); });
        display->Click(win, BPoint((f.left + f.right) / 2, (f.top + f.bottom) / 2));
        Idle();
    }
    // One tick, between two readings of the player that agree; the plane fraction heard.
    float Tick(BPrivate::VirtualClock& clock) {
        for (int tries = 0; tries < 20; tries++) {
            soundWave* which = nullptr;
            int32 before = -1, after = -2, frames = 0;
            app->GetLecteur()->Position(&which, &before, &frames);
            clock.Advance(25000);
            Idle();
            app->GetLecteur()->Position(&which, &after, &frames);
            if (before == after && frames > 1) return float(after) / float(frames - 1);
        }
        ADD_FAILURE() << "the frame heard never stood still during a tick";
        return 0;
    }
    static int PixelOf(float c) { return int(std::floor(c + 0.5f)); }

    waveView* destination = nullptr;
    waveView* source = nullptr;
};

TEST_F(PlayheadTest, FollowsTheDestinationAndTheZoomWithoutRedrawingThePicture) {
    BPrivate::VirtualClock clock; // before the runner is made by the play tool
    UseTool(7, destination);
    ASSERT_TRUE(app->GetLecteur()->IsPlaying());
    const int width = int(Bounds(destination).Width());
    for (int round = 0; round < 3; round++) {
        SCOPED_TRACE(round);
        BPrivate::real_snooze(250000); // the next buffer
        const float at = Tick(clock);
        EXPECT_NEAR(PatternColumn(), PixelOf(at * PlaneWidth()), 1);
        EXPECT_NEAR(Find(destination, true, int(Bounds(destination).Height()) - 3, width + 1),
                    PixelOf(at * float(width)), 1);
        EXPECT_EQ(PatternRow(), -1) << "a source line while the destination plays";
        EXPECT_EQ(Find(source, false, 3, int(Bounds(source).Height()) + 1), -1);
    }

    // A grain the picture does not hold yet: ticks copy the old picture back, so it does
    // not show until the view is redrawn.
    Add(0.0f, 0.5f, 1.0f, 0.5f);
    const int y = PixelOf(0.5f * PlaneHeight());
    const rgb_color before = At(int(PlaneWidth() / 4), y);
    Tick(clock);
    Tick(clock);
    EXPECT_TRUE(same_color(At(int(PlaneWidth() / 4), y), before));
    Redraw();
    EXPECT_FALSE(same_color(At(int(PlaneWidth() / 4), y), before));

    // Zoomed in twice on the destination: the line is where the zoomed plane has that frame.
    MainWindow()->SetFactors(2, 1);
    Idle();
    float at = Tick(clock);
    const int expected = PixelOf(at * 2 * PlaneWidth());
    if (expected < PlaneWidth())
        EXPECT_NEAR(PatternColumn(), expected, 1);
    else
        EXPECT_EQ(PatternColumn(), -1);

    UseTool(8, destination);
    EXPECT_FALSE(app->GetLecteur()->IsPlaying());
    clock.Advance(25000);
    Idle();
    EXPECT_EQ(PatternColumn(), -1);
    EXPECT_EQ(Find(destination, true, int(Bounds(destination).Height()) - 3, width + 1), -1);
    // The runner ended with the sound: more time moves nothing.
    clock.Advance(100000);
    Idle();
    EXPECT_EQ(PatternColumn(), -1);
}

TEST_F(PlayheadTest, TheSourceHasAHorizontalLine) {
    BPrivate::VirtualClock clock;
    UseTool(7, source);
    ASSERT_TRUE(app->GetLecteur()->IsPlaying());
    BPrivate::real_snooze(250000);
    const float at = Tick(clock);
    EXPECT_NEAR(PatternRow(), PixelOf(at * PlaneHeight()), 1);
    EXPECT_NEAR(Find(source, false, 3, int(Bounds(source).Height()) + 1),
                PixelOf(at * Bounds(source).Height()), 1);
    EXPECT_EQ(PatternColumn(), -1);
    UseTool(8, source);
    clock.Advance(25000);
    Idle();
    EXPECT_EQ(PatternRow(), -1);
    EXPECT_EQ(Find(source, false, 3, int(Bounds(source).Height()) + 1), -1);
}
