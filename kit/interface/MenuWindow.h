// The borderless, always-on-top window a menu pops up in. It takes no focus; the menu in
// it passes the input on to its menu bar. Whether it is active is readable from any thread.
//
// Threads: made, filled and quit by the menu bar's thread (holding this window's lock
// while it puts the menu in or takes it out); drawn by its own thread.
#pragma once

#include <atomic>

#include "interface/Window.h"

namespace BPrivate {

class MenuWindow : public BWindow {
public:
    explicit MenuWindow(BRect frame);
    void WindowActivated(bool active) override { fActive.store(active); }
    bool IsPopupActive() const { return fActive.load(); }

private:
    std::atomic<bool> fActive{false};
};

} // namespace BPrivate
