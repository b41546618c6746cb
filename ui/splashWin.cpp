#include "ui/splashWin.h"

// Placeholder until the splash window is built.

splashView::splashView(BRect frame)
    : BView(frame, "PView", B_FOLLOW_RIGHT | B_FOLLOW_BOTTOM, B_WILL_DRAW | B_NAVIGABLE) {}
splashView::~splashView() = default;
void splashView::Draw(BRect) {}
void splashView::MouseDown(BPoint) {}

splashWin::splashWin()
    : BWindow(BRect(0, 0, 0, 0), "About Poudrelle...", B_BORDERED_WINDOW_LOOK,
              B_NORMAL_WINDOW_FEEL,
              B_NOT_RESIZABLE | B_WILL_ACCEPT_FIRST_CLICK | B_NOT_CLOSABLE | B_NOT_ZOOMABLE |
                  B_NOT_MINIMIZABLE) {}
splashWin::~splashWin() = default;
