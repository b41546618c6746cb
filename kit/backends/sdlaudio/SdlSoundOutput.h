// One SDL2 audio output device. SDL's audio subsystem is started on first use, from
// whichever thread asks first, and tried again at each Open until it starts (a sound server
// may come later); the display backend starts video on its own.
// Closing a device takes SDL a few hundred milliseconds (it waits out its audio thread), so a
// closed output parks its paused device and the next Open with the same format takes it
// back: stopping and starting playback stays quick. The header names no SDL type.
#pragma once

#include "backends/SoundOutput.h"

namespace BPrivate {

class SdlSoundOutput final : public SoundOutput {
public:
    SdlSoundOutput() = default;
    ~SdlSoundOutput() override { Close(); }
    SdlSoundOutput(const SdlSoundOutput&) = delete;
    SdlSoundOutput& operator=(const SdlSoundOutput&) = delete;

    status_t Open(const media_raw_audio_format& wanted, Callback callback, void* user,
                  media_raw_audio_format* obtained) override;
    void Resume() override;
    void Pause() override;
    void Close() override;
    std::string FailureReason() const override { return fReason; }

    struct Device;

private:
    Device* fDevice = nullptr;
    std::string fReason;
};

} // namespace BPrivate
