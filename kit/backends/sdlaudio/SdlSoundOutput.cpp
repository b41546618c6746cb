#include "backends/sdlaudio/SdlSoundOutput.h"

#include <SDL2/SDL.h>

#include <cstring>
#include <mutex>
#include <string>
#include <utility>

#include "backends/Backends.h"

namespace BPrivate {

// An open SDL device and what its callback calls. callback and user change only while the
// device is paused; SDL's device lock, taken by every pause and resume and held around each
// callback, orders those changes with the audio thread.
struct SdlSoundOutput::Device {
    SDL_AudioDeviceID id = 0;
    SDL_AudioSpec want = {};
    Callback callback = nullptr;
    void* user = nullptr;

    static void Run(void* self, Uint8* stream, int len) {
        Device* d = static_cast<Device*>(self);
        if (len <= 0) return;
        if (d->callback)
            d->callback(d->user, stream, size_t(len));
        else
            memset(stream, 0, size_t(len));
    }
    bool Fits(const SDL_AudioSpec& w) const {
        return want.freq == w.freq && want.format == w.format && want.channels == w.channels &&
               want.samples == w.samples;
    }
};

namespace {

std::mutex gParkLock;
SdlSoundOutput::Device* gParked = nullptr;

// False with SDL's reason in *reason while no driver will start.
bool StartAudio(std::string* reason) {
    static std::mutex lock;
    static bool started = false;
    std::lock_guard<std::mutex> guard(lock);
    if (!started) started = SDL_InitSubSystem(SDL_INIT_AUDIO) == 0;
    if (!started) *reason = SDL_GetError();
    return started;
}

} // namespace

void UseSdlSoundOutput() {
    SetSoundOutputMaker(
        []() -> std::unique_ptr<SoundOutput> { return std::make_unique<SdlSoundOutput>(); });
}

status_t SdlSoundOutput::Open(const media_raw_audio_format& wanted, Callback callback, void* user,
                              media_raw_audio_format* obtained) {
    if (fDevice) return B_NOT_ALLOWED;
    fReason.clear();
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
    if (!StartAudio(&fReason)) return B_ERROR;
    size_t frameBytes = sampleBytes * wanted.channel_count;
    size_t frames = wanted.buffer_size / frameBytes;
    if (frames < 64) frames = 64;
    if (frames > 32768) frames = 32768;
    want.freq = int(wanted.frame_rate);
    want.channels = Uint8(wanted.channel_count);
    want.samples = Uint16(frames);
    want.callback = Device::Run;
    {
        std::lock_guard<std::mutex> guard(gParkLock);
        if (gParked && gParked->Fits(want)) std::swap(fDevice, gParked);
    }
    if (!fDevice) {
        fDevice = new Device;
        fDevice->want = want;
        want.userdata = fDevice;
        SDL_AudioSpec have = {};
        // No changes allowed: SDL converts whatever the device wants from exactly this.
        fDevice->id = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
        if (fDevice->id == 0) {
            fReason = SDL_GetError();
            delete fDevice;
            fDevice = nullptr;
            return B_ERROR;
        }
    }
    // Paused (new, or parked): the audio thread does not call back now.
    SDL_LockAudioDevice(fDevice->id);
    fDevice->callback = callback;
    fDevice->user = user;
    SDL_UnlockAudioDevice(fDevice->id);
    if (obtained) {
        *obtained = wanted;
        obtained->byte_order = B_MEDIA_HOST_ENDIAN;
        obtained->buffer_size = size_t(want.samples) * frameBytes;
    }
    return B_OK;
}

void SdlSoundOutput::Resume() {
    if (fDevice) SDL_PauseAudioDevice(fDevice->id, 0);
}

void SdlSoundOutput::Pause() {
    // SDL flips the pause flag under the device lock the callback runs in: once this
    // returns the callback has finished and will not be called while paused.
    if (!fDevice) return;
    SDL_PauseAudioDevice(fDevice->id, 1);
    SDL_LockAudioDevice(fDevice->id);
    SDL_UnlockAudioDevice(fDevice->id);
}

void SdlSoundOutput::Close() {
    if (!fDevice) return;
    Pause();
    SDL_LockAudioDevice(fDevice->id);
    fDevice->callback = nullptr;
    fDevice->user = nullptr;
    SDL_UnlockAudioDevice(fDevice->id);
    Device* device = fDevice;
    fDevice = nullptr;
    {
        std::lock_guard<std::mutex> guard(gParkLock);
        if (!gParked) {
            gParked = device;
            return;
        }
    }
    SDL_CloseAudioDevice(device->id); // joins the audio thread
    delete device;
}

} // namespace BPrivate
