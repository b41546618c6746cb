// Opening audio files made by sox: what lands in the sound, and every refusal with its
// alert, each leaving the previous sound as it was. Also the sample panels' filter.
#include <gtest/gtest.h>

#include <sndfile.h>
#include <sys/xattr.h>

#include <filesystem>

#include "app/utils.h"
#include "audio/soundWave.h"
#include "media_fixture.h"
#include "storage/Node.h"

using namespace mediatest;

namespace {

// Writes audio files with sox, libsndfile or by hand, loads them into a soundWave and compares the
// result with the samples that went in. The Import fixture starts from a small known sound, so
// that ExpectUnchanged can tell whether a refused Load touched it, and collects the alerts. A
// successful Load replaces that sound, so ExpectUnchanged holds only as long as no load has
// succeeded. The filter tests need no sound: they build files and ask AudioFileFilter about each
// through Listed.
std::vector<int16> Ramp(size_t n, int step, int offset = 0) {
    std::vector<int16> v(n);
    // A sawtooth from -15000 to 14999. With step 37, sample 810 is 14970 and sample 811 wraps to
    // -14993. The sum is taken as an int, so size times step has to stay within its range.
    for (size_t i = 0; i < n; ++i)
        v[i] = int16((int(i) * step + offset) % 30000 - 15000);
    return v;
}

class Import : public ::testing::Test {
protected:
    TempDir dir;
    soundWave wave;
    AlertCapture alerts;

    void SetUp() override {
        ASSERT_FALSE(dir.Path().empty());
        ASSERT_TRUE(wave.Set(5, 8000, false));
        // Only SampleL gets known values, and ExpectUnchanged compares only that channel, besides
        // length, rate and channel count.
        for (int i = 0; i < 5; ++i)
            wave.SampleL()[i] = int16(100 + i);
    }
    // The sound set up above, untouched.
    void ExpectUnchanged() {
        EXPECT_EQ(wave.Length(), 5);
        EXPECT_EQ(wave.SampleRate(), 8000);
        EXPECT_FALSE(wave.IsMono());
        for (int i = 0; i < 5; ++i)
            EXPECT_EQ(wave.SampleL(i), 100 + i);
    }
};

} // namespace

TEST_F(Import, MonoFileGetsOneBufferOfSilenceMore) {
    std::vector<int16> samples = Ramp(1000, 37);
    ASSERT_TRUE(MakeAudio(dir, "mono.wav", samples, 1));
    ASSERT_TRUE(wave.Load(dir.Ref("mono.wav")));
    EXPECT_TRUE(alerts.Texts().empty());
    EXPECT_TRUE(wave.IsMono());
    EXPECT_EQ(wave.SampleRate(), 44100);
    // The extra buffer is 2048 mono frames, or 4096 bytes. In the stereo test below the same bytes
    // make 1024 frames.
    ASSERT_EQ(wave.Length(), 1000 + 2048);
    for (int i = 0; i < 1000; ++i)
        ASSERT_EQ(wave.SampleL(i), samples[size_t(i)]) << i;
    for (int i = 1000; i < wave.Length(); ++i)
        ASSERT_EQ(wave.SampleL(i), 0) << i;
}

TEST_F(Import, StereoFrameStartsWithSampleR) {
    std::vector<int16> interleaved;
    for (int i = 0; i < 3000; ++i) {
        interleaved.push_back(int16(i));      // first channel
        interleaved.push_back(int16(-i - 1)); // second channel
    }
    // All three formats are lossless, so every sample can be compared exactly.
    for (const char* name : {"stereo.wav", "stereo.aiff", "stereo.flac"}) {
        SCOPED_TRACE(name);
        ASSERT_TRUE(MakeAudio(dir, name, interleaved, 2, 22050));
        ASSERT_TRUE(wave.Load(dir.Ref(name)));
        EXPECT_FALSE(wave.IsMono());
        EXPECT_EQ(wave.SampleRate(), 22050);
        ASSERT_EQ(wave.Length(), 3000 + 1024);
        for (int i = 0; i < 3000; ++i) {
            // The first channel of the file goes to SampleR and the second to SampleL. One is
            // never negative and the other always is, so a swap fails at the first frame.
            ASSERT_EQ(wave.SampleR(i), i);
            ASSERT_EQ(wave.SampleL(i), -i - 1);
        }
        EXPECT_EQ(wave.SampleR(3000), 0);
    }
}

