// A window on the real display: it appears, draws, and a screenshot of the X screen shows
// its pixels. Without a display a program says so in one line and ends with status 1.
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "app/Application.h"
#include "backends/Backends.h"
#include "interface/Cursor.h"
#include "interface/Screen.h"
#include "interface/View.h"
#include "interface/Window.h"
#include "kernel/OS.h"
#include "storage/Entry.h"
#include "x_screen.h"

extern char** environ;

namespace {

// Every window here is on the real display, SDL's, on the X server the test is given.
class SdlDisplayChosen : public ::testing::Environment {
public:
    void SetUp() override { BPrivate::UseSdlDisplay(); }
};
const ::testing::Environment* const gSdlDisplay =
    ::testing::AddGlobalTestEnvironment(new SdlDisplayChosen);

// The colour of one screen pixel, as "#RRGGBB", read from a screenshot of the root window.
std::string screen_pixel(int x, int y) {
    std::string command = "import -window root -crop 1x1+" + std::to_string(x) + "+" +
                          std::to_string(y) + " +repage -depth 8 txt:- 2>/dev/null";
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return "";
    std::string out;
    char buffer[256];
    while (fgets(buffer, sizeof buffer, pipe))
        out += buffer;
    pclose(pipe);
    size_t hash = out.rfind('#');
    return hash == std::string::npos ? "" : out.substr(hash, 7);
}

void wait_for_pixel(int x, int y, const std::string& colour) {
    for (int i = 0; i < 50 && screen_pixel(x, y) != colour; ++i)
        snooze(100000);
}

class Painted : public BView {
public:
    Painted(BRect frame, rgb_color colour) : BView(frame, "painted", B_FOLLOW_ALL, B_WILL_DRAW) {
        SetViewColor(colour);
    }
    void Draw(BRect) override {
        SetHighColor(255, 0, 0);
        StrokeLine(BPoint(0, 10), BPoint(Bounds().right, 10));
    }
};

BWindow* painted_window(BRect frame, const char* title, window_type type, rgb_color colour) {
    auto* w = new BWindow(frame, title, type, B_NOT_RESIZABLE);
    w->AddChild(new Painted(w->Bounds(), colour));
    return w;
}

// Runs an application whose first message makes windows, until every screen pixel named
// shows its colour ("#RRGGBB") or a few seconds have passed; returns what the screen showed.
struct Expected {
    int x, y;
    std::string colour;
};
class SmokeApp : public BApplication {
public:
    SmokeApp(std::function<void()> makeWindows, std::vector<Expected> expected)
        : BApplication("application/x-vnd.poudrelle-smoke"), fMake(std::move(makeWindows)),
          fExpected(std::move(expected)) {}
    std::vector<std::string> seen;

    void ReadyToRun() override {
        fMake();
        fWatcher = std::thread([this] {
            seen.assign(fExpected.size(), "");
            for (int i = 0; i < 100; ++i) {
                bool all = true;
                for (size_t k = 0; k < fExpected.size(); ++k) {
                    seen[k] = screen_pixel(fExpected[k].x, fExpected[k].y);
                    all = all && seen[k] == fExpected[k].colour;
                }
                if (all) break;
                snooze(100000);
            }
            be_app_messenger.SendMessage(B_QUIT_REQUESTED);
        });
    }
    ~SmokeApp() override {
        if (fWatcher.joinable()) fWatcher.join();
    }

private:
    std::function<void()> fMake;
    std::vector<Expected> fExpected;
    std::thread fWatcher;
};

bool have_x_and_import() {
    const char* display = getenv("DISPLAY");
    return display && *display && system("command -v import >/dev/null 2>&1") == 0;
}

} // namespace

TEST(DisplaySmoke, WindowDrawsOnTheXScreen) {
    if (!have_x_and_import()) GTEST_SKIP() << "no X display or no imagemagick";
    std::vector<Expected> expected = {{150, 150, "#0AC81E"}, {150, 110, "#FF0000"}};
    SmokeApp app(
        [] {
            painted_window(BRect(100, 100, 219, 179), "smoke", B_TITLED_WINDOW,
                           make_color(10, 200, 30))
                ->Show();
        },
        expected);
    app.Run();
    EXPECT_EQ(app.seen[0], expected[0].colour) << "the view colour is not on the screen";
    EXPECT_EQ(app.seen[1], expected[1].colour) << "the line is not on the screen";
    XScreen x;
    EXPECT_EQ(BScreen(B_MAIN_SCREEN_ID).Frame(),
              BRect(0, 0, float(x.Width() - 1), float(x.Height() - 1)));
}

