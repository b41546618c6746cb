#include "ui/granWin.h"

// Placeholder until the main window is built: the window of the right frame and nothing else.

statusbarView::statusbarView(BRect frame)
    : BView(frame, "MyDearStatusbar", B_FOLLOW_LEFT | B_FOLLOW_BOTTOM, 0), statusText(nullptr) {}
statusbarView::~statusbarView() = default;
void statusbarView::status(const char*) {}

granWin::granWin()
    : BWindow(BRect(170, 100, 750, 550), "Poudrelle", B_DOCUMENT_WINDOW,
              B_WILL_ACCEPT_FIRST_CLICK | B_OUTLINE_RESIZE) {}
bool granWin::QuitRequested() { return true; }
void granWin::FrameResized(float, float) {}
void granWin::SetMenus() {}
void granWin::SetZoomFactor(float, bool) {}
void granWin::SetFactors(float, float) {}
void granWin::SetOffsets() {}
void granWin::UpdateTable() {}
void granWin::UpdateAll() {}
void granWin::Update(bool) {}
void granWin::SetAttribsMark(bool) {}
void granWin::SetPaletteMark(bool) {}
void granWin::Status(const char*) {}
