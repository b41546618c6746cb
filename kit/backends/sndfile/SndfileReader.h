// Decodes one audio file through libsndfile. Used by one thread at a time (the thread that
// uses the BMediaFile it belongs to).
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "media/MediaDefs.h"

// libsndfile's own types, named here so that only the backend's sources include it.
struct sf_private_tag;
struct SF_INFO;

namespace BPrivate {

class SndfileReader {
public:
    // Bytes per ReadFrames call.
    enum { kBufferSize = 4096 };
    // The most frames a byte of compressed audio is believed to hold.
    enum { kFramesPerByte = 8192 };

    explicit SndfileReader(const std::string& path);
    ~SndfileReader();
    SndfileReader(const SndfileReader&) = delete;
    SndfileReader& operator=(const SndfileReader&) = delete;

    status_t InitCheck() const { return fStatus; }
    media_format Encoded() const;
    media_format Decoded() const;
    // The frame count the file announces, no more than its size can hold, or −1 when it
    // does not know it (a stream cut short or with data after its last page, or a count
    // no file of this size can mean): the decoder then reads on to the end.
    int64 Frames() const;
    // At most kBufferSize bytes of whole decoded frames into buffer; *count 0 at the end.
    status_t Read(void* buffer, int64* count);

private:
    status_t fStatus = B_NO_INIT;
    sf_private_tag* fFile = nullptr;
    std::unique_ptr<SF_INFO> fInfo;
    uint32 fSampleFormat = 0;    // what Read delivers
    int64 fBytes = 0;            // the file's size
    std::vector<short> fScratch; // 8-bit samples are decoded through 16-bit ones
};

} // namespace BPrivate
