// What a test needs to drive a whole program as a user would: an X server of its own (so
// no other test moves the pointer under it), the program started with its own environment
// and log in a process group of its own, the mouse and keys through xdotool, parts of the
// screen read back as pictures, and screenshots of the whole screen.
#pragma once

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "x_screen.h"

extern char** environ;

namespace driver {

using ::wait_for;

inline bool run(const std::string& command) {
    return system(command.c_str()) == 0;
}

inline std::string quoted(const std::string& text) {
    std::string out = "'";
    for (char c : text)
        out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

// A child process in a process group of its own, so that what it leaves behind can be
// found and nothing of it outlives the test.
class Process {
public:
    Process() = default;
    Process(const Process&) = delete;
    Process& operator=(const Process&) = delete;
    ~Process() { Kill(); }

    // argv[0] is looked up on PATH when it holds no slash. Standard output and error go
    // to log (or nowhere); extraFd, when not −1, is handed to the child as descriptor 3.
    bool Start(const std::vector<std::string>& argv, const std::vector<std::string>& env,
               const std::string& log = "/dev/null", int extraFd = -1) {
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
        posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, log.c_str(),
                                         O_WRONLY | O_CREAT | O_TRUNC, 0600);
        // Never our own standard output: CTest waits for that pipe to close.
        posix_spawn_file_actions_adddup2(&actions, STDERR_FILENO, STDOUT_FILENO);
        if (extraFd >= 0) posix_spawn_file_actions_adddup2(&actions, extraFd, 3);
        posix_spawnattr_t attributes;
        posix_spawnattr_init(&attributes);
        posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
        posix_spawnattr_setpgroup(&attributes, 0);
        std::vector<char*> args, vars;
        for (const std::string& a : argv)
            args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        for (const std::string& e : env)
            vars.push_back(const_cast<char*>(e.c_str()));
        vars.push_back(nullptr);
        int failed = posix_spawnp(&fPid, args[0], &actions, &attributes, args.data(), vars.data());
        posix_spawnattr_destroy(&attributes);
        posix_spawn_file_actions_destroy(&actions);
        if (failed) fPid = -1;
        return !failed;
    }

    bool Running() {
        if (fPid <= 0) return false;
        int status = 0;
        if (waitpid(fPid, &status, WNOHANG) != fPid) return true;
        Ended(status);
        return false;
    }

    // The exit status (128 + signal for a signal), or −1 when it still runs after seconds.
    int ExitStatus(double seconds) {
        if (fPid > 0) wait_for([&] { return !Running(); }, seconds);
        return fPid > 0 ? -1 : fStatus;
    }

    // True when no process of the group is left, the group's leader included.
    bool GroupGone() const { return fGroup <= 0 || (kill(-fGroup, 0) != 0 && errno == ESRCH); }

    void Terminate(int signal = SIGTERM) {
        if (fPid > 0) kill(-fPid, signal);
    }
    void Kill() {
        if (fPid > 0) {
            kill(-fPid, SIGKILL);
            int status = 0;
            waitpid(fPid, &status, 0);
            Ended(status);
        }
        if (fGroup > 0) kill(-fGroup, SIGKILL);
    }

private:
    void Ended(int status) {
        fGroup = fPid;
        fPid = -1;
        fStatus = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }

    pid_t fPid = -1;
    pid_t fGroup = -1;
    int fStatus = -1;
};

// The current environment with some variables replaced ("NAME=value") or removed ("NAME").
inline std::vector<std::string> environment_with(const std::vector<std::string>& changes) {
    auto nameOf = [](const std::string& entry) { return entry.substr(0, entry.find('=')); };
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) {
        bool replaced = false;
        for (const std::string& c : changes)
            replaced |= nameOf(c) == nameOf(*e);
        if (!replaced) env.push_back(*e);
    }
    for (const std::string& c : changes)
        if (c.find('=') != std::string::npos) env.push_back(c);
    return env;
}

// An Xvfb server of our own; it picks a free display number and tells us which.
class PrivateX {
public:
    PrivateX() = default;
    PrivateX(const PrivateX&) = delete;
    PrivateX& operator=(const PrivateX&) = delete;
    // Asked to end, the server removes its lock file and socket.
    ~PrivateX() {
        fServer.Terminate();
        fServer.ExitStatus(5);
    }

    bool Start(int width, int height) {
        int fds[2];
        if (pipe(fds) != 0) return false;
        std::string screen = std::to_string(width) + "x" + std::to_string(height) + "x24";
        bool started = fServer.Start(
            {"Xvfb", "-displayfd", "3", "-screen", "0", screen, "-nolisten", "tcp", "-noreset"},
            environment_with({}), "/dev/null", fds[1]);
        close(fds[1]);
        std::string number;
        pollfd p{fds[0], POLLIN, 0};
        while (started && poll(&p, 1, 20000) == 1) {
            char c;
            if (read(fds[0], &c, 1) != 1 || c == '\n') break;
            number += c;
        }
        close(fds[0]);
        if (number.empty()) return false;
        fName = ":" + number;
        return true;
    }
    const std::string& Name() const { return fName; }

private:
    Process fServer;
    std::string fName;
};

// A rectangle of the screen's pixels, 0xRRGGBB each.
struct Picture {
    int width = 0, height = 0;
    std::vector<uint32_t> pixels;
    uint32_t At(int x, int y) const { return pixels[size_t(y * width + x)]; }
    bool operator==(const Picture& other) const = default;
    int Count(const std::function<bool(uint32_t)>& wanted) const {
        int n = 0;
        for (uint32_t p : pixels)
            n += wanted(p);
        return n;
    }
};

class ScreenReader {
public:
    explicit ScreenReader(const std::string& display) : fDisplay(XOpenDisplay(display.c_str())) {}
    ~ScreenReader() {
        if (fDisplay) XCloseDisplay(fDisplay);
    }
    ScreenReader(const ScreenReader&) = delete;
    ScreenReader& operator=(const ScreenReader&) = delete;
    bool IsOpen() const { return fDisplay != nullptr; }

    Picture Grab(int x, int y, int width, int height) {
        Picture picture;
        XImage* image = XGetImage(fDisplay, DefaultRootWindow(fDisplay), x, y, unsigned(width),
                                  unsigned(height), AllPlanes, ZPixmap);
        if (!image) return picture;
        picture.width = width;
        picture.height = height;
        for (int j = 0; j < height; ++j)
            for (int i = 0; i < width; ++i)
                picture.pixels.push_back(uint32_t(XGetPixel(image, i, j) & 0xffffff));
        XDestroyImage(image);
        return picture;
    }

private:
    Display* fDisplay;
};

// A colour that is not a shade of grey: the waveforms, the grains, pressed-in colour bars.
inline bool coloured(uint32_t p) {
    int r = int(p >> 16 & 0xff), g = int(p >> 8 & 0xff), b = int(p & 0xff);
    return std::max({r, g, b}) - std::min({r, g, b}) > 48;
}

} // namespace driver
