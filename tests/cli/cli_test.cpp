/*
 * Runs the command-line renderer, and in one test the editor, as child processes and checks their
 * exit status, messages and output files. Each test starts from a new folder with a generated
 * source.wav and grains.pattern; most command lines are shell strings whose streams are captured
 * in files there and read back once the command has ended. Rendered sound is compared with
 * RenderGrains() called in this process, or byte for byte with the file of another run. The signal
 * and terminal tests spawn the program directly, because they need its process id or its terminal
 * while it runs. The shell commands rely on tools such as sox, bash and mkfifo.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "audio/soundWave.h"
#include "interface/Alert.h"
#include "render_fixture.h"
#include "synthesis/granularRenderer.h"
#include "synthesis/patternFile.h"
#include "synthesis/table.h"
#include "tests/support/TempDir.h"

using rendertest::Slurp;

namespace {

// status is the exit code, or -1 when the shell did not exit normally; out stays empty unless the
// caller asked Run() to keep it.
struct Result {
    int status;
    std::string err, out;
};

// Answers an alert without showing it, so that a sound loaded by the test itself cannot stop the
// run to wait for a click. The hook belongs to this process and does not reach the programs
// started from it.
int32 silentAlert(const BAlert&) {
    return 0;
}

class Render : public ::testing::Test {
protected:
    // Declared before dir, which is initialised from it: members are built in the order of their
    // declaration. GoogleTest makes a new fixture object for each test, so no test sees another's
    // files.
    TempDir folder;
    const std::string dir = folder.Path();

    void SetUp() override {
        BPrivate::SetAlertHook(silentAlert);
        ASSERT_TRUE(rendertest::MakeSource(dir + "/source.wav"));
        ASSERT_TRUE(rendertest::MakePattern(dir + "/grains.pattern"));
    }
    void TearDown() override { BPrivate::SetAlertHook(nullptr); }
    static int sh(const std::string& command) { return rendertest::Shell(command); }

    // The program with arguments through the shell (or a whole command line when program is
    // false); standard error, and standard output when asked, are kept.
    Result Run(const std::string& arguments, bool program = true, bool keepOut = false) {
        std::string errFile = dir + "/stderr.txt", outFile = dir + "/stdout.txt";
        // The redirections come last, so in a list such as cd X && program ... they bind to the
        // final command. A command line that ends in its own input redirection still works, as the
        // order of redirections to different streams does not matter.
        std::string command = (program ? std::string(RENDER_PROGRAM) + " " : std::string()) +
                              arguments + " 2>'" + errFile + "' >" +
                              (keepOut ? "'" + outFile + "'" : std::string("/dev/null"));
        int raw = std::system(command.c_str());
        // system() returns a wait status, not an exit code. A code lies between 0 and 255, so -1
        // cannot be mistaken for one.
        Result r{WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, Slurp(errFile),
                 keepOut ? Slurp(outFile) : ""};
        // Removed once read, so the next run cannot pick up old text. When standard output was not
        // kept there is no such file, and that unlink() fails without harm.
        unlink(errFile.c_str());
        unlink(outFile.c_str());
        return r;
    }
    bool Exists(const std::string& path) {
        struct stat st;
        return stat(path.c_str(), &st) == 0;
    }
    // A failed load ends this helper alone; the test goes on with whatever the sound then holds.
    void Load(soundWave& wave, const std::string& path) {
        entry_ref ref;
        get_ref_for_path(path.c_str(), &ref);
        ASSERT_TRUE(wave.Load(ref)) << path;
    }
};

} // namespace

TEST_F(Render, WritesWhatTheEditorsOwnRenderGives) {
    for (const char* name : {"out.wav", "out.aiff"}) {
        std::string out = dir + "/" + name;
        Result r = Run("--length 2 --threads 3 '" + dir + "/source.wav' '" + dir +
                       "/grains.pattern' '" + out + "'");
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_NE(r.err.find("grains"), std::string::npos) << r.err;

        soundWave source, expected, written;
        Load(source, dir + "/source.wav");
        // RenderGrains() is given one source channel, so a stereo source has to be mixed into
        // SampleL first.
        source.ToMono();
        table pattern;
        entry_ref patternRef;
        get_ref_for_path((dir + "/grains.pattern").c_str(), &patternRef);
        ASSERT_EQ(LoadPatternFile(pattern, patternRef), B_OK);
        ASSERT_TRUE(expected.Set(2 * 44100, 44100, false));
        RenderGrains(pattern, source.SampleL(), source.Length(), expected.SampleL(),
                     expected.SampleR(), expected.Length(), 1);

        Load(written, out);
        ASSERT_FALSE(written.IsMono());
        EXPECT_EQ(written.SampleRate(), 44100);
        // The written file may be longer than the 2 * 44100 = 88200 frames asked for, so the
        // comparison below covers the expected length and has to know that the file reaches that
        // far.
        ASSERT_GE(written.Length(), expected.Length());
        // Counted rather than asserted one by one: a wrong render then fails with one number
        // instead of up to 88200 messages.
        int mismatches = 0;
        for (int32 i = 0; i < expected.Length(); ++i)
            mismatches += written.SampleL(i) != expected.SampleL(i) ||
                          written.SampleR(i) != expected.SampleR(i);
        EXPECT_EQ(mismatches, 0) << name;
    }
    // sox reads the type from the file itself, which shows that the .aiff name also chose the
    // format of the contents.
    EXPECT_EQ(sh("test \"$(sox --i -t '" + dir + "/out.aiff')\" = aiff"), 0);
}

TEST_F(Render, EachMistakeIsSaidInOneLine) {
    // Run from the folder, so the names in the messages are the ones given.
    std::ofstream(dir + "/words.txt") << "not a sound at all";
    ASSERT_EQ(sh("sox -n -r 44100 -c 1 -b 24 '" + dir + "/deep.wav' synth 0.1 sine 200"), 0);
    ASSERT_EQ(sh("sox -n -r 44100 -c 1 -b 8 '" + dir + "/coarse.wav' synth 0.1 sine 200"), 0);
    ASSERT_EQ(sh("sox -n -r 44100 -c 1 -e floating-point -b 32 '" + dir +
                 "/float.wav' synth 0.1 sine 200"),
              0);
    ASSERT_EQ(sh("mkdir '" + dir + "/folder.wav'"), 0);
    // trim 0 0 keeps no samples, which leaves a well-formed file with a length of zero.
    ASSERT_EQ(sh("sox -n -r 44100 -c 1 -b 16 '" + dir + "/empty.wav' trim 0 0"), 0);
    // Closes the messages about a wrong command line, which exit with 2. Problems with a file exit
    // with 1 and have no such second line.
    const std::string tryHelp = "Try 'poudrelle-render --help' for more information.\n";
    const std::string hint = ": convert it to 16 bits, e.g. sox IN -b 16 OUT";
    // args are relative to the test folder. An option is reported without its value, so --x=3 and
    // --x give the same message. The --length rows 0 and 3601 lie just outside the accepted range
    // of 1 to 3600.
    struct Case {
        std::string args, said;
        int status;
    } cases[] = {
        {"words.txt grains.pattern a.wav", "words.txt: Invalid media file type.", 1},
        {"missing.wav grains.pattern a.wav", "missing.wav: No such file or directory", 1},
        {"folder.wav grains.pattern a.wav", "folder.wav: Is a directory", 1},
        {"empty.wav grains.pattern a.wav", "empty.wav: The file holds no audio.", 1},
        {"deep.wav grains.pattern a.wav",
         "deep.wav: Samples resolution must be 16 bits. This file has 24-bit samples" + hint, 1},
        {"coarse.wav grains.pattern a.wav",
         "coarse.wav: Samples resolution must be 16 bits. This file has 8-bit samples" + hint, 1},
        {"float.wav grains.pattern a.wav",
         "float.wav: Samples resolution must be 16 bits. This file has 32-bit float samples" + hint,
         1},
        {"source.wav words.txt a.wav", "words.txt: This file is not a pattern file.", 1},
        {"source.wav missing.pattern a.wav", "missing.pattern: No such file or directory", 1},
        {"source.wav folder.wav a.wav", "folder.wav: Is a directory", 1},
        {"source.wav grains.pattern no-such-folder/a.wav",
         "no-such-folder/a.wav: No such file or directory", 1},
        {"source.wav grains.pattern folder.wav", "folder.wav: Is a directory", 1},
        {"source.wav grains.pattern source.wav", "source.wav: output is the source", 1},
        {"--format wav source.wav grains.pattern grains.pattern",
         "grains.pattern: output is the pattern", 1},
        {"", "missing SOURCE, PATTERN and OUTPUT\n" + tryHelp, 2},
        {"source.wav grains.pattern", "missing OUTPUT\n" + tryHelp, 2},
        {"source.wav grains.pattern a.wav b.wav", "unexpected argument 'b.wav'\n" + tryHelp, 2},
        {"--x source.wav grains.pattern a.wav", "unknown option '--x'\n" + tryHelp, 2},
        {"--x=3 source.wav grains.pattern a.wav", "unknown option '--x'\n" + tryHelp, 2},
        {"-x source.wav grains.pattern a.wav", "unknown option '-x'\n" + tryHelp, 2},
        {"source.wav grains.pattern a.wav --length", "option '--length' needs a value\n" + tryHelp,
         2},
        {"--length 0 source.wav grains.pattern a.wav",
         "--length takes whole seconds from 1 to 3600\n" + tryHelp, 2},
        {"--length 3601 source.wav grains.pattern a.wav",
         "--length takes whole seconds from 1 to 3600\n" + tryHelp, 2},
        {"--threads none source.wav grains.pattern a.wav",
         "--threads takes a number from 1 to 1024\n" + tryHelp, 2},
        {"--format mp3 source.wav grains.pattern a.wav", "--format takes wav or aiff\n" + tryHelp,
         2},
        {"source.wav grains.pattern a.raw",
         "cannot tell the format from OUTPUT's name: give --format wav or --format aiff\n" +
             tryHelp,
         2},
        {"source.wav grains.pattern -",
         "writing to standard output needs --format wav or --format aiff\n" + tryHelp, 2},
        {"- - a.wav", "SOURCE and PATTERN cannot both be standard input\n" + tryHelp, 2},
    };
    for (const Case& c : cases) {
        // Passed as a whole command line because it starts with cd; RENDER_PROGRAM therefore has
        // to be a path that still holds after the change of folder.
        Result r = Run("cd '" + dir + "' && " + RENDER_PROGRAM + " " + c.args, false);
        // The texts of status 2 already end in a newline through tryHelp, so one is added for
        // status 1 alone. Comparing the whole stream also catches any extra line.
        EXPECT_EQ(r.err, "poudrelle-render: " + c.said + (c.status == 1 ? "\n" : "")) << c.args;
        EXPECT_EQ(r.status, c.status) << c.args;
    }
    EXPECT_FALSE(Exists(dir + "/a.wav"));
    EXPECT_FALSE(Exists(dir + "/a.raw"));
    // A refused run leaves an output that is already there as it was.
    std::ofstream(dir + "/kept.wav") << "an older render";
    // words.txt is given as the pattern, so the run fails on an input while the output it names
    // already exists.
    EXPECT_EQ(Run("'" + dir + "/source.wav' '" + dir + "/words.txt' '" + dir + "/kept.wav'").status,
              1);
    std::ifstream kept(dir + "/kept.wav");
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(kept), {}), "an older render");
}

// Whatever the system says went wrong is said in its own words, by both programs.
TEST_F(Render, EveryCauseIsTheSystemsOwnText) {
    // Two links that point at each other can never be resolved, which gives ELOOP; mode 000 takes
    // the read permission away and gives EACCES.
    ASSERT_EQ(sh("cd '" + dir + "' && ln -s b.wav a.wav && ln -s a.wav b.wav && cp source.wav " +
                 "locked.wav && chmod 000 locked.wav"),
              0);
    // 300 characters are more than the 255 bytes that common file systems allow for one name.
    const std::string longName(300, 'x');
    // Root reads any file: the permission row runs without the capabilities that allow it.
    const std::string asUser =
        geteuid() == 0 ? "setpriv --bounding-set=-dac_override,-dac_read_search " : "";
    // Expected messages are built with strerror() from err, so they follow the C library's
    // wording. The editor loop below picks rows 0, 4 and 6 by position: a row inserted before them
    // changes what it tests.
    struct Case {
        std::string args;
        int err; // the errno whose text is the cause
        std::string file;
    } cases[] = {
        {"a.wav grains.pattern out.wav", ELOOP, "a.wav"},
        {"source.wav a.wav out.wav", ELOOP, "a.wav"},
        {"locked.wav grains.pattern out.wav", EACCES, "locked.wav"},
        {"source.wav locked.wav out.wav", EACCES, "locked.wav"},
        {"source.wav/x.wav grains.pattern out.wav", ENOTDIR, "source.wav/x.wav"},
        {"source.wav grains.pattern source.wav/out.wav", ENOTDIR, "source.wav/out.wav"},
        {longName + ".wav grains.pattern out.wav", ENAMETOOLONG, longName + ".wav"},
        {"source.wav " + longName + " out.wav", ENAMETOOLONG, longName},
    };
    for (const Case& c : cases) {
        Result r = Run("cd '" + dir + "' && " + asUser + RENDER_PROGRAM + " " + c.args, false);
        EXPECT_EQ(r.err, "poudrelle-render: " + c.file + ": " + strerror(c.err) + "\n") << c.args;
        EXPECT_EQ(r.status, 1) << c.args;
    }
    // The editor names a file it cannot even look at before it starts (and then, with no
    // display here, says that it has none).
    for (const Case& c : {cases[0], cases[4], cases[6]}) {
        Result r = Run("cd '" + dir + "' && DISPLAY= WAYLAND_DISPLAY= " + asUser + EDITOR_PROGRAM +
                           " " + c.file,
                       false);
        // Compares the first line alone, since a message about the missing display may follow.
        // Without a newline, find() gives npos, npos + 1 wraps to 0 and the compared text is
        // empty, so the check fails.
        EXPECT_EQ(r.err.substr(0, r.err.find('\n') + 1),
                  "poudrelle: " + c.file + ": " + strerror(c.err) + "\n")
            << c.file;
        EXPECT_EQ(r.status, 1) << c.file;
    }
    EXPECT_FALSE(Exists(dir + "/out.wav"));
}

// A pipe named on the command line is the stream the user asked for: a pattern is read from
// it once its writer comes, a render is written into it while a program reads it, and one
// that no program reads is refused at once with nothing written.
TEST_F(Render, PipesAreReadWhenNamedAndWrittenOnlyWhileRead) {
    const std::string cd = "cd '" + dir + "' && ";
    // A program stuck on opening or reading a pipe is ended after 60 seconds with a status of its
    // own, 124, instead of blocking the whole test run.
    const std::string render = std::string("timeout 60 ") + RENDER_PROGRAM + " ";
    ASSERT_EQ(sh(cd + "mkfifo out.wav p.fifo"), 0);
    Result r = Run(cd + render + "source.wav grains.pattern out.wav", false);
    EXPECT_EQ(r.err, "poudrelle-render: out.wav: no program is reading this pipe\n");
    EXPECT_EQ(r.status, 1);

    // The reference for both pipe cases below: the same source, pattern and length, written to a
    // plain file.
    ASSERT_EQ(Run(cd + render + "-q source.wav grains.pattern file.wav", false).status, 0);
    // cat reads the pipe in the background while the program writes to it. The closing wait lets
    // cat finish, so that got.wav is complete before it is compared.
    r = Run(cd + "{ cat out.wav > got.wav & } && " + render +
                "-q source.wav grains.pattern out.wav && wait",
            false);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(Slurp(dir + "/got.wav"), Slurp(dir + "/file.wav"));

    // The writer opens the pipe 0.3 s late. The program has to wait for it rather than take the
    // pipe for an empty pattern.
    r = Run(cd + "{ (sleep 0.3; cat grains.pattern > p.fifo) & } && " + render +
                "-q source.wav p.fifo late.wav && wait",
            false);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(Slurp(dir + "/late.wav"), Slurp(dir + "/file.wav"));
}

TEST_F(Render, HelpVersionAndQuiet) {
    Result help = Run("-h", true, true);
    EXPECT_EQ(help.status, 0);
    // rfind() with position 0 can match at the very start alone, so this tests the beginning of
    // the text without searching the rest.
    EXPECT_EQ(help.out.rfind("usage: poudrelle-render [options] SOURCE PATTERN OUTPUT\n", 0), 0u)
        << help.out;
    EXPECT_EQ(Run("--help", true, true).out, help.out);
    Result version = Run("-V", true, true);
    EXPECT_EQ(version.status, 0);
    EXPECT_EQ(version.out, std::string("poudrelle-render ") + POUDRELLE_VERSION + "\n");
    // Starts with a space, to be appended to the options. The name x.out tells nothing about the
    // format, which is why the runs that use it give --format.
    std::string files =
        " '" + dir + "/source.wav' '" + dir + "/grains.pattern' '" + dir + "/x.out'";
    // Neither a summary nor a progress line when asked for quiet, or when standard error is
    // a file.
    Result quiet = Run("--quiet --format aiff" + files);
    EXPECT_EQ(quiet.status, 0);
    EXPECT_EQ(quiet.err, "");
    EXPECT_TRUE(Exists(dir + "/x.out"));
    Result plain = Run("--length 30 --threads 1 --format aiff" + files);
    EXPECT_EQ(plain.status, 0);
    // Standard error is a file here, so no carriage return of a progress line may appear, and the
    // one newline is that of the closing summary.
    EXPECT_EQ(std::count(plain.err.begin(), plain.err.end(), '\r'), 0) << plain.err;
    EXPECT_EQ(std::count(plain.err.begin(), plain.err.end(), '\n'), 1) << plain.err;
    // Without --threads, as many threads as CPUs the process may run on.
    if (sh("taskset -c 0,1 true") == 0) {
        // Pinned to CPUs 0 and 1, the program has to report 2 threads however many the machine
        // has. The condition above passes over systems where taskset is missing or refuses these
        // CPUs.
        Result two = Run("taskset -c 0,1 " + std::string(RENDER_PROGRAM) +
                             " --length 30 --format aiff" + files,
                         false);
        EXPECT_NE(two.err.find(" on 2 threads in "), std::string::npos) << two.err;
    }
}

TEST_F(Render, StandardInputAndOutputWorkLikeFiles) {
    const std::string src = "'" + dir + "/source.wav'", pat = "'" + dir + "/grains.pattern'";
    const std::string prog = RENDER_PROGRAM;
    ASSERT_EQ(Run("--quiet " + src + " " + pat + " '" + dir + "/file.wav'").status, 0);
    const std::string expected = Slurp(dir + "/file.wav");
    struct Case {
        const char* name;
        // Placed between double quotes for bash -c, so the command itself may quote with single
        // quotes but not with double ones. Bash is needed for the <( ) of the FIFO case.
        std::string command;
    } cases[] = {
        {"pattern from a pipe",
         "cat " + pat + " | " + prog + " -q " + src + " - '" + dir + "/out.wav'"},
        {"source from a pipe",
         "cat " + src + " | " + prog + " -q - " + pat + " '" + dir + "/out.wav'"},
        {"source from a FIFO", prog + " -q <(cat " + src + ") " + pat + " '" + dir + "/out.wav'"},
        {"output to a pipe",
         prog + " -q " + src + " " + pat + " - --format wav | cat > '" + dir + "/out.wav'"},
        {"output to a file as standard output",
         prog + " -q " + src + " " + pat + " - --format wav > '" + dir + "/out.wav'"},
    };
    for (const Case& c : cases) {
        // Without this, a case that writes nothing could pass on the file left by the case before
        // it.
        unlink((dir + "/out.wav").c_str());
        // In a pipeline the status is that of the last command. Where the program comes first,
        // this is cat's status, and the comparison of the files is what checks the render.
        EXPECT_EQ(std::system(("bash -c \"" + c.command + "\"").c_str()), 0) << c.name;
        // Sizes and samples alike: the file sent through a pipe is finished before it leaves.
        EXPECT_TRUE(Slurp(dir + "/out.wav") == expected) << c.name;
    }
    // A reader that stops early: said, not a silent death by SIGPIPE.
    Result early = Run("bash -c \"" + prog + " -q " + src + " " + pat +
                           " - --format wav | head -c 10 >/dev/null; exit \\${PIPESTATUS[0]}\"",
                       false);
    // The escaped PIPESTATUS is left for the inner bash to expand and gives the program's status
    // rather than head's. One second of 16-bit stereo is 44100 * 4 = 176400 bytes, more than a
    // pipe's usual 64 KiB, so the writer cannot finish before head has gone.
    EXPECT_EQ(early.status, 1);
    EXPECT_EQ(early.err, "poudrelle-render: standard output: Broken pipe\n");
    // The command the README gives.
    ASSERT_EQ(sh(prog + " -q " + src + " " + pat + " - --format wav | sox -t wav - '" + dir +
                 "/sox.wav'"),
              0);
    // soxi -s prints the samples per channel: 44100 is the one second rendered when no --length is
    // given. The sizes in the header must be right for a reader that cannot seek back.
    EXPECT_EQ(sh("test \"$(soxi -s '" + dir + "/sox.wav')\" = 44100"), 0);
    ASSERT_EQ(sh(prog + " -q " + src + " " + pat + " - --format aiff | sox -t aiff - '" + dir +
                 "/sox.aiff'"),
              0);
    EXPECT_EQ(sh("test \"$(soxi -s '" + dir + "/sox.aiff')\" = 44100"), 0);
}

TEST_F(Render, StopSignalsLeaveNoTemporaryFile) {
    // A long sound of few grains: quick to render, long to write, so the signal comes while
    // the file is written; the program is seen to have made its temporary file first.
    table few;
    rendertest::FillPattern(few, 2);
    entry_ref fewRef(dir.c_str(), "few.pattern");
    ASSERT_EQ(SavePatternFile(few, fewRef), B_OK);
    for (int signal : {SIGINT, SIGTERM, SIGHUP}) {
        SCOPED_TRACE(signal);
        const std::string folder = dir + "/signal" + std::to_string(signal);
        // A folder for each signal, so that the check for emptiness at the end concerns this run
        // alone.
        ASSERT_EQ(mkdir(folder.c_str(), 0755), 0);
        char errPath[] = "/tmp/poudrelle-render-err-XXXXXX";
        // mkstemp() creates the file to reserve its name; the open descriptor is not needed, as
        // the program is given the path.
        close(mkstemp(errPath));
        // 600 seconds of 16-bit stereo come to 600 * 44100 * 4 = 105,840,000 bytes, which keeps
        // the program writing long enough to be caught at it.
        pid_t pid = rendertest::Spawn({"--quiet", "--length", "600", dir + "/source.wav",
                                       dir + "/few.pattern", folder + "/long.wav"},
                                      -1, -1, errPath);
        ASSERT_GT(pid, 0);
        bool seen = false;
        // Looks every 100 microseconds, for about a minute at least, for a name starting with a
        // dot: that is the temporary file beside the output.
        for (int i = 0; i < 600000 && !seen; ++i) {
            for (const auto& entry : std::filesystem::directory_iterator(folder))
                seen = seen || entry.path().filename().string()[0] == '.';
            if (!seen) usleep(100);
            // A program that has already ended will not make the file any more, so the polling
            // stops at once.
            if (waitpid(pid, nullptr, WNOHANG) == pid) break;
        }
        ASSERT_TRUE(seen) << "the temporary file never appeared";
        kill(pid, signal);
        rendertest::Outcome o = rendertest::Wait(pid, errPath);
        // Ended by the signal, as a shell reports it: 128 + the signal's number.
        EXPECT_EQ(o.signal, signal) << o.exit << " " << o.err;
        // Neither the temporary file nor a partial long.wav may remain.
        EXPECT_TRUE(std::filesystem::is_empty(folder));
    }
}

TEST_F(Render, ProgressShowsOnATerminalOnlyAndIsCleared) {
    // Standard error on a pseudo-terminal. The render must take over a second for the line
    // to show: its length doubles until it does, whatever the build's speed.
    auto render = [&](long seconds, bool quiet) {
        // O_NOCTTY keeps the new terminal from becoming this process's controlling one, and
        // O_CLOEXEC keeps the master side out of the spawned program. The other side can be opened
        // only after grantpt() and unlockpt().
        int master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
        EXPECT_GE(master, 0);
        grantpt(master);
        unlockpt(master);
        const std::string terminal = ptsname(master);
        std::string seen;
        // Has to read while the program runs: a terminal holds little unread output, and a program
        // writing to a full one would block. seen belongs to this thread until join(), so it is
        // returned after that.
        std::thread reader([&] {
            char block[4096];
            for (ssize_t n; (n = read(master, block, sizeof block)) > 0;)
                seen.append(block, size_t(n));
        });
        std::vector<std::string> args = {
            "--length",          std::to_string(seconds), "--threads", "1", "--format", "wav",
            dir + "/source.wav", dir + "/grains.pattern", "/dev/null"};
        if (quiet) args.insert(args.begin(), "--quiet");
        pid_t pid = rendertest::Spawn(args, -1, -1, terminal);
        int status = 0;
        // The test on pid matters: waitpid() with -1 would wait for any child of this process.
        if (pid > 0) waitpid(pid, &status, 0);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
        reader.join(); // the terminal's last writer has gone: the read fails
        close(master);
        return seen;
    };
    long seconds = 60;
    std::string seen = render(seconds, false);
    // Doubles from 60 through 120, 240, 480, 960 and 1920, then stops at 3600 instead of 3840,
    // because that is the longest --length accepted.
    while (seen.find("grains mixed") == std::string::npos && seconds < 3600) {
        seconds = std::min(3600L, 2 * seconds);
        seen = render(seconds, false);
    }
    EXPECT_NE(seen.find("grains mixed, "), std::string::npos) << seen;
    EXPECT_NE(seen.find(" %, "), std::string::npos) << seen;
    // Cleared before the closing line.
    EXPECT_NE(seen.find("\r\033[Kpoudrelle-render: rendered "), std::string::npos) << seen;
    // Uses the length that has just shown a progress line, so an empty terminal is the work of
    // --quiet and not of a render too short to report.
    EXPECT_EQ(render(seconds, true), "");
}

// A mix beyond full scale is written clipped with a warning, or scaled to fit with
// --headroom, as the renderer scales it; the exit status is success either way.
TEST_F(Render, ClippingIsWarnedOfAndHeadroomScales) {
    table loud;
    rendertest::FillPattern(loud);
    {
        // The inner scope lets go of the table before it is handed to SavePatternFile(). Six times
        // the volume is meant to push the mix past full scale, which the clipping warning below
        // confirms.
        table::Locker lock(loud);
        for (grainNode* g = loud.Root(); g; g = g->next)
            g->volume *= 6;
    }
    const std::string pattern = dir + "/loud.pattern", out = dir + "/out.wav";
    entry_ref ref;
    ASSERT_EQ(get_ref_for_path(pattern.c_str(), &ref), B_OK);
    ASSERT_EQ(SavePatternFile(loud, ref), B_OK);
    const std::string files = " '" + dir + "/source.wav' '" + pattern + "' '" + out + "'";

    Result clipped = Run(files);
    ASSERT_EQ(clipped.status, 0) << clipped.err;
    EXPECT_NE(clipped.err.find("poudrelle-render: warning: "), std::string::npos) << clipped.err;
    EXPECT_NE(clipped.err.find(" samples clipped (peak "), std::string::npos) << clipped.err;
    EXPECT_EQ(Run("--quiet" + files).err, "");
    // The same source with the pattern at its normal volume fits, so the warning depends on the
    // mix and is not printed for each render.
    Result fitting = Run("'" + dir + "/source.wav' '" + dir + "/grains.pattern' '" + out + "'");
    EXPECT_EQ(fitting.err.find("warning"), std::string::npos) << fitting.err;

    Result scaled = Run("--headroom --threads 2" + files);
    ASSERT_EQ(scaled.status, 0) << scaled.err;
    EXPECT_EQ(scaled.err.find("warning"), std::string::npos) << scaled.err;
    // The text ends in "0." because a factor that makes a loud mix fit lies below 1; its digits
    // are left open.
    EXPECT_NE(scaled.err.find("poudrelle-render: headroom: the mix was scaled by 0."),
              std::string::npos)
        << scaled.err;
    soundWave source, expected, written;
    Load(source, dir + "/source.wav");
    source.ToMono();
    ASSERT_TRUE(expected.Set(44100, 44100, false));
    RenderStats stats = RenderGrains(loud, source.SampleL(), source.Length(), expected.SampleL(),
                                     expected.SampleR(), expected.Length(), 1, nullptr, true);
    // Makes sure that the render used for comparison was really scaled; otherwise equal samples
    // would say nothing about --headroom.
    ASSERT_LT(stats.scale, 1.0);
    Load(written, out);
    int mismatches = 0;
    for (int32 i = 0; i < expected.Length(); ++i)
        mismatches +=
            written.SampleL(i) != expected.SampleL(i) || written.SampleR(i) != expected.SampleR(i);
    EXPECT_EQ(mismatches, 0);
}

TEST_F(Render, ReadsAPatternTextAndConvertsAPatternToText) {
    const std::string src = "'" + dir + "/source.wav'", pat = "'" + dir + "/grains.pattern'";
    const std::string text = dir + "/grains.txt";
    Result converted = Run("--to-text " + pat + " '" + text + "'");
    ASSERT_EQ(converted.status, 0) << converted.err;
    EXPECT_TRUE(converted.err.empty()) << converted.err;
    // With - as output the text goes to standard output, and has to be the same bytes as the file.
    EXPECT_EQ(Run("--to-text " + pat + " -", true, true).out, Slurp(text));

    // The text renders the same sound as the file it came from, read by its content.
    ASSERT_EQ(Run("-q " + src + " " + pat + " '" + dir + "/a.wav'").status, 0);
    Result fromText = Run("-q " + src + " '" + text + "' '" + dir + "/b.wav'");
    ASSERT_EQ(fromText.status, 0) << fromText.err;
    EXPECT_EQ(Slurp(dir + "/a.wav"), Slurp(dir + "/b.wav"));
    ASSERT_EQ(Run("-q " + src + " - '" + dir + "/c.wav' < '" + text + "'").status, 0);
    EXPECT_EQ(Slurp(dir + "/a.wav"), Slurp(dir + "/c.wav"));

    // A bad line is named; the output is not written.
    const std::string written = Slurp(text);
    // Appends one line of two values to a valid text. The stream is a temporary, closed at the end
    // of this statement, so the file is complete before the program reads it.
    std::ofstream(dir + "/bad.txt") << written << "0.1\t0.2\n";
    const size_t lines = size_t(std::count(written.begin(), written.end(), '\n'));
    for (const std::string& args : {"-q " + src + " '" + dir + "/bad.txt' '" + dir + "/d.wav'",
                                    "--to-text '" + dir + "/bad.txt' '" + dir + "/d.wav'"}) {
        Result bad = Run(args);
        EXPECT_EQ(bad.status, 1);
        // The bad line comes right after the valid ones, so its number is their count plus one.
        // Both rendering and --to-text have to name it.
        EXPECT_NE(bad.err.find("bad.txt: line " + std::to_string(lines + 1) + ": 2 values"),
                  std::string::npos)
            << bad.err;
        EXPECT_FALSE(Exists(dir + "/d.wav"));
    }
    Result notPattern = Run("--to-text '" + dir + "/source.wav' '" + dir + "/d.txt'");
    EXPECT_EQ(notPattern.status, 1);
    EXPECT_NE(notPattern.err.find("not a pattern file"), std::string::npos) << notPattern.err;
    // Without an output this is a mistake in the command line, hence 2 rather than the 1 of a bad
    // file.
    EXPECT_EQ(Run("--to-text " + pat).status, 2);
}
