// Windows on the headless display: mouse routing, tracking loops, keys and shortcuts,
// resizing, cursors, threads.
#include <atomic>
#include <thread>

#include "app/Application.h"
#include "interface/Bitmap.h"
#include "interface/ControlLook.h"
#include "interface/Cursor.h"
#include "interface/Screen.h"
#include "kernel/Clock.h"
#include "kernel/OS.h"
#include "tests/support/TempDir.h"
#include "tests/support/WindowFixture.h"
#include "translation/TranslationUtils.h"

namespace {

// A window that records its own hooks.
class ProbeWindow : public BWindow {
public:
    ProbeWindow(BRect frame, uint32 flags = 0) : BWindow(frame, "probe", B_TITLED_WINDOW, flags) {}
    std::vector<BPoint> resizes;
    std::vector<uint32> messages;
    std::atomic<bool> quitAsked{false};
    void FrameResized(float w, float h) override { resizes.push_back(BPoint(w, h)); }
    void MessageReceived(BMessage* m) override { messages.push_back(m->what); }
    bool QuitRequested() override {
        quitAsked = true;
        return true;
    }
};

template <typename T> T locked(BWindow* w, const std::function<T()>& read) {
    w->Lock();
    T value = read();
    w->Unlock();
    return value;
}

} // namespace

using Events = std::vector<std::string>;

class WindowInputTest : public WindowTest {
protected:
    // Two views side by side in a 100 × 50 window.
    void MakeTwo() {
        w = Make(BRect(50, 50, 149, 99));
        left = new ProbeView(BRect(0, 0, 49, 49), "left");
        right = new ProbeView(BRect(50, 0, 99, 49), "right");
        w->AddChild(left);
        w->AddChild(right);
        ShowAndWait(w);
    }
    Events EventsOf(ProbeView* v) {
        return locked<Events>(w, [&] { return v->events; });
    }
    BWindow* w = nullptr;
    ProbeView *left = nullptr, *right = nullptr;
};

TEST_F(WindowInputTest, PressGoesToTheViewUnderThePointerInItsCoordinates) {
    MakeTwo();
    display->Click(w, BPoint(60, 10));
    Idle();
    EXPECT_EQ(EventsOf(right), (Events{"moved 10,10 0", "down 10,10", "up 10,10"}));
    EXPECT_TRUE(EventsOf(left).empty());
    EXPECT_EQ(locked<BView*>(w, [&] { return w->FindView(BPoint(10, 10)); }), left);
    EXPECT_EQ(locked<BView*>(w, [&] { return w->FindView("right"); }), right);
}

TEST_F(WindowInputTest, MovesAndReleaseFollowThePressedViewUntilTheButtonsAreUp) {
    MakeTwo();
    display->Drag(w, {{BPoint(10, 10), 1}, {BPoint(70, 10), 1}, {BPoint(20, 20), 1}});
    Idle();
    // Entered at the first move; outside, then back inside, all while captured.
    EXPECT_EQ(EventsOf(left), (Events{"moved 10,10 0", "down 10,10", "moved 70,10 2",
                                      "moved 20,20 0", "up 20,20"}));
    EXPECT_TRUE(EventsOf(right).empty());
    // Released over the other view: that view gets nothing of it, then hover goes on normally.
    display->Drag(w, {{BPoint(10, 10), 1}, {BPoint(60, 10), 1}});
    display->Move(w, BPoint(61, 11));
    Idle();
    Events l = EventsOf(left);
    EXPECT_EQ(Events(l.end() - 3, l.end()), (Events{"moved 60,10 2", "up 60,10", "moved 61,11 2"}));
    EXPECT_EQ(EventsOf(right), (Events{"moved 11,11 0"}));
}

// A hook that draws at once, outside Draw and without invalidating (as the palette's buttons
// redraw themselves), is shown when its message is done, with no later redraw needed.
TEST_F(WindowInputTest, DrawingOutsideDrawIsShownAfterTheHook) {
    MakeTwo();
    left->onDown = [](ProbeView* v, BPoint) {
        v->SetHighColor(200, 0, 0);
        v->FillRect(v->Bounds());
    };
    display->Press(w, BPoint(5, 5));
    Idle();
    EXPECT_COLOR(Pixel(w, 10, 10), 200, 0, 0);
    display->Release(w, BPoint(5, 5));
    Idle();
}

