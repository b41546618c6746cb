// The clipboard: named data in a message, one type a field, as the platform keeps it.
//
// Every B_MIME_TYPE field goes to the desktop's clipboard through the display, under its
// name ("text/plain" as UTF-8 text); other fields stay with this process. Data() after
// Lock reads the desktop's clipboard again: when another program (or another copy of this
// one) has put something there since this process committed, the data becomes what that
// program offers of "text/plain" and of the types named by SetReadTypes.
//
// Threads: any; Lock before Data, Clear and Commit, Unlock after. Data() may wait for
// another program (a few seconds at most without progress), so a caller holds no lock the
// display's threads take; a window reads with SendData instead, which never waits.
#pragma once

#include <mutex>
#include <string>
#include <vector>

#include "app/Message.h"

class BMessenger;

class BClipboard {
public:
    explicit BClipboard(const char* name);
    BClipboard(const BClipboard&) = delete;
    BClipboard& operator=(const BClipboard&) = delete;

    bool Lock();
    void Unlock();
    status_t Clear();
    // Offers the data's B_MIME_TYPE fields to the desktop.
    status_t Commit();
    BMessage* Data();
    // How the last read of another program's clipboard went (see Display::ReadClipboard):
    // B_OK, B_TIMED_OUT (it stopped answering) or B_INTERRUPTED (it went away meanwhile).
    status_t ReadStatus() const { return fReadStatus; }
    // The types besides "text/plain" taken from another program's clipboard, most wanted
    // first (a desktop clipboard may offer many large forms; only these are fetched).
    void SetReadTypes(std::vector<std::string> types);
    // Reads the desktop's clipboard without waiting for another program, and sends target
    // a copy of reply holding what was found: a B_MIME_TYPE field for each of types and
    // "text/plain" that the clipboard holds, and kReadStatusField (int32, as ReadStatus).
    // Any thread, with this clipboard unlocked; the reply may come before the call returns.
    status_t SendData(const BMessenger& target, const BMessage& reply,
                      std::vector<std::string> types);
    static constexpr const char* kReadStatusField = "be:clipboard_status";

private:
    void ReadDesktop();

    std::mutex fLock;
    BMessage fData;
    std::vector<std::string> fReadTypes;
    std::vector<std::string> fCommittedTypes; // the fields this process last offered
    uint64 fSerial = 0;                       // the display's serial of that offer
    bool fRead = false;                       // the desktop has been read since Lock
    status_t fReadStatus = B_OK;
};

// The system clipboard, made at first use.
BClipboard* system_clipboard();
#define be_clipboard (system_clipboard())
