// The file formats libsndfile writes, described for the media kit: stable short names ("wav",
// "AIFF", lower case for the rest), pretty names, MIME types; the id is libsndfile's major
// format. Built once, then read-only: any thread.
#pragma once

#include <vector>

#include "media/MediaDefs.h"

namespace BPrivate {

const std::vector<media_file_format>& sndfile_file_formats();

// The libsndfile format (major | subtype) to write 16-bit samples in major, or 0 when that
// major format cannot be written with these channels and rate.
int sndfile_write_format(int32 major, int channels, int rate);

} // namespace BPrivate
