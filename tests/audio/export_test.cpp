// Saving sounds: the export catalogue, what the files hold when read back by sox and
// sndfile-info, the chunks written, and failed saves that alert and keep the old file.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/xattr.h>

#include <cctype>
#include <filesystem>
#include <set>

#include "app/utils.h"
#include "audio/soundWave.h"
#include "media/MediaFormats.h"
#include "media/MediaTrack.h"
#include "media_fixture.h"

using namespace mediatest;

namespace {

// Checks the codec list against the system's media formats, then saves generated ramps through
// soundWave and compares the chunks seen by the write hook, and the samples sox decodes, with the
// sound in memory. CodecIndex turns a short name into the index that Save takes, and Stereo fills
// the sound. The hooks log to the list behind Chunks(), which has to be cleared before a save
// whose chunks are counted. The write hook and the format override stay in force until they are
// set again, so tests take them off before their checks. Failing saves are judged by their alert
// text and, where an older file exists, by its bytes.
media_file_format Format(const char* shortName, int32 id, const char* pretty = "Pretty",
                         const char* mime = "audio/x-test") {
    media_file_format f = {};
    snprintf(f.short_name, sizeof f.short_name, "%s", shortName);
    snprintf(f.pretty_name, sizeof f.pretty_name, "%s", pretty);
    snprintf(f.mime_type, sizeof f.mime_type, "%s", mime);
    f.id.internal_id = id;
    return f;
}

// Catalogue index of the real format with this short name.
int CodecIndex(const char* shortName) {
    // Goes by way of the ids: the format list ties the short name to an id, and the catalogue ties
    // that id to an index. The first format of that name decides; -1 means the name is unknown or
    // the catalogue leaves it out.
    AudioCodecFinder catalogue;
    int32 cookie = 0;
    media_file_format f;
    std::vector<int32> ids;
    while (get_next_file_format(&cookie, &f) == B_OK)
        if (strcmp(f.short_name, shortName) == 0) ids.push_back(f.id.internal_id);
    for (int i = 0; i < catalogue.GetCodecNumbers(); ++i)
        if (!ids.empty() && catalogue.GetCodecId(i) == ids[0]) return i;
    return -1;
}

// The hooks get no context argument, so they share this list: one entry per call, in the order of
// the writes.
std::vector<size_t>& Chunks() {
    static std::vector<size_t> chunks;
    return chunks;
}
status_t RecordChunk(const void*, size_t size) {
    Chunks().push_back(size);
    return B_OK;
}
// Counts calls by the length of the list, so the size pushed does not matter. The list must be
// empty when the save starts, or the failure comes at another chunk or not at all.
status_t FailTenthChunk(const void*, size_t) {
    Chunks().push_back(0);
    return Chunks().size() == 10 ? B_DEVICE_FULL : B_OK;
}

// SampleR runs from 0 to 19999 and SampleL from -1 to -20000, so swapped channels differ in every
// frame. A failed ASSERT here leaves only this helper, not the test that called it.
void Stereo(soundWave& w, int32 frames) {
    ASSERT_TRUE(w.Set(frames, 44100, false));
    for (int32 i = 0; i < frames; ++i) {
        w.SampleR()[i] = int16(i % 20000);
        w.SampleL()[i] = int16(-(i % 20000) - 1);
    }
}

// Names in the folder other than the ones given: a failed save leaves no temporary file.
std::vector<std::string> Others(const TempDir& dir, std::vector<std::string> expected) {
    std::vector<std::string> others;
    // The iterator does not go into subfolders, so only direct entries are reported.
    for (const auto& e : std::filesystem::directory_iterator(dir.Path())) {
        std::string name = e.path().filename();
        if (std::find(expected.begin(), expected.end(), name) == expected.end())
            others.push_back(name);
    }
    return others;
}

} // namespace

