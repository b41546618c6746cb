/*
 * Shows the attributes of the selected grain, or of the model grain when none is selected, on
 * sliders and a check box, and writes back what the user changes there. DataToSliders copies from
 * the attached table to the controls and remembers their readings in fShown. Each control message
 * goes the other way: the controls are read into Attributes and stored in the table, while for a
 * group of grains EditGroup applies only what differs from fShown. Stretch and Extend post their
 * work to the application instead. Edits of the pattern are wrapped in a granApp::Gesture, and the
 * main window is told afterwards.
 */
#include "ui/attribsWin.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <tuple>

#include "app/granApp.h"
#include "app/granSettings.h"
#include "app/utils.h"
#include "audio/soundWave.h"
#include "interface/Button.h"
#include "interface/CheckBox.h"
#include "interface/Slider.h"
#include "interface/StringView.h"
#include "synthesis/grainGroup.h"
#include "synthesis/history.h"
#include "synthesis/table.h"
#include "ui/colors.h"
#include "ui/granWin.h"
#include "ui/valueSlider.h"

namespace {

// 9600 cents are eight octaves, so the slider spans speeds from 1/256 to 256.
constexpr int32 kTuneRange = 9600;                               // cents either way
// Spread, the lowest button, ends at 410, which leaves 10 below it in the taller window, just as
// Extend's 350 does in 360.
constexpr float kWidth = 131, kHeight = 360, kGroupHeight = 420; // the window's bounds

// What the sliders show and take in the user's units. A typed number may carry its unit
// ("250 ms", "-700 cents", "L 30 %"); a number alone is in the unit shown.
struct Units {
    // format turns the slider's state into text. parse does the reverse, and returns false without
    // touching the value when the text holds no usable number.
    valueSlider::Format format;
    valueSlider::Parse parse;
};

// A slider whose own label says its value (the length's "12 s"): the raw value shown beside
// the label while the thumb moves would be a stray number there.
class labelledSlider : public BSlider {
public:
    using BSlider::BSlider;
    const char* UpdateText() const override { return nullptr; }
};

// Builds a slider and hands it to the panel; the pointer returned is for further setup, such as a
// first position. With units the value can be typed, without them the slider is a plain labelled
// one.
BSlider* AddSlider(BView* panel, BRect frame, const char* name, const char* label, int32 minimum,
                   int32 maximum, rgb_color bar, int32 hashMarks, const char* minLabel,
                   const char* maxLabel, const rgb_color* fill, const Units* units = nullptr) {
    BSlider* slider;
    if (units)
        slider = new valueSlider(frame, name, label, new BMessage(MSG_SLIDER_CHANGED), minimum,
                                 maximum, units->format, units->parse);
    else
        slider = new labelledSlider(frame, name, label, new BMessage(MSG_SLIDER_CHANGED), minimum,
                                    maximum, B_BLOCK_THUMB, B_FOLLOW_NONE, B_WILL_DRAW);
    // A moving thumb sends MSG_SLIDER_MOVED and its release MSG_SLIDER_CHANGED; MessageReceived
    // ends a history step on the second only.
    slider->SetModificationMessage(new BMessage(MSG_SLIDER_MOVED));
    slider->SetBarColor(bar);
    slider->SetHashMarks(B_HASH_MARKS_BOTTOM);
    slider->SetHashMarkCount(hashMarks);
    // maxLabel counts only when minLabel is given.
    if (minLabel) slider->SetLimitLabels(minLabel, maxLabel);
    if (fill) slider->UseFillColor(true, fill);
    panel->AddChild(slider);
    return slider;
}

// A sound's length in seconds. Read without the sound's lock, so a selection notice never
// waits for a render that holds it.
float SecondsOf(soundWave* sound) {
    // Divided as floats, so a sample rate of 0 gives infinity or NaN, which SpeedFactor filters
    // out, and not an integer division by zero.
    return float(sound->Length()) / float(sound->SampleRate());
}

// srcSec / dstSec: a grain of ratio r reads r times this many source seconds per
// destination second. 1 when either sound has no usable length.
float SpeedFactor() {
    // With a 2 s source and a 4 s destination the factor is 0.5: a grain of ratio 2 then plays at
    // its natural speed.
    granApp* app = granApp::Current();
    if (!app) return 1;
    float k = SecondsOf(app->GetSource()) / SecondsOf(app->GetDestination());
    // An empty source gives 0, an empty destination infinity, and two empty sounds NaN; each of
    // them becomes 1.
    return std::isfinite(k) && k > 0 ? k : 1;
}

// The transposition of a speed, in whole cents toward zero, within the slider's range.
int32 CentsOf(float speed) {
    // The sign is dropped here because the Reverse box carries it. A speed of 0 has a logarithm of
    // minus infinity and ends at the lower limit.
    double cents = 1200 * std::log(std::fabs(double(speed))) / std::log(2.0);
    // NaN fails both comparisons below and would reach the integer cast, which is undefined for
    // it.
    if (std::isnan(cents)) return 0;
    if (cents <= -kTuneRange) return -kTuneRange;
    if (cents >= kTuneRange) return kTuneRange;
    return int32(cents);
}

// Clamped before the cast, since converting a float outside 0 to 255 to uint8 is undefined.
// Fractions are cut: 127.5 gives 127.
uint8 Channel(float value) {
    return uint8(std::fmin(std::fmax(value, 0.0f), 255.0f));
}

// Reads the number at the start of the text and ignores what follows, which is how a unit may be
// typed: "250 ms" gives 250. Text without a leading number fails, and so do the "inf" and "nan"
// that strtod accepts.
bool numberIn(const std::string& text, double* number) {
    const char* start = text.c_str();
    while (*start == ' ')
        start++;
    char* end = nullptr;
    *number = std::strtod(start, &end);
    return end != start && std::isfinite(*number);
}

// The value of a slider of limits lo..hi at a position.
int32 valueAt(int32 lo, int32 hi, double position) {
    // Positions outside 0 to 1 land on the nearer limit. For 1..10000 a position of 0.25 gives 1 +
    // 2500 = 2501.
    return lo + int32(std::lround(std::clamp(position, 0.0, 1.0) * double(hi - lo)));
}

// The thumb's 0 to 1 stands for a volume of 10 to 100 %: the middle shows "55 %", and a typed 55
// gives (0.55 - 0.1) / 0.9 = 0.5, the middle again.
const Units kVolume = {[](const valueSlider& s) {
                           return std::to_string(std::lround((s.Position() * 0.9f + 0.1f) * 100)) +
                                  " %";
                       },
                       [](const std::string& text, int32* value) {
                           double percent;
                           if (!numberIn(text, &percent)) return false;
                           *value = valueAt(0, 1000, (percent / 100 - 0.1) / 0.9);
                           return true;
                       }};

// Pan as the share away from the centre: "L 30 %", "C", "R 100 %".
const Units kPan = {[](const valueSlider& s) {
                        // A position of 0.35 is 30 hundredths of the way from the centre to the
                        // left end: (0.35 - 0.5) * 200 = -30, shown as "L 30 %".
                        const long off = std::lround((s.Position() - 0.5f) * 200);
                        if (off == 0) return std::string("C");
                        return std::string(off < 0 ? "L " : "R ") + std::to_string(std::labs(off)) +
                               " %";
                    },
                    [](const std::string& typed, int32* value) {
                        std::string text = typed;
                        // The side's letter is looked for in the first character, so leading
                        // spaces must go first.
                        while (!text.empty() && text[0] == ' ')
                            text.erase(0, 1);
                        double side = 1, share = 0;
                        const char first = text.empty() ? 0 : char(std::toupper(text[0]));
                        if (first == 'C') {
                            *value = valueAt(0, 1000, 0.5);
                            return true;
                        }
                        // Without a letter the sign chooses the side: 30 is to the right, and -30
                        // gives 0.5 - 30 / 200 = 0.35, to the left.
                        if (first == 'L' || first == 'R') {
                            side = first == 'L' ? -1 : 1;
                            text.erase(0, 1);
                        }
                        if (!numberIn(text, &share)) return false;
                        *value = valueAt(0, 1000, 0.5 + side * share / 200);
                        return true;
                    }};

// The slider holds a share of the rendered sound, so the same position reads differently as that
// sound's length changes: 0.25 is 1000 ms of 4 s.
const Units kDuration = {
    [](const valueSlider& s) {
        return std::to_string(std::lround(s.Position() *
                                          SecondsOf(granApp::Current()->GetDestination()) * 1000)) +
               " ms";
    },
    [](const std::string& text, int32* value) {
        double ms;
        if (!numberIn(text, &ms)) return false;
        const float seconds = SecondsOf(granApp::Current()->GetDestination());
        // Written as a negation so that NaN is refused along with 0, before the division below.
        if (!(seconds > 0)) return false;
        *value = valueAt(1, 10000, ms / 1000 / seconds);
        return true;
    }};

// The slider's value is already in cents, so no position is involved. Clamping comes before
// rounding, which keeps the result within int32.
const Units kTune = {
    [](const valueSlider& s) { return std::to_string(s.Value()) + " cents"; },
    [](const std::string& text, int32* value) {
        double cents;
        if (!numberIn(text, &cents)) return false;
        *value = int32(std::lround(std::clamp(cents, double(-kTuneRange), double(kTuneRange))));
        return true;
    }};

// What each control does, for its tooltip; the two buttons share a name and differ in label.
std::string ToolTipOf(BView* view) {
    if (!view || !view->Name()) return "";
    const std::string name = view->Name();
    if (name == "Tim") return "Grain duration (double-click the value to type one)";
    if (name == "Tra") return "Grain transposition in cents (double-click the value to type one)";
    if (name == "Pan") return "Grain pan (double-click the value to type one)";
    if (name == "Vol") return "Grain volume (double-click the value to type one)";
    if (name == "X") return "Play the grain backwards";
    if (name == "Dur") return "Length of the rendered sound";
    if (auto* button = dynamic_cast<BButton*>(view)) {
        if (std::strcmp(button->Label(), "Stretch") == 0)
            return "New length, the grains stretched with it";
        if (std::strcmp(button->Label(), "Extend") == 0)
            return "New length, the grains kept at their times";
    }
    // Reached by the views not matched above, the Align and Spread buttons among them.
    return "";
}

} // namespace