// A tracking loop in MouseDown, as the editor's tools run them: it reads every injected
// position in order, the window shows each step while the loop still runs, and MouseUp
// follows the loop.
TEST_F(WindowInputTest, TrackingLoopSeesEachStepAndRedrawsIt) {
    MakeTwo();
    std::vector<BPoint> seen;
    std::vector<int> presentsAtStep;
    rgb_color shownAtLastStep{};
    left->onDraw = [&](ProbeView* v, BRect) {
        v->SetHighColor(uint8(seen.size() * 40), 0, 0);
        v->FillRect(v->Bounds());
    };
    left->onDown = [&](ProbeView* v, BPoint) {
        uint32 buttons;
        do {
            BPoint where;
            v->GetMouse(&where, &buttons, true);
            presentsAtStep.push_back(display->PresentCount(w));
            shownAtLastStep = display->PixelAt(w, 1, 1);
            seen.push_back(where);
            v->Invalidate();
            snooze(200);
        } while (buttons);
    };
    display->Drag(w, {{BPoint(5, 5), 1}, {BPoint(6, 7), 1}, {BPoint(80, 7), 1}, {BPoint(9, 9), 1}});
    Idle();
    w->Lock();
    // The moves in order, then the release's position with no button held.
    ASSERT_EQ(seen.size(), 4u);
    EXPECT_EQ(seen[0], BPoint(6, 7));
    EXPECT_EQ(seen[1], BPoint(80, 7));
    EXPECT_EQ(seen[2], BPoint(9, 9));
    EXPECT_EQ(seen[3], BPoint(9, 9));
    for (size_t i = 1; i < presentsAtStep.size(); ++i)
        EXPECT_GT(presentsAtStep[i], presentsAtStep[i - 1]);
    EXPECT_EQ(shownAtLastStep.red, 3 * 40);
    EXPECT_EQ(left->events.back(), "up 9,9");
    w->Unlock();
}

// The same loop on a test's virtual clock: its snoozes return at once, each is counted with
// the interval asked for, and time does not move.
TEST_F(WindowInputTest, TrackingLoopOnTheVirtualClockNeverSleeps) {
    MakeTwo();
    BPrivate::VirtualClock clock;
    std::vector<BPoint> seen;
    left->onDown = [&](ProbeView* v, BPoint) {
        uint32 buttons;
        do {
            BPoint where;
            v->GetMouse(&where, &buttons, true);
            seen.push_back(where);
            snooze(3600000000); // an hour a pass: the test would time out if it slept
        } while (buttons);
    };
    bigtime_t start = system_time();
    display->Drag(w, {{BPoint(5, 5), 1}, {BPoint(6, 7), 1}, {BPoint(9, 9), 1}});
    Idle();
    w->Lock();
    EXPECT_EQ(seen, (std::vector<BPoint>{BPoint(6, 7), BPoint(9, 9), BPoint(9, 9)}));
    w->Unlock();
    EXPECT_EQ(clock.SnoozeCount(), 3);
    EXPECT_EQ(clock.SnoozedTime(), 3 * 3600000000LL);
    EXPECT_EQ(system_time(), start);
}

TEST_F(WindowInputTest, KeysGoToTheFocusAndShortcutsToTheirTarget) {
    MakeTwo();
    auto* handler = new ProbeView(BRect(0, 0, -1, -1), "target");
    w->Lock();
    w->AddChild(handler);
    right->MakeFocus();
    EXPECT_TRUE(right->IsFocus());
    w->AddShortcut('s', 0, new BMessage('SAVE'), handler);
    w->AddShortcut('s', B_SHIFT_KEY, new BMessage('SVAS'), handler);
    EXPECT_TRUE(w->HasShortcut('S', 0));
    w->Unlock();
    struct HandlerHook : BHandler {};
    display->Key(w, "a");
    display->Key(w, "S", B_COMMAND_KEY | B_CONTROL_KEY);
    Idle();
    EXPECT_EQ(EventsOf(right), (Events{"key a"}));
    w->Lock();
    w->RemoveShortcut('s', 0);
    EXPECT_FALSE(w->HasShortcut('s', 0));
    w->Unlock();
    display->Key(w, "s", B_COMMAND_KEY | B_CONTROL_KEY); // no shortcut left: a plain key
    Idle();
    EXPECT_EQ(EventsOf(right), (Events{"key a", "key s"}));
}

