// A folder, opened by ref or path; lists its entries.
#pragma once

#include <string>
#include <vector>

#include "storage/Entry.h"

class BDirectory {
public:
    BDirectory() = default;
    BDirectory(const entry_ref* ref) { SetTo(ref); }
    BDirectory(const char* path) { SetTo(path); }

    status_t InitCheck() const { return fStatus; }
    status_t SetTo(const entry_ref* ref);
    status_t SetTo(const char* path);
    const std::string& PathName() const { return fPath; }
    status_t GetEntry(BEntry* entry) const;
    bool Contains(const char* name) const;

    // Every entry but "." and "..", in no particular order.
    status_t GetEntries(std::vector<entry_ref>* refs) const;

private:
    status_t fStatus = B_NO_INIT;
    std::string fPath;
};

status_t create_directory(const char* path, int mode);
