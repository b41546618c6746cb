/*
 * Finds a node's MIME type from its stored attribute, else a fixed type for folders, else the
 * file's content through libmagic. Sniffed results for regular files are remembered by device and
 * inode under the same lock as the libmagic handle. A non-empty type written by SetType takes
 * precedence over sniffing from then on. BNodeInfo keeps a pointer to the caller's node, which
 * must stay alive and open meanwhile.
 */
#include "storage/NodeInfo.h"

#include <magic.h>
#include <sys/stat.h>

#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <utility>

#include "storage/StorageDefs.h"

namespace {

const char kTypeAttr[] = "user.mime_type";

// libmagic handles are not thread-safe; one shared handle behind a lock.
std::mutex gMagicLock;
magic_t gMagic = nullptr;

// Sniffing reads the file, about a millisecond each: a folder listed again, or a type asked
// twice for one entry, answers from what was found while the file stays the same.
struct Sniffed {
    // The change time is compared as well because a program can set the modification time back
    // after rewriting a file, but not the change time.
    struct timespec modified, changed;
    off_t size;
    std::string type;
};
std::map<std::pair<dev_t, ino_t>, Sniffed> gSniffed; // under gMagicLock
const size_t kSniffedMax = 8192;

bool Same(const struct timespec& a, const struct timespec& b) {
    return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

} // namespace

status_t sniff_mime_type(const char* path, char* type, size_t size) {
    if (!path || !type || size == 0) return B_BAD_VALUE;
    std::lock_guard<std::mutex> lock(gMagicLock);
    if (!gMagic) {
        // MAGIC_ERROR makes a file that cannot be opened come back as null instead of as a message
        // that would be taken for a type.
        gMagic = magic_open(MAGIC_MIME_TYPE | MAGIC_ERROR);
        if (gMagic && magic_load(gMagic, nullptr) != 0) {
            magic_close(gMagic);
            // Back to null, so the next call tries to load the database again.
            gMagic = nullptr;
        }
    }
    if (!gMagic) return B_ERROR;
    struct stat st;
    // The status is taken before the content is read. If the file changes in between, the result
    // is stored under the old times and the next call sniffs again.
    const bool known = stat(path, &st) == 0 && S_ISREG(st.st_mode);
    const std::pair<dev_t, ino_t> key(known ? st.st_dev : 0, known ? st.st_ino : 0);
    if (known) {
        auto it = gSniffed.find(key);
        if (it != gSniffed.end() && Same(it->second.modified, st.st_mtim) &&
            Same(it->second.changed, st.st_ctim) && it->second.size == st.st_size) {
            strncpy(type, it->second.type.c_str(), size - 1);
            type[size - 1] = 0;
            return B_OK;
        }
    }
    const char* found = magic_file(gMagic, path);
    if (!found) return B_ERROR;
    strncpy(type, found, size - 1);
    type[size - 1] = 0;
    if (known) {
        // A full table is emptied at once, which bounds its memory and also drops entries of
        // deleted files.
        if (gSniffed.size() >= kSniffedMax) gSniffed.clear();
        gSniffed[key] = Sniffed{st.st_mtim, st.st_ctim, st.st_size, found};
    }
    return B_OK;
}

status_t BNodeInfo::SetTo(BNode* node) {
    fNode = node && node->InitCheck() == B_OK ? node : nullptr;
    return InitCheck();
}

status_t BNodeInfo::GetType(char* type) const {
    if (!fNode) return B_NO_INIT;
    if (!type) return B_BAD_VALUE;
    // One byte is held back so that the terminator at type[n] stays inside the buffer.
    ssize_t n = fNode->ReadAttr(kTypeAttr, B_MIME_STRING_TYPE, 0, type, B_MIME_TYPE_LENGTH - 1);
    if (n > 0) {
        type[n] = 0;
        // The stored value may or may not end in a zero byte. SetType writes one, so "text/plain"
        // reads back as 11 bytes and counts as 10; a value holding just the zero counts as 0 and
        // falls through to the other sources.
        if (type[n - 1] == 0) n = ssize_t(strlen(type));
        if (n > 0) return B_OK;
    }
    if (fNode->IsDirectory()) {
        strcpy(type, "application/x-vnd.Be-directory");
        return B_OK;
    }
    return sniff_mime_type(fNode->PathName().c_str(), type, B_MIME_TYPE_LENGTH);
}

status_t BNodeInfo::SetType(const char* type) {
    if (!fNode) return B_NO_INIT;
    if (!type) return B_BAD_VALUE;
    ssize_t n = fNode->WriteAttr(kTypeAttr, B_MIME_STRING_TYPE, 0, type, strlen(type) + 1);
    return n < 0 ? status_t(n) : B_OK;
}
