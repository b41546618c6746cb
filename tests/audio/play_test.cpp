// Playback: the fill function on its own, then the real audio thread through SDL's disk
// driver, which records every buffer it was given into a file.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <atomic>
#include <cmath>
#include <thread>
#include <vector>

#include "audio/soundPlay.h"
#include "audio/soundWave.h"
#include "backends/Backends.h"
#include "kernel/OS.h"
#include "media_fixture.h"
#include "tests/support/MissingSoundOutput.h"

using namespace mediatest;

namespace {

media_raw_audio_format FloatFormat() {
    media_raw_audio_format f = {};
    f.frame_rate = 44100;
    f.channel_count = 2;
    f.format = B_AUDIO_FLOAT;
    f.buffer_size = 32768;
    return f;
}

// A cursor over frames whose two floats are (i, -i).
struct Copy {
    std::vector<std::atomic<float>> floats;
    play_cursor cursor;
    Copy(int32 frames, int32 start) : floats(2 * size_t(frames)) {
        for (int32 i = 0; i < frames; ++i) {
            floats[2 * size_t(i)] = float(i);
            floats[2 * size_t(i) + 1] = float(-i);
        }
        cursor = {&floats[2 * size_t(start)], start, frames, &floats[2 * size_t(start)], start};
    }
};

} // namespace

TEST(BufferProc, FillsWholeFramesAndWraps) {
    struct Case {
        size_t bytes;
        size_t framesWritten;
    } cases[] = {{32768, 4096}, {12, 1}, {16, 2}, {7, 0}, {0, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bytes);
        Copy copy(3000, 0);
        std::vector<float> out(c.bytes / 4 + 2, 99.0f);
        soundPlay::BufferProc(&copy.cursor, out.data(), c.bytes, FloatFormat());
        for (size_t i = 0; i < c.framesWritten; ++i) {
            ASSERT_EQ(out[2 * i], float(i % 3000));
            ASSERT_EQ(out[2 * i + 1], -float(i % 3000));
        }
        // What does not make a whole frame stays as it was.
        for (size_t i = 2 * c.framesWritten; i < out.size(); ++i)
            ASSERT_EQ(out[i], 99.0f);
        EXPECT_EQ(copy.cursor.currentFrame, int32(c.framesWritten % 3000));
    }
}

TEST(BufferProc, LoopsFromTheStartFrame) {
    Copy copy(10, 6);
    std::vector<float> out(20);
    soundPlay::BufferProc(&copy.cursor, out.data(), 80, FloatFormat());
    std::vector<float> right;
    for (size_t i = 0; i < 10; ++i)
        right.push_back(out[2 * i]);
    EXPECT_EQ(right, (std::vector<float>{6, 7, 8, 9, 6, 7, 8, 9, 6, 7}));
}

TEST(BufferProc, OtherSampleFormatsGetNothing) {
    Copy copy(10, 0);
    media_raw_audio_format format = FloatFormat();
    format.format = B_AUDIO_SHORT;
    std::vector<float> out(8, 5.0f);
    soundPlay::BufferProc(&copy.cursor, out.data(), 32, format);
    EXPECT_EQ(out, std::vector<float>(8, 5.0f));
    EXPECT_EQ(copy.cursor.currentFrame, 0);
}

namespace {

// Every test of this suite plays through the disk driver into one file. A paused device
// goes on writing silence, so a test reads what was recorded after its own start mark, with
// the silence around the playback trimmed.
class Playback : public ::testing::Test {
protected:
    static TempDir* dir;
    static std::string output;
    off_t start = 0;

    void SetUp() override { Mark(); }
    // A stopped player's last buffer may still be on its way to the file: the mark waits
    // until two more buffers (of the parked device's silence) came after it, or the file
    // stayed the same for 40 ms.
    void Mark() {
        off_t now = Played(), last = now;
        for (int i = 0, still = 0; i < 400 && still < 8 && last < now + 2 * kBuffer; ++i) {
            snooze(5000);
            off_t size = Played();
            still = size == last ? still + 1 : 0;
            last = size;
        }
        start = Played();
    }

