#include "media/SoundPlayer.h"

#include <atomic>
#include <cstdio>
#include <cstring>

#include "backends/sdlaudio/SdlSoundOutput.h"

struct BSoundPlayer::Flags {
    std::atomic<bool> hasData{false};
    std::atomic<bool> running{false};
};

BSoundPlayer::BSoundPlayer(const media_raw_audio_format* format, const char* name,
                           BufferPlayerFunc playFunc, EventNotifierFunc, void* cookie)
    : fPlay(playFunc), fCookie(cookie), fFlags(std::make_unique<Flags>()) {
    snprintf(fName, sizeof fName, "%s", name ? name : "sound_player");
    if (!format) {
        fStatus = B_BAD_VALUE;
        return;
    }
    fOutput = std::make_unique<BPrivate::SdlSoundOutput>();
    fStatus = fOutput->Open(*format, Fill, this, &fFormat);
    if (fStatus != B_OK) fFormat = *format;
}

BSoundPlayer::~BSoundPlayer() {
    Stop(true, true);
    if (fOutput) fOutput->Close();
}

status_t BSoundPlayer::Start() {
    if (fStatus != B_OK) return fStatus;
    fFlags->running = true;
    fOutput->Resume();
    return B_OK;
}

void BSoundPlayer::Stop(bool, bool) {
    // Always waits: the owner frees what the fill function reads right after.
    fFlags->running = false;
    if (fOutput) fOutput->Pause();
}

bool BSoundPlayer::HasData() const {
    return fFlags->hasData;
}

void BSoundPlayer::SetHasData(bool hasData) {
    fFlags->hasData = hasData;
}

void BSoundPlayer::Fill(void* self, uint8* stream, size_t size) {
    BSoundPlayer* player = static_cast<BSoundPlayer*>(self);
    memset(stream, 0, size);
    if (!player->fFlags->running.load(std::memory_order_acquire) ||
        !player->fFlags->hasData.load(std::memory_order_acquire) || !player->fPlay)
        return;
    player->fPlay(player->fCookie, stream, size, player->fFormat);
}
