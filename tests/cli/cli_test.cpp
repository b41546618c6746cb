#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "audio/soundWave.h"
#include "interface/Alert.h"
#include "synthesis/granularRenderer.h"
#include "synthesis/patternFile.h"
#include "synthesis/table.h"
#include "tests/support/TempDir.h"
#include "tests/synthesis/grains.h"

namespace {

struct Result {
    int status;
    std::string err;
};

int32 silentAlert(const BAlert&) { return 0; }

class Render : public ::testing::Test {
protected:
    TempDir folder;
    const std::string dir = folder.Path();

    void SetUp() override {
        BPrivate::SetAlertHook(silentAlert);
        ASSERT_EQ(sh("sox -n -r 22050 -c 2 -b 16 '" + dir + "/source.wav' synth 1.5 sine 300 sine 500 vol 0.8"), 0);
        MakePattern(dir + "/grains.pattern");
    }
    void TearDown() override {
        BPrivate::SetAlertHook(nullptr);
    }
    static int sh(const std::string& command) { return std::system((command + " >/dev/null 2>&1").c_str()); }

    void MakePattern(const std::string& path) {
        table t;
        std::mt19937 rng(7);
        std::uniform_real_distribution<float> u(0, 1);
        for (int i = 0; i < 300; ++i) {
            Seg s;
            s.x0 = u(rng), s.y0 = u(rng);
            s.x1 = s.x0 + 0.05f * u(rng), s.y1 = s.y0 + 0.1f * (u(rng) - 0.5f);
            s.volume = u(rng), s.pan = u(rng), s.windowed = i % 3 != 0;
            Append(t, s);
        }
        entry_ref ref;
        get_ref_for_path(path.c_str(), &ref);
        ASSERT_EQ(SavePatternFile(t, ref), B_OK);
    }

    Result Run(const std::string& arguments) {
        std::string errFile = dir + "/stderr.txt";
        std::string command = std::string(RENDER_PROGRAM) + " " + arguments + " 2>'" + errFile + "' >/dev/null";
        int raw = std::system(command.c_str());
        std::ifstream in(errFile);
        std::string err((std::istreambuf_iterator<char>(in)), {});
        unlink(errFile.c_str());
        return {WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, err};
    }
    bool Exists(const std::string& path) {
        struct stat st;
        return stat(path.c_str(), &st) == 0;
    }
    void Load(soundWave& wave, const std::string& path) {
        entry_ref ref;
        get_ref_for_path(path.c_str(), &ref);
        ASSERT_TRUE(wave.Load(ref)) << path;
    }
};

}  // namespace

TEST_F(Render, WritesWhatTheEditorsOwnRenderGives) {
    for (const char* name : {"out.wav", "out.aiff"}) {
        std::string out = dir + "/" + name;
        Result r = Run("--length 2 --threads 3 '" + dir + "/source.wav' '" + dir + "/grains.pattern' '" + out + "'");
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_NE(r.err.find("grains"), std::string::npos) << r.err;

        soundWave source, expected, written;
        Load(source, dir + "/source.wav");
        source.ToMono();
        table pattern;
        entry_ref patternRef;
        get_ref_for_path((dir + "/grains.pattern").c_str(), &patternRef);
        ASSERT_EQ(LoadPatternFile(pattern, patternRef), B_OK);
        ASSERT_TRUE(expected.Set(2 * 44100, 44100, false));
        RenderGrains(pattern, source.SampleL(), source.Length(), expected.SampleL(), expected.SampleR(),
                     expected.Length(), 1);

        Load(written, out);
        ASSERT_FALSE(written.IsMono());
        EXPECT_EQ(written.SampleRate(), 44100);
        ASSERT_GE(written.Length(), expected.Length());
        int mismatches = 0;
        for (int32 i = 0; i < expected.Length(); ++i)
            mismatches += written.SampleL(i) != expected.SampleL(i) || written.SampleR(i) != expected.SampleR(i);
        EXPECT_EQ(mismatches, 0) << name;
    }
    EXPECT_EQ(sh("test \"$(sox --i -t '" + dir + "/out.aiff')\" = aiff"), 0);
}

TEST_F(Render, RefusalsSayWhyAndLeaveNoOutput) {
    std::ofstream(dir + "/words.txt") << "not a sound at all";
    ASSERT_EQ(sh("sox -n -r 44100 -c 1 -b 24 '" + dir + "/deep.wav' synth 0.1 sine 200"), 0);
    struct Case {
        std::string source, pattern, output, message;
    } cases[] = {
        {"words.txt", "grains.pattern", "a.wav", "words.txt: Invalid media file type."},
        {"deep.wav", "grains.pattern", "b.wav", "deep.wav: Samples resolution must be 16 bits."},
        {"source.wav", "words.txt", "c.wav", "words.txt: This file is not a pattern file."},
        {"source.wav", "missing.pattern", "d.wav", "missing.pattern: Couldn't open pattern file."},
        {"source.wav", "grains.pattern", "no-such-folder/e.wav", "e.wav: Couldn't save output file."},
    };
    for (const Case& c : cases) {
        Result r = Run("'" + dir + "/" + c.source + "' '" + dir + "/" + c.pattern + "' '" + dir + "/" + c.output + "'");
        EXPECT_EQ(r.status, 1) << c.message;
        EXPECT_NE(r.err.find("poudrelle-render: "), std::string::npos);
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
        EXPECT_FALSE(Exists(dir + "/" + c.output));
    }
    // A refused run leaves an output that is already there as it was.
    std::ofstream(dir + "/kept.wav") << "an older render";
    Result r = Run("'" + dir + "/source.wav' '" + dir + "/words.txt' '" + dir + "/kept.wav'");
    EXPECT_EQ(r.status, 1);
    std::ifstream kept(dir + "/kept.wav");
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(kept), {}), "an older render");
}

TEST_F(Render, UsageErrorsExitWithTwo) {
    std::string files = " '" + dir + "/source.wav' '" + dir + "/grains.pattern' '" + dir + "/x";
    for (const std::string& args : {std::string(""), std::string("only-one"), "--length 0" + files + ".wav'",
                                    "--length 3601" + files + ".wav'", "--threads none" + files + ".wav'",
                                    "--format mp3" + files + ".wav'", "--bogus" + files + ".wav'", files + ".raw'"}) {
        Result r = Run(args);
        EXPECT_EQ(r.status, 2) << args;
        EXPECT_NE(r.err.find("usage:"), std::string::npos) << args;
    }
    EXPECT_FALSE(Exists(dir + "/x.wav"));
    EXPECT_EQ(Run("--version").status, 0);
    Result quiet = Run("--quiet --format aiff" + files + ".out'");
    EXPECT_EQ(quiet.status, 0);
    EXPECT_EQ(quiet.err, "");
    EXPECT_TRUE(Exists(dir + "/x.out"));
}