    static void SetUpTestSuite() {
        dir = new TempDir;
        output = *dir / "played.raw";
        setenv("SDL_AUDIODRIVER", "disk", 1);
        setenv("SDL_DISKAUDIOFILE", output.c_str(), 1);
        setenv("SDL_DISKAUDIODELAY", "4", 1); // ms per buffer: faster than real time
    }
    static void TearDownTestSuite() { delete dir; }

    static off_t Played() {
        struct stat st;
        return stat(output.c_str(), &st) == 0 ? st.st_size : 0;
    }
    // Waits until bytes of played frames have been recorded since the mark. The parked
    // device records silence until playback begins, however long a loaded machine takes
    // to start it, so the bytes counted are those of the frames played.
    bool WaitFor(off_t bytes) {
        for (int i = 0; i < 2000; ++i) {
            if (off_t(Frames().size()) * 8 >= bytes) return true;
            snooze(5000);
        }
        return false;
    }
    // The frames recorded since the mark as (first, second) float pairs.
    std::vector<std::pair<float, float>> Frames() {
        std::ifstream in(output, std::ios::binary);
        in.seekg(start);
        std::string bytes(size_t(std::max<off_t>(Played() - start, 0)), '\0');
        in.read(bytes.data(), std::streamsize(bytes.size()));
        bytes.resize(size_t(in.gcount()));
        std::vector<std::pair<float, float>> frames(bytes.size() / 8);
        if (!frames.empty())
            memcpy(static_cast<void*>(frames.data()), bytes.data(), frames.size() * 8);
        auto silent = [](const std::pair<float, float>& f) {
            return f.first == 0 && f.second == 0;
        };
        while (!frames.empty() && silent(frames.back()))
            frames.pop_back();
        size_t lead = 0;
        while (lead < frames.size() && silent(frames[lead]))
            ++lead;
        frames.erase(frames.begin(), frames.begin() + long(lead));
        return frames;
    }
    static constexpr off_t kBuffer = 32768;
};
TempDir* Playback::dir = nullptr;
std::string Playback::output;

// SampleR[i] = i, SampleL[i] = mark: the first float of a frame says which frame it is.
void Indexed(soundWave& w, int32 frames, int16 mark) {
    ASSERT_TRUE(w.Set(frames, 44100, false));
    for (int32 i = 0; i < frames; ++i) {
        w.SampleR()[i] = int16(i);
        w.SampleL()[i] = mark;
    }
}

int32 Index(float f) {
    return int32(std::lround(f * 32768.0f));
}

} // namespace

TEST_F(Playback, LoopsEveryFrameWithoutAGap) {
    soundWave w;
    Indexed(w, 3000, 7);
    soundPlay player;
    player.Play(&w, 0);
    ASSERT_TRUE(WaitFor(3 * kBuffer));
    player.Stop();
    EXPECT_FALSE(player.IsPlaying());
    auto frames = Frames();
    ASSERT_GE(frames.size(), 3u * 4096);
    for (size_t i = 0; i < frames.size(); ++i) {
        ASSERT_EQ(Index(frames[i].first), int32(i % 3000)) << i;
        ASSERT_EQ(frames[i].second, 7.0f / 32768.0f) << i;
    }
}

TEST_F(Playback, StartsAtTheFractionAndWrapsThere) {
    struct Case {
        float start;
        int32 first;
    } cases[] = {{0.5f, 500}, {0.999f, 999}, {1.0f, 999}, {7.5f, 999}, {-3.0f, 0}, {NAN, 0}};
    soundWave w;
    Indexed(w, 1000, 5);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.start);
        Mark();
        soundPlay player;
        player.Play(&w, c.start);
        ASSERT_TRUE(WaitFor(kBuffer));
        player.Stop();
        auto frames = Frames();
        ASSERT_GE(frames.size(), 4096u);
        int32 span = 1000 - c.first;
        for (size_t i = 0; i < 4096; ++i)
            ASSERT_EQ(Index(frames[i].first), c.first + int32(i % size_t(span))) << i;
    }
}

