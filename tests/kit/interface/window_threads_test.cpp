// Windows on their threads: requests between windows that hold their own locks, the lock a
// view needs, a view deleted under a queued redraw, and the keyboard moving between windows.
#include <atomic>
#include <string>

#include "app/AppDefs.h"
#include "app/Application.h"
#include "interface/Bitmap.h"
#include "interface/ControlLook.h"
#include "tests/support/WindowFixture.h"

namespace {

// A window that, on 'PING', asks its partner (posted, without waiting) to count and redraw,
// and the partner answers with a 'PING' of its own until each has been asked rounds times.
class Partner : public BWindow {
public:
    Partner(BRect frame, const char* title) : BWindow(frame, title, B_TITLED_WINDOW, 0) {
        view = new ProbeView(Bounds(), "view");
        AddChild(view);
    }
    void MessageReceived(BMessage* m) override {
        if (m->what != 'PING') return BWindow::MessageReceived(m);
        // Here this window is locked by its own thread; the partner may be too.
        Partner* other = partner;
        if (waitInstead) {
            other->Lock();
            other->Asked();
            other->Unlock();
            return;
        }
        other->PostRequest([other] { other->Asked(); });
    }
    void Asked() {
        EXPECT_TRUE(IsLocked());
        view->Invalidate();
        if (++asked < rounds) partner->PostMessage('PING');
    }
    Partner* partner = nullptr;
    ProbeView* view;
    std::atomic<int> asked{0};
    int rounds = 200;
    bool waitInstead = false;
};

} // namespace

class WindowThreadsTest : public WindowTest {
protected:
    void MakePartners(bool waitInstead = false) {
        a = new Partner(BRect(10, 10, 59, 59), "a");
        b = new Partner(BRect(100, 10, 149, 59), "b");
        windows = {a, b};
        a->partner = b;
        b->partner = a;
        a->waitInstead = b->waitInstead = waitInstead;
        ShowAndWait(a);
        ShowAndWait(b);
    }
    Partner *a = nullptr, *b = nullptr;
};

// Both windows ask each other at the same time, each from inside its own locked dispatch:
// the requests run on the other's thread, locked, and nobody waits.
TEST_F(WindowThreadsTest, WindowsAskingEachOtherForRedrawsNeverDeadlock) {
    MakePartners();
    a->PostMessage('PING');
    b->PostMessage('PING');
    Idle();
    EXPECT_EQ(a->asked.load(), a->rounds);
    EXPECT_EQ(b->asked.load(), b->rounds);
    a->Lock();
    EXPECT_GE(a->view->draws, 2); // the first frame and at least one asked for
    a->Unlock();
}

// The editor's selection notice, from each thread that sends it: the application's thread
// (holding its own lock) may lock a window, the main window's and the palette's threads
// post the refresh to the Properties window, where it runs on that window's thread, locked.
TEST(WindowLockOrder, TheSelectionNoticeIsPostedToThePropertiesWindowFromEveryCaller) {
    BPrivate::UseHeadlessDisplay();
    struct Notifier : BWindow {
        Notifier(const char* title, BWindow* properties)
            : BWindow(BRect(0, 0, 49, 49), title, B_TITLED_WINDOW, 0), fProperties(properties) {}
        void MessageReceived(BMessage* m) override {
            if (m->what != 'SELN') return BWindow::MessageReceived(m);
            BWindow* properties = fProperties;
            BLooper::PostRequestToToken(properties->Token(), [this, properties] {
                EXPECT_TRUE(properties->IsLooperThread() && properties->IsLocked());
                notices++;
            });
        }
        BWindow* fProperties;
        std::atomic<int> notices{0};
    };
    struct Editor : BApplication {
        Editor() : BApplication("application/x-vnd.poudrelle-lock-order") {}
        void ReadyToRun() override {
            properties = new BWindow(BRect(0, 0, 49, 49), "properties", B_TITLED_WINDOW, 0);
            main = new Notifier("main", properties);
            palette = new Notifier("palette", properties);
            for (BWindow* w :
                 {properties, static_cast<BWindow*>(main), static_cast<BWindow*>(palette)})
                w->Show();
            EXPECT_TRUE(IsLocked()); // a hook: the application's thread holds its lock
            palette->Lock();         // setting up a window it made
            palette->Unlock();
            properties->Lock();
            properties->Unlock();
            main->PostMessage('SELN');
            palette->PostMessage('SELN');
            std::thread([this] {
                BPrivate::HeadlessDisplay::Current()->WaitIdle();
                PostMessage(B_QUIT_REQUESTED);
            }).detach();
        }
        bool QuitRequested() override {
            notices = main->notices + palette->notices;
            return true;
        }
        BWindow* properties = nullptr;
        Notifier *main = nullptr, *palette = nullptr;
        int notices = 0;
    };
    Editor editor;
    editor.Run();
    EXPECT_EQ(editor.notices, 2);
}

#ifdef POUDRELLE_LOCK_ORDER
// The same exchange with one window waiting for the other's lock: the checker stops it at
// once, naming both windows and both places, before the two can wait for each other.
TEST_F(WindowThreadsTest, AWindowWaitingForAnotherWindowsLockIsStopped) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(
        {
            MakePartners(true);
            a->PostMessage('PING');
            Idle();
        },
        "taking window \"b\".* at .*window_threads_test.cpp:[0-9]+ while holding window "
        "\"a\".* taken at .*Looper.cpp:[0-9]+");
}

