#include "ui/toolbarView.h"

// Placeholder until the palette's buttons are built.

toolbarView::toolbarView(BRect frame)
    : BView(frame, "MyDearToolbar", B_FOLLOW_LEFT | B_FOLLOW_TOP, B_WILL_DRAW) {}
toolbarView::~toolbarView() = default;
void toolbarView::SetActiveTool(int32) {}

boutonView::boutonView(BPoint where, bool isInversed, const char*, int32 toolNumber)
    : BView(BRect(where.x, where.y, where.x + 24, where.y + 24), "MyDearBouton",
            B_FOLLOW_LEFT | B_FOLLOW_TOP, B_WILL_DRAW),
      icon(BRect(0, 0, 15, 15), B_CMAP8), inversed(isInversed), tool(toolNumber) {}
boutonView::~boutonView() = default;
void boutonView::Draw(BRect) {}
void boutonView::MouseUp(BPoint) {}
void boutonView::SetInversed(bool value) { inversed = value; }
