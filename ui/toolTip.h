// Tooltips for the palette and the Properties window: after the pointer rests 600 ms on a
// control that has one, a small window under the pointer names it (and its key); any key,
// a press, or the pointer leaving that control takes it away. The tooltip window never takes
// the keyboard.
//
// Threads: toolTipWin is shown and hidden on the application's thread only (granApp's
// ShowToolTip and HideToolTip post there), so no window thread takes its lock. hoverTips
// runs on the window it watches, with that window's lock.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "app/MessageRunner.h"
#include "interface/Window.h"

class BStringView;

class toolTipWin : public BWindow {
public:
    toolTipWin();
    // The text at a screen point (its top left corner), shown if hidden.
    void ShowTip(const char* text, BPoint screen);
    void HideTip();
    const char* Text() const;

private:
    BStringView* fText;
};

class hoverTips {
public:
    static constexpr bigtime_t kDelay = 600000;
    // textOf: the tip of a view of the window, "" for none.
    hoverTips(BWindow* window, std::function<std::string(BView*)> textOf);
    // Call first from the window's DispatchMessage; true when the message was the tip's own
    // timer and is done with.
    bool Dispatched(BMessage* message);

private:
    void Hide();

    BWindow* fWindow;
    std::function<std::string(BView*)> fTextOf;
    BView* fOver = nullptr;
    bool fShown = false;
    std::unique_ptr<BMessageRunner> fTimer;
};
