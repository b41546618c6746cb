/*
 * Gives each handler a number in a table under one global lock, so that messengers and loopers can
 * refer to it by token and find out that it has gone instead of following a dangling pointer.
 */
#include "app/Handler.h"

#include <unordered_map>

#include "app/Looper.h"
#include "app/Message.h"
#include "app/Registry.h"

namespace {

std::unordered_map<int32, BHandler*>& handlers() {
    static std::unordered_map<int32, BHandler*> table;
    return table;
}
int32 gNextToken = 1;

} // namespace

std::mutex& BPrivate::registry_lock() {
    static std::mutex lock;
    return lock;
}

int32 BPrivate::register_handler(BHandler* handler) {
    std::lock_guard<std::mutex> lock(registry_lock());
    int32 token = gNextToken++;
    handlers()[token] = handler;
    return token;
}

void BPrivate::unregister_handler(int32 token) {
    std::lock_guard<std::mutex> lock(registry_lock());
    handlers().erase(token);
}

BHandler* BPrivate::handler_for_token(int32 token) {
    // Takes no lock itself: the caller must already hold registry_lock, which is not recursive.
    auto it = handlers().find(token);
    return it == handlers().end() ? nullptr : it->second;
}

BHandler::BHandler(const char* name)
    : fName(name ? name : ""), fToken(BPrivate::register_handler(this)) {}

BHandler::~BHandler() {
    BPrivate::unregister_handler(fToken);
    // A looper is its own fLooper and has nothing to be removed from.
    if (fLooper && fLooper != this) fLooper->RemoveHandler(this);
}

void BHandler::MessageReceived(BMessage* message) {
    if (fNextHandler && fNextHandler != this) fNextHandler->MessageReceived(message);
}

bool BHandler::IsValid(int32 token) {
    std::lock_guard<std::mutex> lock(BPrivate::registry_lock());
    return BPrivate::handler_for_token(token) != nullptr;
}
