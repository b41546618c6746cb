// Audio file bytes from the fuzzer, opened the way the editor opens a source sample:
// soundWave::Load on a file holding them, through every container libsndfile reads.
// Aborts when a load that succeeds leaves a sound whose samples cannot all be read, or when
// a refusal changes the sound it was loading into.
//
// The seeds are small files of every format libsndfile writes, made by PoudrelleFuzzSeeds:
// scripts/fuzz puts them in the corpus (POUDRELLE_FUZZ_SEEDS), the corpus test replays them.
#include <sndfile.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "audio/soundWave.h"
#include "interface/Alert.h"

namespace {

void Check(bool ok, const char* what) {
    if (ok) return;
    std::fprintf(stderr, "fuzz_audio: %s\n", what);
    std::abort();
}

int32 silent(const BAlert&) {
    return 0;
}

// A file in memory for libsndfile to write a seed into.
struct Memory {
    std::vector<char> bytes;
    sf_count_t at = 0;
};
sf_count_t Length(void* m) {
    return sf_count_t(static_cast<Memory*>(m)->bytes.size());
}
sf_count_t Seek(sf_count_t offset, int whence, void* user) {
    Memory* m = static_cast<Memory*>(user);
    sf_count_t base = whence == SEEK_SET ? 0 : whence == SEEK_CUR ? m->at : Length(m);
    return m->at = std::max<sf_count_t>(0, base + offset);
}
sf_count_t Read(void* data, sf_count_t n, void* user) {
    Memory* m = static_cast<Memory*>(user);
    n = std::max<sf_count_t>(0, std::min(n, Length(m) - m->at));
    memcpy(data, m->bytes.data() + m->at, size_t(n));
    m->at += n;
    return n;
}
sf_count_t Write(const void* data, sf_count_t n, void* user) {
    Memory* m = static_cast<Memory*>(user);
    if (size_t(m->at + n) > m->bytes.size()) m->bytes.resize(size_t(m->at + n));
    memcpy(m->bytes.data() + m->at, data, size_t(n));
    m->at += n;
    return n;
}
sf_count_t Tell(void* m) {
    return static_cast<Memory*>(m)->at;
}

} // namespace

// Writes one small file for every major format and subtype libsndfile can write, mono and
// stereo, into folder.
extern "C" void PoudrelleFuzzSeeds(const char* folder) {
    SF_VIRTUAL_IO io = {Length, Seek, Read, Write, Tell};
    int majors = 0, subtypes = 0;
    sf_command(nullptr, SFC_GET_FORMAT_MAJOR_COUNT, &majors, sizeof majors);
    sf_command(nullptr, SFC_GET_FORMAT_SUBTYPE_COUNT, &subtypes, sizeof subtypes);
    std::vector<short> samples(2 * 400);
    for (size_t i = 0; i < samples.size(); ++i)
        samples[i] = short((int(i) * 517) % 20000 - 10000);
    for (int m = 0; m < majors; ++m) {
        SF_FORMAT_INFO major = {};
        major.format = m;
        sf_command(nullptr, SFC_GET_FORMAT_MAJOR, &major, sizeof major);
        // Sound Designer II keeps half of itself in a "._" file beside it: no file to seed.
        if (major.format == SF_FORMAT_SD2) continue;
        for (int s = 0; s < subtypes; ++s) {
            SF_FORMAT_INFO subtype = {};
            subtype.format = s;
            sf_command(nullptr, SFC_GET_FORMAT_SUBTYPE, &subtype, sizeof subtype);
            for (int channels = 1; channels <= 2; ++channels) {
                SF_INFO info = {};
                info.samplerate = 8000;
                info.channels = channels;
                info.format = major.format | subtype.format;
                if (!sf_format_check(&info)) continue;
                Memory file;
                SNDFILE* out = sf_open_virtual(&io, SFM_WRITE, &info, &file);
                if (!out) continue;
                sf_writef_short(out, samples.data(), 400);
                sf_close(out);
                std::string name = std::string(folder) + "/seed-" + std::to_string(m) + "-" +
                                   std::to_string(s) + "-" + std::to_string(channels) + "." +
                                   major.extension;
                if (FILE* f = std::fopen(name.c_str(), "wb")) {
                    std::fwrite(file.bytes.data(), 1, file.bytes.size(), f);
                    std::fclose(f);
                }
            }
        }
    }
}

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    if (const char* folder = std::getenv("POUDRELLE_FUZZ_SEEDS")) PoudrelleFuzzSeeds(folder);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    BPrivate::SetAlertHook(silent);
    int fd = memfd_create("fuzz-audio", MFD_CLOEXEC);
    Check(fd >= 0, "no memory file");
    Check(write(fd, data, size) == ssize_t(size), "short write");
    static soundWave wave;
    Check(wave.Set(3, 8000, true), "no sound");
    wave.SampleL()[2] = 1234;
    if (wave.Load(entry_ref("/proc/self/fd", std::to_string(fd).c_str()))) {
        // Every sample of the sound is there to be read.
        Check(wave.Length() > 0, "an empty sound");
        long sum = 0;
        for (int32 i = 0; i < wave.Length(); ++i)
            sum += wave.SampleL(i) + (wave.IsMono() ? 0 : wave.SampleR(i));
        Check(sum != 0x7fffffff, "impossible sum");
    } else {
        Check(wave.Length() == 3 && wave.SampleL(2) == 1234 && wave.IsMono(),
              "a refusal changed the sound");
    }
    close(fd);
    return 0;
}
