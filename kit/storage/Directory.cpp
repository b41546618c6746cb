/*
 * Checks a path once in SetTo and keeps only the path, so the queries go back to the file system
 * by name and hold no descriptor between calls. A failed SetTo leaves its status behind, which
 * GetEntry and GetEntries return and Contains answers with false. create_directory works on its
 * own, without a BDirectory.
 */
#include "storage/Directory.h"

#include <dirent.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>

#include "storage/Path.h"

status_t BDirectory::SetTo(const entry_ref* ref) {
    if (!ref || !ref->IsSet()) {
        fStatus = B_BAD_VALUE;
        return fStatus;
    }
    return SetTo(ref->Path().c_str());
}

status_t BDirectory::SetTo(const char* path) {
    fPath.clear();
    BPath p(path);
    if ((fStatus = p.InitCheck()) != B_OK) return fStatus;
    struct stat st;
    if (stat(p.Path(), &st) != 0) return fStatus = status_from_errno(errno);
    if (!S_ISDIR(st.st_mode)) return fStatus = B_NOT_A_DIRECTORY;
    fPath = p.Path();
    return fStatus = B_OK;
}

status_t BDirectory::GetEntry(BEntry* entry) const {
    if (fStatus != B_OK) return fStatus;
    return entry ? entry->SetTo(fPath.c_str()) : B_BAD_VALUE;
}

bool BDirectory::Contains(const char* name) const {
    if (fStatus != B_OK || !name || strchr(name, '/')) return false;
    struct stat st;
    // lstat does not follow a link, so a link whose target is gone still counts as contained.
    return lstat((fPath + "/" + name).c_str(), &st) == 0;
}

status_t BDirectory::GetEntries(std::vector<entry_ref>* refs) const {
    if (fStatus != B_OK) return fStatus;
    if (!refs) return B_BAD_VALUE;
    DIR* dir = opendir(fPath.c_str());
    if (!dir) return status_from_errno(errno);
    while (struct dirent* e = readdir(dir)) {
        if (strcmp(e->d_name, ".") == 0 || strcmp(e->d_name, "..") == 0) continue;
        // Entries are appended; what the caller's vector already holds stays.
        refs->emplace_back(fPath.c_str(), e->d_name);
    }
    closedir(dir);
    return B_OK;
}

status_t create_directory(const char* path, int mode) {
    BPath p(path);
    if (p.InitCheck() != B_OK) return p.InitCheck();
    std::string full = p.Path();
    // Makes each ancestor in turn: "/a/b" gives "/a" at i = 2 and "/a/b" at i = 4. Starting at 1
    // steps over the leading slash, and EEXIST lets parents that are already there pass.
    for (size_t i = 1; i <= full.size(); ++i) {
        if (i < full.size() && full[i] != '/') continue;
        std::string part = full.substr(0, i);
        if (mkdir(part.c_str(), mode_t(mode)) != 0 && errno != EEXIST)
            return status_from_errno(errno);
    }
    return B_OK;
}
