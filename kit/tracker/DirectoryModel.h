// What a file panel lists: the entries of one folder that the panel's node kinds and
// filter allow, folders first, each group sorted by name in natural order (without case,
// runs of digits by their value: "sample_2" before "sample_10") unless another order is
// chosen; hidden entries (names starting with '.') only when asked for, and anything that
// is neither a file nor a folder (devices, pipes, sockets, dangling links) never. Links count as
// what they point to. Plain value type: the panel's window thread owns it; the filter runs on that
// thread.
#pragma once

#include <time.h>

#include <string>
#include <vector>

#include "storage/Entry.h"

class BRefFilter;

namespace BPrivate {

class DirectoryModel {
public:
    struct Item {
        entry_ref ref;
        bool isDirectory;
        off_t size = 0;      // bytes, for files
        time_t modified = 0; // last modification
    };

    // nodeFlavors: which kinds of entry are listed (folders are always listed, to move
    // through them). The filter is borrowed; null lists everything.
    DirectoryModel(uint32 nodeFlavors, BRefFilter* filter);

    // Lists path (made absolute and resolved). On failure the previous listing stays.
    status_t SetDirectory(const std::string& path);
    status_t Reload();
    // Whether the folder's entries may have changed since it was last listed (its
    // modification time moved). Listing through a filter that reads file types is slow, so
    // a panel shown again rereads only then.
    bool Changed() const;
    status_t GoToParent();
    status_t Enter(int32 index); // a folder of the listing
    void SetFilter(BRefFilter* filter) { fFilter = filter; }
    // Whether hidden entries are listed (call Reload after a change).
    void SetShowHidden(bool show) { fShowHidden = show; }
    bool ShowsHidden() const { return fShowHidden; }

    // The order of the listing within folders and within files: by name (natural order),
    // size or modification time, ties by name; reversed turns it round.
    enum SortKey { kByName, kBySize, kByModified };
    void SetSort(SortKey key, bool reversed);
    SortKey SortedBy() const { return fSortKey; }
    bool Reversed() const { return fReversed; }

    const std::string& Path() const { return fPath; }
    const std::vector<Item>& Items() const { return fItems; }
    int32 CountItems() const { return int32(fItems.size()); }
    int32 IndexOf(const std::string& name) const; // -1 when not listed
    // The folder as an entry_ref (its parent folder and its name).
    entry_ref DirectoryRef() const;
    // Any folder so, resolved; false when it is no folder.
    static bool FolderRef(const std::string& path, entry_ref* ref);

    // $HOME, else the password database's home folder, else "/".
    static std::string HomeDirectory();
    // A name a file may be saved under: not empty, no '/', not "." or "..", at most 255
    // bytes. On refusal message says why, in the user's terms.
    static bool ValidateName(const char* name, std::string* message);
    // Less than zero when a comes before b in the listing's order of names.
    static int CompareNames(const std::string& a, const std::string& b);

    // A path typed in a panel, relative to the folder base: "~" and "~/..." are in the home
    // folder, a leading "/" is absolute. Cut into the folder (absolute, not resolved) and
    // the name after the last "/" (empty when the text ends in "/" or is "~").
    struct TypedPath {
        std::string folder, name;
    };
    static TypedPath SplitTypedPath(const std::string& typed, const std::string& base);
    // A typed path completed as a shell's Tab does: its last part grown to the longest
    // prefix that the folder's entries (files and folders; hidden ones when showHidden or
    // the part starts with '.') share, and a "/" after a folder that alone matches. typed
    // itself when nothing matches.
    static std::string CompleteTypedPath(const std::string& typed, const std::string& base,
                                         bool showHidden);

private:
    void Sort();

    uint32 fFlavors;
    SortKey fSortKey = kByName;
    bool fReversed = false;
    BRefFilter* fFilter;
    std::string fPath;
    std::vector<Item> fItems;
    bool fListed = false;
    bool fShowHidden = false;
    timespec fListedAt{};
};

} // namespace BPrivate
