#include "interface/MenuWindow.h"

namespace BPrivate {

MenuWindow::MenuWindow(BRect frame)
    : BWindow(frame, "menu", B_NO_BORDER_WINDOW_LOOK, B_FLOATING_ALL_WINDOW_FEEL,
              B_NOT_MOVABLE | B_NOT_CLOSABLE | B_NOT_ZOOMABLE | B_NOT_RESIZABLE |
                  B_NOT_MINIMIZABLE | B_AVOID_FOCUS | B_WILL_ACCEPT_FIRST_CLICK) {
    SetLockRank(B_LOCK_RANK_KIT_WINDOW); // locked from the bar's window to open and close
}

} // namespace BPrivate
