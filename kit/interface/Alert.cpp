#include "interface/Alert.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

#include "app/Message.h"
#include "backends/Display.h"
#include "interface/Font.h"
#include "interface/Screen.h"
#include "interface/View.h"
#include "interface/Window.h"
#include "kernel/OS.h"

namespace {

std::atomic<BPrivate::AlertHook> gHook{nullptr};

constexpr float kWidth = 310, kMargin = 10, kIcon = 32, kButtonH = 24, kButtonMinW = 75;
constexpr uint32 kChosen = '_ACH';

// Breaks text into lines that fit width, at spaces and at line breaks.
std::vector<std::string> wrap(const std::string& text, const BFont& font, float width) {
    std::vector<std::string> lines;
    size_t start = 0;
    while (start <= text.size()) {
        size_t end = text.find('\n', start);
        std::string paragraph = text.substr(start, end == std::string::npos ? std::string::npos : end - start);
        std::string line;
        size_t i = 0;
        while (i < paragraph.size()) {
            size_t space = paragraph.find(' ', i);
            std::string word = paragraph.substr(i, space == std::string::npos ? std::string::npos : space - i);
            std::string candidate = line.empty() ? word : line + " " + word;
            if (!line.empty() && font.StringWidth(candidate.c_str()) > width) {
                lines.push_back(line);
                line = word;
            } else {
                line = candidate;
            }
            if (space == std::string::npos) break;
            i = space + 1;
        }
        lines.push_back(line);
        if (end == std::string::npos) break;
        start = end + 1;
    }
    return lines;
}

// A push button of the alert: raised, pressed while the mouse is held inside.
class AlertButton : public BView {
public:
    AlertButton(BRect frame, int32 index, const char* label, bool isDefault)
        : BView(frame, (std::string("button") + std::to_string(index)).c_str(), B_FOLLOW_RIGHT | B_FOLLOW_BOTTOM,
                B_WILL_DRAW | B_NAVIGABLE),
          fIndex(index), fLabel(label), fDefault(isDefault) {
        SetViewColor(216, 216, 216);
    }

    void Draw(BRect) override {
        BRect r = Bounds();
        if (fDefault) {
            SetHighColor(0, 0, 0);
            StrokeRect(r);
            r.InsetBy(1, 1);
        }
        SetHighColor(fPressed ? make_color(152, 152, 152) : make_color(255, 255, 255));
        StrokeLine(r.LeftTop(), r.RightTop());
        StrokeLine(r.LeftTop(), r.LeftBottom());
        SetHighColor(fPressed ? make_color(255, 255, 255) : make_color(120, 120, 120));
        StrokeLine(r.LeftBottom(), r.RightBottom());
        StrokeLine(r.RightTop(), r.RightBottom());
        font_height fh;
        GetFontHeight(&fh);
        float w = StringWidth(fLabel.c_str());
        SetHighColor(0, 0, 0);
        DrawString(fLabel.c_str(), BPoint((Bounds().Width() - w) / 2,
                                          (Bounds().Height() + fh.ascent - fh.descent) / 2 + 1));
    }
    void MouseDown(BPoint) override {
        fPressed = fInside = true;
        Invalidate();
    }
    void MouseMoved(BPoint where, uint32, const BMessage*) override {
        bool inside = Bounds().Contains(where);
        if (fPressed && inside != fInside) {
            fInside = inside;
            Invalidate();
        }
    }
    void MouseUp(BPoint where) override {
        bool chosen = fPressed && Bounds().Contains(where);
        fPressed = false;
        Invalidate();
        if (chosen) Choose();
    }
    void Choose() {
        BMessage m(kChosen);
        m.AddInt32("index", fIndex);
        Window()->PostMessage(&m);
    }

private:
    int32 fIndex;
    std::string fLabel;
    bool fDefault, fPressed = false, fInside = false;
};

// The panel: symbol and text; it has the focus so that Enter picks the default button.
class AlertPanel : public BView {
public:
    AlertPanel(BRect frame, alert_type type, std::vector<std::string> lines)
        : BView(frame, "alert", B_FOLLOW_ALL, B_WILL_DRAW | B_NAVIGABLE), fType(type), fLines(std::move(lines)) {
        SetViewColor(216, 216, 216);
    }

