/*
 * Turns presses, moves and releases over the covered window into screen positions and hands them
 * to the bar's TrackMouse, until Orphan cuts the link.
 */
#include "interface/MenuCatcher.h"

#include "app/AppDefs.h"
#include "app/Message.h"
#include "interface/MenuBar.h"
#include "interface/Window.h"

namespace BPrivate {

MenuCatcher::MenuCatcher(BRect frame, BMenuBar* bar)
    : BView(frame, "menu catcher", B_FOLLOW_ALL, 0), fBar(bar) {
    // No background is painted, so the covered views stay visible.
    SetViewColor(B_TRANSPARENT_COLOR);
}

void MenuCatcher::Orphan() {
    fBar = nullptr;
    Hide();
}

void MenuCatcher::Pass(uint32 what, BPoint where) {
    if (!fBar) return;
    uint32 buttons = 0;
    if (BMessage* current = Window() ? Window()->CurrentMessage() : nullptr)
        buttons = uint32(current->GetInt32("buttons", 0));
    // Screen coordinates, since TrackMouse compares the point with both titles and pop-ups.
    fBar->TrackMouse(what, ConvertToScreen(where), buttons);
}

void MenuCatcher::MouseDown(BPoint where) {
    Pass(B_MOUSE_DOWN, where);
}
void MenuCatcher::MouseMoved(BPoint where, uint32, const BMessage*) {
    Pass(B_MOUSE_MOVED, where);
}
void MenuCatcher::MouseUp(BPoint where) {
    Pass(B_MOUSE_UP, where);
}

} // namespace BPrivate
