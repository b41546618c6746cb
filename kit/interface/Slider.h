// A horizontal slider: a label above a bar with a block thumb, optional hash marks and
// limit labels under it. The part of the bar left of the thumb may be drawn in a fill
// colour. Pressing on the bar moves the thumb there and dragging follows the pointer; the
// message goes out once, when the user lets go, if the value changed. While the thumb is
// dragged the slider shows its value (UpdateText) at the right of its label, and sends the
// modification message, if it has one, at each change. The arrow keys,
// Page Up/Down (a tenth of the range) and Home/End step it while it has the keyboard, each
// step sending the message. Setting a
// value or a position from code sends nothing.
//
// The slider draws only its top rows (label, bar, marks, limit labels: ContentHeight());
// a frame taller than that leaves the rest to whatever lies there.
//
// Threads: as BControl (the window's lock). Draw may be called directly with the lock.
#pragma once

#include <memory>
#include <string>

#include "app/Message.h"
#include "interface/Control.h"
#include "interface/SliderModel.h"

enum hash_mark_location {
    B_HASH_MARKS_NONE = 0,
    B_HASH_MARKS_TOP = 1,
    B_HASH_MARKS_LEFT = 1,
    B_HASH_MARKS_BOTTOM = 2,
    B_HASH_MARKS_RIGHT = 2,
    B_HASH_MARKS_BOTH = 3,
};

enum thumb_style { B_BLOCK_THUMB, B_TRIANGLE_THUMB };

class BSlider : public BControl {
public:
    BSlider(BRect frame, const char* name, const char* label, BMessage* message, int32 minValue,
            int32 maxValue, thumb_style thumbType = B_BLOCK_THUMB,
            uint32 resizingMode = B_FOLLOW_LEFT | B_FOLLOW_TOP,
            uint32 flags = B_NAVIGABLE | B_WILL_DRAW | B_FRAME_EVENTS);
    ~BSlider() override;

    void Draw(BRect updateRect) override;
    void MouseDown(BPoint where) override;
    void MouseMoved(BPoint where, uint32 transit, const BMessage* dragMessage) override;
    void MouseUp(BPoint where) override;
    void KeyDown(const char* bytes, int32 numBytes) override;
    void FrameResized(float width, float height) override;

    void SetValue(int32 value) override; // clamped into the limits
    void SetLimits(int32 minimum, int32 maximum);
    void GetLimits(int32* minimum, int32* maximum) const;
    void SetPosition(float position); // 0 .. 1, clamped
    float Position() const { return fModel.Position(); }
    void SetKeyIncrementValue(int32 step) { fKeyStep = step; }
    // Sent (copied, with "be:value") at each change of the value while the thumb is dragged,
    // so a label elsewhere can follow it; the slider takes the message, null for none.
    void SetModificationMessage(BMessage* message);
    BMessage* ModificationMessage() const { return fModification.get(); }
    // The text shown right of the label, or null for none: by default the value while the
    // thumb is dragged. Overridden to show a value in the user's units, always or then.
    virtual const char* UpdateText() const;
    bool IsDragging() const { return fModel.IsDragging(); }

    void SetBarColor(rgb_color color);
    rgb_color BarColor() const { return fBarColor; }
    void UseFillColor(bool useFill, const rgb_color* fill = nullptr);
    bool FillColor(rgb_color* fill) const;
    void SetHashMarks(hash_mark_location where);
    hash_mark_location HashMarks() const { return fHashes; }
    void SetHashMarkCount(int32 count);
    int32 HashMarkCount() const { return fHashCount; }
    void SetLimitLabels(const char* minLabel, const char* maxLabel); // copied; null: none
    const char* MinLimitLabel() const { return fMinLabel.c_str(); }
    const char* MaxLimitLabel() const { return fMaxLabel.c_str(); }
    thumb_style Style() const { return fStyle; }

    // Geometry in view coordinates, for drawing and for tests.
    BRect BarFrame() const;
    BRect ThumbFrame() const;
    float HashMarkX(int32 index) const; // the x of hash mark index (0 .. count − 1)
    float ContentHeight() const;

private:
    void UpdateBar();
    void Changed();           // the model's value moved: store it and redraw
    void InvalidateContent(); // the rows the slider draws
    float LabelHeight() const;
    float LimitLabelHeight() const;

    BPrivate::SliderModel fModel;
    thumb_style fStyle;
    rgb_color fBarColor;
    bool fUseFill = false;
    rgb_color fFillColor;
    hash_mark_location fHashes = B_HASH_MARKS_NONE;
    int32 fHashCount = 0;
    std::string fMinLabel, fMaxLabel;
    int32 fKeyStep = 0; // 0: a hundredth of the range
    std::unique_ptr<BMessage> fModification;
    mutable std::string fValueText;
};
