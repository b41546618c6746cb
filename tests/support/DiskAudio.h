// Playback through SDL's disk driver into one file for the whole test program, so that what
// the audio thread played can be read back. SDL opens that file with each device, so every
// suite of a program must name the same one: this header sets it up once, before any test.
#pragma once

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "tests/support/TempDir.h"

class DiskAudio : public ::testing::Environment {
public:
    void SetUp() override {
        dir = std::make_unique<TempDir>();
        path = *dir / "played.raw";
        setenv("SDL_AUDIODRIVER", "disk", 1);
        setenv("SDL_DISKAUDIOFILE", path.c_str(), 1);
        setenv("SDL_DISKAUDIODELAY", "4", 1); // ms per buffer: faster than real time
    }
    void TearDown() override { dir.reset(); }

    static off_t Recorded() {
        struct stat st;
        return stat(path.c_str(), &st) == 0 ? st.st_size : 0;
    }

    // The floats recorded from byte start up to end (now when -1), without the silence that
    // comes before playback begins: a parked device records silence.
    static std::vector<float> Played(off_t start, off_t end = -1) {
        if (end < 0) end = Recorded();
        std::ifstream in(path, std::ios::binary);
        in.seekg(start);
        std::vector<float> floats(size_t(std::max<off_t>(end - start, 0)) / 8 * 2);
        in.read(reinterpret_cast<char*>(floats.data()), std::streamsize(floats.size() * 4));
        floats.resize(size_t(in.gcount()) / 8 * 2);
        size_t lead = 0;
        while (lead + 1 < floats.size() && floats[lead] == 0 && floats[lead + 1] == 0)
            lead += 2;
        floats.erase(floats.begin(), floats.begin() + long(lead));
        return floats;
    }
    // Waits until frames frames have been played since start; false after 20 s.
    static bool WaitFor(off_t start, size_t frames) {
        for (int i = 0; i < 2000; ++i) {
            if (Played(start).size() >= 2 * frames) return true;
            usleep(10000);
        }
        return false;
    }

    static inline std::unique_ptr<TempDir> dir;
    static inline std::string path;
};

inline ::testing::Environment* const kDiskAudio =
    ::testing::AddGlobalTestEnvironment(new DiskAudio);
