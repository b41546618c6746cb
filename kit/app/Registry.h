// The table of live handlers by token. Private to the app kit.
#pragma once

#include <mutex>

#include "support/SupportDefs.h"

class BHandler;

namespace BPrivate {

std::mutex& registry_lock();
int32 register_handler(BHandler* handler);
void unregister_handler(int32 token);
BHandler* handler_for_token(int32 token); // call with registry_lock held

} // namespace BPrivate
