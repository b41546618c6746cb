/*
 * Reads one folder from disk into a sorted list of items and moves that list from folder to
 * folder. SetDirectory, GoToParent and Enter all end in Reload, which reads the entries, drops
 * what the settings and the filter refuse, and sorts the rest. Reload also notes the folder's
 * modification time, which Changed compares later to tell whether another read is due. The
 * remaining functions are static helpers that keep no state: they find the home folder, order
 * names, and split, complete and check what a user types.
 */
#include "tracker/DirectoryModel.h"

#include <dirent.h>
#include <pwd.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "storage/Node.h"
#include "storage/NodeInfo.h"
#include "storage/RefFilter.h"
#include "storage/StorageDefs.h"
#include "tracker/FilePanel.h"

namespace BPrivate {

// A mask of 0 counts as B_FILE_NODE. Nothing is read here; the listing stays empty until
// SetDirectory succeeds.
DirectoryModel::DirectoryModel(uint32 nodeFlavors, BRefFilter* filter)
    : fFlavors(nodeFlavors ? nodeFlavors : B_FILE_NODE), fFilter(filter) {}

// Resolves and checks the path before touching any member, so a path that is missing or no folder
// leaves the model as it was. fPath therefore holds an absolute path without links or a trailing
// slash, which GoToParent relies on.
status_t DirectoryModel::SetDirectory(const std::string& path) {
    char resolved[PATH_MAX];
    if (path.empty() || !realpath(path.c_str(), resolved)) return status_from_errno(errno);
    struct stat st;
    if (stat(resolved, &st) != 0) return status_from_errno(errno);
    if (!S_ISDIR(st.st_mode)) return B_NOT_A_DIRECTORY;
    std::string old = fPath;
    fPath = resolved;
    // The folder may exist and still refuse to be read. Reload works from fPath, so the new path
    // has to be set first and put back on failure.
    status_t status = Reload();
    if (status != B_OK) {
        fPath = old;
        if (!old.empty()) Reload();
    }
    return status;
}

// Follows links, and leaves *when alone if it returns false.
static bool ModifiedAt(const std::string& path, timespec* when) {
    struct stat st;
    if (stat(path.c_str(), &st) != 0) return false;
    *when = st.st_mtim;
    return true;
}

// A folder's modification time moves when entries are added, removed or renamed, not when a listed
// file merely grows. A new filter or hidden setting goes unnoticed too and needs a Reload. Any
// difference counts, even an earlier time, as after a restored folder or a clock set back.
bool DirectoryModel::Changed() const {
    timespec now;
    if (!fListed || !ModifiedAt(fPath, &now)) return true;
    return now.tv_sec != fListedAt.tv_sec || now.tv_nsec != fListedAt.tv_nsec;
}

status_t DirectoryModel::Reload() {
    // Taken before reading, so that an entry added meanwhile makes the next look reread.
    timespec modified;
    bool known = ModifiedAt(fPath, &modified);
    DIR* dir = opendir(fPath.c_str());
    if (!dir) return status_from_errno(errno);
    // Collected apart from fItems, so that a folder that cannot be opened leaves the old listing
    // whole.
    std::vector<Item> items;
    while (dirent* e = readdir(dir)) {
        if (strcmp(e->d_name, ".") == 0 || strcmp(e->d_name, "..") == 0) continue;
        if (e->d_name[0] == '.' && !fShowHidden) continue;
        entry_ref ref(fPath.c_str(), e->d_name);
        std::string full = ref.Path();
        struct stat st;
        // stat follows links, so from here on a link is judged by its target.
        if (stat(full.c_str(), &st) != 0) continue; // dangling link or gone
        bool isDir = S_ISDIR(st.st_mode);
        if (!isDir && !S_ISREG(st.st_mode)) continue;
        // Folders pass whatever the flavors are, since they are needed to move about.
        if (!isDir && !(fFlavors & (B_FILE_NODE | B_SYMLINK_NODE))) continue;
        // The filter is asked about folders too, with a fixed type. A file whose node cannot be
        // opened reaches it with an empty type.
        if (fFilter) {
            BNode node(&ref);
            char type[B_MIME_TYPE_LENGTH] = "";
            if (node.InitCheck() == B_OK && !isDir) BNodeInfo(&node).GetType(type);
            if (isDir) strcpy(type, "application/x-vnd.Be-directory");
            if (!fFilter->Filter(&ref, &node, &st, type)) continue;
        }
        // Folders get size 0, so sorting by size leaves them tied and their names decide.
        items.push_back({ref, isDir, isDir ? 0 : st.st_size, st.st_mtim.tv_sec});
    }
    closedir(dir);
    fItems = std::move(items);
    Sort();
    fListed = known;
    fListedAt = modified;
    return B_OK;
}

// Sorts the items already in memory without reading the folder. The order is kept and applies to
// later Reloads as well.
void DirectoryModel::SetSort(SortKey key, bool reversed) {
    fSortKey = key;
    fReversed = reversed;
    Sort();
}

// Folders first whatever the order, as file managers keep them; ties go by name.
void DirectoryModel::Sort() {
    const SortKey key = fSortKey;
    const bool reversed = fReversed;
    std::stable_sort(fItems.begin(), fItems.end(), [key, reversed](const Item& a, const Item& b) {
        if (a.isDirectory != b.isDirectory) return a.isDirectory;
        int order = 0;
        if (key == kBySize && a.size != b.size) order = a.size < b.size ? -1 : 1;
        if (key == kByModified && a.modified != b.modified)
            order = a.modified < b.modified ? -1 : 1;
        if (order == 0) order = CompareNames(a.ref.name, b.ref.name);
        // Equal items must answer false in both directions, or the comparison would be no valid
        // ordering for stable_sort. Reversing also turns round the ties by name, but not the rule
        // that folders come first.
        return reversed ? order > 0 : order < 0;
    });
}

status_t DirectoryModel::GoToParent() {
    if (fPath == "/") return B_ENTRY_NOT_FOUND;
    size_t slash = fPath.find_last_of('/');
    // "/home" has its slash at 0 and would leave an empty string, hence "/"; "/home/docs" gives
    // "/home".
    return SetDirectory(slash == 0 ? "/" : fPath.substr(0, slash));
}

status_t DirectoryModel::Enter(int32 index) {
    if (index < 0 || index >= CountItems() || !fItems[size_t(index)].isDirectory)
        return B_BAD_VALUE;
    return SetDirectory(fItems[size_t(index)].ref.Path());
}

// Matches the exact bytes, with case, unlike the order of names.
int32 DirectoryModel::IndexOf(const std::string& name) const {
    for (size_t i = 0; i < fItems.size(); i++)
        if (fItems[i].ref.name == name) return int32(i);
    return -1;
}

entry_ref DirectoryModel::DirectoryRef() const {
    entry_ref ref;
    if (get_ref_for_path(fPath.c_str(), &ref) != B_OK) ref = entry_ref("/", "."); // the root
    return ref;
}

// Resolves links first, so a link to a folder yields the target's ref. *ref is untouched when the
// answer is false.
bool DirectoryModel::FolderRef(const std::string& path, entry_ref* ref) {
    char resolved[PATH_MAX];
    struct stat st;
    if (path.empty() || !realpath(path.c_str(), resolved) || stat(resolved, &st) != 0 ||
        !S_ISDIR(st.st_mode))
        return false;
    if (get_ref_for_path(resolved, ref) != B_OK) *ref = entry_ref("/", "."); // the root
    return true;
}

std::string DirectoryModel::HomeDirectory() {
    const char* home = getenv("HOME");
    struct stat st;
    if (home && *home && stat(home, &st) == 0 && S_ISDIR(st.st_mode)) return home;
    long size = sysconf(_SC_GETPW_R_SIZE_MAX);
    // sysconf may answer -1 for no fixed limit. The strings of pw point into this buffer, so it
    // has to live until the result is copied out.
    std::vector<char> buffer(size_t(size > 0 ? size : 16384));
    passwd pw, *result = nullptr;
    if (getpwuid_r(getuid(), &pw, buffer.data(), buffer.size(), &result) == 0 && result &&
        result->pw_dir && stat(result->pw_dir, &st) == 0 && S_ISDIR(st.st_mode))
        return result->pw_dir;
    return "/";
}

// Walks both names together, with digit runs as one unit and other bytes singly. For "a2" and
// "a10" the runs have 1 and 2 digits, so "a2" is first. Runs are never turned into numbers, so no
// length of them can overflow.
int DirectoryModel::CompareNames(const std::string& a, const std::string& b) {
    auto digit = [](char c) { return c >= '0' && c <= '9'; };
    auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; };
    size_t i = 0, j = 0;
    while (i < a.size() && j < b.size()) {
        if (digit(a[i]) && digit(b[j])) {
            // Runs of digits compare by value: without leading zeros, the longer is larger.
            size_t si = i, sj = j;
            while (si < a.size() && a[si] == '0')
                si++;
            while (sj < b.size() && b[sj] == '0')
                sj++;
            size_t ei = si, ej = sj;
            while (ei < a.size() && digit(a[ei]))
                ei++;
            while (ej < b.size() && digit(b[ej]))
                ej++;
            if (ei - si != ej - sj) return ei - si < ej - sj ? -1 : 1;
            // With equal lengths, comparing the digits as text gives the same order as comparing
            // their values.
            int c = a.compare(si, ei - si, b, sj, ej - sj);
            if (c != 0) return c;
            i = ei, j = ej;
            continue;
        }
        char x = lower(a[i]), y = lower(b[j]);
        // Only ASCII letters lose their case. Bytes compare unsigned, so UTF-8 characters beyond
        // ASCII come after all ASCII ones.
        if (x != y) return static_cast<unsigned char>(x) < static_cast<unsigned char>(y) ? -1 : 1;
        i++, j++;
    }
    // One name has run out, and the shorter goes first: "abc" before "abcd".
    if (i < a.size() || j < b.size()) return i < a.size() ? 1 : -1;
    return a.compare(b); // names equal but for case or leading zeros: still one order
}

