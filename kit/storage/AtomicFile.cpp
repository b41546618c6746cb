#include "storage/AtomicFile.h"

#include <fcntl.h>
#include <pthread.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <random>

namespace BPrivate {

namespace {

// The temporary files alive in the process, for RemoveTemporaryFiles in a signal handler:
// fixed slots, filled before the file is created and freed once it is gone or renamed.
enum { kFree, kFilling, kLive };
struct Slot {
    std::atomic<int> state{kFree};
    char path[PATH_MAX];
};
Slot gSlots[32];

int ClaimSlot() {
    for (int i = 0; i < int(std::size(gSlots)); ++i) {
        int expected = kFree;
        if (gSlots[i].state.compare_exchange_strong(expected, kFilling)) return i;
    }
    return -1; // the file is still removed on every path but a signal
}

void FillSlot(int slot, const std::string& path) {
    if (slot < 0) return;
    gSlots[slot].state.store(kFilling, std::memory_order_release);
    if (path.size() >= sizeof gSlots[slot].path) return;
    memcpy(gSlots[slot].path, path.c_str(), path.size() + 1);
    gSlots[slot].state.store(kLive, std::memory_order_release);
}

void FreeSlot(int* slot) {
    if (*slot >= 0) gSlots[*slot].state.store(kFree, std::memory_order_release);
    *slot = -1;
}

std::string FolderOf(const std::string& path) {
    size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string Join(const std::string& folder, const std::string& name) {
    return (folder == "/" ? "" : folder) + "/" + name;
}

// The descriptor a path names by its number (/dev/stdout, /dev/fd/1, /proc/self/fd/1), or
// −1. Such a stream is written through the descriptor the process has, which works for a
// pipe, a terminal and a socket alike.
int NamedDescriptor(const std::string& path) {
    if (path == "/dev/stdout") return 1;
    if (path == "/dev/stderr") return 2;
    for (const char* prefix : {"/dev/fd/", "/proc/self/fd/"}) {
        size_t n = strlen(prefix);
        if (path.compare(0, n, prefix) != 0 || path.size() == n || path.size() > n + 9) continue;
        if (path.find_first_not_of("0123456789", n) != std::string::npos) continue;
        return atoi(path.c_str() + n);
    }
    return -1;
}

// Follows a chain of links that ends nowhere to the name a new file is to take there.
status_t EndOfDanglingLinks(std::string path, std::string* end) {
    for (int hops = 0; hops < 40; ++hops) {
        struct stat st;
        if (lstat(path.c_str(), &st) != 0) {
            if (errno != ENOENT) return status_from_errno(errno);
            *end = path;
            return B_OK;
        }
        if (!S_ISLNK(st.st_mode)) return B_NOT_ALLOWED; // appeared meanwhile
        char link[PATH_MAX];
        ssize_t n = readlink(path.c_str(), link, sizeof link - 1);
        if (n < 0) return status_from_errno(errno);
        link[n] = 0;
        path = link[0] == '/' ? std::string(link) : Join(FolderOf(path), link);
    }
    return status_from_errno(ELOOP);
}

std::string RandomSuffix() {
    static const char kLetters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    thread_local std::mt19937_64 random{std::random_device{}()};
    std::string s(6, 'x');
    for (char& c : s)
        c = kLetters[random() % (sizeof kLetters - 1)];
    return s;
}

// write() to a stream whose reader may have gone: EPIPE instead of a SIGPIPE that would end
// the process.
ssize_t WriteWithoutSigpipe(int fd, const void* data, size_t size) {
    sigset_t pipe, old, pending;
    sigemptyset(&pipe);
    sigaddset(&pipe, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &pipe, &old);
    sigpending(&pending);
    bool wasPending = sigismember(&pending, SIGPIPE);
    ssize_t n = write(fd, data, size);
    int err = errno;
    // The signal may come with a short count as well as with EPIPE.
    sigpending(&pending);
    if (!wasPending && sigismember(&pending, SIGPIPE)) {
        const timespec now = {0, 0};
        sigtimedwait(&pipe, nullptr, &now);
    }
    pthread_sigmask(SIG_SETMASK, &old, nullptr);
    errno = err;
    return n;
}

} // namespace

AtomicFile::AtomicFile(const entry_ref& target) {
    if (!target.IsSet() || target.name.find('/') != std::string::npos) {
        fStatus = B_BAD_VALUE;
        return;
    }
    const std::string path = target.Path();
    struct stat st;
    if (stat(path.c_str(), &st) != 0) {
        if (errno != ENOENT) {
            fStatus = status_from_errno(errno);
            return;
        }
        // Nothing there, or a link to nothing: the file is made where the link points.
        fStatus = EndOfDanglingLinks(path, &fTarget);
        if (fStatus == B_OK) fStatus = CreateTemporary(fTarget, nullptr);
        return;
    }
    if (S_ISREG(st.st_mode)) {
        char* real = realpath(path.c_str(), nullptr);
        if (!real) {
            fStatus = status_from_errno(errno);
            return;
        }
        fTarget = real;
        free(real);
        // A file its owner made read-only is kept, also from root, who may write anything.
        if ((st.st_mode & 0222) == 0) {
            fStatus = B_PERMISSION_DENIED;
            return;
        }
        if (faccessat(AT_FDCWD, fTarget.c_str(), W_OK, AT_EACCESS) != 0) {
            fStatus = status_from_errno(errno);
            return;
        }
        fStatus = CreateTemporary(fTarget, &st);
    } else if (S_ISFIFO(st.st_mode) || S_ISCHR(st.st_mode) ||
               (S_ISSOCK(st.st_mode) && NamedDescriptor(path) >= 0)) {
        fStatus = OpenStream(path);
    } else {
        fStatus = S_ISDIR(st.st_mode) ? B_IS_A_DIRECTORY : B_NOT_ALLOWED;
    }
}

status_t AtomicFile::OpenStream(const std::string& path) {
    int number = NamedDescriptor(path);
    // Opened without waiting: a FIFO that no program reads would hold the open forever.
    int fd = number >= 0 ? fcntl(number, F_DUPFD_CLOEXEC, 0)
                         : open(path.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC | O_NONBLOCK);
    struct stat named;
    if (fd < 0)
        return errno == ENXIO && stat(path.c_str(), &named) == 0 && S_ISFIFO(named.st_mode)
                   ? B_NO_PIPE_READER
                   : status_from_errno(errno);
    if (number < 0) fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    // The node may have been replaced since it was looked at: only a stream is written here.
    struct stat st;
    if (fstat(fd, &st) != 0 || S_ISREG(st.st_mode) || S_ISDIR(st.st_mode)) {
        close(fd);
        return B_NOT_ALLOWED;
    }
    fFd = fd;
    fStream = true;
    fTarget = path;
    return B_OK;
}

status_t AtomicFile::CreateTemporary(const std::string& target, const struct stat* existing) {
    const std::string folder = FolderOf(target), name = target.substr(target.rfind('/') + 1);
    // "." + name + ".XXXXXX" must fit the folder's name limit; a long name is shortened,
    // never inside a UTF-8 character.
    long limit = pathconf(folder.c_str(), _PC_NAME_MAX);
    if (limit <= 0) limit = NAME_MAX;
    std::string stem = name;
    if (limit > 8 && stem.size() > size_t(limit - 8)) {
        size_t cut = size_t(limit - 8);
        while (cut > 0 && (static_cast<unsigned char>(stem[cut]) & 0xC0) == 0x80)
            --cut;
        stem.resize(cut);
    }
    // Created with the mode it is to have, so the kernel applies the umask to a new file;
    // an existing file's permissions are kept exactly.
    const mode_t mode = existing ? (existing->st_mode & 0777) : 0666;
    fSlot = ClaimSlot();
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string temp = Join(folder, "." + stem + "." + RandomSuffix());
        FillSlot(fSlot, temp);
        int fd = open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
        if (fd >= 0) {
            fFd = fd;
            fTemp = temp;
            if (existing) fchmod(fd, existing->st_mode & 07777);
            return B_OK;
        }
        if (errno != EEXIST) break;
    }
    status_t status = status_from_errno(errno);
    FreeSlot(&fSlot);
    return status;
}

AtomicFile::~AtomicFile() {
    CloseDescriptor();
    if (!fCommitted && !fTemp.empty()) unlink(fTemp.c_str());
    FreeSlot(&fSlot);
}

void AtomicFile::CloseDescriptor() {
    if (fFd >= 0) close(fFd);
    fFd = -1;
}

status_t AtomicFile::Write(const void* data, size_t size) {
    if (fStatus != B_OK) return fStatus;
    if (fFd < 0) return fStatus = B_NO_INIT;
    const char* p = static_cast<const char*>(data);
    while (size > 0) {
        ssize_t n = fStream ? WriteWithoutSigpipe(fFd, p, size) : write(fFd, p, size);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return fStatus = (n < 0 ? status_from_errno(errno) : B_IO_ERROR);
        p += n;
        size -= size_t(n);
    }
    return B_OK;
}

status_t AtomicFile::Commit() {
    if (fStatus != B_OK) return fStatus;
    if (fStream) {
        int fd = fFd;
        fFd = -1;
        if (fd >= 0 && close(fd) != 0 && errno != EINTR) return fStatus = status_from_errno(errno);
        fCommitted = true;
        return B_OK;
    }
    if (fFd >= 0) {
        if (fsync(fFd) != 0) return fStatus = status_from_errno(errno);
        int fd = fFd;
        fFd = -1;
        if (close(fd) != 0) return fStatus = status_from_errno(errno);
    } else {
        // Written through the path by a library: flush it before it replaces the target.
        int fd = open(fTemp.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0 || fsync(fd) != 0) {
            if (fd >= 0) close(fd);
            return fStatus = status_from_errno(errno);
        }
        close(fd);
    }
    // Looked at again: what came in the target's place while the file was written (a FIFO,
    // a device) is not replaced either.
    struct stat st;
    if (lstat(fTarget.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) return fStatus = B_NOT_ALLOWED;
    if (rename(fTemp.c_str(), fTarget.c_str()) != 0) return fStatus = status_from_errno(errno);
    fCommitted = true;
    FreeSlot(&fSlot);
    return B_OK;
}

void RemoveTemporaryFiles() {
    for (Slot& slot : gSlots)
        if (slot.state.load(std::memory_order_acquire) == kLive) unlink(slot.path);
}

namespace {
void (*gFirstOnStop)() = nullptr;

void stopBySignal(int signal) {
    RemoveTemporaryFiles();
    if (gFirstOnStop) gFirstOnStop();
    ::signal(signal, SIG_DFL);
    raise(signal);
}
} // namespace

void RemoveTemporaryFilesOnStop(void (*first)()) {
    gFirstOnStop = first;
    struct sigaction action = {};
    action.sa_handler = stopBySignal;
    sigemptyset(&action.sa_mask);
    for (int s : {SIGINT, SIGTERM, SIGHUP})
        sigaddset(&action.sa_mask, s);
    for (int s : {SIGINT, SIGTERM, SIGHUP}) {
        struct sigaction old;
        if (sigaction(s, nullptr, &old) == 0 && old.sa_handler == SIG_IGN) continue;
        sigaction(s, &action, nullptr);
    }
}

} // namespace BPrivate
