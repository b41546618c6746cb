// Shared by the view and window machinery only.
#pragma once

#include "support/SupportDefs.h"

namespace BPrivate {

// Bumped on every change that moves pixels between views (geometry, visibility, updates),
// so cached painters know they are stale. Any thread.
uint64 geometry_stamp();
void geometry_changed();

} // namespace BPrivate