attribsView::attribsView(BRect frame)
    : BView(frame, "MyDearToolbar", B_FOLLOW_LEFT | B_FOLLOW_TOP, B_WILL_DRAW) {
    SetViewColor(kFaceColor);
    const rgb_color timeFill = {64, 64, 64, 255}, tuneFill = {0, 80, 96, 255},
                    lengthFill = {0, 96, 64, 255};
    // The names given here are the keys by which Slider(), Zone(), Reverse() and ToolTipOf find
    // the controls, so they must change together.
    AddSlider(this, BRect(10, 10, 120, 255), "Tim", "Duration", 1, 10000, kFaceColor, 10, "0%",
              "100%", &timeFill, &kDuration);
    AddSlider(this, BRect(10, 60, 120, 255), "Tra", "Tune", -kTuneRange, kTuneRange, kFaceColor, 9,
              nullptr, nullptr, &tuneFill, &kTune);
    AddChild(new BStringView(BRect(10, 95, 120, 110), "Zone", "0 tons",
                             B_FOLLOW_LEFT | B_FOLLOW_TOP, B_WILL_DRAW));
    AddSlider(this, BRect(10, 120, 120, 275), "Pan", "Pan", 0, 1000, make_color(128, 0, 128), 10,
              "Left", "Right", nullptr, &kPan)
        ->SetPosition(0.5f);
    AddSlider(this, BRect(10, 170, 120, 275), "Vol", "Volume", 0, 1000, make_color(0, 0, 0), 10,
              "10%", "100%", nullptr, &kVolume)
        ->SetPosition(1);
    // The box sends the message of a slider's release, so a click is handled as a finished change.
    AddChild(new BCheckBox(BRect(10, 220, 120, 250), "X", "Reverse",
                           new BMessage(MSG_SLIDER_CHANGED), B_FOLLOW_NONE, B_WILL_DRAW));
    // This value does not enter the grain's attributes; it reaches the sound through Stretch or
    // Extend. SetColorBars keeps the label in step with the thumb.
    AddSlider(this, BRect(10, 250, 120, 290), "Dur", "1 s", 1, 60, kFaceColor, 10, "1 s", "1 min",
              &lengthFill);
    // Both buttons are named "Go"; their messages tell them apart.
    AddChild(new BButton(BRect(10, 300, 120, 320), "Go", "Stretch", new BMessage(MSG_STRETCH),
                         B_FOLLOW_LEFT | B_FOLLOW_TOP, B_WILL_DRAW | B_NAVIGABLE));
    AddChild(new BButton(BRect(10, 330, 120, 350), "Go", "Extend", new BMessage(MSG_EXTEND),
                         B_FOLLOW_LEFT | B_FOLLOW_TOP, B_WILL_DRAW | B_NAVIGABLE));
    // Below the others, for a group only: the window grows to show them.
    for (auto [top, name, label, what] :
         {std::tuple{360.f, "Align", "Align start", MSG_ALIGN_START},
          std::tuple{390.f, "Spread", "Spread in time", MSG_SPREAD}}) {
        auto* button = new BButton(BRect(10, top, 120, top + 20), name, label, new BMessage(what),
                                   B_FOLLOW_LEFT | B_FOLLOW_TOP, B_WILL_DRAW | B_NAVIGABLE);
        AddChild(button);
        // Hidden until ShowGroupButtons is told of a group.
        button->Hide();
    }
}

