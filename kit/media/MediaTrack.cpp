/*
 * Forwards track calls to the decoder or encoder shared with the file. Each constructor sets just
 * one of the two pointers, and the null one makes calls for the other direction fail with
 * B_NOT_ALLOWED, or count 0 frames. A process-wide hook can fail a chunk before it reaches the
 * encoder.
 */
#include "media/MediaTrack.h"

#include <atomic>

#include "backends/sndfile/SndfileReader.h"
#include "backends/sndfile/SndfileWriter.h"

namespace {
std::atomic<BPrivate::WriteChunkHook> gChunkHook{nullptr};
}

void BPrivate::SetWriteChunkHook(WriteChunkHook hook) {
    gChunkHook = hook;
}

BMediaTrack::BMediaTrack(std::shared_ptr<BPrivate::SndfileReader> reader)
    : fReader(std::move(reader)) {}

BMediaTrack::BMediaTrack(std::shared_ptr<BPrivate::SndfileWriter> writer)
    : fWriter(std::move(writer)) {}

BMediaTrack::~BMediaTrack() = default;

status_t BMediaTrack::EncodedFormat(media_format* format) const {
    if (!format) return B_BAD_VALUE;
    if (!fReader) return B_NOT_ALLOWED;
    *format = fReader->Encoded();
    return B_OK;
}

status_t BMediaTrack::DecodedFormat(media_format* format, uint32) {
    if (!format) return B_BAD_VALUE;
    if (!fReader) return B_NOT_ALLOWED;
    *format = fReader->Decoded();
    return B_OK;
}

int64 BMediaTrack::CountFrames() const {
    return fReader ? fReader->Frames() : 0;
}

status_t BMediaTrack::ReadFrames(void* buffer, int64* count, media_header* header) {
    if (!count) return B_BAD_VALUE;
    *count = 0;
    if (!fReader) return B_NOT_ALLOWED;
    status_t status = fReader->Read(buffer, count);
    if (header) {
        media_format f = fReader->Decoded();
        // The low nibble of the format is the sample size: stereo B_AUDIO_FLOAT (0x24) gives 4 * 2
        // = 8 bytes per frame, so 1000 frames use 8000 bytes.
        size_t frameBytes = (f.u.raw_audio.format & media_raw_audio_format::B_AUDIO_SIZE_MASK) *
                            f.u.raw_audio.channel_count;
        header->type = B_MEDIA_RAW_AUDIO;
        header->size_used = size_t(*count) * frameBytes;
        header->start_time = 0;
    }
    return status;
}

status_t BMediaTrack::WriteChunk(const void* data, size_t size, uint32) {
    if (!fWriter) return B_NOT_ALLOWED;
    if (BPrivate::WriteChunkHook hook = gChunkHook.load()) {
        status_t injected = hook(data, size);
        if (injected != B_OK) {
            // The writer is told of the failure as well, and the chunk does not reach Write.
            fWriter->Abort(injected);
            return injected;
        }
    }
    return fWriter->Write(data, size);
}
