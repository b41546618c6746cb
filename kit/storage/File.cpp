/*
 * Wraps a POSIX descriptor and turns errno into status codes. Both SetTo overloads drop the
 * earlier file first, and the ref one continues in the path one. Read and Write repeat the system
 * call until the whole size is moved, so a short count means end of file or an error after some
 * progress.
 */
#include "storage/File.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace {

int posixFlags(uint32 mode) {
    int flags = O_CLOEXEC;
    switch (mode & 3) {
    case B_WRITE_ONLY:
        flags |= O_WRONLY;
        break;
    case B_READ_WRITE:
        flags |= O_RDWR;
        break;
    default:
        flags |= O_RDONLY;
        break;
    }
    if (mode & B_CREATE_FILE) flags |= O_CREAT;
    // O_EXCL needs O_CREAT to have a defined meaning, so this flag creates the file even without
    // B_CREATE_FILE.
    if (mode & B_FAIL_IF_EXISTS) flags |= O_CREAT | O_EXCL;
    if (mode & B_ERASE_FILE) flags |= O_TRUNC;
    if (mode & B_OPEN_AT_END) flags |= O_APPEND;
    return flags;
}

} // namespace

status_t BFile::SetTo(const entry_ref* ref, uint32 openMode) {
    Unset();
    if (!ref || !ref->IsSet()) return fStatus = B_BAD_VALUE;
    return SetTo(ref->Path().c_str(), openMode);
}

status_t BFile::SetTo(const char* path, uint32 openMode) {
    Unset();
    if (!path || !*path) return fStatus = B_BAD_VALUE;
    // A FIFO opened for reading alone would wait for a writer: the open never waits, and a
    // FIFO no one writes reads as empty.
    const bool readOnly = (openMode & 3) == B_READ_ONLY;
    fFd = open(path, posixFlags(openMode) | (readOnly ? O_NONBLOCK : 0), 0644);
    if (fFd < 0) return fStatus = status_from_errno(errno);
    // Back to blocking once open, so a later read of an empty pipe that has a writer waits instead
    // of failing with EAGAIN.
    if (readOnly) fcntl(fFd, F_SETFL, fcntl(fFd, F_GETFL) & ~O_NONBLOCK);
    struct stat st;
    // A folder can be opened read-only, so the type is checked on the descriptor itself, which a
    // rename of the path cannot change.
    if (fstat(fFd, &st) == 0 && S_ISDIR(st.st_mode)) {
        Unset();
        return fStatus = B_IS_A_DIRECTORY;
    }
    fMode = openMode;
    fPath = path;
    return fStatus = B_OK;
}

ssize_t BFile::Read(void* buffer, size_t size) {
    if (fStatus != B_OK) return fStatus;
    size_t done = 0;
    while (done < size) {
        ssize_t n = read(fFd, static_cast<char*>(buffer) + done, size - done);
        if (n < 0 && errno == EINTR) continue;
        // Progress outranks the error: if 4096 of 10000 bytes arrived before the failure, 4096 is
        // returned, and the error shows only if a later call meets it again.
        if (n < 0) return done ? ssize_t(done) : status_from_errno(errno);
        if (n == 0) break;
        done += size_t(n);
    }
    return ssize_t(done);
}

ssize_t BFile::Write(const void* buffer, size_t size) {
    if (fStatus != B_OK) return fStatus;
    size_t done = 0;
    while (done < size) {
        ssize_t n = write(fFd, static_cast<const char*>(buffer) + done, size - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return done ? ssize_t(done) : status_from_errno(errno);
        done += size_t(n);
    }
    return ssize_t(done);
}

off_t BFile::Seek(off_t position, uint32 seekMode) {
    if (fStatus != B_OK) return fStatus;
    // The mode reaches lseek unconverted, so its values must match SEEK_SET, SEEK_CUR and
    // SEEK_END.
    off_t r = lseek(fFd, position, int(seekMode));
    return r >= 0 ? r : status_from_errno(errno);
}

status_t BFile::GetSize(off_t* size) const {
    struct stat st;
    status_t s = GetStat(&st);
    if (s == B_OK && size) *size = st.st_size;
    return s;
}

status_t BFile::Sync() {
    if (fStatus != B_OK) return fStatus;
    return fsync(fFd) == 0 ? B_OK : status_from_errno(errno);
}