TEST_F(Playback, ConvertsSamplesAndPlaysMonoOnBothChannels) {
    soundWave w;
    ASSERT_TRUE(w.Set(4, 44100, true));
    int16 values[4] = {16384, -32768, 32767, 0};
    for (int i = 0; i < 4; ++i) {
        w.SampleL()[i] = values[i];
        w.SampleR()[i] = 1234; // not part of a mono sound
    }
    soundPlay player;
    player.Play(&w, 0);
    ASSERT_TRUE(WaitFor(kBuffer));
    player.Stop();
    auto frames = Frames();
    ASSERT_GE(frames.size(), 8u);
    frames.resize(8); // a trailing (0, 0) frame may have been trimmed
    float expected[4] = {0.5f, -1.0f, 32767.0f / 32768.0f, 0.0f};
    for (size_t i = 0; i < 8; ++i) {
        EXPECT_EQ(frames[i].first, expected[i % 4]);
        EXPECT_EQ(frames[i].second, expected[i % 4]);
    }
}

TEST_F(Playback, ReplayChangesWhatIsHeardWithoutRestarting) {
    soundWave w;
    Indexed(w, 3000, 1);
    soundPlay player;
    player.Play(&w, 0);
    ASSERT_TRUE(WaitFor(2 * kBuffer));
    for (int32 i = 0; i < 3000; ++i)
        w.SampleL()[i] = 2; // a new render, same length
    player.Replay(&w);
    off_t replayed = Played() - start;
    ASSERT_TRUE(WaitFor(replayed + 3 * kBuffer));
    player.Stop();
    auto frames = Frames();
    for (size_t i = 0; i < frames.size(); ++i)
        ASSERT_EQ(Index(frames[i].first), int32(i % 3000)) << i; // the cursor went on
    EXPECT_EQ(Index(frames.front().second), 1);
    EXPECT_EQ(Index(frames.back().second), 2);
}

TEST_F(Playback, ReplayIgnoresAResizedOrOtherSound) {
    soundWave w, other;
    Indexed(w, 3000, 1);
    Indexed(other, 3000, 3);
    soundPlay player;
    player.Play(&w, 0);
    player.Play(&other, 0); // already playing: nothing changes
    player.Replay(&other);  // not the sound being played
    Indexed(w, 3001, 2);    // resized
    player.Replay(&w);
    off_t now = Played() - start;
    ASSERT_TRUE(WaitFor(now + 3 * kBuffer));
    player.Stop();
    player.Stop(); // idle: nothing
    for (const auto& f : Frames())
        ASSERT_EQ(Index(f.second), 1);
}

TEST_F(Playback, PlayReplayStopFromTwoThreadsWhileAudioRuns) {
    soundWave w;
    Indexed(w, 2000, 1);
    soundPlay player;
    std::atomic<bool> stop{false};
    std::thread renderer([&] {
        while (!stop) {
            player.Replay(&w);
            snooze(500);
        }
    });
    for (int round = 0; round < 20; ++round) {
        player.Play(&w, 0.25f);
        snooze(3000);
        player.Stop();
    }
    player.Play(&w, 0);
    snooze(10000);
    stop = true;
    renderer.join();
    player.Stop();
    EXPECT_FALSE(player.IsPlaying());
}

// No device: nothing plays and the driver's reason comes back; once one is there, the same
// player plays.
TEST_F(Playback, WithoutADeviceSaysWhyAndPlaysOnceOneComes) {
    soundWave w;
    Indexed(w, 1000, 3);
    MissingSoundOutput::Use();
    soundPlay player;
    std::string reason;
    EXPECT_FALSE(player.Play(&w, 0, &reason));
    EXPECT_EQ(reason, MissingSoundOutput::kReason);
    EXPECT_FALSE(player.IsPlaying());
    EXPECT_FALSE(player.Position(nullptr, nullptr));

    MissingSoundOutput::plugged = true;
    reason.clear();
    EXPECT_TRUE(player.Play(&w, 0, &reason));
    EXPECT_EQ(reason, "");
    EXPECT_TRUE(player.IsPlaying());
    player.Stop();
    BPrivate::UseSdlSoundOutput();
}
