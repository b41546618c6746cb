// The splash picture, centred on the screen; also the about box. A click asks the
// application to hide it.
#pragma once

#include "interface/View.h"
#include "interface/Window.h"

class BBitmap;

class splashView : public BView {
public:
    explicit splashView(BRect frame);
    ~splashView() override;
    void Draw(BRect update) override;
    void MouseDown(BPoint where) override;

private:
    BBitmap* picture = nullptr;
};

class splashWin : public BWindow {
public:
    splashWin();
    ~splashWin() override;
    void DispatchMessage(BMessage* message, BHandler* handler) override; // Space plays

private:
    splashView* splash = nullptr;
};
