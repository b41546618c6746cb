// A file system node that is open: a file or a folder. Its attributes are extended
// attributes of the file system.
#pragma once

#include <sys/stat.h>

#include "storage/Entry.h"

class BNode {
public:
    BNode() = default;
    BNode(const entry_ref* ref) { SetTo(ref); }
    BNode(const char* path) { SetTo(path); }
    virtual ~BNode() { Unset(); }
    BNode(const BNode&) = delete;
    BNode& operator=(const BNode&) = delete;

    status_t InitCheck() const { return fStatus; }
    status_t SetTo(const entry_ref* ref);
    status_t SetTo(const char* path);
    void Unset();

    status_t GetStat(struct stat* st) const;
    bool IsDirectory() const;
    bool IsFile() const;
    const std::string& PathName() const { return fPath; }

    // Reads an attribute into buffer; returns its size, or a negative status.
    ssize_t ReadAttr(const char* name, type_code type, off_t offset, void* buffer,
                     size_t size) const;
    ssize_t WriteAttr(const char* name, type_code type, off_t offset, const void* buffer,
                      size_t size);

protected:
    int fFd = -1;
    status_t fStatus = B_NO_INIT;
    std::string fPath;
    virtual status_t OpenNode(const std::string& path);
};
