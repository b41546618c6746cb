// The Properties window and the palette among the editor's other threads: controls changed
// and the destination's length set while the main window's pattern view drags a grain, the
// application renders and other threads send selection notices and choose tools. Run under
// ThreadSanitizer; any wait for each other in a circle would hang here.
#include <chrono>
#include <cmath>
#include <future>
#include <memory>
#include <thread>

#include "audio/soundWave.h"
#include "interface/Slider.h"
#include "synthesis/table.h"
#include "tests/ui/ui_fixture.h"

class AuxThreads : public UiTest {};

TEST_F(AuxThreads, PropertiesChangesDragsAndRendersRunTogether) {
    BView* pattern = PView();
    ASSERT_NE(pattern, nullptr);
    table* motif = app->GetMotif();
    {
        soundWave* source = app->GetSource();
        source->pas_touche();
        for (int32 i = 0; i < source->Length(); i++)
            source->SampleL()[i] = int16(i % 2000 - 1000);
        source->touche();
        table::Locker lock(motif);
        for (int i = 0; i < 40; i++) {
            motif->AddNode();
            grainNode* g = motif->Selection();
            g->destStart = i / 40.f, g->srcStart = 0.2f, g->destEnd = i / 40.f + 0.05f;
            g->srcEnd = 0.6f, g->volume = 0.5f, g->pan = 0.5f;
        }
    }
    app->SetActiveTool(2); // line: a press starts a grain, the drag moves its end point

    attribsWin* properties = Properties();
    auto* tune = static_cast<BSlider*>(ViewOf(properties, "Tra"));
    auto* length = static_cast<BSlider*>(ViewOf(properties, "Dur"));
    std::thread controls([&] {
        for (int i = 0; i < 300; i++) {
            properties->Lock();
            tune->SetValue(i * 37 % 4800 - 2400);
            length->SetValue(1 + i % 2);
            properties->Unlock();
            properties->PostMessage(MSG_SLIDER_CHANGED);
            if (i % 50 == 25) properties->PostMessage(i % 100 == 25 ? MSG_STRETCH : MSG_EXTEND);
            snooze(300);
        }
    });
    std::thread renders([&] {
        for (int i = 0; i < 8; i++) {
            app->PostMessage(MSG_RENDER);
            snooze(10000);
        }
    });
    std::thread notices([&] {
        for (int i = 0; i < 200; i++) {
            app->SelectionChanged();
            if (i % 40 == 0) app->SetActiveTool(i % 80 ? 5 : 2);
            snooze(200);
        }
    });
    granWin* main = MainWindow();
    BPoint origin = Locked<BPoint>(main, [&] { return pattern->ConvertToWindow(BPoint(0, 0)); });
    for (int drag = 0; drag < 3; drag++) {
        std::vector<BPrivate::HeadlessDisplay::Step> path;
        for (int i = 0; i <= 60; i++)
            path.push_back({origin + BPoint(20 + 3.f * i, 20 + (i % 2 ? 40.f : 120.f)), 1});
        display->Drag(main, path);
        snooze(20000);
    }
    controls.join();
    renders.join();
    notices.join();
    // Generous: under ThreadSanitizer on a busy machine the queued redraws take a while.
    ASSERT_TRUE(display->WaitIdle(60000000));

    // Every grain left has finite coordinates and attributes, and the destination the
    // length the last Stretch or Extend gave it.
    {
        table::Locker lock(motif);
        int count = 0;
        for (grainNode* g = motif->Root(); g; g = g->next, count++) {
            for (float f : {g->destStart, g->srcStart, g->destEnd, g->srcEnd, g->volume, g->pan,
                            g->ratio, g->duration})
                EXPECT_TRUE(std::isfinite(f)) << "grain " << count;
        }
        EXPECT_GT(count, 0);
    }
    int32 frames = app->GetDestination()->Length();
    EXPECT_EQ(frames % 44100, 0);
    EXPECT_GE(frames, 44100);
    EXPECT_LE(frames, 2 * 44100);
}

// A render holds the destination; Stretch is pressed; then the pattern plane is touched. The
// main window's selection notice, and the Properties window itself, carry on while the sound
// is still held: the resize waits on the application's thread, which renders one at a time
// anyway, and no window waits for another's lock. Once the sound is let go, the resize is
// done as before.
TEST_F(AuxThreads, ASelectionNoticeCompletesWhileStretchWaitsForAHeldDestination) {
    attribsWin* properties = Properties();
    auto* length = static_cast<BSlider*>(ViewOf(properties, "Dur"));
    Locked(properties, [&] { length->SetValue(3); });
    soundWave* destination = app->GetDestination();
    table* motif = app->GetMotif();
    {
        table::Locker lock(motif);
        motif->AddNode();
        grainNode* g = motif->Selection();
        g->destStart = 0.1f, g->srcStart = 0.2f, g->destEnd = 0.5f, g->srcEnd = 0.6f;
    }

    destination->pas_touche();
    ASSERT_EQ(properties->PostMessage(MSG_STRETCH), B_OK);
    snooze(100000); // time for the Stretch to be taken up and wait for the sound

    // Generous bounds: they only tell a wait that ends from one that lasts the whole hold.
    auto completes = [](BWindow* w, std::function<void()> work) {
        auto done = std::make_shared<std::promise<void>>();
        std::future<void> finished = done->get_future();
        EXPECT_EQ(w->PostRequest([done, work] {
            work();
            done->set_value();
        }),
                  B_OK);
        return finished.wait_for(std::chrono::seconds(20)) == std::future_status::ready;
    };
    EXPECT_TRUE(completes(MainWindow(), [&] { app->SelectionChanged(); }));
    EXPECT_TRUE(completes(properties, [] {}));
    EXPECT_TRUE(completes(MainWindow(), [] {})); // and the main window's redraw request
    EXPECT_EQ(destination->Length(), 44100);     // not resized while held
    destination->touche();

    ASSERT_TRUE(display->WaitIdle(60000000));
    EXPECT_EQ(destination->Length(), 3 * 44100);
    table::Locker lock(motif);
    EXPECT_EQ(motif->Selection(), nullptr);
}
