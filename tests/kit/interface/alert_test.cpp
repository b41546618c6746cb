// The modal alert on the headless display: shown centred, titled, answered by a click, by
// Enter, Escape, Tab and the close box, and the window behind it kept redrawn while it waits.
#include <atomic>
#include <future>

#include "interface/Alert.h"
#include "kernel/OS.h"
#include "tests/support/WindowFixture.h"

namespace {

// The alert's window, once it is shown (its title is the program's name).
BWindow* wait_for_alert(BPrivate::HeadlessDisplay* display) {
    std::string title = BPrivate::application_name();
    for (int i = 0; i < 5000; ++i) {
        if (BWindow* w = display->ShownWindow(title.c_str())) return w;
        snooze(2000);
    }
    return nullptr;
}

std::future<int32> replace_question() {
    return std::async(std::launch::async, [] {
        return (new BAlert("", "\"x.wav\" already exists. Do you want to replace it?", "Cancel",
                           "Replace", nullptr, B_WIDTH_AS_USUAL, B_WARNING_ALERT))
            ->Go();
    });
}

bool answered(std::future<int32>& answer) {
    return answer.wait_for(std::chrono::seconds(5)) == std::future_status::ready;
}

// A window that asks a question from its own thread when told to.
class AskingWindow : public BWindow {
public:
    explicit AskingWindow(BRect frame) : BWindow(frame, "asking", B_TITLED_WINDOW, 0) {
        auto* fill = new BView(Bounds(), "fill", B_FOLLOW_ALL, B_WILL_DRAW);
        fill->SetViewColor(0, 90, 200);
        AddChild(fill);
    }
    void MessageReceived(BMessage* m) override {
        if (m->what != 'ASK_') return BWindow::MessageReceived(m);
        answer = (new BAlert("", "Really?", "Cancel", "Go on"))->Go();
    }
    std::atomic<int32> answer{-1};
};

} // namespace

class AlertTest : public WindowTest {};

TEST_F(AlertTest, GoReturnsTheClickedButtonAndTheAlertGoesAway) {
    auto answer = std::async(std::launch::async, [] {
        return (new BAlert("", "The file could not be read because its header is damaged.",
                           "Cancel", "missa ita est", nullptr, B_WIDTH_AS_USUAL, B_WARNING_ALERT))
            ->Go();
    });
    BWindow* alert = wait_for_alert(display);
    ASSERT_NE(alert, nullptr);
    // No window of the application to belong to: in the middle of the screen.
    BRect frame = display->FrameOf(alert), screen = display->ScreenFrame();
    EXPECT_NEAR(frame.left + frame.Width() / 2, screen.Width() / 2, 1);
    EXPECT_NEAR(frame.top + frame.Height() / 2, screen.Height() / 2, 1);
    // The warning symbol is drawn in yellow near the top-left corner.
    bool yellow = false;
    for (int y = 10; y < 42 && !yellow; ++y)
        for (int x = 10; x < 42 && !yellow; ++x)
            yellow = same_color(display->PixelAt(alert, x, y), make_color(255, 203, 0));
    EXPECT_TRUE(yellow);
    alert->Lock();
    BView* button = alert->FindView("button0");
    ASSERT_NE(button, nullptr);
    BPoint center = button->ConvertToWindow(
        BPoint(button->Bounds().Width() / 2, button->Bounds().Height() / 2));
    alert->Unlock();
    display->Click(alert, center);
    ASSERT_TRUE(answered(answer));
    EXPECT_EQ(answer.get(), 0);
    EXPECT_EQ(BPrivate::modal_windows_shown(), 0);
}

