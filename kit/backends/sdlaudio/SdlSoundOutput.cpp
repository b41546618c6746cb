#include "backends/sdlaudio/SdlSoundOutput.h"

#include <mutex>

namespace BPrivate {

namespace {

bool StartAudio() {
    static std::once_flag once;
    static bool started = false;
    std::call_once(once, [] { started = SDL_InitSubSystem(SDL_INIT_AUDIO) == 0; });
    return started;
}

}  // namespace

status_t SdlSoundOutput::Open(const media_raw_audio_format& wanted, Callback callback,
                              void* user, media_raw_audio_format* obtained) {
    if (fDevice) return B_NOT_ALLOWED;
    if (!callback || wanted.channel_count < 1 || wanted.channel_count > 8 ||
        !(wanted.frame_rate >= 1.0f) || !(wanted.frame_rate <= 384000.0f))
        return B_BAD_VALUE;
    size_t sampleBytes;
    SDL_AudioSpec want = {};
    if (wanted.format == B_AUDIO_FLOAT) {
        want.format = AUDIO_F32SYS;
        sampleBytes = 4;
    } else if (wanted.format == B_AUDIO_SHORT) {
        want.format = AUDIO_S16SYS;
        sampleBytes = 2;
    } else {
        return B_MEDIA_BAD_FORMAT;
    }
    if (!StartAudio()) return B_ERROR;
    size_t frameBytes = sampleBytes * wanted.channel_count;
    size_t frames = wanted.buffer_size / frameBytes;
    if (frames < 64) frames = 64;
    if (frames > 32768) frames = 32768;
    want.freq = int(wanted.frame_rate);
    want.channels = Uint8(wanted.channel_count);
    want.samples = Uint16(frames);
    want.callback = Trampoline;
    want.userdata = this;
    fCallback = callback;
    fUser = user;
    SDL_AudioSpec have = {};
    // No changes allowed: SDL converts whatever the device wants from exactly this.
    fDevice = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    if (fDevice == 0) return B_ERROR;
    if (obtained) {
        *obtained = wanted;
        obtained->byte_order = B_MEDIA_HOST_ENDIAN;
        obtained->buffer_size = size_t(have.samples) * frameBytes;
    }
    return B_OK;
}

void SdlSoundOutput::Resume() {
    if (fDevice) SDL_PauseAudioDevice(fDevice, 0);
}

void SdlSoundOutput::Pause() {
    // SDL flips the pause flag under the device lock the callback runs in: once this
    // returns the callback has finished and will not be called while paused.
    if (!fDevice) return;
    SDL_PauseAudioDevice(fDevice, 1);
    SDL_LockAudioDevice(fDevice);
    SDL_UnlockAudioDevice(fDevice);
}

void SdlSoundOutput::Close() {
    if (!fDevice) return;
    SDL_CloseAudioDevice(fDevice);  // joins the audio thread
    fDevice = 0;
}

void SdlSoundOutput::Trampoline(void* self, Uint8* stream, int len) {
    SdlSoundOutput* out = static_cast<SdlSoundOutput*>(self);
    if (len > 0) out->fCallback(out->fUser, stream, size_t(len));
}

}  // namespace BPrivate