// The floating window is shown first and the document comes to the front after it: the
// floating one still covers the part of the document under it.
TEST(DisplaySmoke, FloatingWindowStaysAboveTheDocument) {
    if (!have_x_and_import()) GTEST_SKIP() << "no X display or no imagemagick";
    std::vector<Expected> expected = {{400, 160, "#00FF00"}, {320, 160, "#0000FF"}};
    SmokeApp app(
        [] {
            BWindow* floating = painted_window(BRect(380, 140, 459, 219), "floating",
                                               B_FLOATING_WINDOW, make_color(0, 255, 0));
            BWindow* document = painted_window(BRect(300, 130, 419, 199), "document",
                                               B_DOCUMENT_WINDOW, make_color(0, 0, 255));
            floating->Show();
            wait_for_pixel(400, 160, "#00FF00");
            document->Show();
            wait_for_pixel(320, 160, "#0000FF");
            document->Lock();
            document->Activate();
            document->Unlock();
        },
        expected);
    app.Run();
    EXPECT_EQ(app.seen[0], expected[0].colour) << "the document covers the floating window";
    EXPECT_EQ(app.seen[1], expected[1].colour) << "the document is not on the screen";
}

// A file manager's drag and drop onto a window: the files reach the view under the pointer
// together, in one message with a "refs" field, and go on to the application.
class DropApp : public BApplication {
public:
    DropApp() : BApplication("application/x-vnd.poudrelle-drop") {}
    std::vector<std::string> refs; // the application's thread
    std::vector<BPoint> drops;     // the window's thread; read once Run has returned
    std::atomic<int> received{0};
    bool finished = false;

    void ReadyToRun() override {
        auto* w = new BWindow(BRect(100, 100, 219, 179), "drop", B_TITLED_WINDOW, B_NOT_RESIZABLE);
        w->AddChild(new Target(w->Bounds(), this));
        w->Show();
        fSource = std::thread([this] {
            XScreen x;
            XScreen::Shown target{};
            for (int i = 0; i < 100 && !(x.Find("drop", &target) && x.Pixel(110, 130) == 0x0ac81e);
                 ++i)
                snooze(50000);
            finished = x.DropFiles(
                target.id, 150, 130,
                "file:///tmp/poudrelle-drop/a.wav\r\nfile:///tmp/poudrelle-drop/b%20c.wav\r\n");
            for (int i = 0; i < 100 && received == 0; ++i)
                snooze(50000);
            be_app_messenger.SendMessage(B_QUIT_REQUESTED);
        });
    }
    void RefsReceived(BMessage* message) override {
        entry_ref ref;
        for (int32 i = 0; message->FindRef("refs", i, &ref) == B_OK; ++i)
            refs.push_back(ref.name);
        ++received;
    }
    ~DropApp() override {
        if (fSource.joinable()) fSource.join();
    }

private:
    struct Target : Painted {
        Target(BRect frame, DropApp* app) : Painted(frame, make_color(10, 200, 30)), fApp(app) {}
        void MessageReceived(BMessage* m) override {
            BPoint where;
            if (m->what == B_SIMPLE_DATA && m->FindPoint("where", &where) == B_OK)
                fApp->drops.push_back(where);
            Painted::MessageReceived(m);
        }
        DropApp* fApp;
    };
    std::thread fSource;
};

TEST(DisplaySmoke, DroppedFilesArriveTogetherAsRefs) {
    const char* display = getenv("DISPLAY");
    if (!display || !*display) GTEST_SKIP() << "no X display";
    DropApp app;
    app.Run();
    EXPECT_TRUE(app.finished) << "the window did not finish the drop";
    EXPECT_EQ(app.refs, (std::vector<std::string>{"a.wav", "b c.wav"}));
    EXPECT_EQ(app.received, 1);
    EXPECT_EQ(app.drops, std::vector<BPoint>{BPoint(50, 30)});
}

// A view's cursor on the X screen: shown while the pointer is over the view, with its hot
// spot at the row and column the cursor data gives; the next view shows the default again.
class CursorApp : public BApplication {
public:
    CursorApp() : BApplication("application/x-vnd.poudrelle-cursor") {}
    int hotX = -1, hotY = -1;
    std::vector<unsigned long> pixels;
    bool defaultAfter = false;

    void ReadyToRun() override {
        static uint8 data[68] = {16, 1, 3, 5}; // hot spot row 3, column 5
        data[4 + 3 * 2] = 0x04;                // black at row 3, column 5; white elsewhere
        for (int i = 36; i < 68; ++i)
            data[i] = 0xff;
        auto* w =
            new BWindow(BRect(100, 100, 219, 179), "cursor", B_TITLED_WINDOW, B_NOT_RESIZABLE);
        auto* with = new Painted(BRect(0, 0, 59, 79), make_color(10, 200, 30));
        w->AddChild(with);
        w->AddChild(new Painted(BRect(60, 0, 119, 79), make_color(0, 0, 255)));
        BCursor cursor(data);
        with->SetViewCursor(&cursor);
        w->Show();
        fWatcher = std::thread([this] {
            XScreen x;
            for (int i = 0; i < 100 && x.Pixel(110, 130) != 0x0ac81e; ++i)
                snooze(50000);
            for (int i = 0; i < 100 && !(x.Cursor(&hotX, &hotY, &pixels) && hotX == 5); ++i) {
                x.MovePointer(130 + i % 2, 140);
                snooze(50000);
            }
            int dx, dy;
            std::vector<unsigned long> none;
            for (int i = 0; i < 100 && !defaultAfter; ++i) {
                x.MovePointer(190 + i % 2, 140);
                snooze(50000);
                defaultAfter = !x.Cursor(&dx, &dy, &none) || none != pixels;
            }
            be_app_messenger.SendMessage(B_QUIT_REQUESTED);
        });
    }
    ~CursorApp() override {
        if (fWatcher.joinable()) fWatcher.join();
    }

private:
    std::thread fWatcher;
};

