#include "ui/patternView.h"

// Placeholder until the pattern view is built.

patternView::patternView(BRect frame)
    : BView(frame, "PView", B_FOLLOW_RIGHT | B_FOLLOW_BOTTOM, B_WILL_DRAW | B_NAVIGABLE) {}
patternView::~patternView() = default;
void patternView::Draw(BRect) {}
void patternView::MouseDown(BPoint) {}
void patternView::MouseUp(BPoint) {}
void patternView::ScrollTo(BPoint) {}
void patternView::SetAttributes(float xo, float yo, float xf, float yf) {
    xOffset = xo, yOffset = yo, xFactor = xf, yFactor = yf;
}
void patternView::SetAttachedTable(table* grains) { attachedTable = grains; }
void patternView::EditLigne(bool) {}
void patternView::Arrose() {}
void patternView::Gomme() {}
