// "Render as you draw" in the editor: while the destination loops, what the tools, the
// Properties window and the commands change reaches it, and equals a full render.
#include "app/liveRender.h"
#include "audio/soundPlay.h"
#include "audio/soundWave.h"
#include "interface/MenuBar.h"
#include "interface/MenuItem.h"
#include "interface/Slider.h"
#include "tests/support/FullRender.h"

#include "pattern_fixture.h"

namespace {

using Path = std::vector<BPrivate::HeadlessDisplay::Step>;

} // namespace

class PatternLiveTest : public PatternTest {
protected:
    void SetUp() override {
        PatternTest::SetUp();
        MakeView(414, 414);
        soundWave* source = app->GetSource();
        source->pas_touche();
        for (int32 i = 0; i < source->Length(); ++i)
            source->SampleL()[i] = int16((i * 7919) % 20000 - 10000);
        source->Revise();
        source->touche();
    }
    void TearDown() override {
        app->GetLecteur()->Stop();
        PatternTest::TearDown();
    }
    void Play() { app->GetLecteur()->Play(app->GetDestination(), 0); }
    // Once the worker is done: whether the destination is what "Render !" would make.
    bool FollowsThePattern() {
        app->GetLive()->Flush();
        soundWave* d = app->GetDestination();
        RenderedSound expected = FullRenderOf(*app->GetMotif(), app->GetSource()->SampleL(),
                                              app->GetSource()->Length(), d->Length());
        d->pas_touche();
        RenderedSound now{{d->SampleL(), d->SampleL() + d->Length()},
                          {d->SampleR(), d->SampleR() + d->Length()}};
        d->touche();
        return now == expected;
    }
    uint64 Mixes() {
        app->GetLive()->Flush();
        return app->GetLive()->Mixes();
    }
    BMenuItem* LiveItem() {
        return Locked<BMenuItem*>(MainWindow(), [&]() -> BMenuItem* {
            auto* bar = dynamic_cast<BMenuBar*>(MainWindow()->FindView("Menu"));
            return bar ? bar->FindItem("Render as you draw") : nullptr;
        });
    }
};

// Each pass of a drag, a spray, an eraser, a stamp, undo and redo, a clean-up and a change
// in the Properties window: the destination follows each.
TEST_F(PatternLiveTest, EveryToolAndCommandReachesThePlayingDestination) {
    Play();
    Tool(2); // line
    Drag({{BPoint(40, 40), 1}, {BPoint(200, 120), 1}, {BPoint(380, 300), 1}});
    EXPECT_TRUE(FollowsThePattern());
    Tool(1); // stamp
    Click(BPoint(100, 300));
    EXPECT_TRUE(FollowsThePattern());
    Tool(3); // spray
    Drag(Path(6, {BPoint(250, 200), 1}));
    EXPECT_TRUE(FollowsThePattern());
    Tool(4); // eraser
    Drag(Path(3, {BPoint(200, 120), 1}));
    EXPECT_TRUE(FollowsThePattern());
    Command(MSG_UNDO);
    EXPECT_TRUE(FollowsThePattern());
    Command(MSG_REDO);
    EXPECT_TRUE(FollowsThePattern());
    Add(-0.2f, 0.1f, 0.3f, 1.4f); // reaching off the plane
    Command(MSG_CLEANUP);
    EXPECT_TRUE(FollowsThePattern());
    Tool(0);
    Add(0.1f, 0.2f, 0.9f, 0.4f);
    Locked(Properties(), [&] {
        BSlider* volume = dynamic_cast<BSlider*>(Properties()->FindView("Vol"));
        ASSERT_NE(volume, nullptr);
        volume->SetValue(volume->Value() / 2);
        volume->Invoke();
    });
    Idle();
    EXPECT_TRUE(FollowsThePattern());
    EXPECT_GE(Mixes(), 8u);
}

