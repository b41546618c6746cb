// What every display must do, as one set of cases run against each: the headless display
// (tests/kit/interface) and the SDL one on an X server (tests/e2e). A case runs on a thread
// of its own while a real application drives the display; it sees the screen and injects
// input only through a DisplayProbe, which each suite implements for its display.
//
// Use: DISPLAY_CASES(Suite, MakeProbe) in a test file, where MakeProbe() returns a
// std::unique_ptr<DisplayProbe> (or null to skip, when that display cannot be had).
#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <fcntl.h>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

#include "app/Application.h"
#include "interface/Cursor.h"
#include "interface/View.h"
#include "interface/Window.h"
#include "kernel/Clock.h"
#include "storage/Entry.h"
#include "tests/support/TempDir.h"

class DisplayProbe {
public:
    virtual ~DisplayProbe() = default;
    // The colour the user sees at a screen point (whatever window is in front there);
    // false when it cannot be read.
    virtual bool ScreenPixel(int x, int y, rgb_color* colour) = 0;
    // Files dropped from a file manager onto a window point.
    virtual void Drop(BWindow* window, BPoint where, const std::vector<std::string>& paths) = 0;
    // Puts the pointer at a window point.
    virtual void PointTo(BWindow* window, BPoint where) = 0;
    // The cursor shown now, if it is a 16 × 16 picture: its hot spot and its pixels
    // (0xAARRGGBB, row by row). False for any other cursor (the system default).
    virtual bool CursorShown(BWindow* window, int* hotX, int* hotY,
                             std::vector<uint32>* pixels) = 0;
};

namespace display_cases {

// Polls on real time, whatever clock is installed: displays answer at their own pace.
inline bool eventually(const std::function<bool()>& done, bigtime_t timeout = 5000000) {
    bigtime_t end = BPrivate::real_time() + timeout;
    while (!done()) {
        if (BPrivate::real_time() > end) return false;
        BPrivate::real_snooze(10000);
    }
    return true;
}

inline bool same(rgb_color a, rgb_color b) {
    return a.red == b.red && a.green == b.green && a.blue == b.blue;
}

// One colour filling the window, and what the window was told.
class Plain : public BWindow {
public:
    Plain(BRect frame, const char* title, window_type type, rgb_color colour)
        : BWindow(frame, title, type, B_NOT_RESIZABLE) {
        view = new Recording(Bounds(), colour);
        AddChild(view);
    }
    void WindowActivated(bool active) override {
        told.push_back(active);
        activeNow = active;
    }
    std::vector<bool> Told() {
        Lock();
        std::vector<bool> t = told;
        Unlock();
        return t;
    }
    std::atomic<bool> activeNow{false};