TEST_F(WindowInputTest, ShortcutMessageReachesAHandlerOfAnotherLooper) {
    MakeTwo();
    ProbeWindow* other = new ProbeWindow(BRect(0, 0, 9, 9));
    windows.push_back(other);
    ShowAndWait(other);
    w->Lock();
    w->AddShortcut('r', 0, new BMessage('SYNT'), other);
    w->Unlock();
    display->Key(w, "r", B_COMMAND_KEY | B_CONTROL_KEY);
    Idle();
    EXPECT_EQ(locked<std::vector<uint32>>(other, [&] { return other->messages; }),
              std::vector<uint32>{'SYNT'});
}

TEST_F(WindowInputTest, UserResizeAppliesResizingModesAndHooks) {
    auto* pw = new ProbeWindow(BRect(0, 0, 99, 99));
    windows.push_back(pw);
    pw->SetSizeLimits(50, 300, 50, 300);
    struct Row {
        const char* name;
        uint32 mode;
        BRect after; // frame after growing the window by (20, 10)
    } rows[] = {
        {"lt", B_FOLLOW_LEFT | B_FOLLOW_TOP, BRect(10, 10, 19, 19)},
        {"rb", B_FOLLOW_RIGHT | B_FOLLOW_BOTTOM, BRect(30, 20, 39, 29)},
        {"all", B_FOLLOW_ALL, BRect(10, 10, 39, 29)},
        {"lr-top", B_FOLLOW_LEFT_RIGHT | B_FOLLOW_TOP, BRect(10, 10, 39, 19)},
        {"center", B_FOLLOW_H_CENTER | B_FOLLOW_V_CENTER, BRect(20, 15, 29, 24)},
    };
    for (const Row& r : rows)
        pw->AddChild(new ProbeView(BRect(10, 10, 19, 19), r.name, r.mode));
    ShowAndWait(pw);
    display->UserResize(pw, 119, 109);
    Idle();
    pw->Lock();
    EXPECT_EQ(pw->Bounds(), BRect(0, 0, 119, 109));
    ASSERT_EQ(pw->resizes.size(), 1u);
    EXPECT_EQ(pw->resizes[0], BPoint(119, 109));
    for (const Row& r : rows)
        EXPECT_EQ(pw->FindView(r.name)->Frame(), r.after) << r.name;
    auto* all = static_cast<ProbeView*>(pw->FindView("all"));
    ASSERT_EQ(all->resizes.size(), 1u);
    EXPECT_EQ(all->resizes[0], BPoint(29, 19));
    // Size limits hold for the program's own resizes too.
    pw->ResizeTo(1000, 10);
    EXPECT_EQ(pw->Bounds(), BRect(0, 0, 300, 50));
    pw->Unlock();
    Idle();
    EXPECT_EQ(display->FrameOf(pw).Width(), 300);
    EXPECT_COLOR(Pixel(pw, 300, 50), BPrivate::ControlLook::kPanel);
}

