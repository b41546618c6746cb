// The file formats the media writers can create.
#pragma once

#include <vector>

#include "media/MediaDefs.h"

// Start with *cookie = 0; B_OK and the next writable format, in the same order on every
// pass; B_BAD_INDEX after the last. Any thread.
status_t get_next_file_format(int32* cookie, media_file_format* format);

namespace BPrivate {

// Replaces the list get_next_file_format walks (for tests); nullptr restores the writers'
// own. Call while no other thread enumerates.
void SetFileFormatsOverride(const std::vector<media_file_format>* formats);

} // namespace BPrivate
