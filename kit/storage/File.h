// A regular file opened for reading and/or writing with the kit's open modes.
#pragma once

#include <sys/types.h>

#include "storage/Node.h"
#include "storage/StorageDefs.h"

class BFile : public BNode {
public:
    BFile() = default;
    BFile(const entry_ref* ref, uint32 openMode) { SetTo(ref, openMode); }
    BFile(const char* path, uint32 openMode) { SetTo(path, openMode); }

    status_t SetTo(const entry_ref* ref, uint32 openMode);
    status_t SetTo(const char* path, uint32 openMode);

    // Read and Write return the bytes moved or a negative status; they retry short
    // transfers, so a result smaller than asked means end of file (Read) or an error.
    ssize_t Read(void* buffer, size_t size);
    ssize_t Write(const void* buffer, size_t size);
    off_t Seek(off_t position, uint32 seekMode);
    status_t GetSize(off_t* size) const;
    status_t Sync();
    bool IsReadable() const { return fStatus == B_OK && (fMode & 3) != B_WRITE_ONLY; }
    bool IsWritable() const { return fStatus == B_OK && (fMode & 3) != B_READ_ONLY; }

private:
    uint32 fMode = 0;
};
