/*
 * Builds absolute paths by working on text: SetTo joins path and leaf, and normalise puts the
 * working directory before a relative path and then rebuilds it part by part. Nothing here looks
 * the path up on disk, so it need not exist and symbolic links are not followed. GetParent and
 * Leaf rely on the stored form, which starts with '/' and has no other slash at its end.
 */
#include "storage/Path.h"

#include <unistd.h>

#include <vector>

#include "storage/Entry.h"

namespace {

std::string normalise(const std::string& raw) {
    std::string path = raw;
    if (path.empty() || path[0] != '/') {
        char cwd[4096];
        if (!getcwd(cwd, sizeof cwd)) return "";
        path = std::string(cwd) + "/" + path;
    }
    std::vector<std::string> parts;
    size_t i = 0;
    while (i < path.size()) {
        size_t j = path.find('/', i);
        if (j == std::string::npos) j = path.size();
        std::string part = path.substr(i, j - i);
        // A ".." with nothing left to remove is ignored, so "/a/../../b" becomes "/b".
        if (part == "..") {
            if (!parts.empty()) parts.pop_back();
        } else if (!part.empty() && part != ".") {
            parts.push_back(part);
        }
        i = j + 1;
    }
    std::string out;
    for (const std::string& p : parts)
        out += "/" + p;
    return out.empty() ? "/" : out;
}

} // namespace

status_t BPath::SetTo(const char* path, const char* leaf) {
    fStatus = B_BAD_VALUE;
    fPath.clear();
    if (!path || !*path) return fStatus;
    std::string full = path;
    if (leaf) {
        if (!*leaf || leaf[0] == '/') return fStatus;
        full += "/";
        full += leaf;
    }
    fPath = normalise(full);
    fStatus = fPath.empty() ? B_ERROR : B_OK;
    return fStatus;
}

status_t BPath::SetTo(const entry_ref* ref) {
    if (!ref || !ref->IsSet()) {
        fStatus = B_BAD_VALUE;
        return fStatus;
    }
    return SetTo(ref->directory.c_str(), ref->name.c_str());
}

status_t BPath::GetParent(BPath* parent) const {
    if (fStatus != B_OK || !parent) return B_NO_INIT;
    if (fPath == "/") return B_ENTRY_NOT_FOUND;
    size_t slash = fPath.rfind('/');
    // For "/a" the slash is at 0 and the cut text would be empty, which SetTo refuses; the root is
    // passed instead.
    return parent->SetTo(slash == 0 ? "/" : fPath.substr(0, slash).c_str());
}

const char* BPath::Leaf() const {
    if (fStatus != B_OK) return nullptr;
    // For the root this is the empty string, not null.
    return fPath.c_str() + fPath.rfind('/') + 1;
}
