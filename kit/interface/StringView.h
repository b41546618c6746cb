// A line of text on a panel. SetText copies the text and redraws it. A text wider than the
// view ends in "…".
//
// Threads: as BView (the window's lock).
#pragma once

#include <string>

#include "interface/View.h"

enum alignment { B_ALIGN_LEFT, B_ALIGN_RIGHT, B_ALIGN_CENTER };

class BStringView : public BView {
public:
    BStringView(BRect frame, const char* name, const char* text,
                uint32 resizingMode = B_FOLLOW_LEFT | B_FOLLOW_TOP, uint32 flags = B_WILL_DRAW);
    ~BStringView() override;

    void AttachedToWindow() override; // takes the parent's colours
    void Draw(BRect updateRect) override;

    void SetText(const char* text);
    const char* Text() const { return fText.c_str(); }
    void SetAlignment(alignment flag);
    alignment Alignment() const { return fAlign; }

private:
    std::string fText;
    alignment fAlign = B_ALIGN_LEFT;
};
