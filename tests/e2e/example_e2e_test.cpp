// The example program on the X screen, driven as a user would with xdotool: the drawing
// follows the pointer, a right click shows the alert and Enter closes it, the keyboard comes
// back to the drawing, and the close box ends the program with status 0 (under the
// sanitizers that also means LeakSanitizer found nothing at exit).
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <thread>

#include "x_screen.h"

extern char** environ;

namespace {

constexpr unsigned long kCrosshair = 0xc80000; // the drawing's first colour
constexpr unsigned long kWarningYellow = 0xffcb00;
constexpr int kAlertWidth = 310;

void xdotool(const std::string& args) {
    ASSERT_EQ(system(("xdotool " + args).c_str()), 0) << "xdotool " << args;
}

class ExampleProgram : public ::testing::Test {
protected:
    void SetUp() override {
        const char* display = getenv("DISPLAY");
        if (!display || !*display) GTEST_SKIP() << "no X display";
        if (system("command -v xdotool >/dev/null 2>&1") != 0) GTEST_SKIP() << "xdotool is missing";
        ASSERT_TRUE(x.IsOpen());
        const char* example = getenv("POUDRELLE_EXAMPLE");
        ASSERT_NE(example, nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, errPath.c_str(),
                                         O_WRONLY | O_CREAT | O_TRUNC, 0600);
        // Not our standard output: CTest waits for that pipe to close, so a program left
        // running by a test that died would hold the suite until its timeout.
        posix_spawn_file_actions_adddup2(&actions, STDERR_FILENO, STDOUT_FILENO);
        char* argv[] = {const_cast<char*>(example), nullptr};
        ASSERT_EQ(posix_spawn(&pid, example, &actions, nullptr, argv, environ), 0);
        posix_spawn_file_actions_destroy(&actions);
    }
    void TearDown() override {
        if (pid > 0 && waitpid(pid, nullptr, WNOHANG) == 0) {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
        }
        unlink(errPath.c_str());
    }
    // The program's exit status, or -1 when it is still running after the timeout.
    int ExitStatus(double seconds) {
        int status = 0;
        bool ended = wait_for([&] { return waitpid(pid, &status, WNOHANG) == pid; }, seconds);
        if (!ended) return -1;
        pid = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }
    std::string Errors() {
        std::ifstream in(errPath);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }
    bool AlertShown(XScreen::Shown* alert) {
        for (const XScreen::Shown& w : x.Windows())
            if (w.width == kAlertWidth) {
                *alert = w;
                return true;
            }
        return false;
    }

    XScreen x;
    pid_t pid = -1;
    std::string errPath = "/tmp/poudrelle-example-" + std::to_string(getpid()) + ".err";
};

} // namespace

TEST_F(ExampleProgram, FollowsTheMouseShowsTheAlertAndQuitsOnTheCloseBox) {
    XScreen::Shown main;
    ASSERT_TRUE(wait_for([&] { return x.Find("Poudrelle example", &main); })) << Errors();
    // The crosshair goes through the pointer: check its lines away from the pointer.
    int px = main.x + 150, py = main.y + 120;
    xdotool("mousemove " + std::to_string(px) + " " + std::to_string(py));
    EXPECT_TRUE(wait_for([&] {
        return x.Pixel(px, py + 40) == kCrosshair && x.Pixel(px + 60, py) == kCrosshair;
    })) << "no crosshair through the pointer";
    int qx = px + 100, qy = py + 60;
    xdotool("mousemove " + std::to_string(qx) + " " + std::to_string(qy));
    EXPECT_TRUE(wait_for([&] {
        return x.Pixel(qx, qy + 40) == kCrosshair && x.Pixel(px, py + 40) != kCrosshair;
    })) << "the crosshair did not follow the pointer";

    XScreen::Shown alert;
    xdotool("click 3");
    ASSERT_TRUE(wait_for([&] { return AlertShown(&alert); })) << "no alert after a right click";
    EXPECT_TRUE(wait_for([&] { return x.Pixel(alert.x + 18, alert.y + 36) == kWarningYellow; }))
        << "no warning symbol";
    // A click on the drawing while the alert is up leaves the keyboard with the alert.
    xdotool("click 1");
    xdotool("key Return");
    ASSERT_TRUE(wait_for([&] { return !AlertShown(&alert); })) << "Enter did not close the alert";

    // The keyboard is the drawing's again: its shortcut shows the alert once more.
    xdotool("key ctrl+a");
    ASSERT_TRUE(wait_for([&] { return AlertShown(&alert); }))
        << "the shortcut did not reach the drawing";
    xdotool("key Return");
    ASSERT_TRUE(wait_for([&] { return !AlertShown(&alert); }));

    x.Close(main.id);
    EXPECT_EQ(ExitStatus(20), 0) << Errors();
}
