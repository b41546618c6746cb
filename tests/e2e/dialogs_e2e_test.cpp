// The example program on a private Xvfb, under a window manager (openbox) and on the bare
// server, read with Xlib as a desktop would see it: the drawing has the keyboard at start though
// two floating windows come up after it; every window carries the program's icon and class; an open
// panel stands above the floating windows, also after one of them is clicked, which leaves the
// keyboard in the panel; an alert is a modal dialog of the drawing; a button of a floating window
// works and the keyboard comes back to the drawing; a name copied in one panel and pasted in
// another goes through the desktop's clipboard. Screenshots of the panel over
// the floating windows and of the alert go to the build folder's artifacts.
// GoogleTest first: Xlib's headers define None, which its own headers use as a name.
#include <gtest/gtest.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "x_screen.h"

extern char** environ;

namespace {

bool have(const char* program) {
    return system((std::string("command -v ") + program + " >/dev/null 2>&1").c_str()) == 0;
}

// Starts a program with its output in log; displayFd, when set, becomes the program's fd 3.
pid_t spawn(const std::vector<std::string>& args, const std::string& log, int displayFd = -1) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (displayFd >= 0) posix_spawn_file_actions_adddup2(&actions, displayFd, 3);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, log.c_str(),
                                     O_WRONLY | O_CREAT | O_APPEND, 0600);
    posix_spawn_file_actions_adddup2(&actions, STDERR_FILENO, STDOUT_FILENO);
    std::vector<char*> argv;
    for (const std::string& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    pid_t pid = -1;
    if (posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0) pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    return pid;
}

void stop(pid_t& pid) {
    if (pid <= 0) return;
    kill(pid, SIGTERM);
    if (!wait_for([&] { return waitpid(pid, nullptr, WNOHANG) == pid; }, 5)) {
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
    }
    pid = -1;
}

// The program's windows on the screen and their properties, through Xlib: as the window
// manager lists them, or on a bare server as the root's children.
class Desktop {
public:
    Desktop(Display* d, bool managed) : fD(d), fManaged(managed) {}
    Atom A(const char* name) { return XInternAtom(fD, name, False); }

    std::vector<unsigned long> Longs(Window w, const char* property, Atom type) {
        std::vector<unsigned long> values;
        Atom got;
        int format;
        unsigned long count, after;
        unsigned char* data = nullptr;
        if (XGetWindowProperty(fD, w, A(property), 0, 1 << 20, False, type, &got, &format, &count,
                               &after, &data) == Success &&
            data && format == 32) {
            auto* longs = reinterpret_cast<unsigned long*>(data);
            values.assign(longs, longs + count);
        }
        if (data) XFree(data);
        return values;
    }
    std::string Title(Window w) {
        char* name = nullptr;
        std::string title;
        if (XFetchName(fD, w, &name) && name) title = name;
        if (name) XFree(name);
        return title;
    }
    // The program's shown windows, bottom-most first.
    std::vector<Window> Shown() {
        std::vector<Window> shown;
        if (fManaged) {
            for (unsigned long w :
                 Longs(DefaultRootWindow(fD), "_NET_CLIENT_LIST_STACKING", XA_WINDOW))
                shown.push_back(Window(w));
            return shown;
        }
        Window root, parent, *children = nullptr;
        unsigned count = 0;
        if (!XQueryTree(fD, DefaultRootWindow(fD), &root, &parent, &children, &count)) return shown;
        for (unsigned i = 0; i < count; ++i) {
            XWindowAttributes a;
            if (XGetWindowAttributes(fD, children[i], &a) && a.map_state == IsViewable &&
                !Title(children[i]).empty())
                shown.push_back(children[i]);
        }
        if (children) XFree(children);
        return shown;
    }
    std::vector<std::string> Stacking() {
        std::vector<std::string> titles;
        for (Window w : Shown())
            titles.push_back(Title(w));
        return titles;
    }
    Window Find(const std::string& title) {
        for (Window w : Shown())
            if (Title(w) == title) return w;
        return 0;
    }
    // The title of the window with the keyboard.
    std::string Active() {
        if (!fManaged) {
            Window focus = 0;
            int revert;
            XGetInputFocus(fD, &focus, &revert);
            return focus > PointerRoot ? Title(focus) : "";
        }
        std::vector<unsigned long> w =
            Longs(DefaultRootWindow(fD), "_NET_ACTIVE_WINDOW", XA_WINDOW);
        return w.empty() || !w[0] ? "" : Title(Window(w[0]));
    }
    // Position of a title in the stacking, -1 when absent.
    int Level(const std::string& title) {
        std::vector<std::string> s = Stacking();
        for (size_t i = 0; i < s.size(); ++i)
            if (s[i] == title) return int(i);
        return -1;
    }
    bool HasAtom(Window w, const char* property, const char* atom) {
        for (unsigned long a : Longs(w, property, XA_ATOM))
            if (Atom(a) == A(atom)) return true;
        return false;
    }
    std::string Class(Window w) {
        XClassHint hint{};
        std::string name;
        if (XGetClassHint(fD, w, &hint)) {
            name = hint.res_name ? hint.res_name : "";
            if (hint.res_name) XFree(hint.res_name);
            if (hint.res_class) XFree(hint.res_class);
        }
        return name;
    }
    Window TransientFor(Window w) {
        Window parent = 0;
        return XGetTransientForHint(fD, w, &parent) ? parent : 0;
    }

private:
    Display* fD;
    bool fManaged;
};