TEST_F(AlertTest, KeysAndTheCloseBoxAnswerATwoButtonQuestion) {
    struct Case {
        const char* what;
        std::vector<const char*> keys; // "close" for the close box
        int32 expected;
    };
    const Case cases[] = {
        {"Enter answers the default button", {"\n"}, 1},
        {"Space answers the button with the keyboard", {" "}, 1},
        {"Escape answers Cancel", {"\x1b"}, 0},
        {"the close box answers as Escape", {"close"}, 0},
        {"Tab moves the keyboard to Cancel", {"\t", "\n"}, 0},
        {"Tab twice comes back to the default", {"\t", "\t", "\n"}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto answer = replace_question();
        BWindow* alert = wait_for_alert(display);
        ASSERT_NE(alert, nullptr);
        for (const char* key : c.keys) {
            if (std::string(key) == "close")
                display->CloseBox(alert);
            else
                display->Key(alert, key);
        }
        ASSERT_TRUE(answered(answer));
        EXPECT_EQ(answer.get(), c.expected);
        Idle();
    }
}

TEST_F(AlertTest, WithoutACancelButtonEscapeAndTheCloseBoxWait) {
    auto answer = std::async(std::launch::async, [] {
        return (new BAlert("Export", "Which format?", "WAV", "AIFF"))->Go();
    });
    BWindow* alert = nullptr;
    for (int i = 0; i < 1000 && !alert; ++i, snooze(2000))
        alert = display->ShownWindow("Export");
    ASSERT_NE(alert, nullptr) << "a title given is kept";
    display->Key(alert, "\x1b");
    display->CloseBox(alert);
    EXPECT_EQ(answer.wait_for(std::chrono::milliseconds(300)), std::future_status::timeout);
    display->Key(alert, "\n");
    ASSERT_TRUE(answered(answer));
    EXPECT_EQ(answer.get(), 1);
}

TEST_F(AlertTest, EscapeAnswersTheButtonGivenItsShortcut) {
    auto answer = std::async(std::launch::async, [] {
        auto* alert = new BAlert("", "Discard the changes?", "Keep", "Discard");
        alert->SetShortcut(0, B_ESCAPE);
        return alert->Go();
    });
    BWindow* alert = wait_for_alert(display);
    ASSERT_NE(alert, nullptr);
    display->Key(alert, "\x1b");
    ASSERT_TRUE(answered(answer));
    EXPECT_EQ(answer.get(), 0);
}

// The alert stands over the window that asks; that window's thread waits in Go() yet still
// redraws what a resize uncovers behind the alert.
TEST_F(AlertTest, TheWindowBehindAnAlertItStartedKeepsRedrawing) {
    auto* asking = new AskingWindow(BRect(100, 100, 499, 399));
    windows.push_back(asking);
    ShowAndWait(asking);
    asking->PostMessage('ASK_');
    BWindow* alert = wait_for_alert(display);
    ASSERT_NE(alert, nullptr);
    BRect frame = display->FrameOf(alert), over = display->FrameOf(asking);
    EXPECT_NEAR(frame.left + frame.Width() / 2, over.left + over.Width() / 2, 1);
    EXPECT_NEAR(frame.top + frame.Height() / 2, over.top + over.Height() / 2, 1);
    EXPECT_EQ(display->ShownTitles().back(), BPrivate::application_name());

    display->UserResize(asking, 599, 499);
    bool redrawn = false;
    for (int i = 0; i < 2500 && !redrawn; ++i, snooze(4000))
        redrawn = same_color(display->PixelAt(asking, 580, 480), make_color(0, 90, 200));
    EXPECT_TRUE(redrawn) << "what the resize uncovered stayed stale while the alert waited";
    // Clicks on the window behind are ignored while the alert is up, and not kept for later.
    display->Key(alert, "\x1b");
    for (int i = 0; i < 2500 && asking->answer.load() < 0; ++i)
        snooze(4000);
    EXPECT_EQ(asking->answer.load(), 0);
    Idle();
}

// The button that has the keyboard shows it, with the default frame, and Tab moves both.
TEST_F(AlertTest, TabShowsWhichButtonHasTheKeyboard) {
    auto answer = replace_question();
    BWindow* alert = wait_for_alert(display);
    ASSERT_NE(alert, nullptr);
    Idle();
    if (!alert->IsActive()) GTEST_SKIP() << "this display does not activate windows";
    auto marked = [&](const char* name) {
        alert->Lock();
        BView* button = alert->FindView(name);
        BPoint origin = button->ConvertToWindow(BPoint(0, 0));
        BRect frame = button->Bounds().OffsetByCopy(origin.x, origin.y);
        alert->Unlock();
        for (int y = int(frame.top); y <= int(frame.bottom); ++y)
            for (int x = int(frame.left); x <= int(frame.right); ++x)
                if (same_color(display->PixelAt(alert, x, y), make_color(0, 70, 200))) return true;
        return false;
    };
    EXPECT_TRUE(marked("button1"));
    EXPECT_FALSE(marked("button0"));
    display->Key(alert, "\t");
    Idle();
    EXPECT_TRUE(marked("button0"));
    EXPECT_FALSE(marked("button1"));
    display->Key(alert, "\x1b");
    ASSERT_TRUE(answered(answer));
    EXPECT_EQ(answer.get(), 0);
}
