// The modal alert on the headless display: shown centred, answered by a click or Enter.
#include <future>

#include "interface/Alert.h"
#include "kernel/OS.h"
#include "tests/support/WindowFixture.h"

namespace {

// The alert's window (its title is empty), once it is shown.
BWindow* wait_for_alert(BPrivate::HeadlessDisplay* display) {
    for (int i = 0; i < 1000; ++i) {
        if (BWindow* w = display->ShownWindow("")) return w;
        snooze(2000);
    }
    return nullptr;
}

}  // namespace

class AlertTest : public WindowTest {};

TEST_F(AlertTest, GoReturnsTheClickedButtonAndTheAlertGoesAway) {
    auto answer = std::async(std::launch::async, [] {
        return (new BAlert("", "The file could not be read because its header is damaged.",
                           "Cancel", "missa ita est", nullptr, B_WIDTH_AS_USUAL, B_WARNING_ALERT))
            ->Go();
    });
    BWindow* alert = wait_for_alert(display);
    ASSERT_NE(alert, nullptr);
    BRect frame = display->FrameOf(alert), screen = display->ScreenFrame();
    EXPECT_NEAR(frame.left + frame.Width() / 2, screen.Width() / 2, 1);
    EXPECT_NEAR(frame.top + frame.Height() / 2, screen.Height() / 2, 1);
    // The warning symbol is drawn in yellow near the top-left corner.
    bool yellow = false;
    for (int y = 10; y < 42 && !yellow; ++y)
        for (int x = 10; x < 42 && !yellow; ++x) yellow = same_color(display->PixelAt(alert, x, y), make_color(255, 203, 0));
    EXPECT_TRUE(yellow);
    alert->Lock();
    BView* button = alert->FindView("button0");
    ASSERT_NE(button, nullptr);
    BPoint center = button->ConvertToWindow(BPoint(button->Bounds().Width() / 2, button->Bounds().Height() / 2));
    alert->Unlock();
    display->Click(alert, center);
    ASSERT_EQ(answer.wait_for(std::chrono::seconds(5)), std::future_status::ready);
    EXPECT_EQ(answer.get(), 0);
    EXPECT_EQ(BPrivate::modal_windows_shown(), 0);
}

TEST_F(AlertTest, EnterPicksTheDefaultButton) {
    auto answer = std::async(std::launch::async, [] {
        return (new BAlert("", "Saved.", "missa ita est"))->Go();
    });
    BWindow* alert = wait_for_alert(display);
    ASSERT_NE(alert, nullptr);
    display->Key(alert, "\n");
    ASSERT_EQ(answer.wait_for(std::chrono::seconds(5)), std::future_status::ready);
    EXPECT_EQ(answer.get(), 0);
}

TEST_F(AlertTest, HookReplacesTheWindow) {
    BPrivate::SetAlertHook([](const BAlert& a) { return a.CountButtons() - 1; });
    EXPECT_EQ((new BAlert("", "x", "a", "b", "c"))->Go(), 2);
    BPrivate::SetAlertHook(nullptr);
}