// With a window manager (true) or on the bare server.
class Dialogs : public ::testing::TestWithParam<bool> {
protected:
    void SetUp() override {
        for (const char* tool : {"Xvfb", "openbox", "xdotool", "import"})
            if (!have(tool)) GTEST_SKIP() << tool << " is missing (scripts/setup installs it)";
        managed = GetParam();
        const char* example = getenv("POUDRELLE_EXAMPLE");
        ASSERT_NE(example, nullptr);
        // A server of our own, so the window manager troubles no other test; it picks a free
        // display number and writes it to the pipe.
        int number[2];
        ASSERT_EQ(pipe(number), 0);
        xvfb = spawn({"Xvfb", "-displayfd", "3", "-screen", "0", "1280x1024x24", "-nolisten", "tcp",
                      "-noreset"},
                     log, number[1]);
        close(number[1]);
        ASSERT_GT(xvfb, 0);
        char digits[16] = {};
        ssize_t got = read(number[0], digits, sizeof digits - 1);
        close(number[0]);
        ASSERT_GT(got, 0) << "Xvfb gave no display number: " << Log();
        std::string name = ":" + std::to_string(atoi(digits));
        setenv("DISPLAY", name.c_str(), 1);
        wait_for([&] { return (display = XOpenDisplay(name.c_str())) != nullptr; }, 5);
        ASSERT_NE(display, nullptr) << "no X server at " << name;
        XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
        desk = std::make_unique<Desktop>(display, managed);
        if (managed) {
            wm = spawn({"openbox", "--sm-disable"}, log);
            ASSERT_GT(wm, 0);
            // The manager is up once it owns the screen's selection.
            ASSERT_TRUE(
                wait_for([&] { return XGetSelectionOwner(display, desk->A("WM_S0")) != 0; }));
        }
        std::filesystem::create_directories(home + "/Samples");
        for (const char* name : {"sample_2.txt", "sample_10.txt", "colour.txt"})
            fclose(fopen((home + "/" + name).c_str(), "w"));
        setenv("HOME", home.c_str(), 1);
        program = spawn({example}, log);
        ASSERT_GT(program, 0);
        ASSERT_TRUE(wait_for([&] {
            return desk->Level("Controls") >= 0 && desk->Level("Colours") >= 0;
        })) << Log();
    }
    void TearDown() override {
        stop(program);
        stop(wm);
        if (display) XCloseDisplay(display);
        stop(xvfb);
        std::filesystem::remove_all(home);
    }
    std::string Log() {
        std::string text, line;
        FILE* f = fopen(log.c_str(), "r");
        char buffer[512];
        while (f && fgets(buffer, sizeof buffer, f))
            text += buffer;
        if (f) fclose(f);
        return text;
    }
    void xdotool(const std::string& args) {
        ASSERT_EQ(system(("xdotool " + args).c_str()), 0) << "xdotool " << args;
    }
    void Screenshot(const std::string& name) {
        std::filesystem::create_directories(POUDRELLE_ARTIFACTS);
        std::string path = std::string(POUDRELLE_ARTIFACTS) + "/" + name +
                           (managed ? "-openbox" : "-bare") + ".png";
        EXPECT_EQ(system(("import -window root " + path).c_str()), 0);
        printf("screenshot: %s\n", path.c_str());
    }
    int ExitStatus(double seconds) {
        int status = 0;
        if (!wait_for([&] { return waitpid(program, &status, WNOHANG) == program; }, seconds))
            return -1;
        program = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }

    std::string log = "/tmp/poudrelle-dialogs-" + std::to_string(getpid()) + ".log";
    std::string home = "/tmp/poudrelle-dialogs-home-" + std::to_string(getpid());
    pid_t xvfb = -1, wm = -1, program = -1;
    bool managed = true;
    Display* display = nullptr;
    std::unique_ptr<Desktop> desk;
};

} // namespace

TEST_P(Dialogs, PanelsAndAlertsStandAboveTheFloatingWindows) {
    const std::string drawing = "Poudrelle example";
    // The floating windows came up after the drawing and left it the keyboard.
    ASSERT_TRUE(wait_for([&] { return desk->Active() == drawing; })) << desk->Active();
    for (const char* title : {"Poudrelle example", "Colours", "Controls"}) {
        SCOPED_TRACE(title);
        Window w = desk->Find(title);
        ASSERT_NE(w, 0u);
        std::vector<unsigned long> icon = desk->Longs(w, "_NET_WM_ICON", XA_CARDINAL);
        // The large icon, then the small one.
        ASSERT_EQ(icon.size(), 2u + 32 * 32 + 2 + 16 * 16) << "no icon, or not both sizes";
        EXPECT_EQ(icon[0], 32u);
        EXPECT_EQ(icon[1], 32u);
        EXPECT_EQ(icon[2 + 32 * 32], 16u);
        EXPECT_EQ(icon[3 + 32 * 32], 16u);
        EXPECT_NE(icon[2 + 16 * 32 + 16] >> 24, 0u) << "the middle of the large icon is clear";
        EXPECT_EQ(desk->Class(w), "poudrelle-example");
    }

    xdotool("key ctrl+o");
    ASSERT_TRUE(wait_for([&] { return desk->Level("Open colour") >= 0; })) << Log();
    Window panel = desk->Find("Open colour");
    EXPECT_TRUE(desk->HasAtom(panel, "_NET_WM_WINDOW_TYPE", "_NET_WM_WINDOW_TYPE_DIALOG"));
    ASSERT_TRUE(wait_for([&] { return desk->Active() == "Open colour"; })) << desk->Active();
    EXPECT_EQ(desk->TransientFor(panel), desk->Find(drawing));
    auto panelOnTop = [&] {
        int p = desk->Level("Open colour");
        return p > desk->Level("Controls") && p > desk->Level("Colours") &&
               p > desk->Level(drawing);
    };
    EXPECT_TRUE(wait_for(panelOnTop));
    Screenshot("panel-over-floating-windows");
    // A click on the floating window's strip that the panel leaves free: it must not come
    // over the panel, nor take the keyboard from it.
    XWindowAttributes a;
    Window child;
    int cx = 0, cy = 0;
    ASSERT_TRUE(XGetWindowAttributes(display, desk->Find("Controls"), &a));
    XTranslateCoordinates(display, desk->Find("Controls"), DefaultRootWindow(display), 0, 0, &cx,
                          &cy, &child);
    xdotool("mousemove " + std::to_string(cx + a.width / 2) + " " + std::to_string(cy + 8) +
            " click 1");
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    EXPECT_TRUE(wait_for(panelOnTop)) << "the floating window came over the panel";
    EXPECT_EQ(desk->Active(), "Open colour");
    xdotool("key Escape");
    ASSERT_TRUE(wait_for([&] { return desk->Level("Open colour") < 0; }));
    ASSERT_TRUE(wait_for([&] { return desk->Active() == drawing; }));

    // The alert: a modal dialog of the drawing, above everything of the program's.
    xdotool("key ctrl+a");
    std::string title = "Poudrelle-example";
    ASSERT_TRUE(wait_for([&] { return desk->Level(title) >= 0; })) << Log();
    Window alert = desk->Find(title);
    EXPECT_TRUE(desk->HasAtom(alert, "_NET_WM_WINDOW_TYPE", "_NET_WM_WINDOW_TYPE_DIALOG"));
    EXPECT_TRUE(desk->HasAtom(alert, "_NET_WM_STATE", "_NET_WM_STATE_MODAL"));
    EXPECT_EQ(desk->TransientFor(alert), desk->Find(drawing));
    EXPECT_TRUE(wait_for([&] { return desk->Level(title) == int(desk->Stacking().size()) - 1; }));
    ASSERT_TRUE(wait_for([&] { return desk->Active() == title; }));
    Screenshot("alert");
    xdotool("key Escape"); // the only button answers Escape
    ASSERT_TRUE(wait_for([&] { return desk->Level(title) < 0; }));
    ASSERT_TRUE(wait_for([&] { return desk->Active() == drawing; }));

    // Saving over colour.txt asks first, in a dialog of the save panel; Escape is Cancel.
    xdotool("key ctrl+s");
    ASSERT_TRUE(wait_for([&] { return desk->Active() == "Save colour"; })) << desk->Active();
    xdotool("key Return");
    ASSERT_TRUE(wait_for([&] { return desk->Active() == title; })) << "no replace question";
    EXPECT_EQ(desk->TransientFor(desk->Find(title)), desk->Find("Save colour"));
    Screenshot("replace-question");
    xdotool("key Escape");
    ASSERT_TRUE(wait_for([&] { return desk->Active() == "Save colour"; })) << desk->Active();
    xdotool("key Escape");
    ASSERT_TRUE(wait_for([&] { return desk->Active() == drawing; })) << desk->Active();

    // The save name copied through the desktop's clipboard, pasted in the open panel's
    // location field, opens that file (empty, so the program says it is no colour file).
    xdotool("key ctrl+s");
    ASSERT_TRUE(wait_for([&] { return desk->Active() == "Save colour"; })) << desk->Active();
    xdotool("key ctrl+a ctrl+c Escape");
    ASSERT_TRUE(wait_for([&] { return desk->Active() == drawing; })) << desk->Active();
    xdotool("key ctrl+o");
    ASSERT_TRUE(wait_for([&] { return desk->Active() == "Open colour"; })) << desk->Active();
    xdotool("key ctrl+l ctrl+v Return");
    ASSERT_TRUE(wait_for([&] { return desk->Active() == title; }))
        << "the pasted path opened nothing";
    xdotool("key Return");
    ASSERT_TRUE(wait_for([&] { return desk->Active() == drawing; })) << desk->Active();

    // A click on a button of the floating window that never takes the keyboard does its work.
    xdotool("mousemove " + std::to_string(cx + 80) + " " + std::to_string(cy + 268) + " click 1");
    ASSERT_TRUE(wait_for([&] { return desk->Level(title) >= 0; })) << "the button did nothing";
    ASSERT_TRUE(wait_for([&] { return desk->Active() == title; }));
    xdotool("key Return");
    ASSERT_TRUE(wait_for([&] { return desk->Level(title) < 0; }));
    EXPECT_TRUE(wait_for([&] { return desk->Active() == drawing; })) << desk->Active();
    xdotool("key ctrl+q");
    EXPECT_EQ(ExitStatus(20), 0) << Log();
}

INSTANTIATE_TEST_SUITE_P(Screens, Dialogs, ::testing::Values(true, false),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return info.param ? "UnderOpenbox" : "OnABareServer";
                         });
