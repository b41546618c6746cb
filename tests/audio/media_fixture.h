// Shared by the media suites: a temporary folder, the command-line tools run without a
// shell, raw 16-bit files, and the alerts that were shown.
#pragma once

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sched.h>
#include <spawn.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "interface/Alert.h"
#include "storage/Entry.h"
#include "support/SupportDefs.h"
#include "tests/support/TempDir.h"

extern char** environ;

namespace mediatest {

inline bool WriteProc(const char* path, const std::string& text) {
    int fd = open(path, O_WRONLY | O_CLOEXEC);
    if (fd < 0) return false;
    bool ok = write(fd, text.data(), text.size()) == ssize_t(text.size());
    close(fd);
    return ok;
}

// Runs body in a child that has a mount namespace of its own (and, without root, a user
// namespace) with a tmpfs of 64 KiB mounted at folder, read-only when asked, so a test can
// fill a disk or meet a read-only folder without touching the system's. Returns what body
// returned, or nothing when this system gives no such namespace.
inline std::optional<std::string> InOwnMounts(const std::string& folder, bool readOnly,
                                              const std::function<std::string()>& body) {
    int report[2];
    if (pipe(report) != 0) return std::nullopt;
    const uid_t uid = getuid();
    const gid_t gid = getgid();
    pid_t pid = fork();
    if (pid < 0) return std::nullopt;
    if (pid == 0) {
        close(report[0]);
        bool own = unshare(CLONE_NEWNS) == 0 ||
                   (unshare(CLONE_NEWUSER | CLONE_NEWNS) == 0 &&
                    WriteProc("/proc/self/setgroups", "deny") &&
                    WriteProc("/proc/self/uid_map", "0 " + std::to_string(uid) + " 1") &&
                    WriteProc("/proc/self/gid_map", "0 " + std::to_string(gid) + " 1"));
        if (!own || mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
            mount("tmpfs", folder.c_str(), "tmpfs", 0, "size=64k,mode=0755") != 0 ||
            (readOnly &&
             mount("tmpfs", folder.c_str(), nullptr, MS_REMOUNT | MS_RDONLY, "size=64k") != 0))
            _exit(77);
        std::string found = body();
        (void)!write(report[1], found.data(), found.size());
        _exit(0);
    }
    close(report[1]);
    std::string found;
    char block[4096];
    for (ssize_t n; (n = read(report[0], block, sizeof block)) > 0;)
        found.append(block, size_t(n));
    close(report[0]);
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    if (WIFEXITED(status) && WEXITSTATUS(status) == 77) return std::nullopt;
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return "the child died";
    return found;
}

// Runs a program found on PATH with its arguments; true when it exits with 0.
// With outPath, standard output and error go to that file.
inline bool Run(const std::vector<std::string>& args, bool quiet = true,
                const char* outPath = nullptr) {
    std::vector<char*> argv;
    for (const std::string& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (outPath) {
        posix_spawn_file_actions_addopen(&actions, 1, outPath, O_WRONLY | O_CREAT | O_TRUNC, 0644);
        posix_spawn_file_actions_adddup2(&actions, 1, 2);
    } else if (quiet) {
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    }
    pid_t pid;
    int err = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (err != 0) return false;
    int status = 0;
    if (waitpid(pid, &status, 0) != pid) return false;
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// Runs a program and returns what it wrote on standard output.
inline std::string Output(const std::vector<std::string>& args, const std::string& scratch) {
    Run(args, false, scratch.c_str());
    std::ifstream in(scratch);
    return {std::istreambuf_iterator<char>(in), {}};
}

inline std::string Bytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

inline void WriteBytes(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary);
    out << bytes;
}

inline void WriteRaw(const std::string& path, const std::vector<int16>& samples) {
    std::ofstream out(path, std::ios::binary);
    for (int16 s : samples) {
        unsigned char b[2] = {uint8(uint16(s)), uint8(uint16(s) >> 8)};
        out.write(reinterpret_cast<char*>(b), 2);
    }
}

inline std::vector<int16> ReadRaw(const std::string& path) {
    std::string bytes = Bytes(path);
    std::vector<int16> samples(bytes.size() / 2);
    for (size_t i = 0; i < samples.size(); ++i)
        samples[i] = int16(uint16(uint8(bytes[2 * i])) | uint16(uint8(bytes[2 * i + 1]) << 8));
    return samples;
}

// Interleaved little-endian 16-bit samples turned into an audio file by sox; extra
// arguments go before the output name (e.g. {"-b", "8"}).
inline bool MakeAudio(const TempDir& dir, const std::string& name,
                      const std::vector<int16>& interleaved, int channels, int rate = 44100,
                      const std::vector<std::string>& output = {}) {
    std::string raw = dir / (name + ".raw");
    WriteRaw(raw, interleaved);
    std::vector<std::string> args = {
        "sox", "-t", "raw", "-r", std::to_string(rate),     "-e", "signed",
        "-b",  "16", "-L",  "-c", std::to_string(channels), raw};
    args.insert(args.end(), output.begin(), output.end());
    args.push_back(dir / name);
    return Run(args);
}

// A file decoded by sox back to interleaved little-endian 16-bit samples.
inline std::vector<int16> Decode(const TempDir& dir, const std::string& name) {
    std::string raw = dir / (name + ".decoded.raw");
    if (!Run({"sox", dir / name, "-t", "raw", "-e", "signed", "-b", "16", "-L", raw})) return {};
    return ReadRaw(raw);
}

// Texts of the alerts shown while an AlertCapture lives.
class AlertCapture {
public:
    AlertCapture() {
        Texts().clear();
        BPrivate::SetAlertHook(Record);
    }
    ~AlertCapture() { BPrivate::SetAlertHook(nullptr); }
    static std::vector<std::string>& Texts() {
        static std::vector<std::string> texts;
        return texts;
    }

private:
    static int32 Record(const BAlert& alert) {
        Texts().push_back(alert.Text());
        return 0;
    }
};

} // namespace mediatest