attribsView::~attribsView() = default;

// The frame has to span kWidth by kHeight (151 - 20 = 131, 560 - 200 = 360), the size
// ShowGroupButtons goes back to when a group ends.
attribsWin::attribsWin()
    : BWindow(BRect(20, 200, 151, 560), "Properties", B_FLOATING_WINDOW,
              B_NOT_RESIZABLE | B_WILL_ACCEPT_FIRST_CLICK | B_NOT_ZOOMABLE | B_AVOID_FOCUS |
                  B_NOT_MINIMIZABLE),
      tips(this, [](BView* view) { return ToolTipOf(view); }) {
    panel = new attribsView(Bounds());
    AddChild(panel);
}

attribsWin::~attribsWin() = default;

// Closing is refused: the application is asked to hide the window, and returning false keeps the
// object alive with its controls and attached table.
bool attribsWin::QuitRequested() {
    BMessage hide(MSG_TOGGLE_PROPERTIES);
    hide.AddBool(kHideOnly, true);
    be_app->PostMessage(&hide);
    return false;
}

// The cast is unchecked and callers use the result at once, so the name must be one that
// attribsView gave to a slider.
BSlider* attribsWin::Slider(const char* name) const {
    return static_cast<BSlider*>(FindView(name));
}
BCheckBox* attribsWin::Reverse() const {
    return static_cast<BCheckBox*>(FindView("X"));
}
BStringView* attribsWin::Zone() const {
    return static_cast<BStringView*>(FindView("Zone"));
}

