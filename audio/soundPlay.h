// Looping playback of one sound through the platform's sound player.
//
// Play, Replay and Stop may be called from any thread; a lock inside the player keeps them
// from overlapping. They take the played sound's buffer lock while they copy it, so the
// caller must not hold it. The audio thread runs BufferProc only: it reads the private
// float copy through atomic loads, takes no lock and allocates nothing; after each buffer it
// stores, in one atomic, which frame began that buffer and when. Position reads that from
// any thread without a lock, for the playhead.
#pragma once

#include <atomic>
#include <mutex>
#include <string>

#include "media/MediaDefs.h"

class BSoundPlayer;
class soundWave;

// What is being heard, for readers on other threads. The audio thread stores heard after
// each buffer: the frame that began it in the high word, the low 32 bits of system_time()
// when it was handed over in the low word, and kNothingHeard set until the first buffer.
// The rest is set before the player starts.
struct play_position {
    static constexpr uint64 kNothingHeard = uint64(1) << 63;
    std::atomic<uint64> heard{kNothingHeard};
    std::atomic<int32> loopFrame{0}; // playback wraps from endFrame to here
    std::atomic<int32> endFrame{0};
    std::atomic<int32> bufferFrames{0}; // frames of one output buffer
    std::atomic<float> frameRate{0};
};

// Where the audio thread is in the play buffer. Set up before the player starts and then
// touched by the audio thread alone.
struct play_cursor {
    std::atomic<float>* current;       // first float of the next frame to output
    int32 currentFrame;                // that frame's index
    int32 endFrame;                    // frame count of the copy; reaching it wraps
    std::atomic<float>* loopStart;     // where playback wraps to
    int32 loopFrame;                   // that frame's index
    play_position* position = nullptr; // told of each buffer when there is one
    bool once = false;                 // at endFrame, silence instead of wrapping
};

class soundPlay {
public:
    soundPlay();
    ~soundPlay(); // stops a playback still under way
    soundPlay(const soundPlay&) = delete;
    soundPlay& operator=(const soundPlay&) = delete;

    // Loops wave from the fraction start of its length (clamped into the sound); does
    // nothing while playing, or for an empty sound. False when the sound output cannot
    // start (no device, or the driver refused), with the driver's reason in *reason: nothing
    // plays then, and a later Play tries the output again.
    // With loop false it plays wave once and then silence, until Stop.
    bool Play(soundWave* wave, float start, std::string* reason = nullptr, bool loop = true);
    // Refreshes the copy being played from wave if it is that sound at the same length.
    void Replay(soundWave* wave);
    // The same for frames first to last (inclusive, clamped into the sound) only: the audio
    // thread hears them the next time it reaches them.
    void ReplayFrames(soundWave* wave, int32 first, int32 last);
    // Ends playback; when it returns the audio thread no longer reads the buffer.
    void Stop();
    bool IsPlaying();
    bool IsPlaying(const soundWave* wave); // that sound, and its copy has its length

    // The sound being played and the frame of it being heard: the frame that began the last
    // buffer handed to the device, moved on by the time since at the sound's rate, but not
    // past that buffer, and wrapped at the loop as playback wraps. False, *which nullptr,
    // when nothing plays. Any thread, no lock: it reads atomics and the clock. *which is
    // only to be compared with the sounds the caller has; a read that meets a Stop may name
    // the sound that was just stopped. *frames is the length of the copy being played,
    // which stays the same when the sound is resized during playback: the line is drawn
    // at frame / (frames - 1) of the plane.
    bool Position(soundWave** which, int32* frame, int32* frames = nullptr) const;
    // The frame heard at time now (system_time()) as Position gives it.
    static int32 HeardFrame(const play_position& position, bigtime_t now);

    // The fill function, on the player's audio thread; cookie is a play_cursor.
    static void BufferProc(void* cookie, void* buffer, size_t size,
                           const media_raw_audio_format& format);

private:
    // Under wave's buffer lock: frame i = (SampleR[i], SampleL[i]) / 32768, or SampleL twice
    // when mono, for i from first to last inclusive.
    static void Convert(std::atomic<float>* to, const soundWave* wave, int32 first, int32 last,
                        bool mono);

    std::atomic<float>* samples = nullptr;
    bool playing = false;
    soundWave* wave = nullptr;
    int32 waveLength = 0;
    BSoundPlayer* player = nullptr;
    play_cursor cursor = {};
    play_position position;
    std::atomic<soundWave*> heardWave{nullptr}; // wave while playing, for Position
    std::mutex lock;
};
