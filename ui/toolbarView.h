// The palette's nine tool buttons: the active tool's drawn pressed, the others raised.
#pragma once

#include "interface/Bitmap.h"
#include "interface/View.h"

class boutonView;

class toolbarView : public BView {
public:
    explicit toolbarView(BRect frame);
    ~toolbarView() override;
    void SetActiveTool(int32 tool);

private:
    boutonView* buttons[9] = {};
};

class boutonView : public BView {
public:
    // data: the button bitmap resource; its picture's bytes start at offset 146.
    boutonView(BPoint where, bool inversed, const char* data, int32 tool);
    ~boutonView() override;
    void Draw(BRect update) override;
    void MouseUp(BPoint where) override;
    void SetInversed(bool inversed);
    bool IsInversed() const { return inversed; }

private:
    BBitmap icon;
    bool inversed;
    int32 tool;
};
