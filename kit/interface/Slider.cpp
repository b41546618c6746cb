/*
 * Draws a horizontal slider and turns mouse and key input into value changes. fModel holds the
 * value, range, bar ends and drag state; the control's own value is a copy that Changed refreshes
 * while asking for a redraw. A drag runs from MouseDown through MouseMoved to MouseUp: moves that
 * change the value send the modification message, and the control's own message follows on release
 * if EndDrag reports a change. A key that changes the value sends the control's own message at
 * once, while setting the value from code sends nothing. UpdateBar passes the bar's ends to the
 * model, and thumb and hash mark positions derive from them.
 */
#include "interface/Slider.h"

#include <algorithm>
#include <cmath>

#include "interface/ControlLook.h"

using BPrivate::ControlLook;

namespace {
constexpr float kThumbWidth = 11;
constexpr float kThumbHeight = 12;
constexpr float kBarHeight = 6;
constexpr float kHashLength = 2;
} // namespace

BSlider::BSlider(BRect frame, const char* name, const char* label, BMessage* message,
                 int32 minValue, int32 maxValue, thumb_style thumbType, uint32 resizingMode,
                 uint32 flags)
    : BControl(frame, name, label, message, resizingMode, flags), fModel(minValue, maxValue),
      fStyle(thumbType), fBarColor(make_color(192, 192, 192)),
      fFillColor(make_color(192, 192, 192)) {
    // The control's value starts as the model's, so the two agree before any input.
    SetValueNoUpdate(fModel.Value());
    UpdateBar();
}

BSlider::~BSlider() = default;

float BSlider::LabelHeight() const {
    return ControlLook::LineHeight(this);
}

// Rows from the top: the label, the thumb (the bar in its upper part, the hash marks
// under the bar), the limit labels in a smaller font.
BRect BSlider::BarFrame() const {
    // Centres the bar on the thumb's height, then lifts it one pixel: with a label 15 high the
    // thumb covers rows 15 to 26 and the bar rows 17 to 22.
    float top = LabelHeight() + std::floor((kThumbHeight - kBarHeight) / 2) - 1;
    return BRect(1, top, Bounds().Width() - 1, top + kBarHeight - 1);
}

// The ends are where the thumb's centre may go, half a thumb in from the edges. For a bounds width
// of 100 they are 6 and 94, so the thumb spans 1 to 11 at one end and 89 to 99 at the other. The
// max keeps the right end from falling left of the left one in a very narrow view.
void BSlider::UpdateBar() {
    float half = std::floor(kThumbWidth / 2);
    fModel.SetBar(1 + half, std::max(1 + half, Bounds().Width() - 1 - half));
}

BRect BSlider::ThumbFrame() const {
    float cx = std::floor(fModel.ThumbCenter() + 0.5f);
    float half = std::floor(kThumbWidth / 2);
    float top = LabelHeight();
    return BRect(cx - half, top, cx + half, top + kThumbHeight - 1);
}

// Spreads the marks evenly with one on each end: five marks on a bar from 6 to 94 stand at 6, 28,
// 50, 72 and 94. A single mark goes in the middle, which also avoids dividing by zero.
float BSlider::HashMarkX(int32 index) const {
    if (fHashCount <= 1) return std::floor((fModel.BarLeft() + fModel.BarRight()) / 2);
    float span = fModel.BarRight() - fModel.BarLeft();
    return std::floor(fModel.BarLeft() + span * float(index) / float(fHashCount - 1) + 0.5f);
}

// The font must be shrunk by the same 2 as in Draw, or the row reserved here would not fit the
// text drawn there.
float BSlider::LimitLabelHeight() const {
    BFont small;
    GetFont(&small);
    small.SetSize(small.Size() - 2);
    font_height fh;
    small.GetHeight(&fh);
    return std::ceil(fh.ascent + fh.descent);
}

// The height Draw paints, InvalidateContent redraws and MouseDown accepts; the three must agree.
float BSlider::ContentHeight() const {
    float h = LabelHeight() + kThumbHeight;
    if (!fMinLabel.empty() || !fMaxLabel.empty()) h += LimitLabelHeight();
    return h;
}

