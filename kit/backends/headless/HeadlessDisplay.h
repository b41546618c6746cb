// The display of the tests: native windows are buffers, input is injected by the test, and
// what each window presented can be read pixel by pixel or saved as a PNG file.
//
// Threads: every operation may be called from any thread. The injecting operations post
// input exactly as a real display would (to the window's looper) and return at once; call
// WaitIdle() before reading pixels. What one call injects (a press, a drag, a key stroke)
// is queued in one step.
//
// The keyboard moves as on the real display: a window shown or activated gets it (unless it
// avoids the focus), a press in a document window brings that window to the front with it,
// and when the window that has it is hidden it goes back to the one raised before. Each
// move posts B_WINDOW_ACTIVATED ("active" false) to the window that loses it and ("active"
// true) to the one that gets it.
//
// Time: a test that wants timers without sleeping installs a BPrivate::VirtualClock
// (kernel/Clock.h) and advances it; WaitIdle always waits in real time.
#pragma once

#include <array>
#include <atomic>
#include <condition_variable>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "app/Message.h"
#include "backends/Backends.h"
#include "backends/Display.h"

class BWindow;

namespace BPrivate {

class HeadlessDisplay : public Display {
public:
    HeadlessDisplay();
    ~HeadlessDisplay() override;

    // The display's side (see Display.h).
    int32 CreateWindow(const NativeWindowSpec& spec) override;
    void DestroyWindow(int32 id) override;
    void ShowWindow(int32 id, bool show) override;
    void ActivateWindow(int32 id) override;
    void SetTitle(int32 id, const char* title) override;
    void MoveWindow(int32 id, BPoint leftTop) override;
    void ResizeWindow(int32 id, int32 width, int32 height) override;
    void SetSizeLimits(int32 id, int32 minW, int32 maxW, int32 minH, int32 maxH) override;
    void Present(int32 id, const PixelBuffer& buffer, const BRect* rects, int32 count) override;
    void SetCursor(int32 id, const CursorImage* cursor) override;
    BRect ScreenFrame() override;
    int32 Scale() const override { return fScale; }
    bool DeliversEveryMotion() const override { return true; }
    bool IsDisplayThread() const override { return false; }
    void RunDisplay() override;
    void AppLoopEnded() override;

    // The test's side. A point is in the window's coordinates; buttons are the state after
    // the event (B_PRIMARY_MOUSE_BUTTON, ...).
    struct Step {
        BPoint where;
        uint32 buttons;
    };
    void Press(BWindow* window, BPoint where, uint32 buttons = 1, uint32 modifiers = 0,
               int32 clicks = 1);
    void Move(BWindow* window, BPoint where, uint32 buttons = 0, uint32 modifiers = 0);
    void Release(BWindow* window, BPoint where, uint32 modifiers = 0);
    void Click(BWindow* window, BPoint where); // press and release
    // The pointer moves to where and the wheel turns by notches (y towards the user).
    void Wheel(BWindow* window, BPoint where, float dx, float dy, uint32 modifiers = 0);
    // A press at the first step's point, a move to each following point with its buttons,
    // and a release at the last point.
    void Drag(BWindow* window, const std::vector<Step>& path);
    // Keys: bytes is UTF-8 or one special-key code; modifiers as in AppDefs.h.
    void Key(BWindow* window, const char* bytes, uint32 modifiers = 0);
    void FunctionKey(BWindow* window, int32 key, uint32 modifiers = 0); // B_F1_KEY ...
    void Text(BWindow* window, const char* utf8); // typed text, one key-down per character
    void UserResize(BWindow* window, float width, float height); // as the user would
    void CloseBox(BWindow* window);
    void DropFiles(BWindow* window, BPoint where, const std::vector<std::string>& paths);

    // Waits until every looper has an empty queue and is waiting for messages, and nothing
    // changed for a moment. False after the timeout (microseconds).
    bool WaitIdle(bigtime_t timeout = 5000000);

