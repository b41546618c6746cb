// A sound output whose device is missing until a test plugs it in: Open then fails with the
// driver's kind of reason. Plugged in, it opens and plays nothing (its callback never runs).
#pragma once

#include <atomic>
#include <memory>
#include <string>

#include "backends/SoundOutput.h"

class MissingSoundOutput final : public BPrivate::SoundOutput {
public:
    static inline std::atomic<bool> plugged{false};
    static inline const char kReason[] = "no audio device is connected";

    // Every player made from now on gets one of these.
    static void Use() {
        plugged = false;
        BPrivate::SetSoundOutputMaker([]() -> std::unique_ptr<BPrivate::SoundOutput> {
            return std::make_unique<MissingSoundOutput>();
        });
    }

    status_t Open(const media_raw_audio_format& wanted, Callback, void*,
                  media_raw_audio_format* obtained) override {
        fFailed = !plugged;
        if (fFailed) return B_ERROR;
        if (obtained) *obtained = wanted;
        return B_OK;
    }
    void Resume() override {}
    void Pause() override {}
    void Close() override {}
    std::string FailureReason() const override { return fFailed ? kReason : ""; }

private:
    bool fFailed = false;
};
