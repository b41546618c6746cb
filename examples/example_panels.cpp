/*
 * Builds two floating tool windows that steer a separate drawing window by messages. Colour
 * squares post a complete colour, while sliders, checkbox and buttons send their own messages
 * straight to that window. Nothing here keeps the current colour: the drawing window reports its
 * state in a kShowState message, from which the control panel refreshes its widgets. Both
 * factories return a window not yet shown, so the caller has to show it.
 */
#include "example_panels.h"

#include <cstdio>

#include "app/Message.h"
#include "interface/Button.h"
#include "interface/CheckBox.h"
#include "interface/Slider.h"
#include "interface/StringView.h"
#include "interface/View.h"

namespace {

class Swatch : public BView {
public:
    Swatch(BRect frame, int32 rgb, BWindow* target)
        : BView(frame, "swatch", B_FOLLOW_NONE, B_WILL_DRAW), fRgb(rgb), fTarget(target) {
        // The view colour fills the square before Draw runs, so Draw adds just the black border.
        // Each cast keeps the low 8 bits: 0xF0A000 gives 240, 160, 0.
        SetViewColor(uint8(rgb >> 16), uint8(rgb >> 8), uint8(rgb));
    }
    void Draw(BRect) override {
        SetHighColor(0, 0, 0);
        StrokeRect(Bounds());
    }
    void MouseUp(BPoint where) override {
        // A press that is dragged off the square and released outside picks nothing.
        if (!Bounds().Contains(where)) return;
        BMessage m(kSetColour);
        m.AddInt32("rgb", fRgb);
        fTarget->PostMessage(&m);
    }

private:
    int32 fRgb;
    // Not owned, and used without a check on a click, so the drawing window must outlive the
    // palette.
    BWindow* fTarget;
};

// Shows what the drawing window says; the controls' own messages go to the drawing window.
class ControlPanel : public BWindow {
public:
    explicit ControlPanel(BWindow* drawing)
        : BWindow(BRect(620, 150, 779, 449), "Controls", B_FLOATING_WINDOW,
                  B_NOT_RESIZABLE | B_NOT_CLOSABLE | B_NOT_ZOOMABLE | B_WILL_ACCEPT_FIRST_CLICK |
                      B_AVOID_FOCUS) {
        auto* panel = new BView(Bounds(), "panel", B_FOLLOW_ALL, B_WILL_DRAW);
        panel->SetViewColor(216, 216, 216);
        AddChild(panel);
        const char* names[3] = {"Red", "Green", "Blue"};
        for (int32 i = 0; i < 3; i++) {
            // The index travels with the message, so one kSetChannel code serves three sliders: 0
            // red, 1 green, 2 blue, the same order as channel[] in MessageReceived.
            auto* m = new BMessage(kSetChannel);
            m->AddInt32("channel", i);
            fSliders[i] = new BSlider(BRect(10, 10 + 50 * i, 149, 55 + 50 * i), names[i], names[i],
                                      m, 0, 255);
            rgb_color fill = make_color(i == 0 ? 220 : 0, i == 1 ? 170 : 0, i == 2 ? 230 : 0);
            fSliders[i]->UseFillColor(true, &fill);
            fSliders[i]->SetHashMarks(B_HASH_MARKS_BOTTOM);
            fSliders[i]->SetHashMarkCount(5);
            fSliders[i]->SetLimitLabels("0", "255");
            fSliders[i]->SetKeyIncrementValue(5);
            fSliders[i]->SetTarget(drawing);
            panel->AddChild(fSliders[i]);
        }
        fText = new BStringView(BRect(10, 162, 149, 177), "text", "");
        panel->AddChild(fText);
        fGrid = new BCheckBox(BRect(10, 185, 149, 205), "grid", "Show the grid",
                              new BMessage(kSetGrid));
        fGrid->SetTarget(drawing);
        panel->AddChild(fGrid);
        auto* reset =
            new BButton(BRect(10, 220, 149, 243), "reset", "Reset colour", new BMessage(kReset));
        auto* alert =
            new BButton(BRect(10, 256, 149, 281), "alert", "Show alert", new BMessage(kAlert));
        reset->SetTarget(drawing);
        alert->SetTarget(drawing);
        alert->MakeDefault(true);
        panel->AddChild(reset);
        panel->AddChild(alert);
        fSliders[0]->MakeFocus(true);
    }
    void MessageReceived(BMessage* m) override {
        if (m->what != kShowState) return BWindow::MessageReceived(m);
        // A report without "rgb" shows as black, and one without "grid" ticks the box.
        int32 rgb = m->GetInt32("rgb", 0);
        // Masking keeps each value within the sliders' range of 0 to 255.
        int32 channel[3] = {(rgb >> 16) & 255, (rgb >> 8) & 255, rgb & 255};
        for (int32 i = 0; i < 3; i++)
            fSliders[i]->SetValue(channel[i]); // sends nothing
        char text[64];
        std::snprintf(text, sizeof text, "Colour: %d, %d, %d", int(channel[0]), int(channel[1]),
                      int(channel[2]));
        fText->SetText(text);
        fGrid->SetValue(m->GetBool("grid", true) ? B_CONTROL_ON : B_CONTROL_OFF);
    }

private:
    BSlider* fSliders[3];
    BStringView* fText;
    BCheckBox* fGrid;
};

} // namespace

BWindow* MakePalette(BWindow* drawing) {
    auto* palette = new BWindow(BRect(40, 150, 119, 229), "Colours", B_FLOATING_WINDOW,
                                B_NOT_RESIZABLE | B_NOT_CLOSABLE | B_AVOID_FOCUS);
    const int32 colours[4] = {0xC80000, 0x008C00, 0x0000DC, 0xF0A000};
    for (int i = 0; i < 4; ++i) {
        // Cells of 40 pixels in two columns: i = 3 gives x = 40, y = 40, a square from 44 to 75,
        // which leaves a 4-pixel margin in the 80-pixel window.
        float x = float(i % 2) * 40, y = float(i / 2) * 40;
        palette->AddChild(new Swatch(BRect(x + 4, y + 4, x + 35, y + 35), colours[i], drawing));
    }
    return palette;
}

BWindow* MakeControlPanel(BWindow* drawing) {
    return new ControlPanel(drawing);
}
