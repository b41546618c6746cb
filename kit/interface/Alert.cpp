#include "interface/Alert.h"

#include <atomic>
#include <cstdio>

namespace {
std::atomic<BPrivate::AlertHook> gHook{nullptr};
}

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

int32 BAlert::Go() {
    int32 result = 0;
    if (BPrivate::AlertHook hook = gHook.load()) {
        result = hook(*this);
    } else {
        fprintf(stderr, "%s\n", fText.c_str());
    }
    delete this;
    return result;
}
