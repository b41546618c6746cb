// Something that receives messages; it belongs to at most one looper, whose thread calls
// MessageReceived with the looper locked.
#pragma once

#include <string>

#include "support/SupportDefs.h"

class BLooper;
class BMessage;

class BHandler {
public:
    explicit BHandler(const char* name = nullptr);
    virtual ~BHandler();
    BHandler(const BHandler&) = delete;
    BHandler& operator=(const BHandler&) = delete;

    virtual void MessageReceived(BMessage* message);

    BLooper* Looper() const { return fLooper; }
    const char* Name() const { return fName.c_str(); }
    void SetName(const char* name) { fName = name ? name : ""; }
    BHandler* NextHandler() const { return fNextHandler; }
    void SetNextHandler(BHandler* handler) { fNextHandler = handler; }

    // True while a handler with this token exists: lets messengers outlive their targets.
    int32 Token() const { return fToken; }
    static bool IsValid(int32 token);

private:
    friend class BLooper;
    std::string fName;
    BLooper* fLooper = nullptr;
    BHandler* fNextHandler = nullptr;
    int32 fToken;
};
