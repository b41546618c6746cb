/*
 * Plays a sound from a private stereo float copy, so editing the sound does not disturb the audio
 * thread. Play makes the copy, fills the cursor and position, then starts the player; from there
 * BufferProc advances the cursor and publishes where each buffer began. HeardFrame turns that into
 * an estimated frame for Position. ReplayFrames rewrites part of the copy in place, and Stop must
 * halt the player before the copy is freed.
 */
#include "audio/soundPlay.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <new>

#include "audio/soundWave.h"
#include "kernel/OS.h"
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

void soundPlay::Convert(std::atomic<float>* to, const soundWave* wave, int32 first, int32 last,
                        bool mono) {
    const int16* left = wave->SampleL();
    const int16* right = mono ? left : wave->SampleR();
    for (int32 i = first; i <= last; ++i) {
        // The right sample goes into the first slot of the frame. Dividing by 32768 maps -32768 to
        // -1.0 and keeps 32767 just below 1.0.
        to[2 * i].store(float(right[i]) * kScale, std::memory_order_relaxed);
        to[2 * i + 1].store(float(left[i]) * kScale, std::memory_order_relaxed);
    }
}

bool soundPlay::Play(soundWave* w, float start, std::string* reason, bool loop) {
    std::lock_guard<std::mutex> guard(lock);
    if (playing || !w) return true;

    // Length, samples, channel layout and rate are read under one hold of the sound's lock, so the
    // copy and its format agree.
    w->pas_touche();
    int32 frames = w->Length();
    std::atomic<float>* buffer =
        frames > 0 ? new (std::nothrow) std::atomic<float>[2 * size_t(frames)] : nullptr;
    // An empty sound or a failed allocation ends here with true and nothing playing; false is kept
    // for an output that will not start.
    if (!buffer) {
        w->touche();
        return true;
    }
    Convert(buffer, w, 0, frames - 1, w->IsMono());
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
        // With 1000 frames, a start of 0.25 gives frame 250 and 1.0 gives 999. Negative, infinite
        // and NaN starts leave s at 0.
        double at = std::floor(double(frames) * double(start));
        s = at >= double(frames) ? frames - 1 : int32(at);
    }
    samples = buffer;
    wave = w;
    waveLength = frames;
    // The loop returns to the chosen start, not to frame 0. Each frame takes two floats, so frame
    // 250 begins at float 500.
    cursor.current = cursor.loopStart = samples + 2 * size_t(s);
    cursor.currentFrame = cursor.loopFrame = s;
    cursor.endFrame = frames;
    cursor.position = &position;
    cursor.once = !loop;

    player = new BSoundPlayer(&format, "wave_player", BufferProc, nullptr, &cursor);
    // The position is filled before Start because BufferProc may run from then on. Until its first
    // store, the flag in bit 63 makes HeardFrame stay at s.
    position.heard.store(play_position::kNothingHeard | (uint64(s) << 32),
                         std::memory_order_relaxed);
    position.loopFrame.store(s, std::memory_order_relaxed);
    position.endFrame.store(frames, std::memory_order_relaxed);
    position.bufferFrames.store(int32(player->Format().buffer_size / 8), std::memory_order_relaxed);
    position.frameRate.store(format.frame_rate, std::memory_order_relaxed);
    // Without a device nothing plays: the next Play tries the output again.
    if (player->Start() != B_OK) {
        // The reason is fetched before the player that holds it is deleted. Since playing is still
        // false, Stop would skip this cleanup, so it is done here.
        if (reason) *reason = player->FailureReason();
        delete player;
        player = nullptr;
        delete[] samples;
        samples = nullptr;
        wave = nullptr;
        return false;
    }
    player->SetHasData(true);
    playing = true;
    // Stored last, with release order: a Position call that sees w also sees the frame count and
    // rate set above.
    heardWave.store(w, std::memory_order_release);
    return true;
}

void soundPlay::Replay(soundWave* w) {
    ReplayFrames(w, 0, INT32_MAX);
}

