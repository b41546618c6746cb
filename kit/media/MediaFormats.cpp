/*
 * Walks the writable file formats by index, over the sndfile backend's list or one set in its
 * place.
 */
#include "media/MediaFormats.h"

#include <atomic>

#include "backends/sndfile/SndfileFormats.h"

namespace {
// Only the pointer is kept, so the list must outlive its use here.
std::atomic<const std::vector<media_file_format>*> gOverride{nullptr};
}

void BPrivate::SetFileFormatsOverride(const std::vector<media_file_format>* formats) {
    gOverride = formats;
}

status_t get_next_file_format(int32* cookie, media_file_format* format) {
    if (!cookie || !format) return B_BAD_VALUE;
    const std::vector<media_file_format>* formats = gOverride.load();
    if (!formats) formats = &BPrivate::sndfile_file_formats();
    // With two formats, cookies 0 and 1 succeed; 2 fails and stays 2.
    if (*cookie < 0 || size_t(*cookie) >= formats->size()) return B_BAD_INDEX;
    *format = (*formats)[size_t(*cookie)];
    ++*cookie;
    return B_OK;
}
