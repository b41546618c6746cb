// Writes the render benchmark's sounds and pattern as files, for the whole programs to read:
// SOURCE.wav (10 s of noise, mono) and PATTERN (the 100 000-grain cloud, clipped and cleaned
// as the editor renders it).
#include <cstdio>
#include <random>
#include <vector>

#include <sndfile.h>

#include "bench/cloud.h"
#include "synthesis/patternFile.h"

int main(int argc, char** argv) {
    if (argc != 3) {
        fprintf(stderr, "usage: cloud_files SOURCE.wav PATTERN\n");
        return 2;
    }
    const int32 rate = 44100, sourceFrames = 10 * rate, destFrames = 60 * rate;
    std::mt19937 rng(2024);
    std::uniform_real_distribution<double> u(0.0, 1.0);
    std::vector<int16> source(size_t(sourceFrames), 0);
    for (int16& s : source)
        s = int16(u(rng) * 65535.0 - 32768.0);
    table pattern;
    MakeCloud(pattern, 100000, rate, destFrames, sourceFrames, rng);
    pattern.Clip();
    pattern.CleanUp();

    SF_INFO info = {};
    info.samplerate = rate;
    info.channels = 1;
    info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
    SNDFILE* f = sf_open(argv[1], SFM_WRITE, &info);
    if (!f || sf_writef_short(f, source.data(), sourceFrames) != sourceFrames) {
        fprintf(stderr, "cloud_files: %s: %s\n", argv[1], sf_strerror(f));
        return 1;
    }
    sf_close(f);
    const std::vector<uint8> bytes = EncodePattern(pattern);
    FILE* p = fopen(argv[2], "wb");
    if (!p || fwrite(bytes.data(), 1, bytes.size(), p) != bytes.size() || fclose(p) != 0) {
        perror(argv[2]);
        return 1;
    }
    return 0;
}
