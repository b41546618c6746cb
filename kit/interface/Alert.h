// A modal alert: a text and up to three buttons. Go() blocks the caller until a button is
// chosen and returns its index; the alert deletes itself.
// Without a display, Go() writes the text to standard error and returns 0 at once.
//
// The window is a modal dialog of the window it was started from (the document window that
// last had the keyboard when started from elsewhere), centred on it, or on the screen when
// there is none; its title is the application's name when the alert has none. The last
// button is the default and has the keyboard; Tab and Shift+Tab move it between the buttons,
// Enter and Space answer the button that has it. Escape, and the window manager's close box,
// answer the cancel button: the one given the Escape shortcut, else one labelled "Cancel",
// else the only button; without one they do nothing. While the alert waits, a window whose
// thread started it goes on redrawing (see keep_window_drawn in Window.h).
#pragma once

#include <string>

#include "support/SupportDefs.h"

enum alert_type { B_EMPTY_ALERT = 0, B_INFO_ALERT, B_IDEA_ALERT, B_WARNING_ALERT, B_STOP_ALERT };
enum button_width { B_WIDTH_AS_USUAL, B_WIDTH_FROM_WIDEST, B_WIDTH_FROM_LABEL };

class BAlert {
public:
    BAlert(const char* title, const char* text, const char* button0, const char* button1 = nullptr,
           const char* button2 = nullptr, button_width width = B_WIDTH_AS_USUAL,
           alert_type type = B_INFO_ALERT);
    virtual ~BAlert() = default;

    int32 Go();

    const char* Title() const { return fTitle.c_str(); }
    const char* Text() const { return fText.c_str(); }
    const char* ButtonLabel(int32 index) const;
    int32 CountButtons() const;
    alert_type Type() const { return fType; }
    // A key that answers a button (B_ESCAPE for the cancel button); 0 for none.
    void SetShortcut(int32 index, char key);
    char Shortcut(int32 index) const;
    // The button Escape answers, or -1.
    int32 CancelIndex() const;

private:
    std::string fTitle, fText, fButtons[3];
    char fShortcuts[3] = {0, 0, 0};
    button_width fWidth;
    alert_type fType;
};

namespace BPrivate {

// Replaces what Go() does, for the command-line tools and tests: the hook gets the alert and
// returns the index of the button it chose. nullptr restores the normal behaviour.
typedef int32 (*AlertHook)(const BAlert& alert);
void SetAlertHook(AlertHook hook);
// What a window is called when it has no title of its own: the end of the application's
// signature with a capital ("application/x-vnd.poudrelle": "Poudrelle"), else the program's
// file name.
std::string application_name();

} // namespace BPrivate
