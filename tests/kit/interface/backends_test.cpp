// Only the program chooses its backends: nothing above them falls back on one.
#include <gtest/gtest.h>

#include "backends/Backends.h"
#include "backends/Display.h"
#include "backends/SoundOutput.h"
#include "media/SoundPlayer.h"

namespace {

// Zeroing first leaves every field not named here at 0. A frame is two channels of two bytes, so
// the 4096-byte buffer holds 1024 frames.
media_raw_audio_format stereo_shorts() {
    media_raw_audio_format format = {};
    format.frame_rate = 44100;
    format.channel_count = 2;
    format.format = B_AUDIO_SHORT;
    format.byte_order = B_MEDIA_LITTLE_ENDIAN;
    format.buffer_size = 4096;
    return format;
}

void fill(void*, void*, size_t, const media_raw_audio_format&) {}

} // namespace

TEST(Backends, AProgramThatChoseNoDisplayIsToldItCannotOpenOne) {
    // A fresh process, so that no display is open yet.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The call runs in a child process, which must end with status 1 and print the text on stderr,
    // while this process carries on.
    EXPECT_EXIT(BPrivate::display(), ::testing::ExitedWithCode(1),
                "cannot open a display: this program chose no display");
}

TEST(Backends, ASoundPlayerPlaysOnlyOnTheChosenOutput) {
    media_raw_audio_format format = stereo_shorts();
    // Clears any choice left by another test, so the result doesn't depend on the order of tests.
    BPrivate::SetSoundOutputMaker(nullptr);
    {
        BSoundPlayer player(&format, "none", fill);
        EXPECT_EQ(player.InitCheck(), B_NO_INIT);
        EXPECT_EQ(player.Start(), B_NO_INIT);
    }
    // The output is chosen before the second player is built, and ASSERT stops the test before
    // Start if that player didn't initialize.
    BPrivate::UseSdlSoundOutput();
    BSoundPlayer player(&format, "sdl", fill);
    ASSERT_EQ(player.InitCheck(), B_OK);
    EXPECT_EQ(player.Start(), B_OK);
    player.Stop();
}

// The user interface's scale, from the sources a desktop sets, first one that says a scale.
TEST(Backends, ScaleComesFromTheFirstSourceThatGivesOne) {
    const struct {
        const char *poudrelle, *gdk, *qt, *dpi;
        int32 scale;
    } cases[] = {
        {nullptr, nullptr, nullptr, nullptr, 1},
        {nullptr, nullptr, nullptr, "96", 1},
        {nullptr, nullptr, nullptr, "192", 2},
        {nullptr, nullptr, nullptr, "144", 2}, // 1.5 rounds up
        {nullptr, nullptr, nullptr, "120", 1},
        {nullptr, nullptr, nullptr, "1000", 4}, // at most 4
        {nullptr, nullptr, "1.6", "96", 2},     // rounded
        {nullptr, nullptr, "1.25", "192", 1},
        {nullptr, "3", "1", "96", 3},
        {"2", "3", "1", "96", 2}, // our own variable overrides
        {"1", "2", nullptr, "192", 1},
        {"", "2", nullptr, nullptr, 2}, // empty, a fraction, a word, zero: passed over
        {"1.5", nullptr, nullptr, "192", 2},
        {"big", "0", "x", "192", 2},
        {nullptr, "-2", "0.2", nullptr, 1},
        {nullptr, nullptr, nullptr, "192 dots", 1},
        {" 2 ", nullptr, nullptr, nullptr, 2},
    };
    for (const auto& c : cases) {
        auto shown = [](const char* s) { return s ? std::string("\"") + s + "\"" : "unset"; };
        SCOPED_TRACE(shown(c.poudrelle) + " " + shown(c.gdk) + " " + shown(c.qt) + " " +
                     shown(c.dpi));
        EXPECT_EQ(BPrivate::scale_from(c.poudrelle, c.gdk, c.qt, c.dpi), c.scale);
    }
}
