// The seam between the media kit and a sound system: one output device that asks a callback
// for its samples. The program chooses the kind of output where it starts
// (backends/Backends.h); each BSoundPlayer then makes its own.
//
// Open, Resume, Pause and Close may be called from any thread but not concurrently on one
// output. The callback runs on the sound system's thread; after Pause() or Close() returns
// it is neither running nor called again (until Resume).
#pragma once

#include <cstddef>
#include <memory>
#include <string>

#include "media/MediaDefs.h"

namespace BPrivate {

class SoundOutput {
public:
    typedef void (*Callback)(void* user, uint8* stream, size_t size);

    virtual ~SoundOutput() = default;
    // Float or 16-bit interleaved frames at the format's rate; the output converts to its
    // device. On success *obtained is what the callback is asked to fill.
    virtual status_t Open(const media_raw_audio_format& wanted, Callback callback, void* user,
                          media_raw_audio_format* obtained) = 0;
    virtual void Resume() = 0;
    virtual void Pause() = 0;
    virtual void Close() = 0;
    // Why the last Open failed, in the driver's own words; "" when it did not or says none.
    virtual std::string FailureReason() const { return ""; }
};

typedef std::unique_ptr<SoundOutput> (*SoundOutputMaker)();
void SetSoundOutputMaker(SoundOutputMaker maker);
// A new output of the chosen kind; null when the program chose none.
std::unique_ptr<SoundOutput> make_sound_output();

} // namespace BPrivate
