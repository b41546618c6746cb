// The frame being heard, as the playhead reads it: the computation on its own, then against
// what SDL's disk driver recorded from the real audio thread.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <atomic>
#include <cmath>
#include <fstream>
#include <thread>

#include "audio/soundPlay.h"
#include "audio/soundWave.h"
#include "kernel/OS.h"
#include "tests/support/TempDir.h"

TEST(HeardFrame, MovesOnWithTimeWithinOneBufferAndWrapsAtTheLoop) {
    const uint64 t = 5000000; // when the buffer was handed over, in microseconds
    struct Case {
        const char* what;
        uint64 heard;
        bigtime_t now;
        int32 frame;
    } cases[] = {
        {"no buffer yet: the start frame", play_position::kNothingHeard | (300ull << 32), 0, 300},
        {"at the hand-over", (300ull << 32) | t, bigtime_t(t), 300},
        {"1 ms on: 44.1 frames", (300ull << 32) | t, bigtime_t(t) + 1000, 344},
        {"a late buffer: the last frame of this one", (300ull << 32) | t, bigtime_t(t) + 1000000,
         555},
        {"past the end: from the loop frame on", (900ull << 32) | t, bigtime_t(t) + 5000, 220},
        {"across the clock's 32-bit wrap", (300ull << 32) | 0xFFFFFF00u, bigtime_t(0x100000100ll),
         322},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        play_position p;
        p.heard = c.heard;
        p.loopFrame = 100;
        p.endFrame = 1000;
        p.bufferFrames = 256;
        p.frameRate = 44100;
        EXPECT_EQ(soundPlay::HeardFrame(p, c.now), c.frame);
    }
}

TEST(HeardFrame, BufferProcTellsWhereEachBufferBegan) {
    std::vector<std::atomic<float>> floats(20);
    play_position p;
    play_cursor cursor = {&floats[12], 6, 10, &floats[12], 6, &p};
    media_raw_audio_format format = {};
    format.format = B_AUDIO_FLOAT;
    std::vector<float> out(6);
    for (int32 first : {6, 9, 8}) { // three frames a buffer over frames 6 to 9
        soundPlay::BufferProc(&cursor, out.data(), 24, format);
        EXPECT_EQ(int32(p.heard.load() >> 32), first);
    }
    EXPECT_FALSE(p.heard.load() & play_position::kNothingHeard);
}

namespace {

const size_t kBufferBytes = 32768;
const int32 kBufferFrames = 4096;

class Playhead : public ::testing::Test {
protected:
    // One file for the whole run: the device outlives a suite (a closed output is parked and
    // taken back), and goes on writing to the file it was opened with.
    static const std::string& Output() {
        static TempDir dir;
        static const std::string path = dir / "played.raw";
        return path;
    }
    static void SetUpTestSuite() {
        setenv("SDL_AUDIODRIVER", "disk", 1);
        setenv("SDL_DISKAUDIOFILE", Output().c_str(), 1);
        setenv("SDL_DISKAUDIODELAY", "50", 1); // ms per 4096-frame buffer, 93 ms in real time
    }

    // SampleR[i] = i: the first float of a recorded frame says which frame it is; SampleL
    // tells the sound played from silence or another sound.
    static void Indexed(soundWave& w, int32 frames, int16 mark = 1) {
        ASSERT_TRUE(w.Set(frames, 44100, false));
        for (int32 i = 0; i < frames; ++i) {
            w.SampleR()[i] = int16(i);
            w.SampleL()[i] = mark;
        }
    }

    // The frame that began the last whole buffer recorded, or -1 when that buffer was not
    // one of the sound marked so.
    static int32 LastRecorded(int16 mark) {
        struct stat st;
        if (stat(Output().c_str(), &st) != 0 || size_t(st.st_size) < kBufferBytes) return -1;
        std::ifstream in(Output(), std::ios::binary);
        in.seekg(std::streamoff((size_t(st.st_size) / kBufferBytes - 1) * kBufferBytes));
        float frame[2] = {};
        in.read(reinterpret_cast<char*>(frame), sizeof frame);
        if (std::lround(frame[1] * 32768.0f) != mark) return -1;
        return int32(std::lround(frame[0] * 32768.0f));
    }
};

} // namespace