// Keeps the pointer only; the controls show the new table at the next DataToSliders. With null,
// DataToSliders and SlidersToData do nothing.
void attribsWin::SetAttachedTable(table* t) {
    attachedTable = t;
}

// Copies what is to be shown while the table is locked, and sets the controls after the lock is
// released, so drawing does not hold up other users of the table.
void attribsWin::DataToSliders() {
    if (!attachedTable) return;
    float k = SpeedFactor(); // before the table's lock: it takes the sounds' locks
    Attributes g;
    bool ratioDefined = true, group = false;
    {
        table::Locker lock(attachedTable);
        // Only one grain against several matters here, so counting up to 2 is enough.
        group = grainGroup::CountUpTo(*attachedTable, 2) > 1;
        grainNode* selected = attachedTable->Selection();
        // The notice derived it already; derived again on a copy, as the end points may have
        // moved since, and for whether it has a slope.
        grainNode shown = selected ? *selected : *attachedTable->Modele();
        if (selected) ratioDefined = table::Derive(&shown);
        g = {shown.volume, shown.pan, shown.duration, shown.ratio};
    }
    // The inverse of AttributesOf, 1.111111 being 1 / 0.9: a volume of 0.55 goes to position 0.5.
    Slider("Vol")->SetPosition((g.volume - 0.1f) * 1.111111f);
    Slider("Pan")->SetPosition(g.pan);
    Slider("Tim")->SetPosition(g.duration);
    Reverse()->SetValue(g.ratio < 0 ? 1 : 0);
    // A grain without a slope has no transposition and shows 0 cents. The model grain's ratio is
    // stored, not derived, so it counts as defined.
    Slider("Tra")->SetValue(ratioDefined ? CentsOf(k * g.ratio) : 0);
    SetColorBars();
    // Read back from the controls because they round to whole steps: an untouched control then
    // compares equal in EditGroup.
    fShown = ReadShown();
    ShowGroupButtons(group);
}

