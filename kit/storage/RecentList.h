// The desktop's list of recently used files (the freedesktop recently-used.xbel, read and
// written through GLib's bookmark file), which file managers and other programs share. A
// program adds the files it opened or saved under its own name and a group of its own, and
// reads back only those; clearing its list takes only its own marks away, so other
// programs' entries stay. Every call reads the file anew and a change is written to a
// temporary file renamed over it, so two programs' writes never mix half-way.
//
// Threads: any thread; calls on the same file from several threads of one program are
// serialised by the caller.
#pragma once

#include <string>
#include <vector>

#include "support/SupportDefs.h"

namespace BPrivate {

class RecentList {
public:
    // path: the list's file, usually DefaultPath(). application: the program's name as the
    // list records it; exec: its command line ("poudrelle %u"); group: which of the
    // program's lists (a program may keep several, each group's name starting with the
    // application's: "Poudrelle patterns").
    RecentList(std::string path, std::string application, std::string exec, std::string group);

    // $XDG_DATA_HOME/recently-used.xbel (see UserDataFolder).
    static std::string DefaultPath();

    // Puts the file (an absolute path) first in the list, with its MIME type.
    status_t Add(const std::string& file, const std::string& mimeType);
    // This program's files of its group, newest first, at most max.
    std::vector<std::string> Files(size_t max) const;
    // Takes this program's group off every file; files that no program keeps any more
    // leave the list.
    status_t Clear();

private:
    std::string fPath, fApplication, fExec, fGroup;
};

} // namespace BPrivate
