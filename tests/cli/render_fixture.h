// Runs poudrelle-render as a child with chosen standard input and output, and the small
// files the command-line suites share: a source sample made by sox and a grain pattern.
#pragma once

#include <gtest/gtest.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "synthesis/patternFile.h"
#include "synthesis/table.h"
#include "tests/synthesis/grains.h"

extern char** environ;

namespace rendertest {

struct Outcome {
    int exit = -1;   // exit status, −1 when ended by a signal
    int signal = 0;  // the signal that ended it
    std::string err; // what it wrote on standard error
};

inline std::string Slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// Starts the program with args; standard input from inFd and output to outFd (−1: /dev/null),
// standard error to errPath.
inline pid_t Spawn(const std::vector<std::string>& args, int inFd, int outFd,
                   const std::string& errPath) {
    std::vector<char*> argv;
    std::string program = RENDER_PROGRAM;
    argv.push_back(program.data());
    for (const std::string& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (inFd >= 0)
        posix_spawn_file_actions_adddup2(&actions, inFd, 0);
    else
        posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    if (outFd >= 0)
        posix_spawn_file_actions_adddup2(&actions, outFd, 1);
    else
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0644);
    pid_t pid = -1;
    if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0) pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    return pid;
}

inline Outcome Wait(pid_t pid, const std::string& errPath) {
    Outcome o;
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    if (WIFEXITED(status)) o.exit = WEXITSTATUS(status);
    if (WIFSIGNALED(status)) o.signal = WTERMSIG(status);
    o.err = Slurp(errPath);
    unlink(errPath.c_str());
    return o;
}

inline Outcome Render(const std::vector<std::string>& args, int inFd = -1, int outFd = -1) {
    char errPath[] = "/tmp/poudrelle-render-err-XXXXXX";
    int fd = mkstemp(errPath);
    if (fd >= 0) close(fd);
    pid_t pid = Spawn(args, inFd, outFd, errPath);
    if (pid < 0) return {};
    return Wait(pid, errPath);
}

inline int Shell(const std::string& command) {
    return std::system((command + " >/dev/null 2>&1").c_str());
}

// 1.5 s of stereo sine tones at 22 050 Hz.
inline bool MakeSource(const std::string& path) {
    return Shell("sox -n -r 22050 -c 2 -b 16 '" + path + "' synth 1.5 sine 300 sine 500 vol 0.8") ==
           0;
}

// grains random grains, the same ones every time, whose mix over MakeSource stays within full
// scale.
inline void FillPattern(table& t, int grains = 300) {
    std::mt19937 rng(7);
    std::uniform_real_distribution<float> u(0, 1);
    for (int i = 0; i < grains; ++i) {
        Seg s;
        s.x0 = u(rng), s.y0 = u(rng);
        s.x1 = s.x0 + 0.05f * u(rng), s.y1 = s.y0 + 0.1f * (u(rng) - 0.5f);
        s.volume = 0.5f * u(rng), s.pan = u(rng), s.windowed = i % 3 != 0;
        Append(t, s);
    }
}

inline bool MakePattern(const std::string& path) {
    table t;
    FillPattern(t);
    entry_ref ref;
    return get_ref_for_path(path.c_str(), &ref) == B_OK && SavePatternFile(t, ref) == B_OK;
}

} // namespace rendertest
