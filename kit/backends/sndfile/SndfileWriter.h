// Encodes one audio file through libsndfile into a temporary file next to the target,
// renamed over the target by Close() only when everything was written. A stream target (a
// FIFO, a device, standard output) cannot seek back to finish a header: the file is made in
// memory and sent whole by Close(). Used by one thread at a time.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "media/MediaDefs.h"
#include "storage/AtomicFile.h"

// libsndfile's file type, named here so that only the backend's sources include it.
struct sf_private_tag;

namespace BPrivate {

struct SndfileMemory;

class SndfileWriter {
public:
    SndfileWriter(const entry_ref& target, int32 majorFormat);
    ~SndfileWriter(); // an unclosed file is discarded
    SndfileWriter(const SndfileWriter&) = delete;
    SndfileWriter& operator=(const SndfileWriter&) = delete;

    status_t InitCheck() const { return fStatus; }
    // The track: 16-bit signed interleaved frames in either byte order.
    status_t Open(const media_raw_audio_format& format);
    status_t SetCopyright(const char* text);
    status_t CommitHeader();
    status_t Write(const void* data, size_t size);
    // Spoils the file: Close() then discards it and returns status.
    void Abort(status_t status) { Fail(status); }
    // Completes the file and puts it in place; B_OK only if every step succeeded.
    status_t Close();

private:
    status_t Fail(status_t status);
    bool ReadsBack() const;
    status_t Deliver();          // the finished file to its target
    status_t Flush();            // the gathered samples to the file
    status_t WriteError() const; // why libsndfile's last write fell short

    enum { kPendingSamples = 32768 };

    status_t fStatus = B_NO_INIT;
    int32 fMajor;
    std::unique_ptr<AtomicFile> fTemp;
    std::unique_ptr<SndfileMemory> fMemory; // the file, for a stream target
    sf_private_tag* fFile = nullptr;
    int fChannels = 0;
    bool fSwap = false;
    bool fVerify = false; // the frame count can be read back from the header
    int64 fFramesWritten = 0;
    std::vector<short> fPending;
    bool fClosed = false;
};

} // namespace BPrivate