TEST(AudioCodecFinder, ListsExactlyWavAndAiff) {
    AudioCodecFinder catalogue;
    ASSERT_EQ(catalogue.GetCodecNumbers(), 2);
    int32 cookie = 0;
    media_file_format f;
    int entry = 0;
    // Relies on the catalogue keeping the order of the format list: entry moves on only at a wav
    // or AIFF format, and so stays the catalogue index to compare with.
    while (get_next_file_format(&cookie, &f) == B_OK) {
        if (strcmp(f.short_name, "wav") != 0 && strcmp(f.short_name, "AIFF") != 0) continue;
        EXPECT_EQ(catalogue.GetCodecId(entry), f.id.internal_id);
        EXPECT_EQ(catalogue.GetCodecName(entry)->Std(), std::string(f.pretty_name) + "...");
        EXPECT_STREQ(catalogue.GetCodecMime(entry)->String(), f.mime_type);
        ++entry;
    }
    EXPECT_EQ(entry, 2);

    // Every other writable format has a lower-case short name, a MIME type and its own id.
    std::set<int32> ids;
    // A cookie of 0 starts the enumeration again from the first format.
    cookie = 0;
    while (get_next_file_format(&cookie, &f) == B_OK) {
        EXPECT_TRUE(ids.insert(f.id.internal_id).second) << f.short_name;
        EXPECT_EQ(strncmp(f.mime_type, "audio/", 6), 0) << f.short_name;
        EXPECT_NE(f.pretty_name[0], 0) << f.short_name;
        if (strcmp(f.short_name, "AIFF") == 0) continue;
        for (const char* p = f.short_name; *p; ++p)
            EXPECT_FALSE(isupper(*p)) << f.short_name;
    }
    EXPECT_GT(ids.size(), 2u);
    EXPECT_STREQ(catalogue.GetCodecMime(CodecIndex("wav"))->String(), "audio/x-wav");
    EXPECT_STREQ(catalogue.GetCodecMime(CodecIndex("AIFF"))->String(), "audio/x-aiff");
    // Indexes outside the two entries are answered, not refused: an empty name past the end, and
    // -1 as the id for a negative index.
    EXPECT_STREQ(catalogue.GetCodecName(5)->String(), "");
    EXPECT_EQ(catalogue.GetCodecId(-1), -1);
}

TEST(AudioCodecFinder, ShortNamesCompareWholeAndCaseSensitive) {
    std::vector<media_file_format> formats = {Format("WAV", 1),
                                              Format("wav", 2, "Wave A"),
                                              Format("aiff", 3),
                                              Format("wave", 4),
                                              Format("AIFF", 5, "Aiff B", "audio/x-aiff"),
                                              Format("", 6),
                                              Format("wav", 7, "Wave C")};
    // Each finder is constructed while its own list is in force but questioned only after the
    // override is gone, so it has to take what it needs in its constructor.
    BPrivate::SetFileFormatsOverride(&formats);
    AudioCodecFinder catalogue;
    std::vector<media_file_format> none;
    BPrivate::SetFileFormatsOverride(&none);
    AudioCodecFinder empty;
    // More matching formats than the catalogue takes: of these 300, 255 are kept.
    std::vector<media_file_format> many(300, Format("wav", 9));
    BPrivate::SetFileFormatsOverride(&many);
    AudioCodecFinder full;
    BPrivate::SetFileFormatsOverride(nullptr);

    // Ids 2, 5 and 7 remain, in list order. "WAV", "aiff" and "wave" are near misses, the empty
    // name matches nothing, and the second "wav" is kept beside the first.
    ASSERT_EQ(catalogue.GetCodecNumbers(), 3);
    EXPECT_EQ(catalogue.GetCodecId(0), 2);
    EXPECT_EQ(catalogue.GetCodecId(1), 5);
    EXPECT_EQ(catalogue.GetCodecId(2), 7);
    EXPECT_STREQ(catalogue.GetCodecName(1)->String(), "Aiff B...");
    EXPECT_STREQ(catalogue.GetCodecMime(1)->String(), "audio/x-aiff");
    EXPECT_EQ(empty.GetCodecNumbers(), 0);
    EXPECT_EQ(full.GetCodecNumbers(), 255);
}