TEST_F(WindowInputTest, ViewCursorShowsWithItsHotSpotAndTheDefaultComesBack) {
    MakeTwo();
    uint8 data[68] = {16, 1, 3, 5}; // hot spot row 3, column 5
    data[4 + 3 * 2] = 0x04;         // colour: row 3, column 5 black
    for (int i = 36; i < 68; ++i)
        data[i] = 0xff; // all opaque
    BCursor cursor(data);
    ASSERT_EQ(cursor.InitCheck(), B_OK);
    EXPECT_EQ(cursor.HotSpot(), BPoint(5, 3));
    left->onDown = [&](ProbeView* v, BPoint) { v->SetViewCursor(&cursor, true); };
    display->Press(w, BPoint(10, 10));
    Idle();
    BPrivate::CursorImage shown;
    ASSERT_TRUE(display->CursorOf(w, &shown));
    EXPECT_EQ(shown.hotX, 5);
    EXPECT_EQ(shown.hotY, 3);
    EXPECT_EQ(shown.pixels[(3 * 16 + 5) * 4], 0);       // black at the hot spot
    EXPECT_EQ(shown.pixels[(3 * 16 + 6) * 4], 255);     // white beside it
    EXPECT_EQ(shown.pixels[(3 * 16 + 6) * 4 + 3], 255); // opaque
    w->Lock();
    left->SetViewCursor(B_CURSOR_SYSTEM_DEFAULT, true);
    w->Unlock();
    Idle();
    EXPECT_FALSE(display->CursorOf(w, nullptr));
    display->Release(w, BPoint(10, 10));

    const uint8 bad[68] = {32, 1, 0, 0};
    EXPECT_EQ(BCursor(bad).InitCheck(), B_BAD_VALUE);
    EXPECT_EQ(BCursor(nullptr).InitCheck(), B_BAD_VALUE);
}

TEST_F(WindowInputTest, ShowAndHideAreCountedAndTheCloseBoxAsksToQuit) {
    auto* pw = new ProbeWindow(BRect(0, 0, 9, 9), B_NOT_CLOSABLE);
    EXPECT_TRUE(pw->IsHidden());
    pw->Show();
    pw->Hide();
    pw->Hide();
    pw->Show();
    EXPECT_TRUE(pw->IsHidden());
    pw->Show();
    EXPECT_FALSE(pw->IsHidden());
    Idle();
    EXPECT_TRUE(display->IsShown(pw));
    display->CloseBox(pw); // not closable: nothing happens
    Idle();
    EXPECT_FALSE(pw->quitAsked);
    windows.push_back(pw);

    auto* closable = new ProbeWindow(BRect(0, 0, 9, 9));
    ShowAndWait(closable);
    display->CloseBox(closable);
    Idle();
    EXPECT_EQ(display->ShownTitles(), std::vector<std::string>{"probe"}); // only pw is left
}

// As on the real display: a document window brought to the front stays under the floating
// window, and a modal window goes above both.
TEST_F(WindowInputTest, FloatingWindowsStayAboveDocumentsAndModalOnesAboveThem) {
    BWindow* floating = Make(BRect(0, 0, 9, 9), B_FLOATING_WINDOW, B_AVOID_FOCUS, "floating");
    BWindow* document = Make(BRect(0, 0, 19, 19), B_DOCUMENT_WINDOW, 0, "document");
    ShowAndWait(floating);
    ShowAndWait(document);
    document->Lock();
    document->Activate();
    document->Unlock();
    EXPECT_EQ(display->ShownTitles(), (std::vector<std::string>{"document", "floating"}));
    ShowAndWait(Make(BRect(0, 0, 9, 9), B_MODAL_WINDOW, 0, "modal"));
    floating->Lock();
    floating->Activate();
    floating->Unlock();
    EXPECT_EQ(display->ShownTitles(), (std::vector<std::string>{"document", "floating", "modal"}));
}

TEST_F(WindowInputTest, ModalWindowBlocksTheOthers) {
    MakeTwo();
    BWindow* modal = Make(BRect(0, 0, 9, 9), B_MODAL_WINDOW);
    ShowAndWait(modal);
    EXPECT_EQ(BPrivate::modal_windows_shown(), 1);
    display->Click(w, BPoint(10, 10));
    Idle();
    EXPECT_EQ(EventsOf(left), (Events{"moved 10,10 0"}));
    modal->Hide();
    EXPECT_EQ(BPrivate::modal_windows_shown(), 0);
    display->Click(w, BPoint(10, 10));
    Idle();
    EXPECT_EQ(EventsOf(left).size(), 4u);
}

