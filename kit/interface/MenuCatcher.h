// A transparent view laid over a window while its menus are open: every press, move and
// release in the window goes to the menu bar's tracking instead of the views below, so a
// click outside the menus closes them and does nothing else.
//
// Threads: as BView (the window's lock); made and removed by the menu bar.
#pragma once

#include "interface/View.h"

class BMenuBar;

namespace BPrivate {

class MenuCatcher : public BView {
public:
    MenuCatcher(BRect frame, BMenuBar* bar);
    void Draw(BRect) override {}
    void MouseDown(BPoint where) override;
    void MouseMoved(BPoint where, uint32 transit, const BMessage* dragMessage) override;
    void MouseUp(BPoint where) override;
    // Its bar left the window: hidden and inert from now on, deleted with the window.
    void Orphan();

private:
    void Pass(uint32 what, BPoint where);
    BMenuBar* fBar;
};

} // namespace BPrivate
