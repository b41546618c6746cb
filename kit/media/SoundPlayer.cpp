/*
 * Connects a caller's fill function to a sound output built by a replaceable, process-wide maker.
 * The constructor opens that output with Fill as its callback and keeps a failure as a status and
 * a reason. The output then pulls sound through Fill, where two atomic flags decide whether the
 * call reaches the caller's function.
 */
#include "media/SoundPlayer.h"

#include <atomic>
#include <cstdio>
#include <cstring>

#include "backends/SoundOutput.h"

namespace {

std::atomic<BPrivate::SoundOutputMaker> gMaker{nullptr};

} // namespace

void BPrivate::SetSoundOutputMaker(SoundOutputMaker maker) {
    gMaker = maker;
}

std::unique_ptr<BPrivate::SoundOutput> BPrivate::make_sound_output() {
    // Loaded once, so the pointer tested is the pointer called even if another thread changes the
    // maker in between.
    SoundOutputMaker maker = gMaker.load();
    return maker ? maker() : nullptr;
}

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
    fOutput = BPrivate::make_sound_output();
    // A program that chose no sound output has no device to play on.
    fStatus = fOutput ? fOutput->Open(*format, Fill, this, &fFormat) : B_NO_INIT;
    // After a failed open, Format() reports the format that was asked for.
    if (fStatus != B_OK) fFormat = *format;
    if (!fOutput)
        fReason = "this program has no sound output";
    else if (fStatus != B_OK)
        fReason = fOutput->FailureReason();
    if (fStatus != B_OK && fReason.empty()) fReason = "the sound output cannot be opened";
}

BSoundPlayer::~BSoundPlayer() {
    Stop(true, true);
    if (fOutput) fOutput->Close();
}

status_t BSoundPlayer::Start() {
    if (fStatus != B_OK) return fStatus;
    // Set before Resume, or the first callback could still see false and skip the fill function.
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
    // Zeroed first, so an early return or a partial fill leaves no stale bytes in the buffer.
    memset(stream, 0, size);
    if (!player->fFlags->running.load(std::memory_order_acquire) ||
        !player->fFlags->hasData.load(std::memory_order_acquire) || !player->fPlay)
        return;
    player->fPlay(player->fCookie, stream, size, player->fFormat);
}
