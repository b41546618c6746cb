// Looping playback of one sound through the platform's sound player.
//
// Play, Replay and Stop may be called from any thread; a lock inside the player keeps them
// from overlapping. They take the played sound's buffer lock while they copy it, so the
// caller must not hold it. The audio thread runs BufferProc only: it reads the private
// float copy through atomic loads, takes no lock and allocates nothing.
#pragma once

#include <atomic>
#include <mutex>

#include "media/MediaDefs.h"

class BSoundPlayer;
class soundWave;

// Where the audio thread is in the play buffer. Set up before the player starts and then
// touched by the audio thread alone.
struct play_cursor {
    std::atomic<float>* current;   // first float of the next frame to output
    int32 currentFrame;            // that frame's index
    int32 endFrame;                // frame count of the copy; reaching it wraps
    std::atomic<float>* loopStart; // where playback wraps to
    int32 loopFrame;               // that frame's index
};

class soundPlay {
public:
    soundPlay();
    ~soundPlay(); // stops a playback still under way
    soundPlay(const soundPlay&) = delete;
    soundPlay& operator=(const soundPlay&) = delete;

    // Loops wave from the fraction start of its length (clamped into the sound); does
    // nothing while playing, or for an empty sound.
    void Play(soundWave* wave, float start);
    // Refreshes the copy being played from wave if it is that sound at the same length.
    void Replay(soundWave* wave);
    // Ends playback; when it returns the audio thread no longer reads the buffer.
    void Stop();
    bool IsPlaying();

    // The fill function, on the player's audio thread; cookie is a play_cursor.
    static void BufferProc(void* cookie, void* buffer, size_t size,
                           const media_raw_audio_format& format);

private:
    // Under wave's buffer lock: frame i = (SampleR[i], SampleL[i]) / 32768, or SampleL twice
    // when mono.
    static void Convert(std::atomic<float>* to, const soundWave* wave, int32 frames, bool mono);

    std::atomic<float>* samples = nullptr;
    bool playing = false;
    soundWave* wave = nullptr;
    int32 waveLength = 0;
    BSoundPlayer* player = nullptr;
    play_cursor cursor = {};
    std::mutex lock;
};
