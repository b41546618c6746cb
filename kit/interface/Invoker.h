// Something that sends a message to a target when it is used: controls and menu items.
// The message is the invoker's own; each Invoke sends a copy.
//
// Threads: an invoker belongs to whoever owns it (a control's window, a menu's window).
// SetMessage/SetTarget need that owner's lock; Invoke may be called from the owner's
// thread and sends without waiting for anyone.
#pragma once

#include <memory>

#include "app/Messenger.h"
#include "support/SupportDefs.h"

class BHandler;
class BLooper;
class BMessage;

class BInvoker {
public:
    BInvoker() = default;
    BInvoker(BMessage* message, const BHandler* handler, const BLooper* looper = nullptr);
    virtual ~BInvoker();
    BInvoker(const BInvoker&) = delete;
    BInvoker& operator=(const BInvoker&) = delete;

    // Takes the message (nullptr: none, Invoke then sends nothing).
    virtual status_t SetMessage(BMessage* message);
    BMessage* Message() const { return fMessage.get(); }
    uint32 Command() const;

    // A handler that is not yet in a looper is reached once it is.
    virtual status_t SetTarget(const BHandler* handler, const BLooper* looper = nullptr);
    virtual status_t SetTarget(BMessenger messenger);
    bool IsTargetLocal() const { return true; }
    BMessenger Messenger() const;
    bool HasTarget() const { return fHandler || fLooper || fMessenger.IsValid(); }

    // Sends a copy of message (of the invoker's own when null) to the target.
    virtual status_t Invoke(BMessage* message = nullptr);

protected:
    // Sends a copy of message to the target, or to fallback when no target was set.
    status_t InvokeTo(const BMessage* message, const BMessenger& fallback) const;

private:
    std::unique_ptr<BMessage> fMessage;
    BMessenger fMessenger;
    const BHandler* fHandler = nullptr; // resolved at Invoke while it had no looper
    const BLooper* fLooper = nullptr;
};
