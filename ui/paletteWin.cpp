/*
 * Wraps a toolbar in a floating window that passes tool changes down to it and sends its close
 * request to the application as a message.
 */
#include "ui/paletteWin.h"

#include "app/granApp.h"
#include "app/granSettings.h"
#include "ui/toolbarView.h"

paletteWin::paletteWin()
    : BWindow(BRect(20, 100, 151, 158), "Tools", B_FLOATING_WINDOW,
              B_NOT_RESIZABLE | B_WILL_ACCEPT_FIRST_CLICK | B_NOT_ZOOMABLE | B_AVOID_FRONT |
                  B_AVOID_FOCUS | B_NOT_MINIMIZABLE),
      tips(this, [](BView* view) {
          // Null for a view that is not a button, hence the check before asking for its text.
          auto* button = dynamic_cast<boutonView*>(view);
          return button ? button->ToolTip() : std::string();
      }) {
    toolbar = new toolbarView(Bounds());
    AddChild(toolbar);
}

paletteWin::~paletteWin() = default;

bool paletteWin::QuitRequested() {
    BMessage hide(MSG_TOGGLE_PALETTE);
    hide.AddBool(kHideOnly, true);
    be_app->PostMessage(&hide);
    // Refusing the quit keeps the window and its thread alive.
    return false;
}

void paletteWin::SetActiveTool(int32 tool) {
    toolbar->SetActiveTool(tool);
}

void paletteWin::DispatchMessage(BMessage* message, BHandler* handler) {
    // The tips come first: a message they consume reaches neither PlayKey nor the toolbar.
    if (tips.Dispatched(message)) return;
    if (!granApp::PlayKey(this, message)) BWindow::DispatchMessage(message, handler);
}

void paletteWin::FrameMoved(BPoint) {
    if (auto* app = granApp::Current()) app->Settings().SetFrame("palette", Frame());
}
