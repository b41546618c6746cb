// The real editor on the headless display: a fresh granApp per test, running its message
// loop on a thread of its own as main() runs it, with its windows shown as after start-up.
// Helpers reach the windows and the pattern view, wait until every looper is idle, read
// pixels, save screenshots among the build's test artifacts and record the alerts shown.
#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "app/AppDefs.h"
#include "app/granApp.h"
#include "backends/headless/HeadlessDisplay.h"
#include "interface/Alert.h"
#include "interface/StringView.h"
#include "interface/View.h"
#include "interface/Window.h"
#include "kernel/Clock.h"
#include "tests/support/Golden.h"
#include "tests/support/ViewChecks.h"
#include "ui/attribsWin.h"
#include "ui/granWin.h"
#include "ui/paletteWin.h"
#include "ui/splashWin.h"

#ifndef POUDRELLE_ARTIFACTS
#define POUDRELLE_ARTIFACTS "artifacts/ui"
#endif
#ifndef POUDRELLE_GOLDEN
#define POUDRELLE_GOLDEN "tests/ui/golden"
#endif

// The texts of the alerts shown, in order; alerts are shown on the application's thread.
class AlertLog {
public:
    static AlertLog& Get() {
        static AlertLog log;
        return log;
    }
    std::vector<std::string> Texts() {
        std::lock_guard<std::mutex> lock(fLock);
        return fTexts;
    }
    void Clear() {
        std::lock_guard<std::mutex> lock(fLock);
        fTexts.clear();
    }
    static int32 Record(const BAlert& alert) {
        std::lock_guard<std::mutex> lock(Get().fLock);
        Get().fTexts.push_back(alert.Text());
        return 0;
    }

private:
    std::mutex fLock;
    std::vector<std::string> fTexts;
};

class UiTest : public ::testing::Test {
protected:
    // Says when its loop has started, so that waiting for idle loopers includes it, and
    // counts the splash's ticks (MSG_SPLASH_TICK) that reach it.
    struct StartedApp : granApp {
        using granApp::granApp;
        void ReadyToRun() override {
            granApp::ReadyToRun();
            running.set_value();
        }
        void MessageReceived(BMessage* message) override {
            if (message->what == MSG_SPLASH_TICK) ++splashTicks;
            granApp::MessageReceived(message);
        }
        std::promise<void> running;
        std::atomic<int> splashTicks{0};
    };
    int SplashTicks() { return static_cast<StartedApp*>(app)->splashTicks; }

    static void SetUpTestSuite() { display = BPrivate::UseHeadlessDisplay(); }

    // True: the start-up runs on its own timers (splash, then the windows at two seconds), on
    // a virtual clock the test moves (startClock, Pass). False (the default): the fixture sends the
    // timers' messages at once, so the test starts with the splash gone and the main,
    // palette and Properties windows shown.
    virtual bool TimedStart() const { return false; }

    void SetUp() override {
        AlertLog::Get().Clear();
        BPrivate::SetAlertHook(&AlertLog::Record);
        if (TimedStart()) startClock = std::make_unique<BPrivate::VirtualClock>();
        auto* started = new StartedApp(TimedStart());
        app = started;
        std::future<void> running = started->running.get_future();
        loop = std::thread([this] { app->Run(); });
        running.wait();
        if (!TimedStart()) {
            app->PostMessage(MSG_SPLASH_TICK);
            app->PostMessage(MSG_SPLASH_TICK);
            app->PostMessage(MSG_SHOW_WINDOWS);
        }
        Idle();
    }

    void TearDown() override {
        app->PostMessage(B_QUIT_REQUESTED);
        loop.join();
        delete app;
        app = nullptr;
        startClock.reset(); // after the application's runners are gone
        BPrivate::SetAlertHook(nullptr);
    }

    // The windows, as the application made them.
    granWin* MainWindow() { return app->GetWin(); }
    attribsWin* Properties() { return app->GetProperties(); }
    paletteWin* Palette() { return app->GetPalette(); }
    splashWin* Splash() { return app->GetSplash(); }
    // The pattern view of the main window ("PView").
    BView* PView() {
        return Locked<BView*>(MainWindow(), [&] { return MainWindow()->FindView("PView"); });
    }
    BView* ViewOf(BWindow* w, const char* name) {
        return Locked<BView*>(w, [&] { return w->FindView(name); });
    }

    // Waits until every looper has nothing left to do.
    void Idle() { ASSERT_TRUE(display->WaitIdle()); }
    // A command to the application, as a menu item sends it, carried out before it returns.
    void Command(uint32 what) {
        BMessage m(what);
        Command(m);
    }
    void Command(BMessage& m) {
        ASSERT_EQ(app->PostMessage(&m), B_OK);
        Idle();
    }
    std::vector<std::string> Alerts() { return AlertLog::Get().Texts(); }
    // The main window's status text, read on its thread, where it is set.
    std::string StatusText() {
        return OnThread<std::string>(MainWindow(), [&] {
            auto* zone = dynamic_cast<BStringView*>(MainWindow()->FindView("Zone"));
            return zone ? std::string(zone->Text()) : std::string("(none)");
        });
    }
    // Waits until the status bar shows text.
    bool StatusBecomes(const std::string& text) {
        for (int i = 0; i < 500; ++i) {
            if (StatusText() == text) return true;
            snooze(10000);
        }
        return false;
    }

    // Runs f on the window's own thread, with the window locked there, and returns what it
    // gives; the caller takes no lock, so it may hold a sound's lock meanwhile.
    template <typename T> T OnThread(BWindow* w, std::function<T()> f) {
        std::promise<T> result;
        std::future<T> value = result.get_future();
        EXPECT_EQ(w->PostRequest([&] { result.set_value(f()); }), B_OK);
        return value.get();
    }

    rgb_color Pixel(BWindow* w, int x, int y) { return display->PixelAt(w, x, y); }
    // A view's pixel, in the view's own coordinates.
    rgb_color Pixel(BView* v, int x, int y) {
        BPoint p = Locked<BPoint>(v->Window(), [&] { return v->ConvertToWindow(BPoint(x, y)); });
        return display->PixelAt(v->Window(), int(p.x), int(p.y));
    }

    // Saves the window as a PNG among the build folder's test artifacts and gives its path.
    static std::string Screenshot(BWindow* w, const std::string& name) {
        static const std::string dir = [] {
            std::string d = POUDRELLE_ARTIFACTS;
            std::error_code ignored;
            std::filesystem::create_directories(d, ignored);
            return d;
        }();
        std::string path = dir + "/" + name + ".png";
        EXPECT_EQ(display->SavePNG(w, path.c_str()), B_OK) << path;
        std::printf("screenshot: %s\n", path.c_str());
        return path;
    }

    // The window as the user sees it against its recorded picture (tests/ui/golden).
    static ::testing::AssertionResult LooksAsRecorded(BWindow* w, const std::string& name) {
        return MatchesGolden(display, w, name, POUDRELLE_GOLDEN, POUDRELLE_ARTIFACTS);
    }

    static inline BPrivate::HeadlessDisplay* display = nullptr;
    granApp* app = nullptr;
    std::unique_ptr<BPrivate::VirtualClock> startClock; // the start-up's time, when timed
    std::thread loop;
};

// The fixture with the real start-up timers, on the virtual clock.
class UiTimedTest : public UiTest {
protected:
    bool TimedStart() const override { return true; }
    // Moves the start-up's time on and lets every window handle what fell due.
    void Pass(bigtime_t microseconds) {
        startClock->Advance(microseconds);
        Idle();
    }
};
