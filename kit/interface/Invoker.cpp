/*
 * Holds a message and a target and sends the one to the other. A target is kept either as a ready
 * messenger or, while none can be made, as raw handler and looper pointers that Messenger() tries
 * again at each use.
 */
#include "interface/Invoker.h"

#include "app/Handler.h"
#include "app/Looper.h"
#include "app/Message.h"

BInvoker::BInvoker(BMessage* message, const BHandler* handler, const BLooper* looper) {
    SetMessage(message);
    SetTarget(handler, looper);
}

BInvoker::~BInvoker() = default;

status_t BInvoker::SetMessage(BMessage* message) {
    // Deletes the message held before, so the new one must be a different object.
    fMessage.reset(message);
    return B_OK;
}

uint32 BInvoker::Command() const {
    return fMessage ? fMessage->what : 0;
}

status_t BInvoker::SetTarget(const BHandler* handler, const BLooper* looper) {
    fMessenger = BMessenger();
    fHandler = nullptr;
    fLooper = nullptr;
    if (!handler && !looper) return B_OK;
    // The outcome stays inside: B_OK is returned even when the target has to be resolved later.
    status_t status = B_OK;
    BMessenger m(handler, looper, &status);
    if (status == B_OK && m.IsValid()) {
        fMessenger = m;
        return B_OK;
    }
    // Not in a looper yet: remember it and resolve when invoked.
    fHandler = handler;
    fLooper = looper;
    return B_OK;
}

status_t BInvoker::SetTarget(BMessenger messenger) {
    fHandler = nullptr;
    fLooper = nullptr;
    fMessenger = messenger;
    return B_OK;
}

BMessenger BInvoker::Messenger() const {
    // The pointers are followed here, so a remembered handler or looper must still exist.
    if (fMessenger.IsValid() || (!fHandler && !fLooper)) return fMessenger;
    return BMessenger(fHandler, fLooper);
}

status_t BInvoker::Invoke(BMessage* message) {
    return InvokeTo(message ? message : fMessage.get(), BMessenger());
}

status_t BInvoker::InvokeTo(const BMessage* message, const BMessenger& fallback) const {
    if (!message) return B_BAD_VALUE;
    BMessenger target = HasTarget() ? Messenger() : fallback;
    if (!target.IsValid()) return B_BAD_PORT_ID;
    return target.SendMessage(message);
}
