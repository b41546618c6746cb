// The editor itself on the X screen, started as a user starts it: the splash alone first,
// then the main window with the palette and the Properties window; a sound file dropped on
// the main window shows in the source's wave view; the close box ends the program with
// status 0 (under the sanitizers that also means LeakSanitizer found nothing at exit).
// Screenshots of the splash and the main window are kept among the build's test artifacts.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <thread>

#include "editor_driver.h"
#include "x_clipboard.h"
#include "x_screen.h"

extern char** environ;

namespace {

std::string artifacts() {
    std::string dir = POUDRELLE_ARTIFACTS;
    std::error_code ignored;
    std::filesystem::create_directories(dir, ignored);
    return dir;
}

// A screenshot of one window's rectangle of the screen (imagemagick's import).
void screenshot(const XScreen::Shown& w, const std::string& name) {
    std::string path = artifacts() + "/" + name + ".png";
    std::string geometry = std::to_string(w.width) + "x" + std::to_string(w.height) + "+" +
                           std::to_string(w.x) + "+" + std::to_string(w.y);
    EXPECT_EQ(system(("import -window root -crop " + geometry + " '" + path + "'").c_str()), 0);
    printf("screenshot: %s\n", path.c_str());
}

class Editor : public ::testing::Test {
protected:
    void SetUp() override {
        const char* display = getenv("DISPLAY");
        if (!display || !*display) GTEST_SKIP() << "no X display";
        if (system("command -v import >/dev/null 2>&1") != 0)
            GTEST_SKIP() << "imagemagick is missing";
        ASSERT_TRUE(x.IsOpen());
        const char* editor = getenv("POUDRELLE_EDITOR");
        ASSERT_NE(editor, nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, errPath.c_str(),
                                         O_WRONLY | O_CREAT | O_TRUNC, 0600);
        // Not our standard output, which CTest waits on to close.
        posix_spawn_file_actions_adddup2(&actions, STDERR_FILENO, STDOUT_FILENO);
        char* argv[] = {const_cast<char*>(editor), nullptr};
        ASSERT_EQ(posix_spawn(&pid, editor, &actions, nullptr, argv, environ), 0);
        posix_spawn_file_actions_destroy(&actions);
    }
    void TearDown() override {
        if (pid > 0 && waitpid(pid, nullptr, WNOHANG) == 0) {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
        }
        unlink(errPath.c_str());
        std::error_code ignored;
        std::filesystem::remove_all(scratch, ignored);
    }
    int ExitStatus(double seconds) {
        int status = 0;
        if (!wait_for([&] { return waitpid(pid, &status, WNOHANG) == pid; }, seconds)) return -1;
        pid = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }
    std::string Errors() {
        std::ifstream in(errPath);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }
    bool Shown(const std::string& title) {
        XScreen::Shown w;
        return x.Find(title, &w);
    }

    XScreen x;
    pid_t pid = -1;
    std::string errPath = "/tmp/poudrelle-editor-" + std::to_string(getpid()) + ".err";
    std::string scratch = "/tmp/poudrelle-editor-" + std::to_string(getpid());
};

const char kPatternType[] = "application/x-poudrelle-pattern";
const size_t kSignature = 23, kRecord = 40;

// A pattern file's bytes: its signature and a record a grain, little-endian here.
struct PatternBytes {
    std::string bytes{"PulverinthicorePattern", kSignature};
    void Grain(float x0, float y0, float x1, float y1, float volume, float pan) {
        float fields[8] = {x0, y0, x1, y1, volume, pan, 0, 0};
        bytes.append(reinterpret_cast<const char*>(fields), sizeof fields);
        bytes.append(8, '\0');
    }
};

// A pattern file of a few grains: a fan of rising and falling lines across the plane.
std::string FanPattern() {
    PatternBytes p;
    for (int i = 0; i < 12; ++i) {
        float t = float(i) / 12;
        p.Grain(t * 0.8f, 0.1f + 0.05f * float(i % 5), t * 0.8f + 0.2f, 0.9f - 0.06f * float(i % 7),
                0.3f + 0.05f * float(i % 8), t);
    }
    return p.bytes;
}

void WritePattern(const std::string& path) {
    std::ofstream out(path, std::ios::binary);
    const std::string bytes = FanPattern();
    out.write(bytes.data(), std::streamsize(bytes.size()));
}

// A pattern's records in order of their bytes (a copy may list the grains in another order),
// each its first six fields: the editor fills in the others of the grain it shows.
std::vector<std::string> Records(const std::string& pattern) {
    std::vector<std::string> records;
    if (pattern.compare(0, kSignature, FanPattern(), 0, kSignature) != 0) return records;
    if ((pattern.size() - kSignature) % kRecord != 0) return records;
    for (size_t at = kSignature; at + kRecord <= pattern.size(); at += kRecord)
        records.push_back(pattern.substr(at, 6 * sizeof(float)));
    std::sort(records.begin(), records.end());
    return records;
}

} // namespace