TEST(DisplaySmoke, ViewCursorShowsWithItsHotSpot) {
    const char* display = getenv("DISPLAY");
    if (!display || !*display) GTEST_SKIP() << "no X display";
    CursorApp app;
    app.Run();
    EXPECT_EQ(app.hotX, 5);
    EXPECT_EQ(app.hotY, 3);
    ASSERT_EQ(app.pixels.size(), 256u);
    EXPECT_EQ(app.pixels[3 * 16 + 5], 0xff000000ul) << "not black at the hot spot";
    EXPECT_EQ(app.pixels[3 * 16 + 6], 0xfffffffful) << "not white beside it";
    EXPECT_TRUE(app.defaultAfter) << "the cursor stayed over the next view";
}

// Runs a program with the environment changed as given (a name alone removes it) and
// returns its exit status (-1 if it still ran after ten seconds) and standard error.
int run_program(const char* path, const std::vector<std::string>& change, std::string* errors) {
    char tmpl[] = "/tmp/poudrelle-nodisplay-XXXXXX";
    int fd = mkstemp(tmpl);
    if (fd < 0) return -2;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fd, STDERR_FILENO);
    std::vector<std::string> keep;
    for (char** e = environ; *e; ++e) {
        bool changed = false;
        for (const std::string& c : change) {
            std::string name = c.substr(0, c.find('='));
            changed = changed || strncmp(*e, (name + "=").c_str(), name.size() + 1) == 0;
        }
        if (!changed) keep.push_back(*e);
    }
    for (const std::string& c : change)
        if (c.find('=') != std::string::npos) keep.push_back(c);
    std::vector<char*> env;
    for (std::string& e : keep)
        env.push_back(e.data());
    env.push_back(nullptr);
    char* argv[] = {const_cast<char*>(path), nullptr};
    pid_t pid;
    int spawned = posix_spawn(&pid, path, &actions, nullptr, argv, env.data());
    posix_spawn_file_actions_destroy(&actions);
    int result = -2;
    if (spawned == 0) {
        int status = 0;
        result = -1;
        for (int i = 0; i < 1000; ++i) {
            if (waitpid(pid, &status, WNOHANG) == pid) {
                result = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
                break;
            }
            snooze(10000);
        }
        if (result == -1) {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
        }
    }
    char text[512] = {};
    if (pread(fd, text, sizeof text - 1, 0) < 0) text[0] = 0;
    *errors = text;
    close(fd);
    unlink(tmpl);
    return result;
}

// The editor and the example say so in one line and end with status 1, whether no display
// is named or the one named cannot be reached.
TEST(DisplaySmoke, WithoutADisplayTheProgramSaysSoAndEnds) {
    const char* example = getenv("POUDRELLE_EXAMPLE");
    const char* editor = getenv("POUDRELLE_EDITOR");
    ASSERT_NE(example, nullptr);
    ASSERT_NE(editor, nullptr);
    const std::string unset = "neither DISPLAY nor WAYLAND_DISPLAY is set\n";
    struct Row {
        const char* program;
        std::vector<std::string> environment;
        std::string line; // what standard error says; a line ending in ": " is the start of it
    } rows[] = {
        {example,
         {"DISPLAY", "WAYLAND_DISPLAY"},
         "poudrelle-example: cannot open a display: " + unset},
        {editor, {"DISPLAY", "WAYLAND_DISPLAY"}, "poudrelle: cannot open a display: " + unset},
        {editor, {"DISPLAY=:4093", "WAYLAND_DISPLAY"}, "poudrelle: cannot open a display: "},
    };
    for (const Row& row : rows) {
        std::string errors;
        EXPECT_EQ(run_program(row.program, row.environment, &errors), 1)
            << row.program << ": " << errors;
        if (row.line.back() == ' ') {
            EXPECT_EQ(errors.rfind(row.line, 0), 0u) << errors;
            EXPECT_GT(errors.size(), row.line.size() + 1) << "no reason given";
            EXPECT_EQ(errors.find('\n'), errors.size() - 1) << "more than one line: " << errors;
        } else {
            EXPECT_EQ(errors, row.line);
        }
    }
}