// With base "/home", "doc/re" gives folder "/home/doc" and name "re"; "/et" gives "/" and "et". A
// form such as "~name" has no special meaning and is taken relative to base.
DirectoryModel::TypedPath DirectoryModel::SplitTypedPath(const std::string& typed,
                                                         const std::string& base) {
    std::string path = typed;
    if (path == "~")
        path = HomeDirectory() + "/";
    else if (path.rfind("~/", 0) == 0)
        path = HomeDirectory() + path.substr(1);
    else if (path.empty() || path[0] != '/')
        path = base + "/" + path;
    size_t slash = path.find_last_of('/');
    TypedPath split{path.substr(0, slash), path.substr(slash + 1)};
    // Not = "/": GCC 12 warns falsely (-Wrestrict) about that assignment at -O3.
    if (split.folder.empty()) split.folder.push_back('/');
    return split;
}

std::string DirectoryModel::CompleteTypedPath(const std::string& typed, const std::string& base,
                                              bool showHidden) {
    // Without this, the text has no slash to keep, and the "~" would be replaced by whatever the
    // home folder's entries share.
    if (typed == "~") return "~/";
    TypedPath split = SplitTypedPath(typed, base);
    DIR* dir = opendir(split.folder.c_str());
    if (!dir) return typed;
    const bool hidden = showHidden || (!split.name.empty() && split.name[0] == '.');
    std::string common;
    int matches = 0;
    bool folder = false;
    while (dirent* e = readdir(dir)) {
        const std::string name = e->d_name;
        if (name == "." || name == ".." || name.compare(0, split.name.size(), split.name) != 0)
            continue;
        if (name[0] == '.' && !hidden) continue;
        struct stat st;
        if (stat((split.folder + "/" + name).c_str(), &st) != 0) continue;
        if (!S_ISDIR(st.st_mode) && !S_ISREG(st.st_mode)) continue;
        if (matches++ == 0) {
            common = name;
        } else {
            // Shrinks common to what it shares with this name: "report1" and "report2" leave
            // "report".
            size_t n = 0;
            while (n < common.size() && n < name.size() && common[n] == name[n])
                n++;
            // Cut at a character's start: names are UTF-8.
            while (n > 0 && n < common.size() &&
                   (static_cast<unsigned char>(common[n]) & 0xC0) == 0x80)
                n--;
            common.resize(n);
        }
        // Holds the kind of the latest match, which is why it counts below only when there was
        // exactly one.
        folder = S_ISDIR(st.st_mode);
    }
    closedir(dir);
    // Cutting at a character's start can leave less than was typed if the typed part ended inside
    // a character; the text is then returned as it was.
    if (matches == 0 || common.size() < split.name.size()) return typed;
    const size_t slash = typed.find_last_of('/');
    // Keeps the user's own text up to the last slash, so "~/Do" grows to "~/Documents/" and not to
    // an absolute path.
    std::string completed = (slash == std::string::npos ? "" : typed.substr(0, slash + 1)) + common;
    if (matches == 1 && folder) completed += "/";
    return completed;
}

bool DirectoryModel::ValidateName(const char* name, std::string* message) {
    std::string why;
    if (!name || !*name)
        why = "Please type a name for the file.";
    else if (strchr(name, '/'))
        why = "A file name cannot contain \"/\". Please choose another name.";
    else if (strcmp(name, ".") == 0)
        why = "\".\" is not a valid file name. Please choose another name.";
    else if (strcmp(name, "..") == 0)
        why = "\"..\" is not a valid file name. Please choose another name.";
    else if (strlen(name) >= B_FILE_NAME_LENGTH)
        why = "This name is too long for a file. Please choose a shorter one.";
    // Written on success too, which clears an earlier refusal.
    if (message) *message = why;
    return why.empty();
}

} // namespace BPrivate