    struct Recording : BView {
        Recording(BRect frame, rgb_color colour)
            : BView(frame, "plain", B_FOLLOW_ALL, B_WILL_DRAW) {
            SetViewColor(colour);
        }
        void MessageReceived(BMessage* m) override {
            BPoint where;
            if (m->what == B_SIMPLE_DATA && m->FindPoint("where", &where) == B_OK) {
                drops.push_back(where);
                entry_ref ref;
                for (int32 i = 0; m->FindRef("refs", i, &ref) == B_OK; ++i)
                    dropped.push_back(ref.name);
            }
            BView::MessageReceived(m);
        }
        std::vector<BPoint> drops; // the window's thread
        std::vector<std::string> dropped;
    };
    Recording* view;

private:
    std::vector<bool> told;
};

// Runs the case on a thread of its own while the application drives the display, then
// quits the application (and so every window the case made).
class CaseApp : public BApplication {
public:
    explicit CaseApp(std::function<void()> body)
        : BApplication("application/x-vnd.poudrelle-display-cases"), fBody(std::move(body)) {}
    ~CaseApp() override {
        if (fThread.joinable()) fThread.join();
    }
    void ReadyToRun() override {
        fThread = std::thread([this] {
            fBody();
            be_app_messenger.SendMessage(B_QUIT_REQUESTED);
        });
    }
    void RefsReceived(BMessage* m) override {
        int32 count = 0;
        entry_ref ref;
        while (m->FindRef("refs", count, &ref) == B_OK)
            ++count;
        refMessages.push_back(count);
    }
    std::vector<int32> refMessages; // refs per message that reached the application

private:
    std::function<void()> fBody;
    std::thread fThread;
};

inline rgb_color green() {
    return make_color(10, 200, 30);
}
inline rgb_color blue() {
    return make_color(0, 0, 255);
}

// A window shown gets the keyboard and is told; the next one shown takes it and the first
// is told it lost it; activating the first brings it back.
inline void activation(DisplayProbe&) {
    auto* first = new Plain(BRect(100, 100, 179, 159), "first", B_TITLED_WINDOW, green());
    auto* second = new Plain(BRect(300, 100, 379, 159), "second", B_TITLED_WINDOW, blue());
    first->Show();
    EXPECT_TRUE(eventually([&] { return first->activeNow.load(); })) << "first never activated";
    second->Show();
    EXPECT_TRUE(eventually([&] { return second->activeNow && !first->activeNow; }))
        << "the second window did not take the keyboard";
    first->Lock();
    first->Activate();
    first->Unlock();
    EXPECT_TRUE(eventually([&] { return first->activeNow && !second->activeNow; }))
        << "activating the first did not bring the keyboard back";
    EXPECT_EQ(first->Told(), (std::vector<bool>{true, false, true}));
    EXPECT_EQ(second->Told(), (std::vector<bool>{true, false}));
}

// The floating window is shown first and the document comes to the front after it: the
// floating one still covers the part of the document under it.
inline void floating_above_document(DisplayProbe& probe) {
    auto* floating =
        new Plain(BRect(380, 140, 459, 219), "floating", B_FLOATING_WINDOW, make_color(0, 255, 0));
    auto* document = new Plain(BRect(300, 130, 419, 199), "document", B_DOCUMENT_WINDOW, blue());
    auto shows = [&](int x, int y, rgb_color want) {
        return eventually([&] {
            rgb_color c;
            return probe.ScreenPixel(x, y, &c) && same(c, want);
        });
    };
    floating->Show();
    EXPECT_TRUE(shows(400, 160, make_color(0, 255, 0))) << "the floating window is not shown";
    document->Show();
    EXPECT_TRUE(shows(320, 160, blue())) << "the document is not shown";
    document->Lock();
    document->Activate();
    document->Unlock();
    EXPECT_TRUE(eventually([&] { return document->activeNow.load(); }));
    EXPECT_TRUE(shows(400, 160, make_color(0, 255, 0)))
        << "the document covers the floating window";
    EXPECT_TRUE(shows(320, 160, blue()));
}

// Files dropped on a window reach the view under the pointer together, in one message
// with a "refs" field, in the view's coordinates, and go on to the application.
inline void drop(DisplayProbe& probe, CaseApp& app) {
    TempDir dir;
    std::vector<std::string> paths = {dir.Path() + "/a.wav", dir.Path() + "/b c.wav"};
    for (const std::string& p : paths)
        close(open(p.c_str(), O_CREAT | O_WRONLY, 0644));
    auto* w = new Plain(BRect(100, 100, 219, 179), "drop", B_TITLED_WINDOW, green());
    w->Show();
    EXPECT_TRUE(eventually([&] {
        rgb_color c;
        return probe.ScreenPixel(110, 130, &c) && same(c, green());
    }));
    probe.Drop(w, BPoint(50, 30), paths);
    auto got = [&] {
        w->Lock();
        auto d = w->view->drops;
        auto names = w->view->dropped;
        w->Unlock();
        return std::make_pair(d, names);
    };
    EXPECT_TRUE(eventually([&] { return !got().first.empty(); })) << "nothing was dropped";
    EXPECT_EQ(got().first, std::vector<BPoint>{BPoint(50, 30)});
    EXPECT_EQ(got().second, (std::vector<std::string>{"a.wav", "b c.wav"}));
    EXPECT_TRUE(eventually([&] {
        app.Lock();
        bool arrived = !app.refMessages.empty();
        app.Unlock();
        return arrived;
    }));
    app.Lock();
    EXPECT_EQ(app.refMessages, std::vector<int32>{2});
    app.Unlock();
}

// A view's cursor shows while the pointer is over the view, with the hot spot the data
// gives; over the next view the default is back.
inline void cursor(DisplayProbe& probe) {
    static uint8 data[68] = {16, 1, 3, 5}; // hot spot row 3, column 5
    data[4 + 3 * 2] = 0x04;
    for (int i = 36; i < 68; ++i)
        data[i] = 0xff;
    auto* w = new Plain(BRect(100, 100, 219, 179), "cursor", B_TITLED_WINDOW, blue());
    auto* with = new Plain::Recording(BRect(0, 0, 59, 79), green());
    w->AddChild(with);
    BCursor shape(data);
    with->SetViewCursor(&shape);
    w->Show();
    EXPECT_TRUE(eventually([&] {
        rgb_color c;
        return probe.ScreenPixel(110, 130, &c) && same(c, green());
    }));
    // Black at (5, 3), opaque white everywhere else: the data above, and no system cursor.
    int hotX = -1, hotY = -1, n = 0;
    auto ours = [&] {
        std::vector<uint32> pixels;
        if (!probe.CursorShown(w, &hotX, &hotY, &pixels) || pixels.size() != 256) return false;
        for (int i = 0; i < 256; ++i)
            if (pixels[size_t(i)] != (i == 3 * 16 + 5 ? 0xff000000u : 0xffffffffu)) return false;
        return true;
    };
    EXPECT_TRUE(eventually([&] {
        probe.PointTo(w, BPoint(30 + float(n++ % 2), 40));
        return ours();
    })) << "the view's cursor never showed";
    EXPECT_EQ(hotX, 5);
    EXPECT_EQ(hotY, 3);
    EXPECT_TRUE(eventually([&] {
        probe.PointTo(w, BPoint(90 + float(n++ % 2), 40));
        return !ours();
    })) << "the cursor stayed over the next view";
}

// Runs one case with a fresh application on the probe's display.
inline void run(const std::function<std::unique_ptr<DisplayProbe>()>& make,
                const std::function<void(DisplayProbe&, CaseApp&)>& body) {
    std::unique_ptr<DisplayProbe> probe = make();
    if (!probe) GTEST_SKIP() << "this display cannot be had here";
    CaseApp* app = nullptr;
    CaseApp runner([&] { body(*probe, *app); });
    app = &runner;
    runner.Run();
}

} // namespace display_cases

#define DISPLAY_CASES(Suite, MakeProbe)                                                            \
    TEST(Suite, AWindowShownOrActivatedTakesTheKeyboardAndEachWindowIsTold) {                      \
        display_cases::run(MakeProbe, [](DisplayProbe& p, display_cases::CaseApp&) {               \
            display_cases::activation(p);                                                          \
        });                                                                                        \
    }                                                                                              \
    TEST(Suite, FloatingWindowStaysAboveTheDocument) {                                             \
        display_cases::run(MakeProbe, [](DisplayProbe& p, display_cases::CaseApp&) {               \
            display_cases::floating_above_document(p);                                             \
        });                                                                                        \
    }                                                                                              \
    TEST(Suite, DroppedFilesArriveTogetherAsRefs) {                                                \
        display_cases::run(MakeProbe, [](DisplayProbe& p, display_cases::CaseApp& app) {           \
            display_cases::drop(p, app);                                                           \
        });                                                                                        \
    }                                                                                              \
    TEST(Suite, ViewCursorShowsWithItsHotSpot) {                                                   \
        display_cases::run(MakeProbe, [](DisplayProbe& p, display_cases::CaseApp&) {               \
            display_cases::cursor(p);                                                              \
        });                                                                                        \
    }