class Export : public ::testing::Test {
protected:
    TempDir dir;
    soundWave wave;
    AlertCapture alerts;
    // A failed ASSERT leaves a test before its own reset, and the hook would then still be called
    // in the next test's save.
    void TearDown() override { BPrivate::SetWriteChunkHook(nullptr); }
};

TEST_F(Export, StereoIsWrittenIn512FrameChunksSampleRFirst) {
    Stereo(wave, 44100);
    Chunks().clear();
    BPrivate::SetWriteChunkHook(RecordChunk);
    ASSERT_TRUE(wave.Save(dir.Ref("out.wav"), CodecIndex("wav")));
    BPrivate::SetWriteChunkHook(nullptr);
    EXPECT_TRUE(alerts.Texts().empty());
    // 44100 frames are 86 chunks of 512, which makes 44032, and a last one of 68. At 4 bytes a
    // frame that is 2048 bytes for a full chunk and 272 for the last.
    ASSERT_EQ(Chunks().size(), 87u);
    for (size_t i = 0; i < 86; ++i)
        EXPECT_EQ(Chunks()[i], 2048u);
    EXPECT_EQ(Chunks()[86], 272u);

    std::string info = Output({"sndfile-info", dir / "out.wav"}, dir / "info.txt");
    EXPECT_NE(info.find("Channels    : 2"), std::string::npos) << info;
    EXPECT_NE(info.find("Frames      : 44100"), std::string::npos) << info;
    EXPECT_NE(info.find("Sample Rate : 44100"), std::string::npos) << info;
    EXPECT_NE(info.find("Poudrelle"), std::string::npos) << info;
    std::vector<int16> decoded = Decode(dir, "out.wav");
    ASSERT_EQ(decoded.size(), 88200u);
    for (int32 i = 0; i < 44100; ++i) {
        ASSERT_EQ(decoded[2 * size_t(i)], wave.SampleR(i)) << i;
        ASSERT_EQ(decoded[2 * size_t(i) + 1], wave.SampleL(i)) << i;
    }
}

TEST_F(Export, MonoAiffIsOneChannelIn1024FrameChunks) {
    ASSERT_TRUE(wave.Set(44100, 22050, true));
    // The product passes the 16-bit range: i = 10923 gives 32769, stored as -32767. The comparison
    // at the end uses the same cast, so it wraps alike.
    for (int32 i = 0; i < 44100; ++i)
        wave.SampleL()[i] = int16(i * 3);
    Chunks().clear();
    BPrivate::SetWriteChunkHook(RecordChunk);
    ASSERT_TRUE(wave.Save(dir.Ref("out.aiff"), CodecIndex("AIFF")));
    BPrivate::SetWriteChunkHook(nullptr);
    // A mono frame has 2 bytes, so 2048 bytes hold 1024 frames: 43 full chunks and 68 frames, or
    // 136 bytes, in the last.
    ASSERT_EQ(Chunks().size(), 44u);
    EXPECT_EQ(Chunks()[0], 2048u);
    EXPECT_EQ(Chunks()[43], 136u);
    std::string info = Output({"sndfile-info", dir / "out.aiff"}, dir / "info.txt");
    EXPECT_NE(info.find("Channels    : 1"), std::string::npos) << info;
    EXPECT_NE(info.find("Sample Rate : 22050"), std::string::npos) << info;
    std::vector<int16> decoded = Decode(dir, "out.aiff");
    ASSERT_EQ(decoded.size(), 44100u);
    for (int32 i = 0; i < 44100; ++i)
        ASSERT_EQ(decoded[size_t(i)], int16(i * 3)) << i;
}

