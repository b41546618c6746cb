/*
 * Keeps one descriptor and puts every status and attribute call through it, so the answers concern
 * the node that was opened even if its path is later renamed. SetTo runs Unset and then OpenNode,
 * which is virtual, and stores its result as the status the other methods test first.
 */
#include "storage/Node.h"

#include <fcntl.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>

status_t BNode::SetTo(const entry_ref* ref) {
    Unset();
    if (!ref || !ref->IsSet()) return fStatus = B_BAD_VALUE;
    return fStatus = OpenNode(ref->Path());
}

status_t BNode::SetTo(const char* path) {
    Unset();
    if (!path || !*path) return fStatus = B_BAD_VALUE;
    return fStatus = OpenNode(path);
}

status_t BNode::OpenNode(const std::string& path) {
    // A node is opened for its attributes and status, never read: a FIFO or a terminal must
    // not make the open wait.
    fFd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fFd < 0) return status_from_errno(errno);
    fPath = path;
    return B_OK;
}

// Resetting the descriptor to -1 makes a repeated call harmless, as when the destructor follows an
// explicit Unset.
void BNode::Unset() {
    if (fFd >= 0) close(fFd);
    fFd = -1;
    fPath.clear();
    fStatus = B_NO_INIT;
}

status_t BNode::GetStat(struct stat* st) const {
    if (fStatus != B_OK) return fStatus;
    return fstat(fFd, st) == 0 ? B_OK : status_from_errno(errno);
}

bool BNode::IsDirectory() const {
    struct stat st;
    return GetStat(&st) == B_OK && S_ISDIR(st.st_mode);
}

bool BNode::IsFile() const {
    struct stat st;
    return GetStat(&st) == B_OK && S_ISREG(st.st_mode);
}

ssize_t BNode::ReadAttr(const char* name, type_code, off_t offset, void* buffer,
                        size_t size) const {
    if (fStatus != B_OK) return fStatus;
    // Extended attributes are read and written whole, so only offset 0 can be served.
    if (!name || offset != 0) return B_BAD_VALUE;
    // With size 0 this returns the attribute's length and leaves the buffer alone; a buffer too
    // small for the value is an error, not a shortened read.
    ssize_t n = fgetxattr(fFd, name, buffer, size);
    return n >= 0 ? n : status_from_errno(errno);
}

ssize_t BNode::WriteAttr(const char* name, type_code, off_t offset, const void* buffer,
                         size_t size) {
    if (fStatus != B_OK) return fStatus;
    if (!name || offset != 0) return B_BAD_VALUE;
    return fsetxattr(fFd, name, buffer, size, 0) == 0 ? ssize_t(size) : status_from_errno(errno);
}
