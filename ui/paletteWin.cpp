#include "ui/paletteWin.h"

#include "ui/toolbarView.h"

// Placeholder until the palette is built.

paletteWin::paletteWin()
    : BWindow(BRect(20, 100, 151, 158), "Tools", B_FLOATING_WINDOW,
              B_NOT_RESIZABLE | B_WILL_ACCEPT_FIRST_CLICK | B_NOT_CLOSABLE | B_NOT_ZOOMABLE |
                  B_AVOID_FRONT | B_AVOID_FOCUS | B_NOT_MINIMIZABLE) {}
paletteWin::~paletteWin() = default;
void paletteWin::SetActiveTool(int32) {}