TEST_F(Editor, ShowsTheSplashThenTheMainWindowTakesADroppedSoundAndQuits) {
    XScreen::Shown splash;
    ASSERT_TRUE(wait_for([&] { return x.Find("About Poudrelle...", &splash); })) << Errors();
    // Centred, 537 by 359, and alone on the screen for now.
    EXPECT_EQ(splash.width, 537);
    EXPECT_EQ(splash.height, 359);
    EXPECT_EQ(splash.x, (x.Width() - 1 - 537) / 2);
    EXPECT_EQ(splash.y, (x.Height() - 1 - 359) / 2);
    EXPECT_FALSE(Shown("Poudrelle"));
    // Once its picture is on screen (its bright title text), keep it.
    ASSERT_TRUE(wait_for([&] {
        return x.Pixel(splash.x + 5, splash.y + 5) != 0 &&
               x.Pixel(splash.x + 5, splash.y + 5) != ~0ul;
    }));
    screenshot(splash, "splash");

    XScreen::Shown main;
    ASSERT_TRUE(wait_for([&] { return x.Find("Poudrelle", &main); })) << Errors();
    ASSERT_TRUE(wait_for([&] { return !Shown("About Poudrelle..."); })) << "the splash stayed";
    EXPECT_TRUE(wait_for([&] { return Shown("Tools") && Shown("Properties"); }));
    EXPECT_EQ(main.width, 581);
    EXPECT_EQ(main.height, 451);
    // The status bar's grey, bottom left, with the pointer away from the plane, over which
    // the bar says where it is.
    ASSERT_EQ(system("xdotool mousemove 1 1"), 0);
    ASSERT_TRUE(wait_for([&] { return x.Pixel(main.x + 100, main.y + 446) == 0xc0c0c0; }));
    std::this_thread::sleep_for(std::chrono::milliseconds(300)); // the palette drawn too
    screenshot(main, "main-window");

    // A sound and a pattern dropped on the pattern view become the source and the pattern:
    // the source's wave view, white with a black axis while the source is silent, shows the
    // tone in colour. Ctrl+G then renders: the destination's wave view shows the result.
    std::filesystem::create_directories(scratch);
    std::string tone = scratch + "/tone.wav", pattern = scratch + "/fan.pattern";
    ASSERT_EQ(system(("sox -n -r 22050 -b 16 -c 1 '" + tone +
                      "' synth 1 sine 300 sine 1100 remix 1-2 fade 0 1 0.6")
                         .c_str()),
              0);
    WritePattern(pattern);
    // A few pixels from each view's axis, where the waveform of any but a faint sound lies.
    const int sourceX = main.x + 58 + 4, sourceY = main.y + 250;
    const int destX = main.x + 300, destY = main.y + 65 + 4;
    EXPECT_EQ(x.Pixel(sourceX, sourceY), 0xffffffu);
    EXPECT_EQ(x.Pixel(destX, destY), 0xffffffu);
    auto coloured = [&](int px, int py) {
        unsigned long p = x.Pixel(px, py);
        return p != 0xffffffu && p != 0xf0f0f0u && p != 0xd0d0d0u;
    };
    ASSERT_TRUE(x.DropFiles(main.id, main.x + 300, main.y + 250,
                            "file://" + tone + "\r\nfile://" + pattern + "\r\n"));
    EXPECT_TRUE(wait_for([&] { return coloured(sourceX, sourceY); }))
        << "the dropped sound is not drawn: " << std::hex << x.Pixel(sourceX, sourceY);
    x.MovePointer(main.x + 300, main.y + 250);
    ASSERT_EQ(system("xdotool key ctrl+g"), 0);
    EXPECT_TRUE(wait_for([&] { return coloured(destX, destY); })) << "Ctrl+G rendered nothing";
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    screenshot(main, "main-window-rendered");

    x.Close(main.id);
    EXPECT_EQ(ExitStatus(20), 0) << Errors();
}

