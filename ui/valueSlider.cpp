/*
 * Shows a slider's value as formatted text and lets a double-click above the bar open a small
 * window for typing a new one. MouseDown posts the creation of that window with copies of the
 * slider's name, text and screen position. On Enter the window sends the raw text to the slider's
 * window, naming the slider; nothing here parses it or moves the slider. Each way of closing first
 * sets fDone.
 */
#include "ui/valueSlider.h"

#include <utility>

#include "app/AppDefs.h"
#include "app/Application.h"
#include "interface/ControlLook.h"
#include "interface/TextControl.h"

namespace {
const uint32 kEnter = 'vsen';
}

valueSlider::valueSlider(BRect frame, const char* name, const char* label, BMessage* message,
                         int32 minimum, int32 maximum, Format format, Parse parse)
    : BSlider(frame, name, label, message, minimum, maximum, B_BLOCK_THUMB, B_FOLLOW_NONE,
              B_WILL_DRAW),
      fFormat(std::move(format)), fParse(std::move(parse)) {}

const char* valueSlider::UpdateText() const {
    // Kept in a member because the returned pointer must outlive this call; the next call
    // overwrites it.
    fShown = fFormat ? fFormat(*this) : "";
    return fShown.c_str();
}

BRect valueSlider::ValueFrame() const {
    const BRect bar = BarFrame();
    // The right half of the row above the bar: bounds 0 to 200 wide with the bar's top at 20 give
    // (100, 0, 200, 19).
    return BRect(Bounds().left + Bounds().Width() / 2, Bounds().top, Bounds().right, bar.top - 1);
}

void valueSlider::MouseDown(BPoint where) {
    BMessage* current = Window() ? Window()->CurrentMessage() : nullptr;
    // Without a current message this counts as a single click, which opens nothing.
    const int32 clicks = current ? current->GetInt32("clicks", 1) : 1;
    if (where.y < BarFrame().top) {
        if (clicks >= 2 && IsEnabled()) {
            BRect frame = ConvertToScreen(ValueFrame());
            frame.top -= 2, frame.bottom += 4;
            // Made on the application's thread: a window's thread takes no other window's
            // lock, and making one takes its lock.
            std::string name = Name(), text = UpdateText();
            BMessenger target(Window());
            if (be_app)
                be_app->PostRequest([frame, name, text, target] {
                    (new valueEditWin(frame, name.c_str(), text.c_str(), target))->Show();
                });
        }
        return; // the label row moves nothing
    }
    BSlider::MouseDown(where);
}

valueEditWin::valueEditWin(BRect screenFrame, const char* slider, const char* text,
                           BMessenger target)
    : BWindow(screenFrame, "value", B_BORDERED_WINDOW_LOOK, B_FLOATING_APP_WINDOW_FEEL,
              B_NOT_RESIZABLE | B_NOT_CLOSABLE | B_NOT_ZOOMABLE | B_NOT_MINIMIZABLE),
      fSlider(slider), fTarget(std::move(target)) {
    // Enter invokes this message, which goes to this window by default.
    fField = new BTextControl(Bounds(), "field", nullptr, text, new BMessage(kEnter), B_FOLLOW_ALL);
    AddChild(fField);
    fField->MakeFocus(true);
    fField->Buffer().SelectAll();
}

void valueEditWin::MessageReceived(BMessage* message) {
    if (message->what != kEnter) return BWindow::MessageReceived(message);
    BMessage typed(valueSlider::kTyped);
    typed.AddString("name", fSlider.c_str());
    typed.AddString("text", fField->Text());
    fTarget.SendMessage(&typed);
    fDone = true;
    Quit();
}

void valueEditWin::DispatchMessage(BMessage* message, BHandler* handler) {
    if (message->what == B_KEY_DOWN) {
        const char* bytes = message->GetString("bytes", "");
        // Caught before the field sees it, and only when Escape is the key's sole byte.
        if (bytes[0] == B_ESCAPE && bytes[1] == 0) {
            fDone = true;
            Quit();
            return;
        }
    }
    BWindow::DispatchMessage(message, handler);
}

// A click elsewhere leaves the field as Escape does.
void valueEditWin::WindowActivated(bool active) {
    if (!active && !fDone) {
        fDone = true;
        // Posted, so the window closes after this hook has returned.
        PostMessage(B_QUIT_REQUESTED);
    }
}