void BSlider::Draw(BRect) {
    UpdateBar();
    rgb_color base = ViewColor() == B_TRANSPARENT_COLOR ? ControlLook::kPanel : ViewColor();
    rgb_color text = IsEnabled() ? ControlLook::kText : ControlLook::kDisabledText;
    BRect all(0, 0, Bounds().Width(), ContentHeight() - 1);
    SetHighColor(base);
    FillRect(all);

    float labelBase = std::ceil(LabelHeight() * 0.8f);
    SetHighColor(text);
    DrawString(Label(), BPoint(1, labelBase));
    if (const char* value = UpdateText(); value && *value) {
        float w = StringWidth(value);
        // A small gap, so a narrow slider's widest value ("Tune  -9600 cents") still shows.
        if (StringWidth(Label()) + 4 + w <= Bounds().Width())
            DrawString(value, BPoint(Bounds().Width() - w, labelBase));
    }
    if (ShowsFocus()) {
        SetHighColor(ControlLook::kFocus);
        StrokeLine(BPoint(1, labelBase + 2), BPoint(1 + StringWidth(Label()), labelBase + 2));
    }

    BRect bar = BarFrame();
    ControlLook::SunkenBevel(this, bar, base);
    BRect inside = bar.InsetByCopy(1, 1);
    // Rounded as in ThumbFrame, so the fill's end and the thumb's centre line fall on the same
    // column.
    float cx = std::floor(fModel.ThumbCenter() + 0.5f);
    SetHighColor(fBarColor);
    FillRect(inside);
    if (fUseFill && cx > inside.left) {
        SetHighColor(fFillColor);
        FillRect(BRect(inside.left, inside.top, std::min(cx, inside.right), inside.bottom));
    }

    if (fHashCount > 0 && fHashes != B_HASH_MARKS_NONE) {
        rgb_color dark = ControlLook::Tint(base, -0.5f), light = ControlLook::Tint(base, 0.7f);
        // Room for the largest case, two lines above and two below the bar per mark.
        BeginLineArray(fHashCount * 4);
        for (int32 i = 0; i < fHashCount; i++) {
            float x = HashMarkX(i);
            if (fHashes & B_HASH_MARKS_BOTTOM) {
                float y = bar.bottom + 2;
                AddLine(BPoint(x, y), BPoint(x, y + kHashLength - 1), dark);
                AddLine(BPoint(x + 1, y), BPoint(x + 1, y + kHashLength - 1), light);
            }
            if (fHashes & B_HASH_MARKS_TOP) {
                float y = bar.top - 1;
                AddLine(BPoint(x, y - 2), BPoint(x, y), dark);
                AddLine(BPoint(x + 1, y - 2), BPoint(x + 1, y), light);
            }
        }
        EndLineArray();
    }

    // Drawn after the bar and the marks, so the thumb covers them.
    BRect thumb = ThumbFrame();
    rgb_color face = ControlLook::Tint(base, 0.2f);
    ControlLook::Knob(this, thumb, face);
    thumb.InsetBy(1, 1);
    SetHighColor(ControlLook::Tint(face, -0.4f));
    StrokeLine(BPoint(cx, thumb.top + 3), BPoint(cx, thumb.bottom - 3));

    if (!fMinLabel.empty() || !fMaxLabel.empty()) {
        BFont normal, small;
        GetFont(&normal);
        small = normal;
        small.SetSize(normal.Size() - 2);
        // StringWidth and DrawString use the view's current font, so the small one has to be set
        // before measuring the right label. It is put back at the end; otherwise the next Draw
        // would take it as normal and shrink it again.
        SetFont(&small);
        font_height fh;
        small.GetHeight(&fh);
        float y = ThumbFrame().bottom + 1 + std::ceil(fh.ascent);
        SetHighColor(text);
        DrawString(fMinLabel.c_str(), BPoint(1, y));
        float w = StringWidth(fMaxLabel.c_str());
        DrawString(fMaxLabel.c_str(), BPoint(Bounds().Width() - w, y));
        SetFont(&normal);
    }
}

void BSlider::InvalidateContent() {
    Invalidate(BRect(0, 0, Bounds().Width(), ContentHeight() - 1));
}

void BSlider::Changed() {
    SetValueNoUpdate(fModel.Value());
    InvalidateContent();
}

void BSlider::MouseDown(BPoint where) {
    // Below its rows the frame belongs to whatever lies there; a press there is not ours.
    if (!IsEnabled() || where.y >= ContentHeight()) return;
    MakeFocus(true);
    // The label takes the keyboard only; the bar's row (and a little around it) moves it.
    BRect thumb = ThumbFrame();
    if (where.y < thumb.top - 2 || where.y > thumb.bottom + 2) return;
    UpdateBar();
    bool onThumb = where.x >= thumb.left && where.x <= thumb.right;
    // On the thumb the model is given half the thumb's width, 5, and elsewhere 0. A change made by
    // the press itself is shown but sends no message.
    if (fModel.BeginDrag(where.x, onThumb ? std::floor(kThumbWidth / 2) : 0)) Changed();
}

