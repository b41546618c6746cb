// The floating palette of the nine tools. Everything runs on the palette's own thread, with
// its lock: granApp::SetActiveTool posts SetActiveTool here.
#pragma once

#include "interface/Window.h"
#include "ui/toolTip.h"

class toolbarView;

class paletteWin : public BWindow {
public:
    paletteWin();
    ~paletteWin() override;
    // The close box hides the window, as its item of the "Windows" menu does.
    bool QuitRequested() override;
    void DispatchMessage(BMessage* message, BHandler* handler) override; // Space plays
    void FrameMoved(BPoint where) override; // remembered for the next run
    void SetActiveTool(int32 tool);

private:
    toolbarView* toolbar = nullptr;
    hoverTips tips; // each button's tool and key
};
