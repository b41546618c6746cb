// The pattern plane: time labels, grid and every grain as a coloured segment, and the nine
// editing tools. Main window's thread, with the window locked.
#pragma once

#include "interface/View.h"

class BBitmap;
class table;

class patternView : public BView {
public:
    explicit patternView(BRect frame);
    ~patternView() override;
    void Draw(BRect update) override;
    void MouseDown(BPoint where) override;
    void MouseUp(BPoint where) override;
    void ScrollTo(BPoint where) override;

    void SetAttributes(float xOffset, float yOffset, float xFactor, float yFactor);
    void SetAttachedTable(table* grains);

    void EditLigne(bool start);
    void Arrose();
    void Gomme();

private:
    BBitmap* offscreen = nullptr;
    BView* offscreenView = nullptr;
    BBitmap* glyphs[11] = {};
    float xOffset = 0, yOffset = 0;
    float xFactor = 1, yFactor = 1;
    bool pressed = false;
    table* attachedTable = nullptr;
};
