// "Render !" runs off the application's thread: presses while it runs make one render more,
// a render that takes a while shows how far it is in the status bar, Escape in the main
// window stops it and the rendered sound stays as it was. The test holds the source's lock
// to keep a render waiting for as long as it needs.
#include <vector>

#include "app/renderWorker.h"
#include "audio/soundWave.h"
#include "synthesis/table.h"
#include "tests/synthesis/grains.h"
#include "tests/ui/ui_fixture.h"

class RenderTest : public UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        soundWave* source = app->GetSource();
        source->pas_touche();
        for (int32 i = 0; i < source->Length(); ++i)
            source->SampleL()[i] = int16(i % 2000 * 10 - 10000);
        source->touche();
        Append(*app->GetMotif(), {0, 0, 1, 1});
    }
    renderWorker& Worker() { return *app->RenderWorker(); }
    std::vector<int16> Destination() {
        soundWave* d = app->GetDestination();
        d->pas_touche();
        std::vector<int16> both(d->SampleL(), d->SampleL() + d->Length());
        both.insert(both.end(), d->SampleR(), d->SampleR() + d->Length());
        d->touche();
        return both;
    }
    // Until f holds, at most five seconds.
    template <typename F> bool Eventually(F f) {
        for (int i = 0; i < 500; ++i) {
            if (f()) return true;
            snooze(10000);
        }
        return false;
    }
};

TEST_F(RenderTest, PressesWhileARenderRunsMakeOneRenderMoreOfTheLatestPattern) {
    soundWave* source = app->GetSource();
    source->pas_touche(); // the first render waits for it
    app->PostMessage(MSG_RENDER);
    ASSERT_TRUE(Eventually([&] { return Worker().Started() == 1; }));
    for (int i = 1; i < 30; ++i) {
        app->PostMessage(MSG_RENDER);
        if (i == 10) Append(*app->GetMotif(), {0, 1, 1, 0}); // the latest pattern has two
    }
    EXPECT_TRUE(Eventually([&] { return Worker().Requests() == 30; }));
    EXPECT_EQ(Worker().Started(), 1);
    source->touche();
    Idle();
    EXPECT_EQ(Worker().Started(), 2) << "one running, one waiting";
    EXPECT_EQ(Worker().Cancelled(), 0);
    EXPECT_FALSE(app->IsRendering());

    // What is left is the render of the latest pattern.
    std::vector<int16> shown = Destination();
    Command(MSG_RENDER);
    EXPECT_EQ(Destination(), shown);
    EXPECT_EQ(Worker().Started(), 3);
}

TEST_F(RenderTest, ALongRenderShowsItsProgressAndEscapeStopsItKeepingTheSound) {
    Command(MSG_RENDER);
    const std::vector<int16> before = Destination();
    Append(*app->GetMotif(), {0, 1, 1, 0});
    soundWave* source = app->GetSource();
    source->pas_touche();
    app->PostMessage(MSG_RENDER);
    EXPECT_TRUE(StatusBecomes("Rendering\u2026 0 %")) << StatusText();
    display->Key(MainWindow(), "\x1b");
    EXPECT_TRUE(Eventually([&] { return !app->IsRendering(); }));
    source->touche();
    Idle();
    EXPECT_EQ(Worker().Cancelled(), 1);
    EXPECT_EQ(Destination(), before) << "the rendered sound is as it was";
    EXPECT_EQ(StatusText(), "Render cancelled: the rendered sound is as it was");

    // With no render running, Escape is the pattern view's again, and a render runs whole.
    Command(MSG_RENDER);
    EXPECT_NE(Destination(), before);
    EXPECT_EQ(Worker().Cancelled(), 1);
}
