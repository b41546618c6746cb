// Addresses a handler or looper by token, so a message to one that has gone away is
// dropped (B_BAD_PORT_ID) and never delivered to freed memory. Any thread may use one.
#pragma once

#include "support/SupportDefs.h"

class BHandler;
class BLooper;
class BMessage;

class BMessenger {
public:
    BMessenger() = default;
    BMessenger(const BHandler* handler, const BLooper* looper = nullptr,
               status_t* result = nullptr);

    bool IsValid() const;
    status_t SendMessage(uint32 what) const;
    status_t SendMessage(const BMessage* message, BHandler* replyTo = nullptr) const;
    BLooper* Target(BLooper** looper) const; // may be gone by the time it is used
    bool IsTargetLocal() const { return true; }
    bool operator==(const BMessenger& o) const {
        return fLooper == o.fLooper && fHandler == o.fHandler;
    }

private:
    int32 fLooper = 0;  // token of the looper
    int32 fHandler = 0; // token of the handler, 0 for the looper's preferred handler
};
