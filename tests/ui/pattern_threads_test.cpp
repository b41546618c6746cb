// The pattern view among the editor's other threads: a drag while the application renders
// and another thread edits the grain being dragged, as the Properties window does. Run under
// ThreadSanitizer.
#include <thread>

#include "pattern_fixture.h"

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

class PatternThreadsTest : public PatternTest {};

TEST_F(PatternThreadsTest, DragWhileTheApplicationRendersAndTheGrainIsEdited) {
    MakeView(414, 414);
    for (int i = 0; i < 200; i++) Add(i / 200.f, 0.1f, i / 200.f + 0.05f, 0.9f, 0.8f, i / 200.f);
    Tool(2);
    // Both threads run for about as long as the two drags take. Every redraw request to the
    // main window is a whole redraw, so they are kept few.
    std::thread renders([&] {
        for (int i = 0; i < 8; i++) {
            app->PostMessage(MSG_RENDER);
            snooze(40000);
        }
    });
    std::thread properties([&] {
        table* t = app->GetMotif();
        for (int i = 0; i < 400; i++) {
            {
                table::Locker lock(t);
                if (grainNode* g = t->Selection()) {
                    g->volume = float(i % 10) / 10;
                    g->pan = float(i % 7) / 7;
                }
            }
            view->Invalidate();
            if (i % 40 == 0) MainWindow()->UpdateTable();
            snooze(500);
        }
    });
    Locked(win, [&] {
        display->Drag(win, Zigzag(60));
        display->Drag(win, Zigzag(40));
    });
    renders.join();
    properties.join();
    Idle();
    // Whatever the renders cleaned up, every grain left is drawn and the view still works.
    Command(MSG_NEW_PATTERN);
    Click(BPoint(100, 100));
    ASSERT_EQ(Grains().size(), 1u);
    EXPECT_TRUE(HasSelection());
}

// The main window's own pattern view shows each step of a drag while the loop runs.
TEST_F(PatternThreadsTest, EachStepOfADragIsShownWhileTheLoopRuns) {
    auto* pview = dynamic_cast<patternView*>(PView());
    if (!pview) GTEST_SKIP() << "the main window has no pattern view yet";
    granWin* w = MainWindow();
    BPoint origin = Locked<BPoint>(w, [&] { return pview->ConvertToWindow(BPoint(0, 0)); });
    Tool(2);
    const int moves = 30;
    Path path;
    for (int i = 0; i <= moves; i++) path.push_back({origin + BPoint(20 + 4.f * i, 20 + 3.f * i), 1});
    int before = display->PresentCount(w);
    Locked(w, [&] { display->Drag(w, path); });
    Idle();
    EXPECT_GE(display->PresentCount(w) - before, moves);
    ASSERT_EQ(Grains().size(), 1u);
}