    // What the window presented (the window's last frame as a user would see it).
    bool IsShown(const BWindow* window);
    BRect FrameOf(const BWindow* window); // screen coordinates
    std::string TitleOf(const BWindow* window);
    rgb_color PixelAt(const BWindow* window, int32 x, int32 y); // (0,0,0,0) outside
    status_t SavePNG(const BWindow* window, const char* path);
    // The cursor the window shows now: false for the system default.
    bool CursorOf(const BWindow* window, CursorImage* cursor);
    int32 PresentCount(const BWindow* window); // how many Present calls the window made
    // The rectangles (window pixels, clipped to the window) of the window's last Present.
    std::vector<BRect> LastPresented(const BWindow* window);
    // The shown window with this title (the front-most of several), or null.
    BWindow* ShownWindow(const char* title);
    // Every shown window, front-most last, by title. Floating windows stay above the others,
    // the kit's dialogs (file panels) above those and modal ones above all, as on the real
    // display.
    std::vector<std::string> ShownTitles();
    // Whether the window has the keyboard now.
    bool HasKeyboard(const BWindow* window);
    // The screen the windows live on; (0, 0, 1023, 767) unless changed.
    void SetScreenFrame(BRect frame);
    // The scale windows made from now on are drawn at (1 unless changed; 1–4). Input is
    // injected in window coordinates whatever the scale; PixelAt, SavePNG and the
    // presented rectangles are in the window's pixels, that many to a coordinate unit.
    void SetScale(int32 scale);

    // The headless display in use, or null when another display is.
    static HeadlessDisplay* Current();

private:
    struct Native {
        NativeWindowSpec spec;
        bool shown = false;
        int32 width = 0, height = 0;
        std::vector<uint8> pixels; // B, G, R, A
        bool hasCursor = false;
        CursorImage cursor{};
        int32 presents = 0;
        std::vector<BRect> lastPresented;
        std::array<int32, 4> limits{1, 1 << 15, 1, 1 << 15}; // min, max width; min, max height
        uint64 order = 0;
        int32 scale = 1;         // the display's scale when the window was made
        uint64 Stacking() const; // higher is nearer the front
    };
    Native* Find(int32 id); // under fLock
    // The keyboard (under fLock); who must be told is collected in tell, and told by Tell
    // once fLock is released.
    struct Activation {
        int32 token;
        bool active;
    };
    void Raised(int32 id);
    void GiveKeyboard(int32 id, std::vector<Activation>* tell);
    void Gone(int32 id, bool tellIt, std::vector<Activation>* tell);
    void PressedIn(int32 id);
    static void Tell(const std::vector<Activation>& tell);
    // Where a window's events go, found once for a whole press, drag or key stroke: the
    // window may quit on the first of them, and the rest then go nowhere.
    struct Target {
        int32 id = 0; // the native window
        int32 token = 0;
        BPoint origin; // the window's top left on the screen
    };
    Target TargetOf(const BWindow* window);
    void Post(const Target& target, BMessage& message);
    void PostAll(const Target& target, const std::vector<BMessage>& burst); // in one step
    void PostMouse(const Target& target, uint32 what, BPoint where, uint32 buttons,
                   uint32 modifiers, int32 clicks);
    BMessage MouseMessage(const Target& target, uint32 what, BPoint where, uint32 buttons,
                          uint32 modifiers, int32 clicks);
    void Press(const Target& target, BPoint where, uint32 buttons, uint32 modifiers, int32 clicks,
               std::vector<BMessage>* burst);
    void Stroke(const Target& target, const char* bytes, int32 key, uint32 modifiers); // down, up

    std::mutex fLock;
    std::map<int32, Native> fWindows;
    int32 fNextId = 1;
    uint64 fOrder = 0;
    int32 fKeyboard = 0;        // the native window with the keyboard, or 0
    std::vector<int32> fRaised; // windows that may have the keyboard, front-most last
    BRect fScreen{0, 0, 1023, 767};
    std::atomic<int32> fScale{1};
    std::mutex fRunLock;
    std::condition_variable fRunEnded;
    bool fEnded = false;
};

} // namespace BPrivate