// Each buffer takes the disk driver 50 ms, and it writes the buffer to its file right after
// the fill function returns. So the frame read just after a buffer was recorded lies in
// that buffer, moved on by under 50 ms of frames: only a reading that falls between a fill
// and its write (a short span, longer on a loaded machine) sees the next buffer. And it goes
// round the loop.
TEST_F(Playhead, FollowsTheRecordedOutputRoundTheLoop) {
    const int32 frames = 16000;
    struct Case {
        float start;
        int32 loop;
        int16 mark; // the last buffer of a case may be recorded after the next one started
    } cases[] = {{0.0f, 0, 11}, {0.25f, 4000, 12}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.start);
        soundWave w;
        Indexed(w, frames, c.mark);
        soundPlay player;
        player.Play(&w, c.start);
        const int32 span = frames - c.loop;
        int checked = 0, wraps = 0, nextBuffer = 0;
        int32 last = -1;
        for (int i = 0; i < 2000 && (checked < 30 || wraps < 2); ++i) {
            snooze(7000);
            int32 recorded = LastRecorded(c.mark);
            soundWave* which = nullptr;
            int32 frame = -1;
            ASSERT_TRUE(player.Position(&which, &frame));
            EXPECT_EQ(which, &w);
            ASSERT_GE(frame, c.loop);
            ASSERT_LT(frame, frames);
            if (last >= 0 && frame < last) ++wraps;
            last = frame;
            if (recorded < 0) continue;
            ++checked;
            int32 ahead = ((frame - recorded) % span + span) % span;
            if (ahead >= kBufferFrames) ++nextBuffer;
            EXPECT_LT(ahead, 2 * kBufferFrames) << "recorded " << recorded << ", heard " << frame;
        }
        EXPECT_GE(checked, 30);
        EXPECT_LE(nextBuffer, checked / 4); // one buffer early or late would be every one
        EXPECT_GE(wraps, 2);
        player.Stop();
        soundWave* which = &w;
        int32 frame = -1;
        EXPECT_FALSE(player.Position(&which, &frame));
        EXPECT_EQ(which, nullptr);
        EXPECT_EQ(frame, 0);
    }
}

TEST_F(Playhead, NamesTheSoundBeingPlayed) {
    soundWave a, b;
    Indexed(a, 5000);
    Indexed(b, 5000);
    soundPlay player;
    soundWave* which = &a;
    EXPECT_FALSE(player.Position(&which, nullptr));
    EXPECT_EQ(which, nullptr);
    player.Play(&a, 0);
    int32 frames = 0;
    EXPECT_TRUE(player.Position(&which, nullptr, &frames));
    EXPECT_EQ(which, &a);
    EXPECT_EQ(frames, 5000);
    Indexed(a, 6000); // resized while playing: the copy of 5000 frames goes on
    EXPECT_TRUE(player.Position(&which, nullptr, &frames));
    EXPECT_EQ(frames, 5000);
    player.Play(&b, 0); // already playing: still a
    EXPECT_TRUE(player.Position(&which, nullptr));
    EXPECT_EQ(which, &a);
    player.Stop();
    player.Play(&b, 0);
    EXPECT_TRUE(player.Position(&which, nullptr));
    EXPECT_EQ(which, &b);
    player.Stop();
    EXPECT_FALSE(player.Position(&which, nullptr, &frames));
    EXPECT_EQ(frames, 0);
}

// The playhead's runner reads while the wave views start and stop playback and the audio
// thread plays: every reading names a sound and a frame inside it, or nothing.
TEST_F(Playhead, IsReadFromAnotherThreadWhilePlaybackStartsAndStops) {
    soundWave a, b;
    Indexed(a, 3000);
    Indexed(b, 7000);
    soundPlay player;
    std::atomic<bool> done{false};
    std::atomic<int> playing{0}, idle{0};
    std::thread runner([&] {
        while (!done) {
            soundWave* which = nullptr;
            int32 frame = -1;
            if (player.Position(&which, &frame)) {
                ++playing;
                EXPECT_TRUE(which == &a || which == &b);
                EXPECT_GE(frame, 0);
                EXPECT_LT(frame, which == &a ? 3000 : 7000);
            } else {
                ++idle;
                EXPECT_EQ(which, nullptr);
            }
            snooze(200);
        }
    });
    for (int round = 0; round < 20; ++round) {
        player.Play(round % 2 ? &a : &b, 0.3f);
        snooze(5000);
        player.Stop();
        snooze(1000);
    }
    done = true;
    runner.join();
    EXPECT_GT(playing.load(), 0);
    EXPECT_GT(idle.load(), 0);
}
