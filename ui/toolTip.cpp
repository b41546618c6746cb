/*
 * Turns a window's mouse and key messages into a delayed tip. hoverTips remembers the view under
 * the pointer and starts a one-shot timer, whose message returns through Dispatched and has the
 * application show the text. Leaving the view, a press or a key drops both timer and tip.
 */
#include "ui/toolTip.h"

#include <utility>

#include "app/AppDefs.h"
#include "app/Messenger.h"
#include "app/granApp.h"
#include "interface/StringView.h"

namespace {
const uint32 kTipTimer = 'TIPT';
const float kPad = 4;
} // namespace

toolTipWin::toolTipWin()
    : BWindow(BRect(0, 0, 40, 16), "tooltip", B_BORDERED_WINDOW_LOOK, B_FLOATING_ALL_WINDOW_FEEL,
              B_NOT_RESIZABLE | B_NOT_CLOSABLE | B_NOT_ZOOMABLE | B_NOT_MINIMIZABLE |
                  B_AVOID_FOCUS) {
    auto* back = new BView(Bounds(), "tip", B_FOLLOW_ALL, B_WILL_DRAW);
    back->SetViewColor(255, 255, 225);
    AddChild(back);
    fText = new BStringView(Bounds().InsetByCopy(kPad, 1), "text", "", B_FOLLOW_ALL);
    fText->SetViewColor(255, 255, 225);
    back->AddChild(fText);
}

void toolTipWin::ShowTip(const char* text, BPoint screen) {
    Lock();
    fText->SetText(text);
    // A text 60 wide gives 70: the label, inset by 4 on each side, follows the resize and keeps
    // 62.
    ResizeTo(fText->StringWidth(text) + 2 * kPad + 2, 17);
    MoveTo(screen);
    // Show and Hide calls are counted in a BWindow, so each is made only when it changes the
    // state.
    if (IsHidden()) Show();
    Unlock();
}

void toolTipWin::HideTip() {
    Lock();
    if (!IsHidden()) Hide();
    Unlock();
}

const char* toolTipWin::Text() const {
    return fText->Text();
}

hoverTips::hoverTips(BWindow* window, std::function<std::string(BView*)> textOf)
    : fWindow(window), fTextOf(std::move(textOf)) {}

void hoverTips::Hide() {
    fTimer.reset();
    if (fShown)
        if (auto* app = granApp::Current()) app->HideToolTip();
    fShown = false;
}

bool hoverTips::Dispatched(BMessage* message) {
    switch (message->what) {
    case kTipTimer: {
        fTimer.reset();
        const std::string text = fOver ? fTextOf(fOver) : "";
        auto* app = granApp::Current();
        // The message is used up even when nothing is shown, as with a button held down.
        if (text.empty() || !app || fWindow->PointerButtons() != 0) return true;
        app->ShowToolTip(text,
                         fWindow->ConvertToScreen(fWindow->PointerPosition()) + BPoint(8, 20));
        fShown = true;
        return true;
    }
    case B_MOUSE_MOVED: {
        BPoint where;
        if (message->FindPoint("where", &where) != B_OK) return false;
        BView* under = fWindow->FindView(where);
        if (under == fOver && fShown) return false; // moving on the control keeps the tip
        if (under != fOver) Hide();
        fOver = under;
        // Until the tip shows, each move restarts the wait: moves at 0 and 400 ms bring it at 1000
        // ms.
        fTimer.reset();
        if (under && !fTextOf(under).empty()) {
            BMessage tick(kTipTimer);
            fTimer = std::make_unique<BMessageRunner>(BMessenger(fWindow), &tick, kDelay, 1);
        }
        return false;
    }
    case B_MOUSE_EXITED_:
    case B_MOUSE_DOWN:
    case B_KEY_DOWN:
        Hide();
        // A press or key keeps fOver, so the next move there starts a new wait.
        if (message->what == B_MOUSE_EXITED_) fOver = nullptr;
        return false;
    default:
        return false;
    }
}
