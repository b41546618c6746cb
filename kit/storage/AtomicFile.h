// Writes a file so that a failed write never destroys what was at the target.
//
// A target that is a regular file (or a link to one), or that does not exist yet, is written
// under a temporary name in its folder and renamed over it only when Commit() is called;
// destroying an uncommitted AtomicFile removes the temporary file. A link, dangling or not,
// stays a link: the file it points to is written.
//
// A target that is a stream — a FIFO, a character device (/dev/null, a terminal) or a
// descriptor named as /dev/stdout, /dev/fd/N or /proc/self/fd/N — is written straight
// through, in order, with no temporary file; IsStream() says so, and the writer must not
// seek (a format with sizes in its header finishes it in memory first). A FIFO that no
// program has open for reading is refused at once (B_NO_PIPE_READER), never waited on.
//
// Anything else — a folder, a socket, a block device — is refused and left untouched, as is
// a regular file that may not be written (no write permission, even for root).
//
// One thread uses an AtomicFile; several may exist at once on different threads.
#pragma once

#include <sys/stat.h>

#include <string>

#include "storage/Entry.h"

namespace BPrivate {

class AtomicFile {
public:
    explicit AtomicFile(const entry_ref& target);
    ~AtomicFile();
    AtomicFile(const AtomicFile&) = delete;
    AtomicFile& operator=(const AtomicFile&) = delete;

    status_t InitCheck() const { return fStatus; }
    bool IsStream() const { return fStream; }
    int Descriptor() const { return fFd; }                      // open for writing
    const char* TemporaryPath() const { return fTemp.c_str(); } // empty for a stream
    // Closes the descriptor (when a library wrote through the path, call CloseDescriptor first).
    void CloseDescriptor();
    status_t Write(const void* data, size_t size); // writes everything or fails
    // Flushes, closes and renames over the target (a stream is only closed); after a
    // failure a regular target is untouched.
    status_t Commit();

private:
    status_t OpenStream(const std::string& path);
    status_t CreateTemporary(const std::string& target, const struct stat* existing);

    status_t fStatus = B_NO_INIT;
    int fFd = -1;
    int fSlot = -1; // in the list RemoveTemporaryFiles walks
    bool fStream = false;
    std::string fTemp, fTarget;
    bool fCommitted = false;
};

// Removes the temporary file of every AtomicFile not yet committed or destroyed. Safe in a
// signal handler that ends the process (it only calls unlink).
void RemoveTemporaryFiles();

// From now on SIGINT, SIGTERM and SIGHUP remove the temporary files, call first (when given:
// it must be safe in a signal handler), then end the program by that signal, so a shell sees
// the interruption. A signal ignored on entry (nohup, a background job) stays ignored. Call
// once, early, from the main thread.
void RemoveTemporaryFilesOnStop(void (*first)() = nullptr);

} // namespace BPrivate
