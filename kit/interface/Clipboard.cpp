#include "interface/Clipboard.h"

#include "backends/Display.h"
#include "support/TypeConstants.h"

namespace {
const char kText[] = "text/plain";
}

BClipboard::BClipboard(const char*) {}

bool BClipboard::Lock() {
    fLock.lock();
    BPrivate::Display* display = BPrivate::display_if_open();
    if (!display) return true;
    std::string text = display->ClipboardText(false);
    if (text != fCommitted) {
        fData.MakeEmpty();
        if (!text.empty()) fData.AddData(kText, B_MIME_TYPE, text.data(), ssize_t(text.size()));
        fCommitted = text;
    }
    return true;
}

void BClipboard::Unlock() {
    fLock.unlock();
}

status_t BClipboard::Clear() {
    fData.MakeEmpty();
    return B_OK;
}

status_t BClipboard::Commit() {
    const void* data = nullptr;
    ssize_t size = 0;
    std::string text;
    if (fData.FindData(kText, B_MIME_TYPE, &data, &size) == B_OK && size > 0)
        text.assign(static_cast<const char*>(data), size_t(size));
    if (BPrivate::Display* display = BPrivate::display_if_open())
        display->SetClipboardText(text, false);
    fCommitted = text;
    return B_OK;
}

BClipboard* system_clipboard() {
    static BClipboard clipboard("system");
    return &clipboard;
}
