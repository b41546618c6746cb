// A window on the real display: it appears, draws, and a screenshot of the X screen shows
// its pixels. Without a display a program says so in one line and ends with status 1.
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

#include "app/Application.h"
#include "interface/View.h"
#include "interface/Window.h"
#include "kernel/OS.h"

extern char** environ;

namespace {

// The colour of one screen pixel, as "#RRGGBB", read from a screenshot of the root window.
std::string screen_pixel(int x, int y) {
    std::string command = "import -window root -crop 1x1+" + std::to_string(x) + "+" + std::to_string(y) +
                          " +repage -depth 8 txt:- 2>/dev/null";
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return "";
    std::string out;
    char buffer[256];
    while (fgets(buffer, sizeof buffer, pipe)) out += buffer;
    pclose(pipe);
    size_t hash = out.rfind('#');
    return hash == std::string::npos ? "" : out.substr(hash, 7);
}

class Painted : public BView {
public:
    Painted(BRect frame) : BView(frame, "painted", B_FOLLOW_ALL, B_WILL_DRAW) { SetViewColor(10, 200, 30); }
    void Draw(BRect) override {
        SetHighColor(255, 0, 0);
        StrokeLine(BPoint(0, 10), BPoint(Bounds().right, 10));
    }
};

class SmokeApp : public BApplication {
public:
    SmokeApp() : BApplication("application/x-vnd.poudrelle-smoke") {}
    std::atomic<bool> background{false}, line{false};

    void ReadyToRun() override {
        auto* w = new BWindow(BRect(100, 100, 219, 179), "smoke", B_TITLED_WINDOW, B_NOT_RESIZABLE);
        w->AddChild(new Painted(w->Bounds()));
        w->Show();
        fWatcher = std::thread([this] {
            for (int i = 0; i < 100 && !(background && line); ++i) {
                background = screen_pixel(150, 150) == "#0AC81E";
                line = screen_pixel(150, 110) == "#FF0000";
                snooze(100000);
            }
            be_app_messenger.SendMessage(B_QUIT_REQUESTED);
        });
    }
    ~SmokeApp() override {
        if (fWatcher.joinable()) fWatcher.join();
    }

private:
    std::thread fWatcher;
};

}  // namespace

TEST(DisplaySmoke, WindowDrawsOnTheXScreen) {
    const char* display = getenv("DISPLAY");
    if (!display || !*display) GTEST_SKIP() << "no X display";
    if (system("command -v import >/dev/null 2>&1") != 0) GTEST_SKIP() << "imagemagick's import is missing";
    SmokeApp app;
    app.Run();
    EXPECT_TRUE(app.background) << "the view colour is not on the screen";
    EXPECT_TRUE(app.line) << "the line is not on the screen";
}

TEST(DisplaySmoke, WithoutADisplayTheProgramSaysSoAndEnds) {
    const char* example = getenv("POUDRELLE_EXAMPLE");
    ASSERT_NE(example, nullptr);
    char tmpl[] = "/tmp/poudrelle-nodisplay-XXXXXX";
    int fd = mkstemp(tmpl);
    ASSERT_GE(fd, 0);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fd, STDERR_FILENO);
    std::vector<std::string> keep;
    for (char** e = environ; *e; ++e)
        if (strncmp(*e, "DISPLAY=", 8) != 0 && strncmp(*e, "WAYLAND_DISPLAY=", 16) != 0) keep.push_back(*e);
    std::vector<char*> env;
    for (std::string& s : keep) env.push_back(s.data());
    env.push_back(nullptr);
    char* argv[] = {const_cast<char*>(example), nullptr};
    pid_t pid;
    ASSERT_EQ(posix_spawn(&pid, example, &actions, nullptr, argv, env.data()), 0);
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    posix_spawn_file_actions_destroy(&actions);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 1);
    char text[512] = {};
    ASSERT_GE(pread(fd, text, sizeof text - 1, 0), 0);
    close(fd);
    unlink(tmpl);
    EXPECT_STREQ(text, "poudrelle-example: cannot open a display: neither DISPLAY nor WAYLAND_DISPLAY is set\n");
}
