// Playback through SDL's disk driver into one file for the whole test program, so that what
// the audio thread played can be read back. SDL opens that file with each device, so every
// suite of a program must name the same one: this header sets it up once, before any test.
#pragma once

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <memory>
#include <string>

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

    // Waits until the file holds bytes bytes; false after 20 s.
    static bool WaitFor(off_t bytes) {
        for (int i = 0; i < 10000 && Recorded() < bytes; ++i)
            usleep(2000);
        return Recorded() >= bytes;
    }

    static inline std::unique_ptr<TempDir> dir;
    static inline std::string path;
};

inline ::testing::Environment* const kDiskAudio =
    ::testing::AddGlobalTestEnvironment(new DiskAudio);
