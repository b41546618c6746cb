#include "ui/attribsWin.h"

// Placeholder until the Properties window is built.

attribsView::attribsView(BRect frame)
    : BView(frame, "MyDearToolbar", B_FOLLOW_LEFT | B_FOLLOW_TOP, B_WILL_DRAW) {}
attribsView::~attribsView() = default;

attribsWin::attribsWin()
    : BWindow(BRect(20, 200, 151, 560), "Properties", B_FLOATING_WINDOW,
              B_NOT_RESIZABLE | B_WILL_ACCEPT_FIRST_CLICK | B_NOT_CLOSABLE | B_NOT_ZOOMABLE |
                  B_AVOID_FOCUS | B_NOT_MINIMIZABLE) {}
attribsWin::~attribsWin() = default;
void attribsWin::MessageReceived(BMessage* message) { BWindow::MessageReceived(message); }
void attribsWin::SetAttachedTable(table* t) { attachedTable = t; }
void attribsWin::DataToSliders() {}
void attribsWin::SlidersToData() {}
void attribsWin::SetColorBars() {}