// The item is marked at start and toggles the re-mix: off, the destination keeps its
// samples; on again, what was drawn meanwhile joins the loop.
TEST_F(PatternLiveTest, TheMenuItemTurnsItOffAndOn) {
    ASSERT_NE(LiveItem(), nullptr);
    EXPECT_TRUE(LiveItem()->IsMarked());
    Play();
    Command(MSG_LIVE_RENDER);
    EXPECT_FALSE(LiveItem()->IsMarked());
    Tool(2);
    Drag({{BPoint(40, 40), 1}, {BPoint(380, 300), 1}});
    EXPECT_EQ(Mixes(), 0u);
    Command(MSG_LIVE_RENDER);
    EXPECT_TRUE(LiveItem()->IsMarked());
    EXPECT_EQ(Mixes(), 1u);
    EXPECT_TRUE(FollowsThePattern());
}

// A full render writes the destination under its lock; the first change after it is
// mixed over the whole destination, so nothing of the render is left half-way.
TEST_F(PatternLiveTest, AfterAFullRenderTheLoopGoesOnFollowing) {
    Play();
    Add(0.0f, 0.0f, 1.0f, 1.0f);
    Command(MSG_RENDER);
    EXPECT_TRUE(FollowsThePattern());
    Tool(2);
    Drag({{BPoint(300, 40), 1}, {BPoint(380, 120), 1}});
    EXPECT_TRUE(FollowsThePattern());
}

// A Properties slider dragged over the selected grain: the loop follows while the button
// is still down, and the whole drag is one step to undo.
TEST_F(PatternLiveTest, ASliderFollowsWhileDraggedAndUndoesInOneStep) {
    Play();
    Tool(0);
    Add(0.1f, 0.2f, 0.9f, 0.4f);
    app->SelectionChanged(); // the Properties window shows the grain
    Idle();
    Command(MSG_UNDO); // the history starts after the grain is there
    Command(MSG_REDO);
    const grainNode before = Selected();
    attribsWin* w = Properties();
    auto* volume = static_cast<BSlider*>(ViewOf(w, "Vol"));
    BPoint grab = Locked<BPoint>(w, [&] {
        BRect thumb = volume->ThumbFrame();
        return volume->ConvertToWindow(BPoint((thumb.left + thumb.right) / 2, thumb.top + 6));
    });
    const uint64 mixes = Mixes();
    Locked(w, [&] {
        display->Press(w, grab);
        display->Move(w, BPoint(grab.x - 20, grab.y), 1);
    });
    Idle();
    EXPECT_GT(Mixes(), mixes);
    EXPECT_NE(Selected().volume, before.volume);
    EXPECT_TRUE(FollowsThePattern());
    Locked(w, [&] {
        display->Move(w, BPoint(grab.x - 40, grab.y), 1);
        display->Release(w, BPoint(grab.x - 40, grab.y));
    });
    Idle();
    EXPECT_TRUE(FollowsThePattern());
    EXPECT_EQ(Locked<std::string>(MainWindow(), [&] { return app->History().UndoLabel(); }),
              "Undo properties change");
    Command(MSG_UNDO);
    EXPECT_EQ(Grains().front().volume, before.volume);
    EXPECT_TRUE(FollowsThePattern());
}

// The play tool in the pattern view: a click on a grain plays it alone, a click on empty
// plane plays the destination.
TEST_F(PatternLiveTest, ThePlayToolAuditionsTheGrainUnderTheClick) {
    Add(0.1f, 0.1f, 0.9f, 0.9f);
    DeSelect();
    Tool(7);
    Click(BPoint(200, 200)); // on the grain: pixel p stands for p / 400
    EXPECT_TRUE(app->GetLecteur()->IsPlaying(app->GetAudition()));
    EXPECT_FALSE(HasSelection()) << "the click selected the grain";
    Click(BPoint(300, 60));
    EXPECT_TRUE(app->GetLecteur()->IsPlaying(app->GetDestination()));
}