attribsWin::Shown attribsWin::ReadShown() {
    return {Slider("Vol")->Value(), Slider("Pan")->Value(), Slider("Tim")->Value(),
            Slider("Tra")->Value(), Reverse()->Value()};
}

void attribsWin::ShowGroupButtons(bool group) {
    // Hide() and Show() nest in a BView, so a repeated Hide() would need as many Show() calls to
    // undo. Returning when nothing changed keeps them paired.
    if (group == fGroup) return;
    fGroup = group;
    for (const char* name : {"Align", "Spread"}) {
        BView* button = FindView(name);
        if (group)
            button->Show();
        else
            button->Hide();
    }
    ResizeTo(kWidth, group ? kGroupHeight : kHeight);
    // The panel follows the window's left and top edges only, so it does not grow with the window
    // and is resized by itself.
    panel->ResizeTo(kWidth, group ? kGroupHeight : kHeight);
}

// Applies to the whole group what the user changed, measured on the selected grain, so the grains
// keep their differences. The caller must hold the table's lock. Controls that still read as in
// fShown are skipped, which spares the group the rounding of their values.
void attribsWin::EditGroup() {
    grainNode* selected = attachedTable->Selection();
    if (!selected) return;
    table& t = *attachedTable;
    const Shown now = ReadShown();
    if (now.volume != fShown.volume)
        grainGroup::AddVolume(t, Slider("Vol")->Position() * 0.9f + 0.1f - selected->volume);
    if (now.pan != fShown.pan) grainGroup::AddPan(t, Slider("Pan")->Position() - selected->pan);
    // Durations are scaled, not shifted: a selected grain of 0.2 with the slider at 0.3 makes each
    // grain 1.5 times as long. A length of 0 has no such factor and is left alone.
    const float length = selected->destEnd - selected->destStart;
    if (now.duration != fShown.duration && length > 0)
        grainGroup::ScaleDuration(t, Slider("Tim")->Position() / length);
    // Only the difference in cents counts, so SpeedFactor is not needed: 1200 cents up doubles the
    // speed whatever the sounds' lengths.
    if (now.tune != fShown.tune)
        grainGroup::ScaleSpeed(t, std::pow(2.0f, float(now.tune - fShown.tune) / 1200.0f));
    if (now.reverse != fShown.reverse) grainGroup::Reverse(t);
    table::Derive(selected);
    // The next message must measure from here. In a drag through 100 and then 200 cents, each
    // message adds 100; measured from the start they would add up to 300.
    fShown = now;
}

// Takes plain values out of the views, so that SetDestinationLength can hand them to another
// thread.
attribsWin::Controls attribsWin::ReadControls() const {
    return {Slider("Vol")->Position(), Slider("Pan")->Position(), Slider("Tim")->Position(),
            Slider("Tra")->Value(), Reverse()->Value() == 1};
}

attribsWin::Attributes attribsWin::AttributesOf(const Controls& c) {
    Attributes a;
    a.volume = c.volume * 0.9f + 0.1f;
    a.pan = c.pan;
    a.duration = c.duration;
    // The inverse of CentsOf(k * ratio) in DataToSliders: 1200 cents with a factor of 0.5 gives a
    // ratio of 2 / 0.5 = 4.
    a.ratio = std::pow(2.0f, float(c.tune) / 1200.0f) / SpeedFactor();
    if (c.reverse) a.ratio = -a.ratio;
    return a;
}

