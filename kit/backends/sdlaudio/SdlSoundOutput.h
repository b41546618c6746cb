// One SDL2 audio output device. SDL's audio subsystem is started on first use, once, from
// whichever thread asks first; the display backend starts video on its own.
// Closing a device takes SDL a few hundred milliseconds (it waits out its audio thread), so a
// closed output parks its paused device and the next Open with the same format takes it
// back: stopping and starting playback stays quick.
//
// Open, Resume, Pause and Close may be called from any thread but not concurrently on one
// output. The callback runs on SDL's audio thread; after Pause() or Close() returns it is
// neither running nor called again (until Resume).
#pragma once

#include <SDL2/SDL.h>

#include "media/MediaDefs.h"

namespace BPrivate {

class SdlSoundOutput {
public:
    typedef void (*Callback)(void* user, uint8* stream, size_t size);

    SdlSoundOutput() = default;
    ~SdlSoundOutput() { Close(); }
    SdlSoundOutput(const SdlSoundOutput&) = delete;
    SdlSoundOutput& operator=(const SdlSoundOutput&) = delete;

    // Float or 16-bit interleaved frames at the format's rate; SDL converts to the device.
    // On success *obtained is what the callback is asked to fill.
    status_t Open(const media_raw_audio_format& wanted, Callback callback, void* user,
                  media_raw_audio_format* obtained);
    void Resume();
    void Pause();
    void Close();

    struct Device;

private:
    Device* fDevice = nullptr;
};

} // namespace BPrivate