    void Draw(BRect) override {
        // Its own frame: pop-up alerts have no title bar to set them off.
        SetHighColor(120, 120, 120);
        StrokeRect(Bounds());
        DrawSymbol(BPoint(kMargin, kMargin));
        font_height fh;
        GetFontHeight(&fh);
        float line = fh.ascent + fh.descent + fh.leading + 1;
        float x = fType == B_EMPTY_ALERT ? kMargin : kMargin * 2 + kIcon;
        SetHighColor(0, 0, 0);
        for (size_t i = 0; i < fLines.size(); ++i)
            DrawString(fLines[i].c_str(), BPoint(x, kMargin + fh.ascent + line * float(i)));
    }
    void KeyDown(const char* bytes, int32 length) override {
        if (length == 1 && (bytes[0] == B_ENTER || bytes[0] == ' ')) {
            if (auto* button = dynamic_cast<AlertButton*>(Window()->FindView(fDefaultName.c_str())))
                button->Choose();
        }
    }
    std::string fDefaultName;

private:
    void DrawSymbol(BPoint at) {
        BRect box(at.x, at.y, at.x + kIcon - 1, at.y + kIcon - 1);
        switch (fType) {
        case B_WARNING_ALERT:
            SetHighColor(255, 203, 0);
            FillTriangle(BPoint(box.left + 15.5f, box.top), BPoint(box.left, box.bottom),
                         BPoint(box.right, box.bottom));
            SetHighColor(0, 0, 0);
            StrokeLine(BPoint(box.left + 15, box.top), BPoint(box.left, box.bottom));
            StrokeLine(BPoint(box.left + 16, box.top), BPoint(box.right, box.bottom));
            StrokeLine(box.LeftBottom(), box.RightBottom());
            FillRect(BRect(box.left + 14, box.top + 9, box.left + 17, box.top + 22));
            FillRect(BRect(box.left + 14, box.top + 25, box.left + 17, box.top + 28));
            break;
        case B_STOP_ALERT:
            SetHighColor(200, 0, 0);
            FillEllipse(box);
            SetHighColor(255, 255, 255);
            FillRect(BRect(box.left + 7, box.top + 14, box.right - 7, box.top + 17));
            break;
        case B_INFO_ALERT:
        case B_IDEA_ALERT:
            SetHighColor(40, 90, 200);
            FillEllipse(box);
            SetHighColor(255, 255, 255);
            FillRect(BRect(box.left + 14, box.top + 6, box.left + 17, box.top + 9));
            FillRect(BRect(box.left + 14, box.top + 12, box.left + 17, box.top + 25));
            break;
        default: break;
        }
    }
    alert_type fType;
    std::vector<std::string> fLines;
};

class AlertWindow : public BWindow {
public:
    AlertWindow(BRect frame, const char* title)
        : BWindow(frame, title, B_MODAL_WINDOW_LOOK, B_MODAL_APP_WINDOW_FEEL,
                  B_NOT_RESIZABLE | B_NOT_CLOSABLE | B_NOT_ZOOMABLE | B_NOT_MINIMIZABLE) {
        SetLockRank(B_LOCK_RANK_ALERT_WINDOW);  // locked by whichever window shows it
    }
    void MessageReceived(BMessage* m) override {
        if (m->what != kChosen) {
            BWindow::MessageReceived(m);
            return;
        }
        if (fDone.exchange(true)) return;
        fResult = m->GetInt32("index", 0);
        Hide();
        release_sem(fSem);
    }
    sem_id fSem = -1;
    std::atomic<int32> fResult{0};
    std::atomic<bool> fDone{false};
};

}  // namespace

void BPrivate::SetAlertHook(AlertHook hook) { gHook = hook; }

