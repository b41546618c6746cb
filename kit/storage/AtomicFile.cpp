#include "storage/AtomicFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <vector>

namespace BPrivate {

AtomicFile::AtomicFile(const entry_ref& target) {
    if (!target.IsSet() || target.name.find('/') != std::string::npos) {
        fStatus = B_BAD_VALUE;
        return;
    }
    fTarget = target.Path();
    std::string folder = target.directory, name = target.name;
    // Saving through a link replaces the file it points to and keeps the link.
    struct stat link;
    if (lstat(fTarget.c_str(), &link) == 0 && S_ISLNK(link.st_mode)) {
        if (char* real = realpath(fTarget.c_str(), nullptr)) {
            fTarget = real;
            free(real);
            size_t slash = fTarget.rfind('/');
            folder = fTarget.substr(0, slash);
            name = fTarget.substr(slash + 1);
        }
    }
    std::string pattern = (folder.empty() || folder == "/" ? "" : folder) + "/." + name + ".XXXXXX";
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back(0);
    fFd = mkstemp(buffer.data());
    if (fFd < 0) {
        fStatus = status_from_errno(errno);
        return;
    }
    fTemp = buffer.data();
    // Keep the permissions an existing file had; a new one gets the usual 0644 less umask.
    struct stat st;
    if (stat(fTarget.c_str(), &st) == 0) {
        fchmod(fFd, st.st_mode & 07777);
    } else {
        mode_t mask = umask(0);
        umask(mask);
        fchmod(fFd, 0666 & ~mask);
    }
    fStatus = B_OK;
}

AtomicFile::~AtomicFile() {
    CloseDescriptor();
    if (!fCommitted && !fTemp.empty()) unlink(fTemp.c_str());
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
        ssize_t n = write(fFd, p, size);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return fStatus = (n < 0 ? status_from_errno(errno) : B_IO_ERROR);
        p += n;
        size -= size_t(n);
    }
    return B_OK;
}

status_t AtomicFile::Commit() {
    if (fStatus != B_OK) return fStatus;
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
    if (rename(fTemp.c_str(), fTarget.c_str()) != 0) return fStatus = status_from_errno(errno);
    fCommitted = true;
    return B_OK;
}

}  // namespace BPrivate
