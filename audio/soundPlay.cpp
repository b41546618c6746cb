#include "audio/soundPlay.h"

#include <cmath>
#include <new>

#include "audio/soundWave.h"
#include "media/SoundPlayer.h"

static_assert(sizeof(std::atomic<float>) == 4 && std::atomic<float>::is_always_lock_free,
              "the play buffer is read and written as plain 32-bit floats");

namespace {
const float kScale = 1.0f / 32768.0f; // exact: a power of two
}

soundPlay::soundPlay() = default;

soundPlay::~soundPlay() {
    Stop();
}

void soundPlay::Convert(std::atomic<float>* to, const soundWave* wave, int32 frames, bool mono) {
    const int16* left = wave->SampleL();
    const int16* right = mono ? left : wave->SampleR();
    for (int32 i = 0; i < frames; ++i) {
        to[2 * i].store(float(right[i]) * kScale, std::memory_order_relaxed);
        to[2 * i + 1].store(float(left[i]) * kScale, std::memory_order_relaxed);
    }
}

void soundPlay::Play(soundWave* w, float start) {
    std::lock_guard<std::mutex> guard(lock);
    if (playing || !w) return;

    w->pas_touche();
    int32 frames = w->Length();
    std::atomic<float>* buffer =
        frames > 0 ? new (std::nothrow) std::atomic<float>[2 * size_t(frames)] : nullptr;
    if (!buffer) {
        w->touche();
        return;
    }
    Convert(buffer, w, frames, w->IsMono());
    media_raw_audio_format format = {};
    format.frame_rate = float(w->SampleRate());
    format.channel_count = 2;
    format.format = B_AUDIO_FLOAT;
    format.byte_order = B_MEDIA_HOST_ENDIAN;
    format.buffer_size = 32768;
    w->touche();

    // A start outside [0, 1) would put the cursor outside the copy.
    int32 s = 0;
    if (std::isfinite(start) && start > 0) {
        double at = std::floor(double(frames) * double(start));
        s = at >= double(frames) ? frames - 1 : int32(at);
    }
    samples = buffer;
    wave = w;
    waveLength = frames;
    cursor.current = cursor.loopStart = samples + 2 * size_t(s);
    cursor.currentFrame = cursor.loopFrame = s;
    cursor.endFrame = frames;

    player = new BSoundPlayer(&format, "wave_player", BufferProc, nullptr, &cursor);
    player->Start();
    player->SetHasData(true);
    playing = true;
}

void soundPlay::Replay(soundWave* w) {
    std::lock_guard<std::mutex> guard(lock);
    if (!playing || !w || w != wave) return;
    w->pas_touche();
    // After a render the sound is stereo; a mono one plays SampleL twice, as in Play.
    if (w->Length() == waveLength) Convert(samples, w, waveLength, w->IsMono());
    w->touche();
}

void soundPlay::Stop() {
    std::lock_guard<std::mutex> guard(lock);
    if (!playing) return;
    playing = false;
    player->Stop(true, true);
    delete[] samples;
    samples = nullptr;
    delete player;
    player = nullptr;
    wave = nullptr;
}

bool soundPlay::IsPlaying() {
    std::lock_guard<std::mutex> guard(lock);
    return playing;
}

void soundPlay::BufferProc(void* cookie, void* buffer, size_t size,
                           const media_raw_audio_format& format) {
    if (format.format != B_AUDIO_FLOAT || !cookie || !buffer) return;
    play_cursor* c = static_cast<play_cursor*>(cookie);
    if (c->endFrame <= 0) return;
    float* out = static_cast<float*>(buffer);
    for (size_t n = size / 8; n > 0; --n) {
        *out++ = c->current[0].load(std::memory_order_relaxed);
        *out++ = c->current[1].load(std::memory_order_relaxed);
        c->current += 2;
        if (++c->currentFrame >= c->endFrame) {
            c->current = c->loopStart;
            c->currentFrame = c->loopFrame;
        }
    }
}