// The X server may forget one of the editor's windows (here the test destroys the splash
// under it) while the editor still speaks of it: the error that follows is passed over, and
// the editor goes on to its main window and quits normally instead of being ended by Xlib.
TEST_F(Editor, AWindowTheServerForgotIsNoReasonToDie) {
    XScreen::Shown splash;
    ASSERT_TRUE(wait_for([&] { return x.Find("About Poudrelle...", &splash); })) << Errors();
    x.Destroy(splash.id);
    XScreen::Shown main;
    ASSERT_TRUE(wait_for([&] { return x.Find("Poudrelle", &main); })) << Errors();
    EXPECT_TRUE(wait_for([&] { return Shown("Tools") && Shown("Properties"); }));
    x.Close(main.id);
    EXPECT_EQ(ExitStatus(20), 0) << Errors();
}

// A group copied in one running editor is pasted in another through the desktop's
// clipboard: Ctrl+A and Ctrl+C in the first, Ctrl+V in the second, whose plane then shows
// the grains picked, in the selection colour.
TEST_F(Editor, AGroupCopiedInOneEditorPastesInAnother) {
    XScreen::Shown first;
    ASSERT_TRUE(wait_for([&] { return x.Find("Poudrelle", &first); })) << Errors();
    std::filesystem::create_directories(scratch);
    const std::string pattern = scratch + "/fan.pattern";
    WritePattern(pattern);
    ASSERT_TRUE(x.DropFiles(first.id, first.x + 300, first.y + 250, "file://" + pattern + "\r\n"));
    ASSERT_TRUE(wait_for([&] { return !Shown("Poudrelle"); })) << "the pattern did not open";
    // A click on the plane gives it the keyboard.
    x.MovePointer(first.x + 570, first.y + 430);
    ASSERT_EQ(system("xdotool click 1"), 0);
    ASSERT_EQ(system("xdotool key ctrl+a key ctrl+c"), 0);
    // Another program sees both forms: the pattern file's records and the text.
    std::string bytes;
    EXPECT_TRUE(wait_for([&] {
        bool ok = false;
        bytes = xclip_read(kPatternType, &ok);
        return ok;
    })) << "no "
        << kPatternType << " on the clipboard";
    EXPECT_EQ(Records(bytes), Records(FanPattern()));
    EXPECT_EQ(Records(bytes).size(), 12u);
    const std::string targets = xclip_read("TARGETS");
    EXPECT_NE(targets.find(kPatternType), std::string::npos) << targets;
    EXPECT_NE(targets.find("UTF8_STRING"), std::string::npos) << targets;
    EXPECT_EQ(xclip_read("UTF8_STRING").rfind("# destStart\t", 0), 0u);

    const char* editor = getenv("POUDRELLE_EDITOR");
    pid_t second = -1;
    char* argv[] = {const_cast<char*>(editor), nullptr};
    ASSERT_EQ(posix_spawn(&second, editor, nullptr, nullptr, argv, environ), 0);
    XScreen::Shown main;
    const bool up = wait_for([&] { return x.Find("Poudrelle", &main); }, 20);
    auto orange = [&] {
        int n = 0;
        for (int py = main.y + 120; py < main.y + 420; py += 3)
            for (int px = main.x + 120; px < main.x + 560; px += 3)
                n += x.Pixel(px, py) == 0xff8c00u;
        return n;
    };
    int shown = 0;
    if (up) {
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        x.MovePointer(main.x + 570, main.y + 430);
        EXPECT_EQ(system("xdotool click 1"), 0);
        x.MovePointer(main.x + 130, main.y + 250); // the paste goes to the pointer's time
        EXPECT_EQ(system("xdotool key ctrl+v"), 0);
        wait_for([&] { return (shown = orange()) > 20; }, 10);
        screenshot(main, "pasted-group");
    }
    kill(second, SIGTERM);
    waitpid(second, nullptr, 0);
    ASSERT_TRUE(up) << "the second editor did not show its window";
    EXPECT_GT(shown, 20) << "nothing pasted in the second editor";
}