TEST_F(Import, CompandedAndLossyCodecsDecodeTo16Bits) {
    std::vector<int16> samples = Ramp(4000, 11);
    struct Case {
        const char* name;
        std::vector<std::string> options;
    } cases[] = {
        {"ulaw.wav", {"-e", "u-law"}},
        {"alaw.wav", {"-e", "a-law"}},
        {"adpcm.wav", {"-e", "ima-adpcm"}},
        {"vorbis.ogg", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(MakeAudio(dir, c.name, samples, 1, 44100, c.options));
        // These codecs change the sample values, so only success and length are checked. The
        // length is a lower bound, as a codec may pad its last block and Load adds its buffer of
        // silence.
        EXPECT_TRUE(wave.Load(dir.Ref(c.name)));
        EXPECT_TRUE(alerts.Texts().empty());
        EXPECT_GE(wave.Length(), 4000);
    }
}

TEST_F(Import, RefusalsKeepTheSound) {
    std::vector<int16> mono = Ramp(500, 5);
    std::vector<int16> six(6 * 200, 7);
    ASSERT_TRUE(MakeAudio(dir, "8bit.wav", mono, 1, 44100, {"-b", "8"}));
    ASSERT_TRUE(MakeAudio(dir, "24bit.wav", mono, 1, 44100, {"-b", "24"}));
    ASSERT_TRUE(MakeAudio(dir, "32bit.aiff", mono, 1, 44100, {"-b", "32"}));
    ASSERT_TRUE(MakeAudio(dir, "float.wav", mono, 1, 44100, {"-e", "floating-point", "-b", "32"}));
    ASSERT_TRUE(MakeAudio(dir, "24bit.flac", mono, 1, 44100, {"-b", "24"}));
    ASSERT_TRUE(MakeAudio(dir, "six.wav", six, 6));
    ASSERT_TRUE(MakeAudio(dir, "good.wav", mono, 1));
    WriteBytes(dir / "text.wav", "This is not a sound, only words.\n");
    WriteBytes(dir / "empty.wav", "");
    std::string good = Bytes(dir / "good.wav");
    // Twenty bytes hold the 12-byte RIFF header and the 8-byte header of one chunk, but none of
    // the format fields.
    WriteBytes(dir / "truncated.wav", good.substr(0, 20));
    std::filesystem::create_directory(dir / "folder.wav");
    // Opening a pipe for reading waits for a writer, and there is none here: a Load that simply
    // opened it would hang instead of refusing.
    ASSERT_EQ(mkfifo((dir / "fifo.wav").c_str(), 0644), 0);

    // With no samples sox writes valid headers around no data, so these files are refused for
    // being empty, not for being unreadable.
    std::vector<int16> none;
    ASSERT_TRUE(MakeAudio(dir, "silent.wav", none, 1));
    ASSERT_TRUE(MakeAudio(dir, "silent.aiff", none, 2));

    // The alert's first line is the refusal; the second names the file and why.
    const std::string convert = " samples: convert it to 16 bits, e.g. sox IN -b 16 OUT";
    struct Case {
        const char* name;
        unsigned long id;
        std::string why;
    } cases[] = {
        {"8bit.wav", kNot16Bits, "8bit.wav: 8-bit" + convert},
        {"24bit.wav", kNot16Bits, "24bit.wav: 24-bit" + convert},
        {"32bit.aiff", kNot16Bits, "32bit.aiff: 32-bit" + convert},
        {"float.wav", kNot16Bits, "float.wav: 32-bit float" + convert},
        {"24bit.flac", kNot16Bits, "24bit.flac: 24-bit" + convert},
        {"six.wav", kBadChannels, "six.wav: 6 channels"},
        {"text.wav", kBadMediaFile, "text.wav: not an audio file"},
        {"empty.wav", kBadMediaFile, "empty.wav: not an audio file"},
        {"truncated.wav", kBadMediaFile, "truncated.wav: not an audio file"},
        {"folder.wav", kBadMediaFile, "folder.wav: is a folder"},
        {"missing.wav", kBadMediaFile, "missing.wav: No such file or directory"},
        {"fifo.wav", kBadMediaFile, "fifo.wav: a pipe, a device or a socket, not a file"},
        {"silent.wav", kNoAudio, "silent.wav"},
        {"silent.aiff", kNoAudio, "silent.aiff"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The capture gathers texts for the whole test, so each case has to start from none for
        // the count of one to hold.
        alerts.Texts().clear();
        EXPECT_FALSE(wave.Load(dir.Ref(c.name)));
        ASSERT_EQ(alerts.Texts().size(), 1u);
        EXPECT_EQ(alerts.Texts()[0], std::string(StringRC(c.id)) + "\n" + c.why);
        // All the cases share one sound, so a refusal that altered it would also make the cases
        // after it fail.
        ExpectUnchanged();
    }
    // The loop takes its expected texts from StringRC itself, so a wrong string would go unnoticed
    // there; this one is compared word for word.
    EXPECT_STREQ(StringRC(kNoAudio), "The file holds no audio.");
}

TEST_F(Import, ShortDataKeepsWhatWasRead) {
    // A header announcing more frames than the file holds: what is there is kept.
    std::vector<int16> samples = Ramp(10000, 3);
    ASSERT_TRUE(MakeAudio(dir, "long.wav", samples, 1));
    std::string bytes = Bytes(dir / "long.wav");
    // 10000 samples and a 44-byte header are 20044 bytes. Half of that leaves 9978 bytes of data,
    // or 4989 samples, while the header still announces 10000.
    WriteBytes(dir / "cut.wav", bytes.substr(0, bytes.size() / 2));
    ASSERT_TRUE(wave.Load(dir.Ref("cut.wav")));
    ASSERT_GE(wave.Length(), 2048);
    // Takes off the buffer of silence that Load adds to a mono file.
    int32 kept = wave.Length() - 2048;
    EXPECT_GT(kept, 4000);
    // The limit of 4900 stays a little below the 4989 samples that the cut file holds.
    for (int32 i = 0; i < kept && i < 4900; ++i)
        ASSERT_EQ(wave.SampleL(i), samples[size_t(i)]);
}

namespace {

bool SetTypeAttr(const std::string& path, const char* type) {
    // The stored value includes the terminating zero. With flags 0 an existing attribute is
    // replaced.
    return setxattr(path.c_str(), "user.mime_type", type, strlen(type) + 1, 0) == 0;
}

bool Listed(const std::string& path) {
    AudioFileFilter filter;
    BNode node(path.c_str());
    entry_ref ref;
    get_ref_for_path(path.c_str(), &ref);
    // The stat is left zeroed and the type passed is the same for every path, so the filter's
    // answer has to come from the ref or the node.
    struct stat st = {};
    return filter.Filter(&ref, &node, &st, "application/octet-stream");
}

} // namespace

TEST(AudioFileFilter, FoldersAndSniffedAudioPass) {
    TempDir dir;
    ASSERT_TRUE(MakeAudio(dir, "a.wav", Ramp(100, 1), 1));
    ASSERT_TRUE(MakeAudio(dir, "a.aiff", Ramp(100, 1), 1));
    // The name says wav but the contents are text, so a filter that went by the extension would
    // let it through.
    WriteBytes(dir / "notes.wav", "plain words\n");
    std::filesystem::create_directory(dir / "sub");
    EXPECT_TRUE(Listed(dir / "sub"));
    EXPECT_TRUE(Listed(dir / "a.wav"));
    EXPECT_TRUE(Listed(dir / "a.aiff"));
    EXPECT_FALSE(Listed(dir / "notes.wav"));
    EXPECT_FALSE(Listed(dir / "missing.wav"));
}

TEST(AudioFileFilter, TypeAttributePrefixIsCaseSensitive) {
    TempDir dir;
    struct Case {
        const char* type;
        bool listed;
    } cases[] = {
        {"audio/x-wav", true},  {"audio/anything", true}, {"audio", true},
        {"AUDIO/x-wav", false}, {"audi", false},          {"text/plain", false},
    };
    // A scratch file shows whether attributes can be set at all, so that a failure inside the loop
    // is a real one.
    WriteBytes(dir / "probe", "x");
    if (!SetTypeAttr(dir / "probe", "text/plain"))
        GTEST_SKIP() << "this file system keeps no user extended attributes";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        std::string path = dir / "typed";
        // The contents are never audio, so a listed file can owe that only to its attribute.
        // "audio" alone is enough, "audi" is too short.
        WriteBytes(path, "plain words\n");
        ASSERT_TRUE(SetTypeAttr(path, c.type));
        EXPECT_EQ(Listed(path), c.listed);
    }
}

TEST_F(Import, FileLongerThanA32BitCountIsRefused) {
    // A Wave64 file whose data chunk announces 2.5 billion frames, made sparse so that it
    // takes no room: the sound is left alone and nothing that size is allocated.
    ASSERT_TRUE(MakeAudio(dir, "short.w64", Ramp(400, 9), 1));
    std::string bytes = Bytes(dir / "short.w64");
    // At 2 bytes a frame this is 2 500 000 000 frames, above the int32 limit of 2 147 483 647.
    const uint64_t dataBytes = 5000000000ULL;
    uint64_t total = 0;
    // Walks the chunks behind the 40-byte file header. Each starts with a 16-byte id and an 8-byte
    // size, and the condition makes sure that these 24 bytes are there to read.
    for (size_t pos = 40; pos + 24 <= bytes.size();) {
        uint64_t size;
        memcpy(&size, &bytes[pos + 16], 8);
        if (bytes.compare(pos, 4, "data") == 0) {
            // A Wave64 chunk size counts its own 24-byte header. The file's total size, at offset
            // 16, has to be raised to match.
            uint64_t chunk = dataBytes + 24;
            memcpy(&bytes[pos + 16], &chunk, 8);
            total = pos + 24 + dataBytes;
            memcpy(&bytes[16], &total, 8);
            break;
        }
        // Chunks start on multiples of 8 bytes: a size of 41 moves on by 48.
        pos += size_t((size + 7) / 8 * 8);
    }
    // Still zero when no data chunk was found, in which case nothing was patched.
    ASSERT_NE(total, 0u);
    WriteBytes(dir / "long.w64", bytes);
    // Growing the file with truncate adds a hole that reads as zeros, so the length agrees with
    // the header without 5 GB being written.
    if (truncate((dir / "long.w64").c_str(), off_t(total)) != 0)
        GTEST_SKIP() << "this file system cannot hold a sparse 5 GB file";
    EXPECT_FALSE(wave.Load(dir.Ref("long.w64")));
    ASSERT_EQ(alerts.Texts().size(), 1u);
    EXPECT_EQ(alerts.Texts()[0], "This file is too long to be opened.\nlong.w64");
    ExpectUnchanged();
}

namespace {

// An Ogg file of one codec written by libsndfile; false when this libsndfile has no such codec.
bool WriteOgg(const std::string& path, int codec, int rate, const std::vector<int16>& samples) {
    SF_INFO info = {};
    info.samplerate = rate;
    info.channels = 1;
    info.format = SF_FORMAT_OGG | codec;
    if (!sf_format_check(&info)) return false;
    SNDFILE* out = sf_open(path.c_str(), SFM_WRITE, &info);
    if (!out) return false;
    bool whole = sf_writef_short(out, samples.data(), sf_count_t(samples.size())) ==
                 sf_count_t(samples.size());
    // sf_close comes first in the condition so that the file is closed even after a short write;
    // it also finishes the file, so its result counts too.
    return sf_close(out) == 0 && whole;
}

} // namespace

TEST_F(Import, StreamOfUnknownLengthIsDecodedToItsEnd) {
    // Bytes after the last Ogg page (a tag some tools append) or a cut last page leave the
    // decoder without a length: it reads on to the end, the sound growing as buffers come.
    const int32 frames = 132300;
    std::vector<int16> samples = Ramp(size_t(frames), 3);
    for (auto [codec, rate] :
         {std::pair{SF_FORMAT_VORBIS, 44100}, std::pair{SF_FORMAT_OPUS, 48000}}) {
        SCOPED_TRACE(codec == SF_FORMAT_VORBIS ? "Vorbis" : "Opus");
        if (!WriteOgg(dir / "whole.ogg", codec, rate, samples)) {
            // Records the failure without ending the test, so the other codec is still tried.
            ADD_FAILURE() << "libsndfile cannot write this codec";
            continue;
        }
        std::string bytes = Bytes(dir / "whole.ogg");
        WriteBytes(dir / "tagged.ogg", bytes + "TAG" + std::string(125, 'x'));
        WriteBytes(dir / "cut.ogg", bytes.substr(0, bytes.size() - 300));
        struct Case {
            const char* name;
            // The frames that must survive. Cutting 300 bytes spoils the end of the stream, so the
            // cut file is only held to a third, 44100 frames.
            int32 atLeast;
        } cases[] = {{"whole.ogg", frames}, {"tagged.ogg", frames}, {"cut.ogg", frames / 3}};
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            ASSERT_TRUE(wave.Load(dir.Ref(c.name)));
            EXPECT_TRUE(alerts.Texts().empty());
            EXPECT_EQ(wave.SampleRate(), rate);
            // Has to be an ASSERT: the loop below reads samples up to atLeast.
            ASSERT_GE(wave.Length(), c.atLeast);
            EXPECT_LE(wave.Length(), frames + 2048 + 960); // Opus may pad its last packet
            // Decoded sound, not silence, reaches the last frames that were there.
            int32 loud = 0;
            // Looks at the last 2000 frames that must exist, 130300 to 132299 for a whole file.
            // More than half have to be nonzero, which a sound merely filled up with silence would
            // not pass.
            for (int32 i = c.atLeast - 2000; i < c.atLeast; ++i)
                loud += wave.SampleL(i) != 0;
            EXPECT_GT(loud, 1000);
        }
    }
}
