#include "audio/soundWave.h"

#include <cstdint>
#include <cstdlib>

#include "interface/Alert.h"

soundWave::soundWave() : lock(create_sem(1, "maman")) {}

soundWave::~soundWave() {
    free(samplesR);
    free(samplesL);
    delete_sem(lock);
}

bool soundWave::Allocate(int32 frames, int16** left, int16** right) {
    if (frames < 0) return false;
    // One spare byte after the samples, as every array of a sound has.
    size_t bytes = 2 * size_t(frames) + 1;
    *right = static_cast<int16*>(calloc(1, bytes));
    *left = static_cast<int16*>(calloc(1, bytes));
    if (*left && *right) return true;
    free(*left);
    free(*right);
    *left = *right = nullptr;
    return false;
}

void soundWave::Replace(int16* left, int16* right, int32 frames, long rate, bool isMono) {
    free(samplesR);
    free(samplesL);
    samplesR = right;
    samplesL = left;
    mono = isMono;
    length = frames;
    sampleRate = int32(rate);
}

bool soundWave::Set(long frames, long rate, bool isMono) {
    if (frames < 0 || frames > INT32_MAX || rate < 0 || rate > INT32_MAX) return false;
    // Allocated before the old arrays go, so a failure keeps the sound as it was.
    int16 *left, *right;
    if (!Allocate(int32(frames), &left, &right)) return false;
    pas_touche();
    Replace(left, right, int32(frames), rate, isMono);
    touche();
    return true;
}

void soundWave::Normalize() {
    pas_touche();
    int32 peak = 0;
    auto scan = [&](const int16* x) {
        for (int32 i = 0; i < length; ++i) {
            int32 m = x[i] < 0 ? -int32(x[i]) : int32(x[i]);
            if (m > peak) peak = m;
        }
    };
    scan(samplesL);
    if (!mono) scan(samplesR);
    if (peak > 0) {
        double factor = 32760.0 / peak;
        auto scale = [&](int16* x) {
            for (int32 i = 0; i < length; ++i) x[i] = int16(factor * x[i]);
        };
        scale(samplesL);
        if (!mono) scale(samplesR);
    }
    touche();
}

void soundWave::Interpolate() {
    pas_touche();
    auto smooth = [&](int16* x) {
        for (int32 i = 0; i + 1 < length; ++i) x[i] = int16((int32(x[i]) + int32(x[i + 1])) / 2);
    };
    smooth(samplesL);
    if (!mono) smooth(samplesR);
    touche();
}

void soundWave::ToMono() {
    if (mono) return;
    pas_touche();
    for (int32 i = 0; i < length; ++i)
        samplesL[i] = int16((int32(samplesR[i]) + int32(samplesL[i])) / 2);
    mono = true;
    touche();
}

void soundWave::ToStereo() {
    if (!mono) return;
    pas_touche();
    for (int32 i = 0; i < length; ++i) samplesR[i] = samplesL[i];
    mono = false;
    touche();
}

void soundWave::pas_touche() {
    // Interrupted waits are retried: returning without the lock would let two holders in.
    while (acquire_sem(lock) == B_INTERRUPTED) {
    }
}

void soundWave::touche() { release_sem(lock); }

void soundWave::Warn(const char* text) {
    BAlert* alert = new BAlert("", text, "missa ita est", nullptr, nullptr, B_WIDTH_AS_USUAL,
                               B_WARNING_ALERT);
    alert->Go();
}