// Another program offers a group in both forms, each a different group: the paste takes
// the pattern bytes (grains near the top of the plane), not the text (near the bottom);
// offered the text alone (by xclip) it takes the text; an owner that hangs gets a status after a
// short wait, during which the editor goes on.
TEST_F(Editor, APasteTakesThePatternBytesFirstAndGivesUpOnAHungOwner) {
    XScreen::Shown main;
    ASSERT_TRUE(wait_for([&] { return x.Find("Poudrelle", &main); })) << Errors();
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    x.MovePointer(main.x + 570, main.y + 430);
    ASSERT_EQ(system("xdotool click 1"), 0);
    PatternBytes top;
    for (int i = 0; i < 4; ++i)
        top.Grain(0.1f + 0.2f * float(i), 0.1f, 0.25f + 0.2f * float(i), 0.15f, 1, 0.5f);
    std::string bottom = "# destStart\tsrcStart\tdestEnd\tsrcEnd\tvolume\tpan\tduration\tratio\t"
                         "windowed\tPoudrelle 0.1.1\n";
    for (int i = 0; i < 4; ++i)
        bottom += std::to_string(0.1f + 0.2f * float(i)) + "\t0.85\t" +
                  std::to_string(0.25f + 0.2f * float(i)) + "\t0.9\t1\t0.5\t0.2\t1\t0\n";
    // Orange pixels in the plane's upper and lower halves: clear of the rendered sound's
    // wave view (which marks the selected grain in orange too) and of the axis labels (whose
    // arrows are orange).
    driver::ScreenReader screen(getenv("DISPLAY"));
    auto orange = [&](bool upper) {
        return screen.Grab(main.x + 135, main.y + (upper ? 128 : 250), 430, upper ? 122 : 180)
            .Count([](uint32_t p) { return p == 0xff8c00u; });
    };
    auto paste = [&] {
        x.MovePointer(main.x + 130, main.y + 250);
        EXPECT_EQ(system("xdotool key ctrl+v"), 0);
    };
    {
        XOwner both({{kPatternType, top.bytes}, {"UTF8_STRING", bottom}});
        ASSERT_TRUE(both.Owns());
        paste();
        EXPECT_TRUE(wait_for([&] { return orange(true) > 20; }, 10)) << "the bytes did not arrive";
        EXPECT_EQ(orange(false), 0) << "the text was pasted";
        screenshot(main, "pasted-bytes");
    }
    {
        // The text alone, from another program.
        ASSERT_TRUE(xclip_write("UTF8_STRING", bottom));
        paste();
        EXPECT_TRUE(wait_for([&] { return orange(false) > 20; }, 10)) << "the text did not arrive";
        screenshot(main, "pasted-text");
    }
    XOwner hung({{kPatternType, top.bytes}, {"UTF8_STRING", bottom}}, XOwner::kHangs);
    auto statusBar = [&] { return screen.Grab(main.x + 4, main.y + main.height - 14, 400, 12); };
    // Off the window, so that no pointer readout covers the status.
    x.MovePointer(main.x + main.width + 40, main.y + 100);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    const auto before = statusBar();
    // While the paste waits for the owner, the window goes on: Ctrl+A picks the upper
    // group, drawn before the status comes.
    EXPECT_EQ(system("xdotool key ctrl+v sleep 0.3 key ctrl+a"), 0);
    EXPECT_TRUE(wait_for([&] { return orange(true) > 20; }, 8)) << "Ctrl+A did nothing";
    EXPECT_TRUE(statusBar() == before) << "the window waited for the paste";
    EXPECT_TRUE(wait_for([&] { return statusBar() != before; }, 8)) << "no status said so";
    screenshot(main, "hung-owner");
    EXPECT_GT(orange(false), 20) << "the group pasted before is gone";
    EXPECT_EQ(waitpid(pid, nullptr, WNOHANG), 0) << "the editor ended: " << Errors();
}