// Writes to the selected grain, or to the model grain when there is none, and returns whether a
// grain of the pattern changed. The caller must hold the table's lock.
bool attribsWin::Store(table* t, const Attributes& a) {
    grainNode* selected = t->Selection();
    grainNode* g = selected ? selected : t->Modele();
    g->volume = a.volume;
    g->pan = a.pan;
    g->duration = a.duration;
    g->ratio = a.ratio;
    if (selected) {
        // The start point stays and the end follows. From a destination of 0.25 and a source of
        // 0.75, a duration of 0.5 at ratio -1 ends at 0.75 and 0.25.
        g->destEnd = g->destStart + g->duration;
        g->srcEnd = g->srcStart + g->duration * g->ratio;
    }
    return selected != nullptr;
}

// Stores the controls without a history step or a redraw, unlike a slider's message. The
// attributes are worked out before locking because SpeedFactor consults the sounds.
void attribsWin::SlidersToData() {
    if (!attachedTable) return;
    Attributes a = AttributesOf(ReadControls());
    table::Locker lock(attachedTable);
    Store(attachedTable, a);
}

void attribsWin::SetColorBars() {
    BSlider* pan = Slider("Pan");
    BSlider* volume = Slider("Vol");
    float p = pan->Position(), v = volume->Position();
    rgb_color panColor;
    // Red grows toward the right, blue toward the left and green with the distance from the
    // centre: a pan of 0.75 gives red 191, green 63 and blue 64.
    panColor.red = Channel(p * 255);
    panColor.blue = uint8(255 - panColor.red);
    panColor.green = Channel(std::fabs(p - 0.5f) * 255);
    panColor.alpha = 255;
    pan->SetBarColor(panColor);
    // The rectangle is larger than the slider, so the whole of it is drawn again in the new
    // colour.
    pan->Draw(BRect(0, 0, 1000, 1000));

    // Toward the face as the volume goes down.
    auto fade = [v](uint8 c, uint8 face) { return Channel(v * float(c) + (1 - v) * float(face)); };
    volume->SetBarColor(make_color(fade(panColor.red, kFaceColor.red),
                                   fade(panColor.green, kFaceColor.green),
                                   fade(panColor.blue, kFaceColor.blue)));
    volume->Draw(BRect(0, 0, 1000, 1000));

    BSlider* length = Slider("Dur");
    length->SetLabel((std::to_string(length->Value()) + " s").c_str());
    // Integer division cuts toward zero: 250 cents read as 2 half-tones and -50 as 0. The text is
    // set only when it differs, which spares a redraw at each step of a drag.
    std::string zone = std::to_string(Slider("Tra")->Value() / 100) + " half-tones";
    if (zone != Zone()->Text()) Zone()->SetText(zone.c_str());
}

void attribsWin::SetDestinationLength(bool keepTimes) {
    granApp* app = granApp::Current();
    if (!app || !attachedTable) return;
    table* t = attachedTable;
    // The controls are read now, in the window, and travel with the request by value. The table
    // goes as a pointer and must still exist when the request runs.
    Controls c = ReadControls();
    int32 seconds = Slider("Dur")->Value();
    app->PostRequest([t, c, seconds, keepTimes] { ResizeDestination(t, c, seconds, keepTimes); });
}

// Both change the model grain's ratio, Extend the grains' times too; the sound's new length
// is not part of the pattern, so undoing leaves it.
void attribsWin::ResizeDestination(table* t, const Controls& c, int32 seconds, bool keepTimes) {
    granApp* app = granApp::Current();
    if (!app) return;
    // Opened before anything changes, so the model grain and the grains' times fall into one step.
    granApp::Gesture step(app, keepTimes ? historyStep::kExtend : historyStep::kStretch);
    soundWave* destination = app->GetDestination();
    float k = 1;
    // Must be taken before Set replaces the old length. From 2 s to 4 s it is 0.5: a grain at 0.5
    // of the old sound moves to 0.25 of the new one, still at 1 s.
    if (keepTimes) k = SecondsOf(destination) / float(seconds);
    // A length that cannot be had leaves the sound and the grains as they were.
    if (!destination->Set(long(seconds) * kDestinationRate, kDestinationRate, false)) return;
    Attributes a = AttributesOf(c); // the ratio now against the new length
    {
        table::Locker lock(t);
        // With nothing selected, Store writes to the model grain; otherwise the selected grain
        // would be overwritten.
        t->DeSelect();
        Store(t, a);
        if (keepTimes) {
            for (grainNode* g = t->Root(); g; g = g->next) {
                g->destStart *= k;
                g->destEnd *= k;
            }
        }
    }
    app->PostToMainWindow([](granWin* w) { w->UpdateAll(); });
}

