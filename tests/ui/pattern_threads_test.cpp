// The main window's pattern view among the editor's other threads: a drag while the
// application renders and the Properties window edits the grain being dragged. Run under
// ThreadSanitizer.
#include <thread>

#include "interface/Slider.h"
#include "pattern_fixture.h"
#include "ui/attribsWin.h"

namespace {

using Path = std::vector<BPrivate::HeadlessDisplay::Step>;

// A press at (50, 50) and a zigzag over the plane, ending at (350, 350).
Path Zigzag(int steps) {
    Path path{{BPoint(50, 50), 1}};
    for (int i = 1; i <= steps; i++)
        path.push_back({BPoint(50 + 300.f * i / steps, i % 2 ? 100.f : 300.f), 1});
    path.push_back({BPoint(350, 350), 1});
    return path;
}

} // namespace

class PatternThreadsTest : public PatternTest {
protected:
    void SetUp() override {
        PatternTest::SetUp();
        UseMainView();
    }
};

// The line tool's new grain is the selection, so the Properties window writes its volume and
// pan into the very grain the drag moves; the renders clean the table up meanwhile.
TEST_F(PatternThreadsTest, DragWhileTheApplicationRendersAndTheGrainIsEdited) {
    for (int i = 0; i < 200; i++)
        Add(i / 200.f, 0.1f, i / 200.f + 0.05f, 0.9f, 0.8f, i / 200.f);
    Tool(2);
    attribsWin* properties = Properties();
    auto* volume = static_cast<BSlider*>(ViewOf(properties, "Vol"));
    auto* pan = static_cast<BSlider*>(ViewOf(properties, "Pan"));
    std::thread controls([&] {
        for (int i = 0; i < 300; i++) {
            properties->Lock();
            volume->SetValue(i * 37 % 1000);
            pan->SetValue(i * 53 % 1000);
            properties->Unlock();
            properties->PostMessage(MSG_SLIDER_CHANGED);
            snooze(500);
        }
    });
    std::thread renders([&] {
        for (int i = 0; i < 8; i++) {
            app->PostMessage(MSG_RENDER);
            snooze(20000);
        }
    });
    for (int steps : {60, 40, 60}) {
        Path path = Zigzag(steps);
        for (auto& step : path)
            step.where = BPoint(step.where.x * 0.8f, step.where.y * 0.8f) + origin;
        display->Drag(win, path);
        snooze(20000);
    }
    controls.join();
    renders.join();
    // Generous: under ThreadSanitizer on a busy machine the queued redraws take a while.
    ASSERT_TRUE(display->WaitIdle(60000000));
    // The view still works: a click of the line tool leaves one selected grain.
    Command(MSG_NEW_PATTERN);
    Drag({{BPoint(30, 30), 1}, {BPoint(90, 60), 1}});
    ASSERT_EQ(Grains().size(), 1u);
    EXPECT_TRUE(HasSelection());
}

// The main window's own pattern view shows each step of a drag while the loop runs.
TEST_F(PatternThreadsTest, EachStepOfADragIsShownWhileTheLoopRuns) {
    Tool(2);
    const int moves = 30;
    Path path;
    for (int i = 0; i <= moves; i++)
        path.push_back({BPoint(20 + 4.f * i, 20 + 3.f * i), 1});
    int before = display->PresentCount(win);
    Drag(path);
    EXPECT_GE(display->PresentCount(win) - before, moves);
    ASSERT_EQ(Grains().size(), 1u);
}
