// One track of a BMediaFile: decoded frames out of a file being read, raw chunks into a file
// being written. Used on the thread that uses its file.
#pragma once

#include <memory>

#include "media/MediaDefs.h"

namespace BPrivate {
class SndfileReader;
class SndfileWriter;
} // namespace BPrivate

class BMediaTrack {
public:
    ~BMediaTrack();

    // Raw audio when samples are stored as they are (PCM of any container, lossless
    // codecs), encoded audio otherwise.
    status_t EncodedFormat(media_format* format) const;
    // What ReadFrames delivers: raw, interleaved, host byte order, at the stored resolution
    // (16-bit for lossy and companded codecs). The format passed in is replaced.
    status_t DecodedFormat(media_format* format, uint32 flags = 0);
    // The frames the file announces; −1 when it cannot tell (read on to the end).
    int64 CountFrames() const;
    // Up to buffer_size bytes of whole frames; *count is 0 at the end and after an error.
    status_t ReadFrames(void* buffer, int64* count, media_header* header = nullptr);

    // Appends interleaved frames in the track's format. Writes are gathered, so a failure
    // (full disk) is returned by this chunk or a later one, and always by CloseFile.
    status_t WriteChunk(const void* data, size_t size, uint32 flags = 0);

private:
    friend class BMediaFile;
    explicit BMediaTrack(std::shared_ptr<BPrivate::SndfileReader> reader);
    explicit BMediaTrack(std::shared_ptr<BPrivate::SndfileWriter> writer);

    std::shared_ptr<BPrivate::SndfileReader> fReader;
    std::shared_ptr<BPrivate::SndfileWriter> fWriter;
};

namespace BPrivate {

// Sees every WriteChunk before it is written; a status other than B_OK fails the chunk with
// that status. For tests; nullptr removes it. Set while no file is being written.
typedef status_t (*WriteChunkHook)(const void* data, size_t size);
void SetWriteChunkHook(WriteChunkHook hook);

} // namespace BPrivate
