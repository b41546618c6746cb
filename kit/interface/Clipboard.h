// The clipboard: named data in a message, one type a field, as the platform keeps it.
//
// What goes to the desktop is the "text/plain" field (UTF-8), through the display's
// clipboard; the display seam carries text only, so the other fields stay with this
// process. Locking reads the desktop's clipboard again: when another program (or another
// copy of this one) has put a text there since this process committed, the data becomes
// that text alone.
//
// Threads: any; Lock before Data, Clear and Commit, Unlock after. Reading the desktop's
// clipboard may wait for the display's thread, so a caller holds no lock that thread takes.
#pragma once

#include <mutex>
#include <string>

#include "app/Message.h"

class BClipboard {
public:
    explicit BClipboard(const char* name);
    BClipboard(const BClipboard&) = delete;
    BClipboard& operator=(const BClipboard&) = delete;

    bool Lock();
    void Unlock();
    status_t Clear();
    // Offers the data: its "text/plain" field to the desktop.
    status_t Commit();
    BMessage* Data() { return &fData; }

private:
    std::mutex fLock;
    BMessage fData;
    std::string fCommitted; // the text this process last gave the desktop
};

// The system clipboard, made at first use.
BClipboard* system_clipboard();
#define be_clipboard (system_clipboard())
