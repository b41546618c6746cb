/*
 * Turns a handler or looper into a pair of tokens and posts messages to that pair, so sending
 * needs no pointer to the target. The constructor reads the tokens once; both forms of SendMessage
 * end in PostToToken, and Target looks the looper up afresh under the registry lock.
 */
#include "app/Messenger.h"

#include "app/Looper.h"
#include "app/Registry.h"

BMessenger::BMessenger(const BHandler* handler, const BLooper* looper, status_t* result) {
    status_t status = B_OK;
    if (handler) {
        BLooper* owner = handler->Looper();
        if (!owner) {
            // A handler that belongs to no looper leaves both tokens 0, and SendMessage then
            // answers B_BAD_PORT_ID.
            status = B_BAD_VALUE;
        } else {
            fLooper = owner->Token();
            fHandler = handler == owner ? 0 : handler->Token();
        }
    } else if (looper) {
        fLooper = looper->Token();
    } else {
        status = B_BAD_VALUE;
    }
    if (result) *result = status;
}

bool BMessenger::IsValid() const {
    return fLooper != 0 && BHandler::IsValid(fLooper);
}

status_t BMessenger::SendMessage(uint32 what) const {
    BMessage message(what);
    return SendMessage(&message);
}

status_t BMessenger::SendMessage(const BMessage* message, BHandler* replyTo) const {
    if (!message) return B_BAD_VALUE;
    if (!fLooper) return B_BAD_PORT_ID;
    if (!replyTo) return BLooper::PostToToken(fLooper, fHandler, *message, false);
    // The message is the caller's and const, so the return address goes on a copy.
    BMessage copy(*message);
    copy.SetReturnAddress(BMessenger(replyTo));
    return BLooper::PostToToken(fLooper, fHandler, copy, false);
}

BLooper* BMessenger::Target(BLooper** looper) const {
    std::lock_guard<std::mutex> registry(BPrivate::registry_lock());
    BLooper* l = dynamic_cast<BLooper*>(BPrivate::handler_for_token(fLooper));
    if (looper) *looper = l;
    return l;
}
