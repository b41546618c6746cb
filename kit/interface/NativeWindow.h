// A window as the display backends see it: a handle, never the class. Any thread.
#pragma once

#include "support/SupportDefs.h"

class BWindow;

namespace BPrivate {

// The native window of a window on the display, or 0.
int32 native_window(const BWindow* window);
// The window whose looper has this token, or null when it is gone or is no window.
BWindow* window_for_token(int32 looperToken);

} // namespace BPrivate
