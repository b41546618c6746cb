// An absolute path, normalised (no "." or ".." parts, no trailing '/').
#pragma once

#include <string>

#include "support/SupportDefs.h"

struct entry_ref;

class BPath {
public:
    BPath() = default;
    // A constructor cannot return the status of SetTo, so ask InitCheck before using the path.
    BPath(const char* path, const char* leaf = nullptr) { SetTo(path, leaf); }
    BPath(const entry_ref* ref) { SetTo(ref); }

    status_t InitCheck() const { return fStatus; }
    status_t SetTo(const char* path, const char* leaf = nullptr);
    status_t SetTo(const entry_ref* ref);
    status_t Append(const char* leaf) { return SetTo(Path(), leaf); }
    status_t GetParent(BPath* parent) const;
    // Null unless the last SetTo succeeded. The pointer is into fPath, so it is good only until
    // this object is set again or destroyed.
    const char* Path() const { return fStatus == B_OK ? fPath.c_str() : nullptr; }
    const char* Leaf() const;

private:
    status_t fStatus = B_NO_INIT;
    std::string fPath;
};
