// A file panel: a window to choose a file to open, or a folder and a name to save under.
// It lists one folder (see DirectoryModel.h), moves into folders and up to the parent, and
// answers its target (the application unless set) with a copy of its message:
//   open panel: "refs" (entry_ref), one per chosen entry
//   save panel: "directory" (entry_ref of the folder) and "name" (string)
// A save over an existing file first asks, in an alert, whether to replace it; a name
// equal to "." or ".." is refused with a message. A name typed with a path ("sub/x.wav",
// "/abs/x.wav", "~/x.wav") saves in that folder, and a missing folder is said in the panel.
// Cancel (or closing the window) hides the panel and sends nothing. Without a start folder
// it opens in the user's home. The panel's window is a dialog: it stands above the
// application's floating windows. Show() gives a save panel's name field the keyboard with
// the name selected up to its extension.
//
// The application's end quits the panel's window with every other; the panel may still be
// deleted after that (it then does nothing).
//
// Threads: any thread may call these; each locks the panel's window itself (so the caller
// must not hold another window's lock that the panel could wait for). The listing and the
// filter run on the panel's window thread.
#pragma once

#include <functional>
#include <string>

#include "app/Messenger.h"
#include "storage/Entry.h"

class BDirectory;
class BEntry;
class BMessage;
class BRefFilter;
class BWindow;

enum file_panel_mode { B_OPEN_PANEL, B_SAVE_PANEL };

enum : uint32 {
    B_FILE_NODE = 0x01,
    B_SYMLINK_NODE = 0x02,
    B_DIRECTORY_NODE = 0x04,
    B_ANY_NODE = 0x07
};

// What a save panel sends when it was given no message of its own.
enum : uint32 { B_SAVE_REQUESTED = '_SRQ' };

namespace BPrivate {
class FilePanelWindow;
}

class BFilePanel {
public:
    // target and message are copied; the filter is borrowed and must outlive the panel.
    // nodeFlavors 0 means files. A null message sends B_REFS_RECEIVED (open) or
    // B_SAVE_REQUESTED (save).
    BFilePanel(file_panel_mode mode = B_OPEN_PANEL, BMessenger* target = nullptr,
               const entry_ref* directory = nullptr, uint32 nodeFlavors = 0,
               bool allowMultipleSelection = true, BMessage* message = nullptr,
               BRefFilter* filter = nullptr, bool modal = false, bool hideWhenDone = true);
    virtual ~BFilePanel();
    BFilePanel(const BFilePanel&) = delete;
    BFilePanel& operator=(const BFilePanel&) = delete;

    // Shows the panel, listing its folder again if entries came or went meanwhile.
    void Show();
    void Hide();
    bool IsShowing() const;
    // The panel's window, e.g. to set its title (with the window locked).
    BWindow* Window() const;

    void SetPanelDirectory(const entry_ref* directory);
    void SetPanelDirectory(const BEntry* directory);
    void SetPanelDirectory(const BDirectory* directory);
    void SetPanelDirectory(const char* path);
    void GetPanelDirectory(entry_ref* directory) const;

    void SetTarget(BMessenger target);
    void SetMessage(BMessage* message); // copied
    void SetRefFilter(BRefFilter* filter);
    BRefFilter* RefFilter() const { return fFilter; }
    void SetSaveText(const char* text);
    // A save panel's rule for the name it answers with: given the name typed (without its
    // folder), the name to save under, e.g. with the format's extension added. The panel
    // asks about replacing the file of that name. Runs on the panel's thread; empty (the
    // default) keeps the name as typed.
    typedef std::function<std::string(const std::string& typed)> name_rule;
    void SetSaveNameRule(name_rule rule);
    file_panel_mode PanelMode() const { return fMode; }
    void Refresh(); // lists the folder again whatever changed

private:
    bool WindowAlive() const;

    file_panel_mode fMode;
    BRefFilter* fFilter;
    BPrivate::FilePanelWindow* fWindow;
    int32 fWindowToken;
};
