// The palette's nine tool buttons: the active tool's drawn pressed, the others raised.
// Threads: the palette window's, with its lock.
#pragma once

#include <string>

#include "interface/Bitmap.h"
#include "interface/View.h"
#include "ui/tools.h"

class boutonView;

class toolbarView : public BView {
public:
    explicit toolbarView(BRect frame);
    ~toolbarView() override;
    // Presses the button of tool and raises every other one, redrawing at once those that
    // change. A tool outside 0 .. 8 changes nothing.
    void SetActiveTool(int32 tool);

private:
    boutonView* buttons[kToolCount] = {};
};

class boutonView : public BView {
public:
    // data: the button bitmap resource, whose picture's 256 bytes start at offset 146; null
    // when the picture is missing or shorter than that, and the button shows its face only.
    boutonView(BPoint where, bool inversed, const char* data, int32 tool);
    ~boutonView() override;
    void Draw(BRect update) override;
    // The tool changes when the button is released over a button of the palette.
    void MouseUp(BPoint where) override;
    // The tool's name in the main window's status bar while the pointer is over the button.
    void MouseMoved(BPoint where, uint32 transit, const BMessage* dragMessage) override;
    void SetInversed(bool inversed);
    bool IsInversed() const { return inversed; }
    int32 Tool() const { return tool; }
    // "Line tool (3)": the tool and the key that chooses it in the pattern plane.
    std::string ToolTip() const;

    // The smallest button bitmap resource that holds a whole picture.
    static constexpr size_t kResourceSize = 146 + 256;

private:
    BBitmap icon;
    bool inversed;
    int32 tool;
    bool hasPicture = false;
};
