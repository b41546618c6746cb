// Windows on the headless display for the control tests: a window that records the
// messages its controls send, a looper standing in for the application, screenshots in a
// temporary folder, and pixel checks.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdio>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "app/Looper.h"
#include "app/Message.h"
#include "backends/headless/HeadlessDisplay.h"
#include "interface/View.h"
#include "interface/Window.h"

// Records every message it gets, on its own thread.
class Recorder : public BLooper {
public:
    Recorder() : BLooper("recorder") { Run(); }
    void MessageReceived(BMessage* m) override {
        std::lock_guard<std::mutex> lock(fLock);
        fGot.push_back(*m);
    }
    std::vector<BMessage> Got() {
        std::lock_guard<std::mutex> lock(fLock);
        return fGot;
    }
    std::vector<uint32> Codes() {
        std::vector<uint32> codes;
        for (const BMessage& m : Got()) codes.push_back(m.what);
        return codes;
    }
    void Clear() {
        std::lock_guard<std::mutex> lock(fLock);
        fGot.clear();
    }

private:
    std::mutex fLock;
    std::vector<BMessage> fGot;
};

// A window with a grey panel filling it; records the messages sent to the window.
class PanelWindow : public BWindow {
public:
    explicit PanelWindow(BRect frame, const char* title = "controls")
        : BWindow(frame, title, B_TITLED_WINDOW, 0) {
        panel = new BView(Bounds(), "panel", B_FOLLOW_ALL, B_WILL_DRAW);
        panel->SetViewColor(192, 192, 192);
        AddChild(panel);
    }
    void MessageReceived(BMessage* m) override {
        std::lock_guard<std::mutex> lock(fLock);
        fGot.push_back(*m);
    }
    std::vector<BMessage> Got() {
        std::lock_guard<std::mutex> lock(fLock);
        return fGot;
    }
    BView* panel;

private:
    std::mutex fLock;
    std::vector<BMessage> fGot;
};

class ControlsTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { display = BPrivate::UseHeadlessDisplay(); }

    PanelWindow* MakePanel(BRect frame, const char* title = "controls") {
        auto* w = new PanelWindow(frame, title);
        windows.push_back(w);
        return w;
    }
    void ShowAndWait(BWindow* w) {
        w->Show();
        Idle();
    }
    void Idle() { ASSERT_TRUE(display->WaitIdle()); }
    rgb_color Pixel(BWindow* w, int x, int y) { return display->PixelAt(w, x, y); }
    // Runs f with the window locked and returns what it gives.
    template <typename T>
    T Locked(BWindow* w, const std::function<T()>& f) {
        w->Lock();
        T value = f();
        w->Unlock();
        return value;
    }
    void Locked(BWindow* w, const std::function<void()>& f) {
        w->Lock();
        f();
        w->Unlock();
    }

    // Saves the window as a PNG in the suite's temporary folder and says where.
    static std::string Screenshot(BWindow* w, const char* name) {
        static std::string dir = [] {
            char templ[] = "/tmp/poudrelle-controls-XXXXXX";
            const char* made = mkdtemp(templ);
            return std::string(made ? made : "/tmp");
        }();
        std::string path = dir + "/" + name + ".png";
        EXPECT_EQ(display->SavePNG(w, path.c_str()), B_OK) << path;
        std::printf("screenshot: %s\n", path.c_str());
        return path;
    }

    void TearDown() override {
        for (BWindow* w : windows) {
            w->Lock();
            w->Quit();
        }
        windows.clear();
        Idle();
    }

    static inline BPrivate::HeadlessDisplay* display = nullptr;
    std::vector<BWindow*> windows;
};

inline bool same_color(rgb_color a, rgb_color b) {
    return a.red == b.red && a.green == b.green && a.blue == b.blue;
}
#define EXPECT_COLOR(actual, expected)                                                            \
    do {                                                                                          \
        rgb_color a_ = (actual), e_ = (expected);                                                 \
        EXPECT_TRUE(same_color(a_, e_)) << #actual << " is (" << int(a_.red) << ", "              \
                                        << int(a_.green) << ", " << int(a_.blue) << "), expected (" \
                                        << int(e_.red) << ", " << int(e_.green) << ", "           \
                                        << int(e_.blue) << ")";                                   \
    } while (0)
