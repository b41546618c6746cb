// The Properties window: the controls of one grain (the selection, else the model grain)
// and the destination's length. DataToSliders runs on the caller's thread with this window
// locked by the caller; the rest on the window's own thread. This window never waits for
// another window's lock.
#pragma once

#include "interface/View.h"
#include "interface/Window.h"

class table;

class attribsView : public BView {
public:
    explicit attribsView(BRect frame);
    ~attribsView() override;
};

class attribsWin : public BWindow {
public:
    attribsWin();
    ~attribsWin() override;
    void MessageReceived(BMessage* message) override;

    void SetAttachedTable(table* t);
    void DataToSliders();
    void SlidersToData();
    void SetColorBars();

private:
    attribsView* panel = nullptr;
    table* attachedTable = nullptr;
};

// The Properties window's own messages.
enum : uint32 {
    MSG_SLIDER_CHANGED = 'SLIC',
    MSG_STRETCH = 'DORZ',
    MSG_EXTEND = 'DOCT',
};
