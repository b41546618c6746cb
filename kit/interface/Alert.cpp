/*
 * Shows a modal question and hands the index of the chosen button back to the thread that asked.
 * Go() first offers the alert to an installed hook, then falls back to standard error when no
 * window can be shown, and otherwise calls run_alert, which wraps the text, sizes and places a
 * window and waits on a semaphore. The window's side turns clicks, keys and the close box into
 * calls of Choose, which stores the index before it releases that semaphore. run_alert reads the
 * index before it quits the window, and Go() deletes the alert last.
 */
#include "interface/Alert.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

#include "app/Application.h"
#include "app/Message.h"
#include "backends/Display.h"
#include "interface/Button.h"
#include "interface/ControlLook.h"
#include "interface/Font.h"
#include "interface/Screen.h"
#include "interface/View.h"
#include "interface/Window.h"
#include "kernel/OS.h"

namespace {

// Go() loads this once and calls the copy, so a hook reset by another thread in between cannot
// make it call nullptr.
std::atomic<BPrivate::AlertHook> gHook{nullptr};

// The alert is kWidth wide whatever it says; only its height grows with the text.
constexpr float kWidth = 310, kMargin = 10, kIcon = 32, kButtonH = 24, kButtonMinW = 75;
constexpr uint32 kChosen = '_ACH';

// Breaks text into lines that fit width, at spaces and at line breaks.
std::vector<std::string> wrap(const std::string& text, const BFont& font, float width) {
    std::vector<std::string> lines;
    size_t start = 0;
    // With <= a text that is empty or ends in a line break still gets its last, empty line: "a\n"
    // gives "a" and "".
    while (start <= text.size()) {
        size_t end = text.find('\n', start);
        std::string paragraph =
            text.substr(start, end == std::string::npos ? std::string::npos : end - start);
        std::string line;
        size_t i = 0;
        while (i < paragraph.size()) {
            size_t space = paragraph.find(' ', i);
            std::string word =
                paragraph.substr(i, space == std::string::npos ? std::string::npos : space - i);
            std::string candidate = line.empty() ? word : line + " " + word;
            // A line is closed only when it already holds something, so a word wider than width
            // gets a line of its own, unbroken, instead of an empty line before it.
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

// The panel: symbol and text; the buttons are its children.
class AlertPanel : public BView {
public:
    AlertPanel(BRect frame, alert_type type, std::vector<std::string> lines)
        : BView(frame, "alert", B_FOLLOW_ALL, B_WILL_DRAW), fType(type), fLines(std::move(lines)) {
        SetViewColor(BPrivate::ControlLook::kPanel);
    }

    void Draw(BRect) override {
        // Its own frame: on a bare X server the alert has no title bar to set it off.
        SetHighColor(120, 120, 120);
        StrokeRect(Bounds());
        DrawSymbol(BPoint(kMargin, kMargin));
        font_height fh;
        GetFontHeight(&fh);
        // Must stay the formula run_alert uses for lineH: the window's height is reckoned from
        // that one, and taller lines here would run into the buttons.
        float line = fh.ascent + fh.descent + fh.leading + 1;
        // Text starts at 10 without a symbol and at 10 * 2 + 32 = 52 beside one; run_alert wraps
        // to the width this leaves.
        float x = fType == B_EMPTY_ALERT ? kMargin : kMargin * 2 + kIcon;
        SetHighColor(0, 0, 0);
        for (size_t i = 0; i < fLines.size(); ++i)
            DrawString(fLines[i].c_str(), BPoint(x, kMargin + fh.ascent + line * float(i)));
    }

private:
    void DrawSymbol(BPoint at) {
        BRect box(at.x, at.y, at.x + kIcon - 1, at.y + kIcon - 1);
        switch (fType) {
        case B_WARNING_ALERT:
            SetHighColor(255, 203, 0);
            FillTriangle(BPoint(box.left + 15.5f, box.top), BPoint(box.left, box.bottom),
                         BPoint(box.right, box.bottom));
            SetHighColor(0, 0, 0);
            // A box 32 pixels wide has no middle column, so the two sides start from columns 15
            // and 16, and the mark between them covers 14 to 17.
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
        default:
            break;
        }
    }
    alert_type fType;
    std::vector<std::string> fLines;
};

// Reduces everything the user can do to one index: button messages, keys and the close box all end
// in Choose. run_alert fills in the public fields before Show(), because from then on an answer
// may need them.
class AlertWindow : public BWindow {
public:
    AlertWindow(BRect frame, const char* title, int32 cancel)
        : BWindow(frame, title, B_MODAL_WINDOW_LOOK, B_MODAL_APP_WINDOW_FEEL,
                  B_NOT_RESIZABLE | B_NOT_ZOOMABLE | B_NOT_MINIMIZABLE | B_DIALOG_WINDOW_ |
                      (cancel < 0 ? uint32(B_NOT_CLOSABLE) : 0u)),
          fCancel(cancel) {
        SetLockRank(B_LOCK_RANK_ALERT_WINDOW); // locked by whichever window shows it
    }

    void DispatchMessage(BMessage* m, BHandler* handler) override {
        // A key that AnswerKey takes goes no further; others, such as Tab, get the normal
        // dispatch.
        if (m->what == B_KEY_DOWN && handler == this && AnswerKey(m)) return;
        BWindow::DispatchMessage(m, handler);
        // The default frame follows the keyboard, so it always shows what Enter answers.
        if (m->what == B_KEY_DOWN || m->what == B_MOUSE_DOWN) {
            // Looked up after the dispatch, which may have moved the focus. When no button has it,
            // the default frame stays where it was.
            if (auto* focus = dynamic_cast<BButton*>(CurrentFocus()))
                for (BButton* b : fButtons)
                    b->MakeDefault(b == focus);
        }
    }
    bool QuitRequested() override { // the close box
        // Refusing to close leaves the window alive for run_alert, which still has to read fResult
        // and quits the window itself.
        Choose(fCancel);
        return false;
    }
    void MessageReceived(BMessage* m) override {
        if (m->what == kChosen)
            Choose(m->GetInt32("index", 0));
        else
            BWindow::MessageReceived(m);
    }

    std::vector<BButton*> fButtons; // by index
    char fKeys[3] = {0, 0, 0};
    sem_id fSem = -1;
    // Written by Choose and read by the thread waiting in run_alert, hence atomic.
    std::atomic<int32> fResult{0};

private:
    // Enter, Escape and the buttons' own keys, wherever the keyboard is in the alert.
    bool AnswerKey(BMessage* m) {
        const char* bytes = m->GetString("bytes", "");
        // Only single-byte keys can answer. Longer characters, and keys held with Command or
        // Option, are left to the normal dispatch.
        if (!bytes[0] || bytes[1] || (m->GetInt32("modifiers", 0) & (B_COMMAND_KEY | B_OPTION_KEY)))
            return false;
        if (bytes[0] == B_ESCAPE) {
            // The key counts as taken even when fCancel is -1 and Choose ignores it.
            Choose(fCancel);
            return true;
        }
        if (bytes[0] == B_ENTER) {
            // The last button, which run_alert made the default, answers when no button has the
            // focus.
            int32 chosen = int32(fButtons.size()) - 1;
            for (size_t i = 0; i < fButtons.size(); ++i)
                if (fButtons[i]->IsFocus()) chosen = int32(i);
            Choose(chosen);
            return true;
        }
        for (size_t i = 0; i < fButtons.size() && i < 3; ++i) {
            // A key of 0 means no shortcut. The match is exact, so 'y' does not answer a button
            // whose key is 'Y'.
            if (fKeys[i] && fKeys[i] == bytes[0]) {
                Choose(int32(i));
                return true;
            }
        }
        return false;
    }
    void Choose(int32 index) {
        // Only the first valid answer counts: fDone keeps a later key or click from changing
        // fResult or releasing the semaphore twice. Index -1 comes from an alert without a cancel
        // button.
        if (index < 0 || index >= int32(fButtons.size()) || fDone) return;
        fDone = true;
        // Stored before the release, since the waiting thread reads it on waking. The release
        // comes last because run_alert then deletes the semaphore and quits the window.
        fResult = index;
        Hide();
        release_sem(fSem);
    }
    int32 fCancel;
    bool fDone = false;
};

// Where the alert goes: over the window it belongs to, else in the middle of the screen;
// never off the screen.
BRect place(BRect frame, const BRect* over) {
    BRect screen = BScreen(B_MAIN_SCREEN_ID).Frame();
    BRect around = over ? *over : screen;
    // Rounded down to whole pixels. A frame of Width() 309 over a window from 900 to 1099 gets 900
    // + (199 - 309) / 2 = 845.
    float left = std::floor(around.left + (around.Width() - frame.Width()) / 2);
    float top = std::floor(around.top + (around.Height() - frame.Height()) / 2);
    // On a screen from 0 to 1023 that 845 is pulled back to 1023 - 309 = 714. The outer max wins
    // when the frame is larger than the screen, so its top left corner stays visible.
    left = std::max(screen.left, std::min(left, screen.right - frame.Width()));
    top = std::max(screen.top, std::min(top, screen.bottom - frame.Height()));
    frame.OffsetTo(left, top);
    return frame;
}

} // namespace

void BPrivate::SetAlertHook(AlertHook hook) {
    gHook = hook;
}

BAlert::BAlert(const char* title, const char* text, const char* button0, const char* button1,
               const char* button2, button_width width, alert_type type)
    : fTitle(title ? title : ""), fText(text ? text : ""), fWidth(width), fType(type) {
    const char* labels[3] = {button0, button1, button2};
    // A null label becomes an empty one, which CountButtons takes as the end of the row.
    for (int i = 0; i < 3; ++i)
        fButtons[i] = labels[i] ? labels[i] : "";
}

const char* BAlert::ButtonLabel(int32 index) const {
    return index >= 0 && index < CountButtons() ? fButtons[index].c_str() : nullptr;
}

int32 BAlert::CountButtons() const {
    // Counting stops at the first empty label: "Yes", nullptr, "Help" is one button, and "Help" is
    // not shown.
    int32 n = 0;
    while (n < 3 && !fButtons[n].empty())
        ++n;
    return n;
}

void BAlert::SetShortcut(int32 index, char key) {
    if (index >= 0 && index < 3) fShortcuts[index] = key;
}

char BAlert::Shortcut(int32 index) const {
    return index >= 0 && index < 3 ? fShortcuts[index] : 0;
}

int32 BAlert::CancelIndex() const {
    int32 count = CountButtons();
    // Only counted buttons are searched, so a shortcut set for index 2 of a two-button alert has
    // no effect.
    for (int32 i = 0; i < count; ++i)
        if (fShortcuts[i] == B_ESCAPE) return i;
    for (int32 i = 0; i < count; ++i)
        if (fButtons[i] == "Cancel") return i;
    // Without labels this is 0 too, the index of the "OK" button that run_alert then supplies.
    return count <= 1 ? 0 : -1;
}

std::string BPrivate::application_name() {
    std::string signature = be_app ? be_app->Signature() : "";
    size_t dot = signature.find_last_of("./");
    std::string name = dot == std::string::npos ? signature : signature.substr(dot + 1);
    // Reached without an application, or with a signature that is empty or ends in a dot or slash.
    if (name.empty()) name = program_invocation_short_name;
    if (!name.empty() && name[0] >= 'a' && name[0] <= 'z') name[0] = char(name[0] - 'a' + 'A');
    return name;
}

// Lays the alert out, shows it and waits for the choice. A window thread that waits keeps
// its own window redrawn meanwhile.
static int32 run_alert(const BAlert& alert) {
    const BFont& font = *be_plain_font;
    float textLeft = alert.Type() == B_EMPTY_ALERT ? kMargin : kMargin * 2 + kIcon;
    // The text gets 310 - 52 - 10 = 248 pixels beside a symbol and 290 without one.
    std::vector<std::string> lines = wrap(alert.Text(), font, kWidth - textLeft - kMargin);
    font_height fh;
    font.GetHeight(&fh);
    float lineH = fh.ascent + fh.descent + fh.leading + 1;
    float textH = lineH * float(lines.size());
    // The buttons start below the taller of symbol and text, with a margin above and below it: one
    // short line beside a symbol gives 32 + 20 = 52.
    float top = std::max(alert.Type() == B_EMPTY_ALERT ? 0.0f : kIcon, textH) + kMargin * 2;
    int32 count = std::max<int32>(1, alert.CountButtons());
    std::vector<float> widths;
    for (int32 i = 0; i < count; ++i) {
        const char* label = alert.ButtonLabel(i) ? alert.ButtonLabel(i) : "OK";
        widths.push_back(std::max(kButtonMinW, font.StringWidth(label) + 20));
    }
    float height = top + kButtonH + kMargin - 1;

    // Over the window whose thread asks (it is locked, dispatching), else over the document
    // window.
    BWindow* caller = BPrivate::window_of_this_thread();
    BRect over;
    bool hasOver = false;
    int32 parent = 0;
    if (caller && caller->IsLocked() && !caller->IsHidden() && !caller->IsFloating()) {
        over = caller->Frame();
        hasOver = true;
        // Only a calling window becomes the native parent. Over a document window parent stays 0
        // and SetParent is skipped.
        parent = BPrivate::native_window(caller);
    } else {
        hasOver = BPrivate::document_window(nullptr, &over);
    }
    BRect frame = place(BRect(0, 0, kWidth - 1, height), hasOver ? &over : nullptr);
    std::string title = *alert.Title() ? alert.Title() : BPrivate::application_name();
    auto* window = new AlertWindow(frame, title.c_str(), alert.CancelIndex());
    if (parent) BPrivate::display()->SetParent(BPrivate::native_window(window), parent);
    // Starts at 0, so the wait below blocks until Choose releases it.
    window->fSem = create_sem(0, "alert");
    auto* panel = new AlertPanel(window->Bounds(), alert.Type(), lines);
    window->AddChild(panel);
    // Buttons are placed from the right edge inwards, the last one first. With two of width 75,
    // the last spans 225 to 300 and the one before it 140 to 215.
    float right = kWidth - kMargin;
    window->fButtons.resize(size_t(count));
    for (int32 i = count - 1; i >= 0; --i) {
        float w = widths[size_t(i)];
        const char* label = alert.ButtonLabel(i) ? alert.ButtonLabel(i) : "OK";
        auto* chosen = new BMessage(kChosen);
        chosen->AddInt32("index", i);
        auto* button = new BButton(BRect(right - w, top, right, top + kButtonH - 1),
                                   ("button" + std::to_string(i)).c_str(), label, chosen,
                                   B_FOLLOW_RIGHT | B_FOLLOW_BOTTOM);
        window->fButtons[size_t(i)] = button;
        if (i < 3) window->fKeys[i] = alert.Shortcut(i);
        right -= w + kMargin;
    }
    // Added left to right, so Tab goes that way.
    for (BButton* button : window->fButtons)
        panel->AddChild(button);
    window->Lock();
    // Done before Show(), so the first key already finds a button with the focus.
    window->fButtons.back()->MakeDefault(true);
    window->fButtons.back()->MakeFocus(true);
    window->Unlock();
    window->Show();

    // With a calling window the wait times out every 20000 microseconds to redraw it; otherwise it
    // has no limit.
    while (acquire_sem_etc(window->fSem, 1, B_RELATIVE_TIMEOUT,
                           caller ? 20000 : B_INFINITE_TIMEOUT) == B_TIMED_OUT) {
        if (caller) BPrivate::keep_window_drawn(caller);
    }
    // Read before Quit(), after which the window must not be touched. Quit() is called with the
    // window locked.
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
    // The alert must therefore come from new, and the caller must not use it after Go().
    delete this;
    return result;
}