BAlert::BAlert(const char* title, const char* text, const char* button0, const char* button1,
               const char* button2, button_width width, alert_type type)
    : fTitle(title ? title : ""), fText(text ? text : ""), fWidth(width), fType(type) {
    const char* labels[3] = {button0, button1, button2};
    for (int i = 0; i < 3; ++i) fButtons[i] = labels[i] ? labels[i] : "";
}

const char* BAlert::ButtonLabel(int32 index) const {
    return index >= 0 && index < CountButtons() ? fButtons[index].c_str() : nullptr;
}

int32 BAlert::CountButtons() const {
    int32 n = 0;
    while (n < 3 && !fButtons[n].empty()) ++n;
    return n;
}

// Lays the alert out, shows it and waits for the choice. A window thread that waits keeps
// its own window redrawn meanwhile.
static int32 run_alert(const BAlert& alert) {
    const BFont& font = *be_plain_font;
    float textLeft = alert.Type() == B_EMPTY_ALERT ? kMargin : kMargin * 2 + kIcon;
    std::vector<std::string> lines = wrap(alert.Text(), font, kWidth - textLeft - kMargin);
    font_height fh;
    font.GetHeight(&fh);
    float lineH = fh.ascent + fh.descent + fh.leading + 1;
    float textH = lineH * float(lines.size());
    float top = std::max(alert.Type() == B_EMPTY_ALERT ? 0.0f : kIcon, textH) + kMargin * 2;
    int32 count = std::max<int32>(1, alert.CountButtons());
    std::vector<float> widths;
    float widest = kButtonMinW;
    for (int32 i = 0; i < count; ++i) {
        const char* label = alert.ButtonLabel(i) ? alert.ButtonLabel(i) : "OK";
        widths.push_back(std::max(kButtonMinW, font.StringWidth(label) + 20));
        widest = std::max(widest, widths.back());
    }
    float height = top + kButtonH + kMargin - 1;
    BRect screen = BScreen(B_MAIN_SCREEN_ID).Frame();
    BRect frame(0, 0, kWidth - 1, height);
    frame.OffsetTo(std::floor(screen.left + (screen.Width() - frame.Width()) / 2),
                   std::floor(screen.top + (screen.Height() - frame.Height()) / 2));
    auto* window = new AlertWindow(frame, alert.Title());
    window->fSem = create_sem(0, "alert");
    auto* panel = new AlertPanel(window->Bounds(), alert.Type(), lines);
    window->AddChild(panel);
    float right = kWidth - kMargin;
    for (int32 i = count - 1; i >= 0; --i) {
        float w = widths[size_t(i)];
        const char* label = alert.ButtonLabel(i) ? alert.ButtonLabel(i) : "OK";
        panel->AddChild(new AlertButton(BRect(right - w, top, right, top + kButtonH - 1), i, label, i == count - 1));
        right -= w + kMargin;
    }
    panel->fDefaultName = "button" + std::to_string(count - 1);
    window->Lock();
    panel->MakeFocus(true);
    window->Unlock();
    window->Show();

    BWindow* caller = BPrivate::window_of_this_thread();
    while (acquire_sem_etc(window->fSem, 1, B_RELATIVE_TIMEOUT, caller ? 50000 : B_INFINITE_TIMEOUT) ==
           B_TIMED_OUT) {
        if (caller) caller->UpdateIfNeeded();
    }
    int32 result = window->fResult;
    delete_sem(window->fSem);
    window->Lock();
    window->Quit();
    return result;
}

int32 BAlert::Go() {
    int32 result = 0;
    BPrivate::Display* display = BPrivate::display_if_open();
    if (BPrivate::AlertHook hook = gHook.load()) {
        result = hook(*this);
    } else if (!display || display->IsDisplayThread()) {
        // No window can be shown (or nobody would show it): say it on standard error.
        fprintf(stderr, "%s\n", fText.c_str());
    } else {
        result = run_alert(*this);
    }
    delete this;
    return result;
}
