// The screen. Any thread; reading the frame opens the display if none is open yet.
#pragma once

#include "interface/InterfaceDefs.h"
#include "support/Rect.h"

class BWindow;

class BScreen {
public:
    explicit BScreen(screen_id id = B_MAIN_SCREEN_ID);
    explicit BScreen(BWindow* window);

    bool IsValid() const { return fId.id == B_MAIN_SCREEN_ID.id; }
    status_t SetToNext() { return B_ERROR; }
    screen_id ID() const { return fId; }
    // The screen in screen coordinates, inclusive: a 1024 × 768 screen is (0, 0, 1023, 767).
    BRect Frame() const;

private:
    screen_id fId;
};