void soundPlay::ReplayFrames(soundWave* w, int32 first, int32 last) {
    std::lock_guard<std::mutex> guard(lock);
    if (!playing || !w || w != wave) return;
    first = std::max(first, int32(0));
    last = std::min(last, waveLength - 1);
    // For a 1000-frame copy, a range of 1200 to 1500 becomes 1200 to 999 and is dropped.
    if (first > last) return;
    // The length is compared under the sound's lock; after a resize the old copy plays on
    // unchanged.
    w->pas_touche();
    // After a render the sound is stereo; a mono one plays SampleL twice, as in Play.
    if (w->Length() == waveLength) Convert(samples, w, first, last, w->IsMono());
    w->touche();
}

void soundPlay::Stop() {
    std::lock_guard<std::mutex> guard(lock);
    if (!playing) return;
    playing = false;
    // Cleared before the player stops, so Position ceases to name the sound while the audio thread
    // winds down.
    heardWave.store(nullptr, std::memory_order_release);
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

bool soundPlay::IsPlaying(const soundWave* w) {
    std::lock_guard<std::mutex> guard(lock);
    return playing && w && w == wave && w->Length() == waveLength;
}

void soundPlay::BufferProc(void* cookie, void* buffer, size_t size,
                           const media_raw_audio_format& format) {
    if (format.format != B_AUDIO_FLOAT || !cookie || !buffer) return;
    play_cursor* c = static_cast<play_cursor*>(cookie);
    if (c->endFrame <= 0) return;
    if (size < 8) return;
    // Kept before the loop moves the cursor, since the published position is the frame that began
    // this buffer.
    int32 first = c->currentFrame;
    float* out = static_cast<float*>(buffer);
    for (size_t n = size / 8; n > 0; --n) {
        if (c->currentFrame >= c->endFrame) { // played once: silence
            *out++ = 0;
            *out++ = 0;
            continue;
        }
        *out++ = c->current[0].load(std::memory_order_relaxed);
        *out++ = c->current[1].load(std::memory_order_relaxed);
        c->current += 2;
        // In a single pass the cursor stays at endFrame, so the test at the top of the loop writes
        // silence from then on.
        if (++c->currentFrame >= c->endFrame && !c->once) {
            c->current = c->loopStart;
            c->currentFrame = c->loopFrame;
        }
    }
    // The buffer just filled is the one the device plays next.
    if (c->position)
        c->position->heard.store((uint64(uint32(first)) << 32) | uint32(system_time()),
                                 std::memory_order_release);
}

bool soundPlay::Position(soundWave** which, int32* frame, int32* frames) const {
    // Read the sound again after the frame: if a Stop or Play came in between, read anew.
    soundWave* w = heardWave.load(std::memory_order_acquire);
    int32 f = 0, length = 0;
    // The tries are bounded so that a reader cannot spin while sounds are being switched.
    for (int tries = 0; tries < 4; ++tries) {
        f = w ? HeardFrame(position, system_time()) : 0;
        length = w ? position.endFrame.load(std::memory_order_relaxed) : 0;
        soundWave* again = heardWave.load(std::memory_order_acquire);
        if (again == w) break;
        w = again;
    }
    if (which) *which = w;
    if (frame) *frame = w ? f : 0;
    if (frames) *frames = w ? length : 0;
    return w != nullptr;
}

int32 soundPlay::HeardFrame(const play_position& p, bigtime_t now) {
    uint64 heard = p.heard.load(std::memory_order_acquire);
    int32 end = p.endFrame.load(std::memory_order_relaxed);
    int32 loop = p.loopFrame.load(std::memory_order_relaxed);
    if (end <= 0) return 0;
    if (loop < 0 || loop >= end) loop = 0;
    int64 frame = int64((heard >> 32) & 0x7fffffff);
    if (!(heard & play_position::kNothingHeard)) {
        // Microseconds since the buffer was handed over, right across the 32-bit wrap.
        uint32 elapsed = uint32(now) - uint32(heard);
        // At 44100 frames a second, 10000 microseconds move the position 441 frames ahead.
        double ahead = double(elapsed) * double(p.frameRate.load(std::memory_order_relaxed)) / 1e6;
        double most = std::max(p.bufferFrames.load(std::memory_order_relaxed) - 1, 0);
        if (!(ahead < most)) ahead = most;
        frame += int64(ahead);
        // With a loop from 100 to 1000, frame 1050 is 50 past the end and becomes 150.
        if (frame >= end) frame = loop + (frame - end) % (end - loop);
    }
    return int32(std::clamp<int64>(frame, 0, end - 1));
}
