/*
 * Hands out the display's frame for the main screen's id, a default BRect otherwise.
 */
#include "interface/Screen.h"

#include "backends/Display.h"

BScreen::BScreen(screen_id id) : fId(id) {}
BScreen::BScreen(BWindow*) : fId(B_MAIN_SCREEN_ID) {}

BRect BScreen::Frame() const {
    if (!IsValid()) return BRect();
    return BPrivate::display()->ScreenFrame();
}
