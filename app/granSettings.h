// What the editor remembers from one run to the next: the file panels' folders, the
// windows' places and sizes, whether the palette and the Properties window are shown, and
// the menus' marks. Kept in $XDG_CONFIG_HOME/poudrelle/settings (GLib's key-file format),
// read at start and written at the end of the run, atomically. A damaged or unreadable
// file is passed over with one line on standard error, and written anew at the end.
// POUDRELLE_NO_SETTINGS=1 starts from the defaults and writes nothing (the tests set it):
// the values set during the run are kept for the run only.
//
// Threads: every operation may be called from any thread (a lock of its own, innermost:
// nothing is called under it).
#pragma once

#include <memory>
#include <mutex>
#include <string>

#include "storage/SettingsFile.h"
#include "support/Rect.h"

class granSettings {
public:
    granSettings();
    ~granSettings();

    // Whether the settings come from and go to the file.
    bool Enabled() const { return fEnabled; }
    const std::string& Path() const { return fPath; }
    // Writes the settings to the file (when enabled); false, said on standard error, when
    // that failed.
    bool Save();

    // A menu item's mark, by its label ("Render as you draw").
    bool Mark(const char* label, bool fallback);
    void SetMark(const char* label, bool marked);
    // A window's frame, by a name of the caller's; false when none is kept.
    bool Frame(const char* window, BRect* frame);
    void SetFrame(const char* window, BRect frame);
    bool Shown(const char* window, bool fallback);
    void SetShown(const char* window, bool shown);
    // A file panel's last folder, by a name of the caller's; "" when none is kept.
    std::string Folder(const char* panel);
    void SetFolder(const char* panel, const std::string& folder);

private:
    std::mutex fLock;
    BPrivate::SettingsFile fFile;
    bool fEnabled;
    std::string fPath;
};