TEST_F(Export, EmptySoundWritesOneEmptyChunk) {
    ASSERT_TRUE(wave.Set(0, 44100, false));
    Chunks().clear();
    BPrivate::SetWriteChunkHook(RecordChunk);
    ASSERT_TRUE(wave.Save(dir.Ref("empty.wav"), CodecIndex("wav")));
    // With no frames the write still happens once, with size 0, and the result has to be a file
    // that sndfile-info can read.
    ASSERT_EQ(Chunks(), std::vector<size_t>{0});
    std::string info = Output({"sndfile-info", dir / "empty.wav"}, dir / "info.txt");
    EXPECT_NE(info.find("Frames      : 0"), std::string::npos) << info;
}

TEST_F(Export, FileTypeIsTheFormatsMimeType) {
    Stereo(wave, 1000);
    ASSERT_TRUE(wave.Save(dir.Ref("typed.aiff"), CodecIndex("AIFF")));
    char type[256] = {};
    // getxattr adds no terminating zero. The zeroed array and the byte held back keep type a valid
    // C string.
    ssize_t n = getxattr((dir / "typed.aiff").c_str(), "user.mime_type", type, sizeof type - 1);
    if (n < 0) GTEST_SKIP() << "this file system keeps no user extended attributes";
    EXPECT_STREQ(type, "audio/x-aiff");
}

TEST_F(Export, SaveReplacesAnExistingFile) {
    WriteBytes(dir / "out.wav", "old contents");
    Stereo(wave, 3000);
    ASSERT_TRUE(wave.Save(dir.Ref("out.wav"), CodecIndex("wav")));
    // This has to come before Decode, which puts its own raw file into the same folder.
    EXPECT_EQ(Others(dir, {"out.wav"}), std::vector<std::string>{});
    EXPECT_EQ(Decode(dir, "out.wav").size(), 6000u);
}

