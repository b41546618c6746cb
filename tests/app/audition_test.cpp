// The play tool in the pattern view: a grain alone, once, from a scratch sound of its own
// frames; empty plane plays the destination from there. Through SDL's disk driver, which
// records what the audio thread played.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "app/granApp.h"
#include "audio/soundPlay.h"
#include "audio/soundWave.h"
#include "backends/headless/HeadlessDisplay.h"
#include "kernel/OS.h"
#include "synthesis/table.h"
#include "tests/support/DiskAudio.h"
#include "tests/support/FullRender.h"
#include "tests/synthesis/grains.h"

namespace {

class Audition : public ::testing::Test {
protected:
    static void SetUpTestSuite() { BPrivate::UseHeadlessDisplay(); }

    granApp* app = nullptr;
    void SetUp() override {
        app = new granApp(false);
        soundWave* s = app->GetSource();
        s->pas_touche();
        for (int32 i = 0; i < s->Length(); ++i)
            s->SampleL()[i] = int16(1000 + i % 20000); // never silent
        s->Revise();
        s->touche();
    }
    void TearDown() override {
        app->GetLecteur()->Stop();
        BLooper::QuitAllExcept(app);
        delete app;
    }
    static off_t Recorded() { return DiskAudio::Recorded(); }
};

} // namespace

// The grain from (0.25, 0.1) to (0.5, 0.6) writes frames 11024 .. 22048 of the one second:
// exactly those are heard, once, then silence; the destination and the selection stay.
TEST_F(Audition, AGrainPlaysItsOwnFramesOnce) {
    table& pattern = *app->GetMotif();
    Append(pattern, {0.1f, 0.9f, 0.2f, 0.95f});
    Append(pattern, {0.25f, 0.1f, 0.5f, 0.6f, 0.9f, 0.3f});
    pattern.SelectAt(0);
    const off_t start = Recorded();
    app->PlayAt(0.375f, 0.35f);
    const int32 d0 = 11024, d1 = 22049, n = d1 - d0;
    ASSERT_TRUE(DiskAudio::WaitFor(start, size_t(n) + 3 * 4096));
    const off_t end = Recorded();
    app->GetLecteur()->Stop();

    table alone;
    Append(alone, {0.25f, 0.1f, 0.5f, 0.6f, 0.9f, 0.3f});
    soundWave* s = app->GetSource();
    RenderedSound expected = FullRenderOf(alone, s->SampleL(), s->Length(), 44100);
    std::vector<float> heard = DiskAudio::Played(start, end);
    ASSERT_GE(heard.size(), size_t(2 * n + 2 * 4096));
    for (int32 i = 0; i < n; ++i) {
        ASSERT_EQ(heard[2 * size_t(i)], float(expected.right[size_t(d0 + i)]) / 32768) << i;
        ASSERT_EQ(heard[2 * size_t(i) + 1], float(expected.left[size_t(d0 + i)]) / 32768) << i;
    }
    for (size_t i = 2 * size_t(n); i < heard.size(); ++i)
        ASSERT_EQ(heard[i], 0.0f) << "played again at " << i;
    EXPECT_EQ(app->GetAudition()->Length(), n);

    soundWave* d = app->GetDestination();
    d->pas_touche();
    bool silent = true;
    for (int32 i = 0; i < d->Length(); ++i)
        silent = silent && d->SampleL()[i] == 0 && d->SampleR()[i] == 0;
    d->touche();
    EXPECT_TRUE(silent) << "the grain was rendered into the destination";
    table::Locker lock(pattern);
    EXPECT_EQ(pattern.Selection(), pattern.Root());
}

// Nothing under the click: the destination loops from the clicked time.
TEST_F(Audition, EmptyPlanePlaysTheDestinationFromThere) {
    app->PlayAt(0.5f, 0.5f);
    soundWave* heard = nullptr;
    int32 frame = 0;
    ASSERT_TRUE(app->GetLecteur()->IsPlaying(app->GetDestination()));
    for (int i = 0; i < 400 && !app->GetLecteur()->Position(&heard, &frame); ++i)
        snooze(5000);
    EXPECT_EQ(heard, app->GetDestination());
    EXPECT_GE(frame, 22050);
}

// Normalize, Interpolation and To mono while the destination loops: the loop goes on with
// the new samples, without a new play.
TEST_F(Audition, AWholeSoundCommandIsHeardOnTheLoopsNextPass) {
    for (uint32 command : {MSG_NORMALIZE, MSG_INTERPOLATE, MSG_TO_MONO}) {
        SCOPED_TRACE(command);
        soundWave* d = app->GetDestination();
        const int32 n = 4410;
        ASSERT_TRUE(d->Set(n, 44100, false));
        for (int32 i = 0; i < n; ++i) {
            d->SampleL()[i] = int16(100 + i % 1000); // never silent, well below full scale
            d->SampleR()[i] = int16(-300 - i % 700);
        }
        d->Revise();
        const off_t start = Recorded();
        app->StartPlaying(d);
        ASSERT_TRUE(DiskAudio::WaitFor(start, 2 * size_t(n)));
        BMessage m(command);
        app->MessageReceived(&m);
        std::vector<int16> left(d->SampleL(), d->SampleL() + n);
        std::vector<int16> right(d->IsMono() ? left
                                             : std::vector<int16>(d->SampleR(), d->SampleR() + n));
        const size_t before = DiskAudio::Played(start).size() / 2;
        ASSERT_TRUE(DiskAudio::WaitFor(start, before + 3 * size_t(n) + 2 * 4096));
        const off_t end = Recorded();
        app->GetLecteur()->Stop();

        // Playback began at frame 0; the last whole loop recorded is the command's sound.
        const std::vector<float> heard = DiskAudio::Played(start, end);
        const size_t frames = heard.size() / 2, last = (frames / size_t(n) - 1) * size_t(n);
        for (size_t k = last; k < last + size_t(n); ++k) {
            const size_t i = k % size_t(n);
            ASSERT_EQ(heard[2 * k], float(right[i]) / 32768) << k;
            ASSERT_EQ(heard[2 * k + 1], float(left[i]) / 32768) << k;
        }
    }
}
