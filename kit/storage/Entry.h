// entry_ref names a file system entry by its folder and its name; BEntry is an entry that
// can be asked about. Neither needs the entry to exist. Any thread may use them.
#pragma once

#include <string>

#include "support/SupportDefs.h"

class BDirectory;
class BPath;

struct entry_ref {
    std::string directory; // absolute path of the folder
    std::string name;      // the entry's name inside it, never containing '/'

    entry_ref() = default;
    entry_ref(const char* dir, const char* leaf)
        : directory(dir ? dir : ""), name(leaf ? leaf : "") {}

    // The whole path; empty for an unset ref.
    std::string Path() const;
    bool IsSet() const { return !name.empty(); }
    bool operator==(const entry_ref& o) const { return directory == o.directory && name == o.name; }
    bool operator!=(const entry_ref& o) const { return !(*this == o); }
};

// Splits a path into a ref: folder (made absolute) and leaf name.
status_t get_ref_for_path(const char* path, entry_ref* ref);

class BEntry {
public:
    BEntry() = default;
    BEntry(const char* path, bool traverse = false);
    BEntry(const entry_ref* ref, bool traverse = false);
    BEntry(const BDirectory* dir, const char* name, bool traverse = false);

    status_t InitCheck() const { return fStatus; }
    status_t SetTo(const char* path, bool traverse = false);
    status_t SetTo(const entry_ref* ref, bool traverse = false);
    status_t SetTo(const BDirectory* dir, const char* name, bool traverse = false);

    status_t GetRef(entry_ref* ref) const;
    status_t GetPath(BPath* path) const;
    status_t GetName(char* buffer) const; // buffer of B_FILE_NAME_LENGTH
    status_t GetParent(BEntry* parent) const;
    bool Exists() const;
    bool IsDirectory() const;
    bool IsFile() const;
    status_t Remove();

private:
    status_t fStatus = B_NO_INIT;
    entry_ref fRef;
};
