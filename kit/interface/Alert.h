// A modal alert: a text and up to three buttons. Go() blocks the caller until a button is
// chosen and returns its index; the alert deletes itself.
// Without a display, Go() writes the text to standard error and returns 0 at once.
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

private:
    std::string fTitle, fText, fButtons[3];
    button_width fWidth;
    alert_type fType;
};

namespace BPrivate {

// Replaces what Go() does, for the command-line tools and tests: the hook gets the alert and
// returns the index of the button it chose. nullptr restores the normal behaviour.
typedef int32 (*AlertHook)(const BAlert& alert);
void SetAlertHook(AlertHook hook);

}  // namespace BPrivate