TEST_F(WindowThreadsTest, ChangingAViewWithoutItsWindowsLockIsStopped) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    BWindow* w = Make(BRect(10, 10, 59, 59));
    auto* view = new ProbeView(w->Bounds(), "probe");
    w->AddChild(view); // before the first Show the window is the maker's alone
    ShowAndWait(w);
    view->Invalidate(); // any thread
    EXPECT_DEATH(view->SetHighColor(255, 0, 0),
                 "BView::SetHighColor on view \"probe\" by a thread that does not hold the lock "
                 "of its window \"test\"");
    EXPECT_DEATH(view->FillRect(view->Bounds()), "on view \"probe\"");
    w->Lock();
    view->SetHighColor(255, 0, 0);
    w->Unlock();

    BBitmap picture(BRect(0, 0, 9, 9), B_RGB32, true);
    auto* painter = new BView(picture.Bounds(), "painter", B_FOLLOW_ALL, 0);
    picture.AddChild(painter);
    EXPECT_DEATH(painter->StrokeLine(BPoint(0, 0), BPoint(9, 9)),
                 "on view \"painter\" by a thread that does not hold the lock of its bitmap");
    picture.Lock();
    painter->StrokeLine(BPoint(0, 0), BPoint(9, 9));
    picture.Unlock();
    EXPECT_EQ(picture.PixelAt(5, 5).red, 0);
    EXPECT_EQ(picture.PixelAt(5, 5).alpha, 255);
}
#endif

// A redraw and a request are queued for a view from another thread, then the view is
// removed and deleted before the window gets to them: the window redraws what lay under it
// and touches nothing of the view; a request for a view still there runs, locked.
TEST_F(WindowThreadsTest, AViewDeletedWhileItsRedrawIsQueuedIsNotDrawn) {
    BWindow* w = Make(BRect(10, 10, 59, 59));
    auto* doomed = new ProbeView(BRect(10, 10, 29, 29), "doomed");
    auto* kept = new ProbeView(BRect(30, 30, 39, 39), "kept");
    doomed->SetViewColor(0, 0, 255);
    w->AddChild(doomed);
    w->AddChild(kept);
    ShowAndWait(w);
    EXPECT_COLOR(Pixel(w, 15, 15), 0, 0, 255);
    std::atomic<bool> ranForDoomed{false}, ranForKept{false};
    w->Lock(); // the window's thread cannot redraw until this thread lets go
    std::thread other([&] {
        doomed->Invalidate();
        EXPECT_EQ(w->PostRequest(doomed, [&] { ranForDoomed = true; }), B_OK);
        EXPECT_EQ(w->PostRequest(kept, [&] { ranForKept = w->IsLocked(); }), B_OK);
    });
    other.join();
    doomed->RemoveSelf();
    delete doomed;
    w->Unlock();
    Idle();
    EXPECT_COLOR(Pixel(w, 15, 15), BPrivate::ControlLook::kPanel); // the window's own background
    EXPECT_FALSE(ranForDoomed.load());
    EXPECT_TRUE(ranForKept.load());
}

// The keyboard as the real display moves it: to a window shown, to a window activated, back
// to the one before when that goes; a window that avoids the focus never takes it.
TEST_F(WindowThreadsTest, TheKeyboardMovesBetweenWindowsAndEachIsTold) {
    struct Told : BWindow {
        Told(BRect f, const char* title, uint32 flags = 0)
            : BWindow(f, title, B_TITLED_WINDOW, flags) {}
        std::vector<bool> seen;
        void WindowActivated(bool active) override { seen.push_back(active); }
    };
    auto* first = new Told(BRect(10, 10, 59, 59), "first");
    auto* second = new Told(BRect(100, 10, 149, 59), "second");
    auto* tool = new Told(BRect(200, 10, 249, 59), "tool", B_AVOID_FOCUS);
    windows = {first, second, tool};
    auto seen = [&](Told* w) {
        w->Lock();
        std::vector<bool> s = w->seen;
        w->Unlock();
        return s;
    };
    ShowAndWait(first);
    EXPECT_TRUE(display->HasKeyboard(first));
    EXPECT_EQ(seen(first), std::vector<bool>{true});
    ShowAndWait(second);
    EXPECT_TRUE(display->HasKeyboard(second));
    EXPECT_EQ(seen(first), (std::vector<bool>{true, false}));
    ShowAndWait(tool);
    EXPECT_TRUE(display->HasKeyboard(second));
    EXPECT_TRUE(seen(tool).empty());

    display->Click(first, BPoint(5, 5)); // a press in a document window
    Idle();
    EXPECT_TRUE(display->HasKeyboard(first));
    first->Lock();
    EXPECT_TRUE(first->IsActive());
    first->Unlock();

    second->Lock();
    second->Activate();
    second->Unlock();
    Idle();
    EXPECT_TRUE(display->HasKeyboard(second));
    second->Hide();
    Idle();
    EXPECT_TRUE(display->HasKeyboard(first));
    EXPECT_EQ(seen(second), (std::vector<bool>{true, false, true, false}));
    EXPECT_EQ(seen(first), (std::vector<bool>{true, false, true, false, true}));
}
