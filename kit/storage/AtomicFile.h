// Writes a file under a temporary name in the target's folder and renames it over the target
// only when Commit() is called, so a failed write never destroys the file that was there.
// Destroying an uncommitted AtomicFile removes the temporary file.
#pragma once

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
    int Descriptor() const { return fFd; }                      // open for writing
    const char* TemporaryPath() const { return fTemp.c_str(); }  // for libraries that open by name
    // Closes the descriptor (when a library wrote through the path, call CloseDescriptor first).
    void CloseDescriptor();
    status_t Write(const void* data, size_t size);  // writes everything or fails
    // Flushes, closes and renames over the target; after a failure the target is untouched.
    status_t Commit();

private:
    status_t fStatus = B_NO_INIT;
    int fFd = -1;
    std::string fTemp, fTarget;
    bool fCommitted = false;
};

}  // namespace BPrivate
