// The control tests' additions to the window fixture: a window that records the messages its
// controls send, a looper standing in for the application, screenshots in the build folder.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "app/AppDefs.h"
#include "app/Looper.h"
#include "app/Message.h"
#include "interface/InterfaceDefs.h"
#include "tests/support/Golden.h"
#include "tests/support/WindowFixture.h"
#include "translation/PngCodec.h"

// Messages received on one thread, read on another.
class MessageLog {
public:
    void Add(const BMessage* m) {
        std::lock_guard<std::mutex> lock(fLock);
        fGot.push_back(*m);
    }
    std::vector<BMessage> Got() {
        std::lock_guard<std::mutex> lock(fLock);
        return fGot;
    }
    std::vector<uint32> Codes() {
        std::vector<uint32> codes;
        for (const BMessage& m : Got())
            codes.push_back(m.what);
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

// Records every message it gets, on its own thread.
class Recorder : public BLooper, public MessageLog {
public:
    Recorder() : BLooper("recorder") { Run(); }
    void MessageReceived(BMessage* m) override { Add(m); }
};

// A window with a grey panel filling it; records the messages sent to the window.
class PanelWindow : public BWindow, public MessageLog {
public:
    explicit PanelWindow(BRect frame, const char* title = "controls")
        : BWindow(frame, title, B_TITLED_WINDOW, 0) {
        panel = new BView(Bounds(), "panel", B_FOLLOW_ALL, B_WILL_DRAW);
        panel->SetViewColor(192, 192, 192);
        AddChild(panel);
    }
    void MessageReceived(BMessage* m) override { Add(m); }
    BView* panel;
};

class ControlsTest : public WindowTest {
protected:
    PanelWindow* MakePanel(BRect frame, const char* title = "controls") {
        auto* w = new PanelWindow(frame, title);
        windows.push_back(w);
        return w;
    }
    // Brings the window to the front with the keyboard, as the user would.
    void Activate(BWindow* w) {
        Locked(w, [&] { w->Activate(); });
        Idle();
    }
    // One special key (B_HOME, B_RETURN, ...) or character.
    void Key(BWindow* w, int code, uint32 modifiers = 0) {
        char bytes[2] = {char(code), 0};
        display->Key(w, bytes, modifiers);
    }

    // Saves the window as a PNG among the build folder's test artifacts and says where
    // (without a window or with save false: only the path).
    static std::string Screenshot(BWindow* w, const char* name, bool save = true) {
        static const std::string dir = [] {
            std::string d = POUDRELLE_ARTIFACTS;
            std::error_code ignored;
            std::filesystem::create_directories(d, ignored);
            return d;
        }();
        std::string path = dir + "/" + name + ".png";
        if (!w || !save) return path;
        EXPECT_EQ(display->SavePNG(w, path.c_str()), B_OK) << path;
        std::printf("screenshot: %s\n", path.c_str());
        return path;
    }

    // The window against its recorded picture (golden/ beside these tests).
    static ::testing::AssertionResult LooksAsRecorded(BWindow* w, const std::string& name) {
        return MatchesGolden(display, w, name, POUDRELLE_GOLDEN, POUDRELLE_ARTIFACTS);
    }

    // Several windows as they lie on the screen, later ones in front, in one picture.
    static std::string Screenshot(const std::vector<BWindow*>& shown, const char* name) {
        BRect all;
        for (BWindow* w : shown)
            all = all.IsValid() ? all | display->FrameOf(w) : display->FrameOf(w);
        BPrivate::PixelBuffer picture;
        picture.width = int32(all.Width()) + 1;
        picture.height = int32(all.Height()) + 1;
        picture.bytesPerRow = picture.width * 4;
        std::vector<uint8> bits(size_t(picture.bytesPerRow) * size_t(picture.height), 40);
        picture.bits = bits.data();
        for (BWindow* w : shown) {
            BRect f = display->FrameOf(w);
            for (int32 y = 0; y <= int32(f.Height()); y++)
                for (int32 x = 0; x <= int32(f.Width()); x++) {
                    rgb_color c = display->PixelAt(w, x, y);
                    uint8* p = picture.bits +
                               size_t(y + int32(f.top - all.top)) * size_t(picture.bytesPerRow) +
                               size_t(x + int32(f.left - all.left)) * 4;
                    p[0] = c.blue, p[1] = c.green, p[2] = c.red, p[3] = 255;
                }
        }
        std::string path = Screenshot(nullptr, name, false);
        EXPECT_EQ(BPrivate::WritePNG(picture, path.c_str()), B_OK) << path;
        std::printf("screenshot: %s\n", path.c_str());
        return path;
    }
};
