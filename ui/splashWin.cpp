/*
 * Shows a bitmap from the program's resources with the version written over it, posts a click to
 * the application as a message, and offers each message to granApp::PlayKey before the window
 * handles it itself.
 */
#include "ui/splashWin.h"

#include "app/granApp.h"

#include "app/Application.h"
#include "interface/Bitmap.h"
#include "interface/Screen.h"
#include "translation/TranslationUtils.h"

namespace {

// The window shows the picture's top 537 by 359 pixels.
const float kWidth = 537, kHeight = 359;

} // namespace

splashView::splashView(BRect frame)
    : BView(frame, "PView", B_FOLLOW_RIGHT | B_FOLLOW_BOTTOM, B_WILL_DRAW | B_NAVIGABLE),
      picture(BTranslationUtils::GetBitmap('PNG ', 1)) {}

splashView::~splashView() {
    delete picture;
}

// The version under the picture's date line.
void splashView::Draw(BRect update) {
    // Passing update as both source and destination redraws just the damaged part, unscaled.
    // Without a picture the version text still appears.
    if (picture) DrawBitmap(picture, update, update);
    SetHighColor(200, 200, 220);
    SetDrawingMode(B_OP_OVER);
    DrawString("Version " POUDRELLE_VERSION, BPoint(44, 254));
    SetDrawingMode(B_OP_COPY);
}

void splashView::MouseDown(BPoint) {
    be_app->PostMessage(MSG_SPLASH_TICK);
}

splashWin::splashWin()
    : BWindow(BRect(0, 0, 0, 0), "About Poudrelle...", B_BORDERED_WINDOW_LOOK, B_NORMAL_WINDOW_FEEL,
              B_NOT_RESIZABLE | B_WILL_ACCEPT_FIRST_CLICK | B_NOT_CLOSABLE | B_NOT_ZOOMABLE |
                  B_NOT_MINIMIZABLE) {
    BRect screen = BScreen(B_MAIN_SCREEN_ID).Frame();
    // A BRect's right edge is its last pixel, so a screen 1920 wide has right 1919 and the window
    // starts at 691.
    MoveTo((screen.right - kWidth) * 0.5f, (screen.bottom - kHeight) * 0.5f);
    ResizeTo(kWidth - 1, kHeight - 1);
    // Created after ResizeTo, since Bounds is a single pixel until then.
    splash = new splashView(Bounds());
    AddChild(splash);
}

splashWin::~splashWin() = default;

void splashWin::DispatchMessage(BMessage* message, BHandler* handler) {
    if (!granApp::PlayKey(this, message)) BWindow::DispatchMessage(message, handler);
}
