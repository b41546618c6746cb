// The Properties window: the controls of one grain (the selection, else the model grain)
// and the destination's length.
//
// Threads and locks: everything runs on the window's own thread with its lock held;
// DataToSliders is the selection notice's refresh, which the application posts here. Holding
// its lock the window takes only the grain table's, for a short span, and never waits for
// another window or a sound: Stretch and Extend hand the destination's resize to the
// application's thread, and what the main window must redraw is posted to it.
#pragma once

#include "interface/View.h"
#include "interface/Window.h"
#include "ui/toolTip.h"

class BCheckBox;
class BSlider;
class BStringView;
class table;
struct grainNode;

class attribsView : public BView {
public:
    explicit attribsView(BRect frame);
    ~attribsView() override;
};

class attribsWin : public BWindow {
public:
    attribsWin();
    ~attribsWin() override;
    // The close box hides the window, as its item of the "Windows" menu does.
    bool QuitRequested() override;
    void DispatchMessage(BMessage* message, BHandler* handler) override; // Space plays
    void FrameMoved(BPoint where) override; // remembered for the next run
    void MessageReceived(BMessage* message) override;

    void SetAttachedTable(table* t);
    void DataToSliders();
    void SlidersToData();
    void SetColorBars();

private:
    hoverTips tips; // what each control does
    // The controls as they stand: sliders' positions and values, the box.
    struct Controls {
        float volume, pan, duration;
        int32 tune;
        bool reverse;
    };
    // What the controls say about a grain, against the sounds' lengths as they are now.
    struct Attributes {
        float volume, pan, duration, ratio;
    };
    Controls ReadControls() const;
    static Attributes AttributesOf(const Controls& c);
    // Writes into the target grain of t; true when that was a selected grain, whose end
    // point then moved. The caller holds the table's lock.
    static bool Store(table* t, const Attributes& a);
    // "Stretch" (keepTimes false) and "Extend" (true): the controls are read here, the rest
    // is posted to the application's thread.
    void SetDestinationLength(bool keepTimes);
    // The destination made this many seconds long, and the grains fitted: application's
    // thread, which may wait for the sound while a render holds it.
    static void ResizeDestination(table* t, const Controls& c, int32 seconds, bool keepTimes);
    // With a group, a control's change moves every grain of it from its own value: volume
    // and pan by the change, length and speed by its factor, Reverse flips each. The
    // caller holds the table's lock.
    void EditGroup();
    // Shows the group's buttons, and the room they take, while a group is picked.
    void ShowGroupButtons(bool group);

    // The controls' values as last set from the grain, to tell which control changed.
    struct Shown {
        int32 volume = 0, pan = 0, duration = 0, tune = 0, reverse = 0;
    };
    Shown ReadShown();
    Shown fShown;
    bool fGroup = false; // several grains are picked

    BSlider* Slider(const char* name) const;
    BCheckBox* Reverse() const;
    BStringView* Zone() const;

    attribsView* panel = nullptr;
    table* attachedTable = nullptr;
};

// The Properties window's own messages.
enum : uint32 {
    MSG_SLIDER_CHANGED = 'SLIC',
    MSG_SLIDER_MOVED = 'SLIM', // while a slider is dragged
    MSG_STRETCH = 'DORZ',
    MSG_EXTEND = 'DOCT',
    MSG_ALIGN_START = 'ALST', // "Align start", shown for a group
    MSG_SPREAD = 'SPRD',      // "Spread in time", shown for a group
};