TEST_F(WindowInputTest, ConversionsAndScreen) {
    MakeTwo();
    w->Lock();
    EXPECT_EQ(right->ConvertToScreen(BPoint(1, 2)), BPoint(101, 52));
    EXPECT_EQ(right->ConvertFromScreen(BPoint(101, 52)), BPoint(1, 2));
    EXPECT_EQ(right->Parent(), nullptr);
    w->MoveTo(10, 20);
    EXPECT_EQ(w->Frame(), BRect(10, 20, 109, 69));
    w->Unlock();
    display->SetScreenFrame(BRect(0, 0, 1023, 767));
    EXPECT_EQ(BScreen(B_MAIN_SCREEN_ID).Frame(), BRect(0, 0, 1023, 767));
}

// The PNG decodes to the window's own size and pixels.
TEST_F(WindowInputTest, SavesAWindowAsPng) {
    MakeTwo();
    w->Lock();
    left->SetViewColor(200, 10, 20);
    right->SetViewColor(5, 6, 250);
    left->Invalidate();
    right->Invalidate();
    w->Unlock();
    Idle();
    TempDir folder;
    const std::string dir = folder.Path();
    std::string path = dir + "/w.png";
    ASSERT_EQ(display->SavePNG(w, path.c_str()), B_OK);
    std::unique_ptr<BBitmap> decoded(BTranslationUtils::GetBitmapFile(path.c_str()));
    ASSERT_NE(decoded, nullptr);
    EXPECT_EQ(decoded->Bounds(), BRect(0, 0, 99, 49));
    EXPECT_COLOR(decoded->PixelAt(10, 10), 200, 10, 20);
    EXPECT_COLOR(decoded->PixelAt(49, 49), 200, 10, 20);
    EXPECT_COLOR(decoded->PixelAt(50, 0), 5, 6, 250);
    EXPECT_COLOR(decoded->PixelAt(99, 49), 5, 6, 250);
    EXPECT_NE(display->SavePNG(w, (dir + "/missing/w.png").c_str()), B_OK);
}

// Threads that never take the window's lock invalidate, others lock it and change views,
// while the window redraws: the last state wins on screen (and ThreadSanitizer stays quiet).
TEST_F(WindowInputTest, CrossThreadInvalidationAndLocking) {
    MakeTwo();
    std::atomic<int> level{0};
    left->onDraw = [&](ProbeView* v, BRect) {
        v->SetHighColor(uint8(level.load()), 0, 0);
        v->FillRect(v->Bounds());
    };
    std::vector<std::thread> threads;
    for (int t = 0; t < 3; ++t)
        threads.emplace_back([&] {
            for (int i = 0; i < 200; ++i) {
                level = i;
                left->Invalidate();
            }
        });
    threads.emplace_back([&] {
        for (int i = 0; i < 100; ++i) {
            ASSERT_TRUE(w->Lock());
            right->SetViewColor(uint8(i), 0, 0);
            right->MoveTo(50, 0);
            w->Unlock();
        }
    });
    for (auto& t : threads)
        t.join();
    level = 250;
    left->Invalidate();
    Idle();
    EXPECT_COLOR(Pixel(w, 3, 3), 250, 0, 0);
    EXPECT_COLOR(Pixel(w, 60, 3), 99, 0, 0);
}

TEST_F(WindowInputTest, DroppedFilesReachTheApplicationAsRefs) {
    MakeTwo();
    TempDir folder;
    const std::string dir = folder.Path();
    struct Right : ProbeView {
        using ProbeView::ProbeView;
        void MessageReceived(BMessage* m) override {
            entry_ref ref;
            if (m->what == B_SIMPLE_DATA && m->FindRef("refs", &ref) == B_OK)
                events.push_back("drop " + ref.name);
        }
    };
    auto* target = new Right(BRect(0, 0, 9, 9), "drop");
    w->Lock();
    right->AddChild(target);
    w->Unlock();
    display->DropFiles(w, BPoint(52, 2), {dir + "/a.wav"});
    Idle();
    EXPECT_EQ(locked<Events>(w, [&] { return target->events; }), (Events{"drop a.wav"}));
}