void BSlider::MouseMoved(BPoint where, uint32, const BMessage*) {
    if (!fModel.DragTo(where.x)) return;
    Changed();
    if (fModification) Invoke(fModification.get());
}

void BSlider::MouseUp(BPoint where) {
    if (!fModel.IsDragging()) return;
    // The release point may differ from the last move, so it is applied as one more move, with its
    // modification message, before the drag ends.
    bool moved = fModel.DragTo(where.x);
    if (moved) Changed();
    if (moved && fModification) Invoke(fModification.get());
    bool changed = fModel.EndDrag();
    InvalidateContent(); // the value shown while dragging goes
    if (changed) Invoke();
}

// Takes ownership of the message and deletes the previous one; null stops these messages.
void BSlider::SetModificationMessage(BMessage* message) {
    fModification.reset(message);
}

// Null except during a drag, which is why the value shows only then. The pointer refers to
// fValueText and holds until the next call that rewrites it.
const char* BSlider::UpdateText() const {
    if (!fModel.IsDragging()) return nullptr;
    fValueText = std::to_string(fModel.Value());
    return fValueText.c_str();
}

void BSlider::KeyDown(const char* bytes, int32 numBytes) {
    if (!IsEnabled() || numBytes != 1 || fModel.IsDragging())
        return BControl::KeyDown(bytes, numBytes);
    int32 step = fKeyStep > 0 ? fKeyStep : fModel.KeyStep();
    // 64 bits wide, so a step from a value near the int32 limits cannot overflow before the clamp
    // below.
    int64 v = fModel.Value();
    switch (bytes[0]) {
    case B_LEFT_ARROW:
    case B_DOWN_ARROW:
        v -= step;
        break;
    case B_RIGHT_ARROW:
    case B_UP_ARROW:
        v += step;
        break;
    case B_PAGE_DOWN:
        // A tenth of the range but at least one step: with a step of 1, the range 0 to 255 pages
        // by 25 and 0 to 5 by 1.
        v -= std::max<int64>(step, (int64(fModel.Maximum()) - fModel.Minimum()) / 10);
        break;
    case B_PAGE_UP:
        v += std::max<int64>(step, (int64(fModel.Maximum()) - fModel.Minimum()) / 10);
        break;
    case B_HOME:
        v = fModel.Minimum();
        break;
    case B_END:
        v = fModel.Maximum();
        break;
    default:
        return BControl::KeyDown(bytes, numBytes);
    }
    v = std::clamp<int64>(v, fModel.Minimum(), fModel.Maximum());
    if (fModel.SetValue(int32(v))) {
        Changed();
        Invoke();
    }
}

void BSlider::FrameResized(float, float) {
    UpdateBar();
    InvalidateContent();
}

void BSlider::SetValue(int32 value) {
    fModel.SetValue(value);
    // Compares what the model now holds, not the argument, with the control's copy, so an
    // unchanged value causes no redraw.
    if (fModel.Value() != Value()) Changed();
}

void BSlider::SetLimits(int32 minimum, int32 maximum) {
    fModel.SetLimits(minimum, maximum);
    // Unconditional, because new limits can move the thumb even when the value stays.
    Changed();
}

void BSlider::GetLimits(int32* minimum, int32* maximum) const {
    if (minimum) *minimum = fModel.Minimum();
    if (maximum) *maximum = fModel.Maximum();
}

void BSlider::SetPosition(float position) {
    if (fModel.SetPosition(position)) Changed();
}

void BSlider::SetBarColor(rgb_color color) {
    fBarColor = color;
    InvalidateContent();
}

// A null colour keeps the earlier one, so the fill can be switched without restating it.
void BSlider::UseFillColor(bool useFill, const rgb_color* fill) {
    fUseFill = useFill;
    if (fill) fFillColor = *fill;
    InvalidateContent();
}

// Writes the colour only when the fill is in use; otherwise the caller's variable is left as it
// was.
bool BSlider::FillColor(rgb_color* fill) const {
    if (fill && fUseFill) *fill = fFillColor;
    return fUseFill;
}

void BSlider::SetHashMarks(hash_mark_location where) {
    fHashes = where;
    InvalidateContent();
}

void BSlider::SetHashMarkCount(int32 count) {
    // Zero or less draws no marks; the upper bound limits Draw's line array to 4000 lines.
    fHashCount = std::clamp(count, 0, 1000);
    InvalidateContent();
}

// Null counts as empty, and with both labels empty their row drops out of ContentHeight.
void BSlider::SetLimitLabels(const char* minLabel, const char* maxLabel) {
    fMinLabel = minLabel ? minLabel : "";
    fMaxLabel = maxLabel ? maxLabel : "";
    Invalidate(); // the rows may have grown
}
