// Windows on the headless display for the tests: a view that draws and records through
// callbacks, a fixture that makes windows and quits every one it made, and pixel checks.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "app/Message.h"
#include "backends/headless/HeadlessDisplay.h"
#include "interface/View.h"
#include "interface/Window.h"
#include "tests/support/ViewChecks.h"

// A view whose hooks are set by the test. Every hook runs on the window's thread.
class ProbeView : public BView {
public:
    ProbeView(BRect frame, const char* name, uint32 mode = B_FOLLOW_LEFT | B_FOLLOW_TOP,
              uint32 flags = B_WILL_DRAW)
        : BView(frame, name, mode, flags) {}

    std::function<void(ProbeView*, BRect)> onDraw;
    std::function<void(ProbeView*, BPoint)> onDown;
    std::vector<std::string> events; // "down x,y", "up x,y", "moved x,y transit"
    std::vector<BPoint> resizes;
    int draws = 0;

    void Draw(BRect update) override {
        ++draws;
        if (onDraw) onDraw(this, update);
    }
    void MouseDown(BPoint where) override {
        events.push_back("down " + Point(where));
        if (onDown) onDown(this, where);
    }
    void MouseUp(BPoint where) override { events.push_back("up " + Point(where)); }
    void MouseMoved(BPoint where, uint32 transit, const BMessage*) override {
        events.push_back("moved " + Point(where) + " " + std::to_string(transit));
    }
    void KeyDown(const char* bytes, int32) override {
        events.push_back(std::string("key ") + bytes);
    }
    void FrameResized(float w, float h) override { resizes.push_back(BPoint(w, h)); }

    static std::string Point(BPoint p) {
        return std::to_string(int(p.x)) + "," + std::to_string(int(p.y));
    }
};

class WindowTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { display = BPrivate::UseHeadlessDisplay(); }

    BWindow* Make(BRect frame, window_type type = B_TITLED_WINDOW, uint32 flags = 0,
                  const char* title = "test") {
        auto* w = new BWindow(frame, title, type, flags);
        windows.push_back(w);
        return w;
    }
    // Shows the window and waits until its first frame has been presented.
    void ShowAndWait(BWindow* w) {
        w->Show();
        Idle();
    }
    void Idle() { ASSERT_TRUE(display->WaitIdle()); }
    rgb_color Pixel(BWindow* w, int x, int y) { return display->PixelAt(w, x, y); }

    void TearDown() override {
        for (BWindow* w : windows) {
            w->Lock();
            w->Quit();
        }
        windows.clear();
        Idle();
    }

    static inline BPrivate::HeadlessDisplay* display = nullptr;
    std::vector<BWindow*> windows; // quit at the end of each test
};
