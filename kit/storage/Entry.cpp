/*
 * Splits paths into a folder and a leaf name, and asks the file system about the joined path
 * afresh at each query. The ref and folder forms of SetTo check their input and then go through
 * the path form, where get_ref_for_path does the split. The status this leaves gates the other
 * methods. Nothing is held open, so two queries in a row may see different states.
 */
#include "storage/Entry.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "storage/Directory.h"
#include "storage/Path.h"
#include "storage/StorageDefs.h"

std::string entry_ref::Path() const {
    if (!IsSet()) return "";
    // The root already ends in a slash; the general form would give "//name".
    if (directory == "/") return "/" + name;
    return directory + "/" + name;
}

status_t get_ref_for_path(const char* path, entry_ref* ref) {
    if (!path || !ref) return B_BAD_VALUE;
    BPath p(path);
    if (p.InitCheck() != B_OK) return p.InitCheck();
    BPath parent;
    // For this reason a BEntry cannot stand for "/".
    if (p.GetParent(&parent) != B_OK) return B_ENTRY_NOT_FOUND; // the root has no name
    ref->directory = parent.Path();
    ref->name = p.Leaf();
    return B_OK;
}

BEntry::BEntry(const char* path, bool traverse) {
    SetTo(path, traverse);
}
BEntry::BEntry(const entry_ref* ref, bool traverse) {
    SetTo(ref, traverse);
}
BEntry::BEntry(const BDirectory* dir, const char* name, bool traverse) {
    SetTo(dir, name, traverse);
}

status_t BEntry::SetTo(const char* path, bool traverse) {
    fStatus = get_ref_for_path(path, &fRef);
    if (fStatus == B_OK && traverse) {
        char resolved[PATH_MAX];
        // When realpath fails, for example because the target does not exist, the unresolved ref
        // and its B_OK stay, so an entry can be set before it is created.
        if (realpath(fRef.Path().c_str(), resolved)) fStatus = get_ref_for_path(resolved, &fRef);
    }
    return fStatus;
}

status_t BEntry::SetTo(const entry_ref* ref, bool traverse) {
    // The fields of a ref are public. A name with a slash would be split again at another place,
    // giving a different folder and leaf than the ref states.
    if (!ref || !ref->IsSet() || ref->name.find('/') != std::string::npos) {
        fStatus = B_BAD_VALUE;
        return fStatus;
    }
    return SetTo(ref->Path().c_str(), traverse);
}

status_t BEntry::SetTo(const BDirectory* dir, const char* name, bool traverse) {
    fStatus = B_BAD_VALUE;
    if (!dir || dir->InitCheck() != B_OK || !name || !*name) return fStatus;
    // A name is one entry of the folder: no path separators, no way out of the folder.
    if (strchr(name, '/') || strcmp(name, ".") == 0 || strcmp(name, "..") == 0) return fStatus;
    // A name of exactly B_FILE_NAME_LENGTH bytes is refused too, since GetName needs one byte for
    // the terminator.
    if (strlen(name) >= B_FILE_NAME_LENGTH) return fStatus;
    entry_ref ref(dir->PathName().c_str(), name);
    return SetTo(&ref, traverse);
}

status_t BEntry::GetRef(entry_ref* ref) const {
    if (fStatus != B_OK) return fStatus;
    if (!ref) return B_BAD_VALUE;
    *ref = fRef;
    return B_OK;
}

status_t BEntry::GetPath(BPath* path) const {
    if (fStatus != B_OK) return fStatus;
    return path ? path->SetTo(&fRef) : B_BAD_VALUE;
}

status_t BEntry::GetName(char* buffer) const {
    if (fStatus != B_OK) return fStatus;
    if (!buffer) return B_BAD_VALUE;
    // strncpy fills the rest of the buffer with zeros, so the caller must supply all
    // B_FILE_NAME_LENGTH bytes even for a short name. It adds no terminator to a name that fills
    // the space, hence the next line.
    strncpy(buffer, fRef.name.c_str(), B_FILE_NAME_LENGTH - 1);
    buffer[B_FILE_NAME_LENGTH - 1] = 0;
    return B_OK;
}

status_t BEntry::GetParent(BEntry* parent) const {
    if (fStatus != B_OK) return fStatus;
    // For "/a/b" the parent is "/a". For "/a" the folder is "/", which SetTo refuses with
    // B_ENTRY_NOT_FOUND.
    return parent ? parent->SetTo(fRef.directory.c_str()) : B_BAD_VALUE;
}

bool BEntry::Exists() const {
    struct stat st;
    // Asks about the entry itself, so a dangling link exists, while IsDirectory and IsFile follow
    // the link and both answer false for it.
    return fStatus == B_OK && lstat(fRef.Path().c_str(), &st) == 0;
}

bool BEntry::IsDirectory() const {
    struct stat st;
    return fStatus == B_OK && stat(fRef.Path().c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool BEntry::IsFile() const {
    struct stat st;
    return fStatus == B_OK && stat(fRef.Path().c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

status_t BEntry::Remove() {
    if (fStatus != B_OK) return fStatus;
    std::string path = fRef.Path();
    int r = IsDirectory() ? rmdir(path.c_str()) : unlink(path.c_str());
    return r == 0 ? B_OK : status_from_errno(errno);
}