TEST_F(Export, FailuresAlertAndKeepTheOldFile) {
    Stereo(wave, 44100);
    const std::string old = "an older file, kept byte for byte";
    // Index 0 exists in this list, unlike index 7 in the case before it, yet the save has to fail
    // too, with no system cause to report.
    std::vector<media_file_format> vanished = {Format("wav", 0x7a0000, "Gone")};
    // The alert's second line names the file and the system's cause, when there is one.
    struct Case {
        const char* what;
        entry_ref ref;
        int codec;
        BPrivate::WriteChunkHook hook;
        const std::vector<media_file_format>* formats;
        // The table is filled before the first override is set, so its CodecIndex calls see the
        // real formats.
        const char* why;
    } cases[] = {
        {"a write fails midway", dir.Ref("out.wav"), CodecIndex("wav"), FailTenthChunk, nullptr,
         "out.wav: No space left on device"},
        {"the folder has vanished", entry_ref((dir / "gone").c_str(), "out.wav"), CodecIndex("wav"),
         nullptr, nullptr, "out.wav: No such file or directory"},
        {"the index is past the catalogue", dir.Ref("out.wav"), 7, nullptr, nullptr, "out.wav"},
        {"the format has vanished", dir.Ref("out.wav"), 0, nullptr, &vanished, "out.wav"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        WriteBytes(dir / "out.wav", old);
        alerts.Texts().clear();
        // FailTenthChunk counts from an empty list. The tenth of 87 chunks fails, so part of the
        // data has been written by then.
        Chunks().clear();
        BPrivate::SetWriteChunkHook(c.hook);
        BPrivate::SetFileFormatsOverride(c.formats);
        EXPECT_FALSE(wave.Save(c.ref, c.codec));
        // Both settings are undone before the ASSERT below can leave the test; TearDown would take
        // off only the hook, not the format list.
        BPrivate::SetFileFormatsOverride(nullptr);
        BPrivate::SetWriteChunkHook(nullptr);
        ASSERT_EQ(alerts.Texts().size(), 1u);
        EXPECT_EQ(alerts.Texts()[0], std::string(StringRC(kSampleNotSaved)) + "\n" + c.why);
        // Comparing inside EXPECT_TRUE keeps the file's bytes out of the failure message.
        EXPECT_TRUE(Bytes(dir / "out.wav") == old);
        EXPECT_EQ(Others(dir, {"out.wav"}), std::vector<std::string>{});
    }
}

TEST_F(Export, ReadOnlyFolderAlerts) {
    std::string folder = dir / "locked";
    ASSERT_EQ(mkdir(folder.c_str(), 0555), 0);
    // Root may write whatever the mode says, so the save would succeed and prove nothing.
    if (access(folder.c_str(), W_OK) == 0)
        GTEST_SKIP() << "running with rights that write into read-only folders (root)";
    Stereo(wave, 100);
    EXPECT_FALSE(wave.Save(entry_ref(folder.c_str(), "out.wav"), CodecIndex("wav")));
    ASSERT_EQ(alerts.Texts().size(), 1u);
    EXPECT_EQ(alerts.Texts()[0], "Couldn't save output file.\nout.wav: Permission denied");
}

namespace {

// Saves a sound too big for the small file system mounted at folder over an older file;
// returns what went wrong, empty when the save failed as it should.
std::string SaveOnFullDisk(const std::string& folder) {
    // The old file, 8 KiB, fits on the 64 KiB file system; the new one cannot, even if the old one
    // were removed first.
    const std::string old(8192, 'o');
    WriteBytes(folder + "/out.wav", old);
    soundWave wave;
    Stereo(wave, 44100); // 176 kB, the file system holds 64 kB
    // This runs in the child that InOwnMounts forks, so clearing the texts and the alert hook here
    // does not touch the fixture's capture in the parent.
    AlertCapture alerts;
    if (wave.Save(entry_ref(folder.c_str(), "out.wav"), CodecIndex("wav")))
        return "the save succeeded";
    if (alerts.Texts() !=
        std::vector<std::string>{"Couldn't save output file.\nout.wav: No space left on device"})
        return "no alert 204 with its cause";
    if (Bytes(folder + "/out.wav") != old) return "the old file changed";
    // The one entry allowed is out.wav itself.
    size_t entries = 0;
    for (const auto& e : std::filesystem::directory_iterator(folder)) {
        (void)e;
        ++entries;
    }
    if (entries != 1) return "a temporary file was left";
    return "";
}

} // namespace

TEST_F(Export, FullFileSystemAlertsAndKeepsTheOldFile) {
    std::string folder = dir / "small";
    ASSERT_EQ(mkdir(folder.c_str(), 0755), 0);
    // A failed check inside the child would not count in this process, so the verdict comes back
    // as text. No value means that nothing could be mounted, an empty string that all went well,
    // and "the child died" is a failure like the others.
    std::optional<std::string> problem =
        InOwnMounts(folder, false, [&] { return SaveOnFullDisk(folder); });
    if (!problem) GTEST_SKIP() << "no way to mount a small file system here";
    EXPECT_EQ(*problem, "");
}

TEST_F(Export, ReadOnlyFileSystemSaysSo) {
    std::string folder = dir / "mounted";
    ASSERT_EQ(mkdir(folder.c_str(), 0755), 0);
    std::optional<std::string> said = InOwnMounts(folder, true, [&] {
        soundWave wave;
        // The sound is small enough to fit, so being read-only is the only thing about this mount
        // that can stop the save.
        Stereo(wave, 100);
        AlertCapture alerts;
        if (wave.Save(entry_ref(folder.c_str(), "x.wav"), CodecIndex("wav")))
            return std::string("the save succeeded");
        // The alert itself is returned, so a wrong text shows up in the parent's comparison.
        return alerts.Texts().size() == 1 ? alerts.Texts()[0] : std::string("no one alert");
    });
    if (!said) GTEST_SKIP() << "no way to mount a read-only file system here";
    EXPECT_EQ(*said, "Couldn't save output file.\nx.wav: Read-only file system");
}