void attribsWin::MessageReceived(BMessage* message) {
    switch (message->what) {
    case MSG_SLIDER_MOVED:
    case MSG_SLIDER_CHANGED: {
        // Comes before the test for a table, so colours and labels follow the thumbs even when
        // none is attached.
        SetColorBars();
        if (!attachedTable) break;
        Attributes a = AttributesOf(ReadControls());
        const bool moving = message->what == MSG_SLIDER_MOVED;
        // What a drag changed on its way is recorded at its release as the same step.
        if (!moving && granApp::Current())
            granApp::Current()->History().Note(historyStep::kProperties);
        bool selected;
        {
            // Sliders make a step at their release, and the box at each click.
            granApp::Gesture step(moving ? nullptr : granApp::Current(), historyStep::kProperties);
            // Declared after the gesture, so it is destroyed first: the table is unlocked by the
            // time the step ends.
            table::Locker lock(attachedTable);
            // fGroup dates from the last DataToSliders, so the selection is checked again under
            // the lock.
            if (fGroup && attachedTable->Selection()) {
                EditGroup();
                selected = true;
            } else {
                selected = Store(attachedTable, a);
                // As the next selection notice will find them: a step ends on what undo
                // brings back, and that notice must then change nothing.
                if (selected) table::Derive(attachedTable->Selection());
            }
        }
        // A change of the model grain alone shows nowhere else.
        granApp* app = granApp::Current();
        if (selected && app) app->PostToMainWindow([](granWin* w) { w->UpdateTable(); });
        if (selected && app) app->PatternChanged();
        break;
    }
    case valueSlider::kTyped: {
        // A typed value is applied as a release of its slider: one step of the history.
        auto* slider = dynamic_cast<valueSlider*>(FindView(message->GetString("name", "")));
        int32 value;
        // Text that cannot be read leaves the slider and the grain as they were.
        if (!slider || !slider->ParseTyped(message->GetString("text", ""), &value)) break;
        slider->SetValue(value);
        BMessage released(MSG_SLIDER_CHANGED);
        MessageReceived(&released);
        break;
    }
    case MSG_STRETCH:
    case MSG_EXTEND:
        SetDestinationLength(message->what == MSG_EXTEND);
        break;
    case MSG_ALIGN_START:
    case MSG_SPREAD: {
        if (!attachedTable) break;
        const bool align = message->what == MSG_ALIGN_START;
        {
            granApp::Gesture step(granApp::Current(),
                                  align ? historyStep::kAlignStart : historyStep::kSpread);
            if (align)
                grainGroup::AlignStart(*attachedTable);
            else
                grainGroup::SpreadInTime(*attachedTable);
        }
        // The inner block has closed the step by now, so the main window is told of a finished
        // change.
        granApp* app = granApp::Current();
        if (app) app->PostToMainWindow([](granWin* w) { w->UpdateTable(); });
        if (app) app->PatternChanged();
        break;
    }
    default:
        BWindow::MessageReceived(message);
        break;
    }
}

void attribsWin::DispatchMessage(BMessage* message, BHandler* handler) {
    // The tooltips see each message first, and one they take goes no further. The play key comes
    // next, ahead of the controls, and the rest is dispatched as usual.
    if (tips.Dispatched(message)) return;
    if (!granApp::PlayKey(this, message)) BWindow::DispatchMessage(message, handler);
}

// Runs at each move of the window; Frame() gives its place on the screen together with its size.
void attribsWin::FrameMoved(BPoint) {
    if (auto* app = granApp::Current()) app->Settings().SetFrame("properties", Frame());
}
