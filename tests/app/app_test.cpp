/*
 * Drives the application's commands on the test's own thread and checks what they leave in the
 * grain pattern, the two sounds, the undo history and the files on disk. The fixture builds a
 * fresh application and folder for each test; commands go in as messages, either through Send,
 * which also waits for the render worker, or straight into MessageReceived when they carry a file
 * or folder. Alerts go to a hook that records their text in a shared list, so a test can compare
 * the exact wording. A derived fixture adds a watchdog thread for the named pipe tests, where a
 * wrong open would otherwise wait without end.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "app/granApp.h"
#include "app/renderWorker.h"
#include "app/utils.h"
#include "audio/soundWave.h"
#include "backends/headless/HeadlessDisplay.h"
#include "interface/Alert.h"
#include "synthesis/patternFile.h"
#include "synthesis/table.h"
#include "tests/support/TempDir.h"
#include "tests/synthesis/grains.h"

namespace {

// Shared by the hook and the tests; SetUp empties it, and tests that go through several cases
// empty it again before each one so that a size of 1 means this case's alert.
std::vector<std::string> gAlerts;

int32 recordAlert(const BAlert& alert) {
    gAlerts.push_back(alert.Text());
    return 0;
}

// The application's commands called directly on the test's thread, its loop not running;
// its windows live on the headless display.
class App : public ::testing::Test {
protected:
    // Runs once before the first SetUp of the suite, so the display is in place before any granApp
    // is made. Pipes inherits it.
    static void SetUpTestSuite() { BPrivate::UseHeadlessDisplay(); }
    granApp* app = nullptr;
    TempDir folder;
    // Must stay below folder: members are initialised in the order they are declared, and this one
    // reads folder's path.
    const std::string dir = folder.Path();

    void SetUp() override {
        gAlerts.clear();
        // Installed before the application is made, so an alert raised during construction is
        // recorded too.
        BPrivate::SetAlertHook(recordAlert);
        app = new granApp(false);
    }
    void TearDown() override {
        // The order matters: the windows go while the application still exists, and the hook comes
        // off last, so an alert raised on the way down is still recorded.
        BLooper::QuitAllExcept(app); // the windows, as the end of the loop would
        delete app;
        BPrivate::SetAlertHook(nullptr);
    }
    // A command carried out as the application's thread would, and any render it asked for.
    void Send(uint32 what) {
        BMessage m(what);
        app->MessageReceived(&m);
        // Without this wait a test could read the destination while the worker is still writing
        // it.
        app->RenderWorker()->Wait();
    }
    void AddGrain(float x0, float y0, float x1, float y1) {
        Append(*app->GetMotif(), {x0, y0, x1, y1});
    }
    int Count() {
        int n = 0;
        for (grainNode* g = app->GetMotif()->Root(); g; g = g->next)
            ++n;
        return n;
    }
    // Builds what a save panel would answer: the chosen folder as a ref and the typed name apart
    // from it. The message can be handed over more than once, as the pipe test does.
    BMessage SaveAnswer(uint32 what, const char* name) {
        BMessage m(what);
        entry_ref folder;
        get_ref_for_path(dir.c_str(), &folder);
        m.AddRef("directory", &folder);
        m.AddString("name", name);
        return m;
    }
};

} // namespace

TEST_F(App, StartsWithOneSecondOfSilenceInBothSounds) {
    soundWave* src = app->GetSource();
    soundWave* dst = app->GetDestination();
    EXPECT_EQ(src->Length(), 44100);
    EXPECT_EQ(src->SampleRate(), 44100);
    EXPECT_TRUE(src->IsMono());
    EXPECT_EQ(dst->Length(), 44100);
    EXPECT_FALSE(dst->IsMono());
    EXPECT_EQ(app->GetActiveTool(), 0);
    EXPECT_EQ(app->GetMotif()->Root(), nullptr);
}

TEST_F(App, PatternCommandsChangeTheTable) {
    AddGrain(0.1f, 0.1f, 0.5f, 0.5f);
    AddGrain(-0.5f, 0, 0.5f, 1);
    Send(MSG_CLEANUP); // clips the second grain, drops the selection
    ASSERT_EQ(Count(), 2);
    EXPECT_EQ(app->GetMotif()->Selection(), nullptr);
    // The second grain had slope 1 from (-0.5, 0) to (0.5, 1). Cutting it at x = 0 moves the start
    // along its own line: 1 + (0.5 - 0) / (0.5 + 0.5) * (0 - 1) = 0.5, so it now starts at (0,
    // 0.5).
    EXPECT_FLOAT_EQ(app->GetMotif()->Root()->next->destStart, 0);
    EXPECT_FLOAT_EQ(app->GetMotif()->Root()->next->srcStart, 0.5f);

    // This point lies on the first grain's line, at distance 0. The clipped second grain covers y
    // from 0.5 to 1, so it cannot be hit here.
    app->GetMotif()->Select(0.3f, 0.3f);
    app->SetActiveTool(5); // zoom in: delete does nothing
    Send(MSG_DELETE_GRAIN);
    EXPECT_EQ(Count(), 2);
    EXPECT_NE(app->GetMotif()->Selection(), nullptr);
    // Going back to tool 0 keeps the selection, so the delete that follows acts on the grain
    // picked above.
    app->SetActiveTool(0);
    Send(MSG_DELETE_GRAIN);
    EXPECT_EQ(Count(), 1);

    Send(MSG_NEW_PATTERN);
    EXPECT_EQ(Count(), 0);
}

TEST_F(App, DrawingToolsDropTheSelectionOthersKeepIt) {
    struct Case {
        int tool;
        bool keeps;
    } cases[] = {{0, true}, {1, false}, {2, false}, {3, false}, {4, false},
                 {5, true}, {6, true},  {7, true},  {8, true}};
    for (const Case& c : cases) {
        // A new grain in each round brings a selection back after a tool that dropped it; the list
        // grows, but only the selection is checked.
        AddGrain(0.1f, 0.1f, 0.5f, 0.5f);
        app->SetActiveTool(c.tool);
        EXPECT_EQ(app->GetMotif()->Selection() != nullptr, c.keeps) << "tool " << c.tool;
        EXPECT_EQ(app->GetActiveTool(), c.tool);
    }
}

TEST_F(App, SoundCommandsWorkOnTheDestination) {
    soundWave* dst = app->GetDestination();
    // Frame 0 is followed through all three commands: mono gives (100 + 300) / 2 = 200,
    // interpolation gives the mean with the silent frame 1, (200 + 0) / 2 = 100, and normalising
    // lifts that peak to 32760.
    dst->SampleL()[0] = 100, dst->SampleR()[0] = 300;
    dst->SampleL()[1] = 0, dst->SampleR()[1] = 0;
    Send(MSG_TO_MONO);
    EXPECT_TRUE(dst->IsMono());
    EXPECT_EQ(dst->SampleL(0), 200);
    Send(MSG_INTERPOLATE);
    EXPECT_EQ(dst->SampleL(0), 100);
    Send(MSG_NORMALIZE);
    EXPECT_EQ(dst->SampleL(0), 32760);
    // The source was silent from the start and must stay so, since the commands act on the
    // destination alone.
    EXPECT_EQ(app->GetSource()->SampleL(0), 0);
}

TEST_F(App, RenderMixesTheGrainsIntoAStereoDestination) {
    soundWave* src = app->GetSource();
    for (int i = 0; i < src->Length(); ++i)
        src->SampleL()[i] = int16(i % 1000);
    // Makes the destination mono first, so that the render has to turn it back into stereo.
    Send(MSG_TO_MONO);
    AddGrain(0, 0, 1, 1);
    Send(MSG_RENDER);
    soundWave* dst = app->GetDestination();
    EXPECT_FALSE(dst->IsMono());
    // The source holds 999 at this frame; half of it is 499.5, and the fraction is dropped on both
    // sides.
    EXPECT_EQ(dst->SampleL(999), 499);
    EXPECT_EQ(dst->SampleR(999), 499);
    // The source holds 44099 % 1000 = 99 here, so a 0 shows that the grain adds nothing to the
    // very last frame.
    EXPECT_EQ(dst->SampleL(44099), 0);
    EXPECT_EQ(app->GetMotif()->Selection(), nullptr);
}

TEST_F(App, PatternSavedThroughThePanelAnswerOpensAgain) {
    AddGrain(0.1f, 0.2f, 0.3f, 0.4f);
    AddGrain(0.5f, 0.6f, 0.7f, 0.9f);
    BMessage save = SaveAnswer(MSG_SAVE_PATTERN, "two.pattern");
    app->MessageReceived(&save);
    struct stat st;
    ASSERT_EQ(stat((dir + "/two.pattern").c_str(), &st), 0);
    // 23 bytes once and 40 for each of the two grains, 103 in all.
    EXPECT_EQ(st.st_size, 23 + 2 * 40);

    // Emptied first, so the two grains counted below can only have come from the file.
    Send(MSG_NEW_PATTERN);
    BMessage open(MSG_OPEN_PATTERN);
    entry_ref ref(dir.c_str(), "two.pattern");
    open.AddRef("refs", &ref);
    app->MessageReceived(&open);
    ASSERT_EQ(Count(), 2);
    EXPECT_FLOAT_EQ(app->GetMotif()->Root()->srcEnd, 0.4f);
    EXPECT_TRUE(gAlerts.empty());
}

TEST_F(App, SaveAnswersWithUnusableNamesWriteNothing) {
    AddGrain(0.1f, 0.2f, 0.3f, 0.4f);
    for (const char* name : {"", "a/b", "..", "."}) {
        BMessage save = SaveAnswer(MSG_SAVE_PATTERN, name);
        app->MessageReceived(&save);
        BMessage wave = SaveAnswer(MSG_SAVE_SAMPLE, name);
        app->MessageReceived(&wave);
    }
    // `ls -A` also lists names that begin with a dot, so a hidden or temporary file left behind
    // fails the test as well.
    EXPECT_EQ(std::system(("test -z \"$(ls -A '" + dir + "')\"").c_str()), 0);
    EXPECT_TRUE(gAlerts.empty());
}

TEST_F(App, SaveAnswersIntoAFolderThatCannotBeReachedSaySo) {
    AddGrain(0.1f, 0.2f, 0.3f, 0.4f);
    std::string gone = dir + "/gone";
    ASSERT_EQ(mkdir(gone.c_str(), 0700), 0);
    // The ref is taken while the folder exists and the folder removed afterwards, so the save gets
    // a ref that was good when it was chosen.
    entry_ref folder;
    get_ref_for_path(gone.c_str(), &folder);
    ASSERT_EQ(rmdir(gone.c_str()), 0);
    // Named as it would have been saved, with the chosen format's extension.
    BMessage choose(MSG_SAVE_SAMPLE_PANEL);
    choose.AddInt32("id", CodecOfShortName("wav"));
    app->MessageReceived(&choose);
    // The extension is added after the whole name, not put in place of ".out": kept.out becomes
    // kept.out.wav or kept.out.pattern.
    struct Case {
        uint32 what;
        const char* alert;
    } cases[] = {{MSG_SAVE_SAMPLE, "Couldn't save output file.\nkept.out.wav: No such file or "
                                   "directory"},
                 {MSG_SAVE_PATTERN, "Couldn't save pattern file.\nkept.out.pattern: No such "
                                    "file or directory"}};
    for (const Case& c : cases) {
        gAlerts.clear();
        BMessage m(c.what);
        m.AddRef("directory", &folder);
        m.AddString("name", "kept.out");
        app->MessageReceived(&m);
        ASSERT_EQ(gAlerts.size(), 1u) << c.alert;
        EXPECT_EQ(gAlerts[0], c.alert);
    }
    struct stat st;
    // A failed save must not make the missing folder again.
    EXPECT_NE(stat(gone.c_str(), &st), 0);
}

TEST_F(App, OpeningAFileThatIsNotAPatternSaysSoAndKeepsThePattern) {
    AddGrain(0.1f, 0.2f, 0.3f, 0.4f);
    // The text shares its first 15 characters with a real pattern file, so a check of that much
    // alone would let it through.
    std::ofstream(dir + "/words.txt") << "PulverinthicorePatterX and more words";
    BMessage open(MSG_OPEN_PATTERN);
    entry_ref ref(dir.c_str(), "words.txt");
    open.AddRef("refs", &ref);
    app->MessageReceived(&open);
    EXPECT_EQ(Count(), 1);
    ASSERT_EQ(gAlerts.size(), 1u);
    EXPECT_EQ(gAlerts[0], "This file is not a pattern file.\nwords.txt");
}

// A source with no frames would render silence from nothing: refused, the source kept.
TEST_F(App, ASourceWithoutAudioIsRefusedAndThePreviousOneKept) {
    // Makes a tone of 0.1 seconds at 8000 Hz and a file with a header but no frames at 22050 Hz.
    // The different rates show below which of the two the source came from.
    ASSERT_EQ(std::system(("sox -n -r 8000 -b 16 -c 1 '" + dir +
                           "/tone.wav' synth 0.1 sine 440 && "
                           "sox -n -r 22050 -b 16 -c 1 '" +
                           dir + "/empty.wav' trim 0 0")
                              .c_str()),
              0);
    auto open = [&](const char* name) {
        BMessage m(MSG_OPEN_SAMPLE);
        entry_ref ref(dir.c_str(), name);
        m.AddRef("refs", &ref);
        app->MessageReceived(&m);
    };
    open("tone.wav");
    ASSERT_EQ(app->GetSource()->SampleRate(), 8000);
    const int32 length = app->GetSource()->Length();
    open("empty.wav");
    ASSERT_EQ(gAlerts.size(), 1u);
    EXPECT_EQ(gAlerts[0], "The file holds no audio.\nempty.wav");
    EXPECT_EQ(app->GetSource()->SampleRate(), 8000);
    EXPECT_EQ(app->GetSource()->Length(), length);
}

// A pipe never holds the editor: one dropped or named is refused without waiting for its
// writer, and a save onto one that no program reads is refused without waiting for a
// reader. A watchdog opens a pipe from both ends if a call waits on it, so a fault fails the
// test instead of hanging it.
class Pipes : public App {
protected:
    // Both are atomic because the test's thread and the watchdog share them. `watched` needs no
    // such care: it is set before the thread starts and not written again until after the join.
    std::atomic<bool> working{false}, unblocked{false};
    std::thread watchdog;
    std::string watched;

    void SetUp() override {
        App::SetUp();
        Send(MSG_SHOW_WINDOWS); // files dropped before the windows come wait for them
    }

    // Each call needs a Done before the next Watch or the end of the test: assigning over or
    // destroying a thread that has not been joined ends the program.
    void Watch(const std::string& path) {
        watched = path;
        working = true;
        watchdog = std::thread([this] {
            // 200 rounds of 50 ms give the call about 10 seconds; looking at `working` in each
            // round lets Done return within about 50 ms once the call is back.
            for (int i = 0; i < 200 && working; ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
            if (!working) return;
            unblocked = true;
            // Opening for both reading and writing gives the pipe a reader and a writer at once,
            // so an open stuck on either end can go on. It is held for half a second to let the
            // stuck call wake, and the close then lets a waiting read see the end.
            int fd = open(watched.c_str(), O_RDWR | O_NONBLOCK);
            std::this_thread::sleep_for(std::chrono::milliseconds(500));
            if (fd >= 0) close(fd);
        });
    }
    void Done() {
        working = false;
        watchdog.join();
        // Read after the join, so the watchdog can no longer change it.
        EXPECT_FALSE(unblocked) << "waited on " << watched;
    }
};

TEST_F(Pipes, DroppedOrNamedPipesAreRefusedWithoutWaiting) {
    struct Case {
        const char* name;
        const char* alert;
    } cases[] = {{"p.pattern", "This file is not a pattern file.\n"
                               "p.pattern: a pipe, a device or a socket, not a file"},
                 {"x.wav", "Invalid media file type.\n"
                           "x.wav: a pipe, a device or a socket, not a file"}};
    for (bool writer : {false, true}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (writer ? ", a writer that writes nothing" : ""));
            gAlerts.clear();
            // Back to exactly one grain, so the count of 1 below means that the refused file
            // neither replaced nor added to the pattern.
            app->GetMotif()->Extermination();
            AddGrain(0.1f, 0.2f, 0.3f, 0.4f);
            const std::string path = dir + "/" + c.name;
            ASSERT_EQ(mkfifo(path.c_str(), 0600), 0);
            // A writer that holds the pipe open: a read of it would wait for ever.
            int held = writer ? open(path.c_str(), O_RDWR) : -1;
            Watch(path);
            BMessage drop(B_REFS_RECEIVED);
            entry_ref ref(dir.c_str(), c.name);
            drop.AddRef("refs", &ref);
            app->RefsReceived(&drop);
            Done();
            if (held >= 0) close(held);
            // The name has to be free again, as mkfifo fails on an existing one and the second
            // round uses the same names.
            unlink(path.c_str());
            EXPECT_EQ(Count(), 1);
            EXPECT_EQ(app->GetSource()->Length(), 44100);
            ASSERT_EQ(gAlerts.size(), 1u);
            EXPECT_EQ(gAlerts[0], c.alert);
        }
    }
}

TEST_F(Pipes, SavesOntoAPipeWriteToItsReaderOrRefuseWhenNoneReads) {
    AddGrain(0.1f, 0.2f, 0.3f, 0.4f);
    struct Case {
        uint32 what;
        const char* name;
        const char* alert;
        const char* head; // what the reader gets first
    } cases[] = {{MSG_SAVE_SAMPLE, "x.wav",
                  "Couldn't save output file.\nx.wav: no program is reading this pipe", "RIFF"},
                 {MSG_SAVE_PATTERN, "x.pattern",
                  "Couldn't save pattern file.\nx.pattern: no program is reading this pipe",
                  "Pulverinthicore"}};
    for (const Case& c : cases) {
        const std::string path = dir + "/" + c.name;
        ASSERT_EQ(mkfifo(path.c_str(), 0600), 0);
        // No reader: refused at once, nothing waits.
        gAlerts.clear();
        Watch(path);
        BMessage answer = SaveAnswer(c.what, c.name);
        app->MessageReceived(&answer);
        Done();
        ASSERT_EQ(gAlerts.size(), 1u) << c.name;
        EXPECT_EQ(gAlerts[0], c.alert);

        // A reader: it gets the whole file.
        gAlerts.clear();
        // Without O_NONBLOCK this open would wait for a writer. It comes before the save, so that
        // the save finds a reader.
        int in = open(path.c_str(), O_RDONLY | O_NONBLOCK);
        ASSERT_GE(in, 0);
        std::string got;
        // A pipe no writer has opened yet reads as ended: the reader waits for data first.
        std::thread reader([&] {
            char block[4096];
            pollfd ready = {in, POLLIN, 0};
            // Each wait is limited to 10 seconds. A read of 0 means the writer has closed its end;
            // a failed read is simply tried again after the next poll.
            while (poll(&ready, 1, 10000) == 1) {
                ssize_t n = read(in, block, sizeof block);
                if (n == 0) break;
                if (n > 0) got.append(block, size_t(n));
            }
        });
        // The save runs here while the other thread empties the pipe. A pipe holds a limited
        // amount, so a larger file would stall its writer if nobody read meanwhile.
        app->MessageReceived(&answer);
        reader.join();
        close(in);
        EXPECT_TRUE(gAlerts.empty()) << gAlerts[0];
        EXPECT_EQ(got.substr(0, strlen(c.head)), c.head)
            << c.name << ", " << got.size() << " bytes";
        unlink(path.c_str());
    }
}

TEST_F(App, ChosenExportFormatIsKeptForTheNextSave) {
    BMessage choose(MSG_SAVE_SAMPLE_PANEL);
    choose.AddInt32("id", 1);
    app->MessageReceived(&choose);
    EXPECT_EQ(app->SelectedCodec(), 1);
}

TEST(StringRC, KnownIdsGiveTheirTextsAndOthersTheFallback) {
    EXPECT_STREQ(StringRC(kReady), "Ready");
    EXPECT_STREQ(StringRC(kBadChannels), "Bad channels number (neither mono, nor stereo).");
    EXPECT_STREQ(StringRC(999), "(!) res not loaded");
}

TEST_F(App, PatternExportedAsTextImportsAgainAsOneUndoStep) {
    AddGrain(0.1f, 0.2f, 0.3f, 0.4f);
    // A third has no finite binary or short decimal form, so the text must carry enough digits for
    // the same float to come back; the encoded patterns are compared byte by byte.
    AddGrain(1.0f / 3.0f, 0.6f, 0.7f, 0.9f);
    app->SelectionChanged(); // the Properties window fills in the selected grain's duration
    const std::vector<uint8> drawn = EncodePattern(*app->GetMotif());
    BMessage exportText = SaveAnswer(MSG_EXPORT_TEXT, "two.txt");
    app->MessageReceived(&exportText);
    ASSERT_TRUE(gAlerts.empty()) << gAlerts[0];

    Send(MSG_NEW_PATTERN);
    // A pattern unlike the exported one, so that the undo further down has something distinct to
    // bring back.
    AddGrain(0.5f, 0.5f, 0.6f, 0.6f);
    app->SelectionChanged();
    const std::vector<uint8> before = EncodePattern(*app->GetMotif());
    BMessage import(MSG_IMPORT_TEXT);
    entry_ref ref(dir.c_str(), "two.txt");
    import.AddRef("refs", &ref);
    app->MessageReceived(&import);
    EXPECT_TRUE(gAlerts.empty());
    EXPECT_EQ(EncodePattern(*app->GetMotif()), drawn);
    EXPECT_EQ(app->History().UndoLabel(), "Undo import text");
    // One undo must take back both imported grains and restore the single earlier one.
    Send(MSG_UNDO);
    EXPECT_EQ(EncodePattern(*app->GetMotif()), before);

    // A bad line: the alert names it, the pattern stays, nothing to undo for it.
    std::ofstream(dir + "/bad.txt", std::ios::app)
        << "# destStart\tsrcStart\tdestEnd\tsrcEnd\tvolume\tpan\tduration\tratio\twindowed\n"
        << "0.1\t0.2\t0.3\t0.4\t1\t0.5\t0\t0\t0\n"
        << "0.1\t0.2\t0.3\t0.4\t1\t0.5\t0\t0\n";
    BMessage bad(MSG_IMPORT_TEXT);
    entry_ref badRef(dir.c_str(), "bad.txt");
    bad.AddRef("refs", &badRef);
    // Taken after the undo and before the failing import, so the comparison at the end shows that
    // the failure added no step.
    const std::string undo = app->History().UndoLabel();
    app->MessageReceived(&bad);
    ASSERT_EQ(gAlerts.size(), 1u);
    EXPECT_NE(gAlerts[0].find("line 3: 8 values"), std::string::npos) << gAlerts[0];
    EXPECT_EQ(EncodePattern(*app->GetMotif()), before);
    EXPECT_EQ(app->History().UndoLabel(), undo);
}
