// A menu item: a label with an optional check mark, a keyboard shortcut shown beside the
// label, and a message sent to the item's target (the window of the menu bar unless
// another target is set) when the user chooses it. An item with a submenu opens it instead.
//
// Threads: an item belongs to its menu and is changed with the menu bar's window locked
// (or before the menu is in a window), except SetMarked and IsMarked, which any thread may
// call: the mark is atomic and a menu on screen is told to redraw by message. A label,
// state or shortcut changed while the menu is on screen is written under the menu's item
// lock, so its pop-up never draws a text being replaced, and the open menu shows it.
#pragma once

#include <atomic>
#include <string>

#include "interface/Invoker.h"
#include "support/Rect.h"

class BMenu;
class BMessage;

class BMenuItem : public BInvoker {
public:
    BMenuItem(const char* label, BMessage* message, char shortcut = 0, uint32 modifiers = 0);
    // An item that opens submenu; the item owns it.
    explicit BMenuItem(BMenu* submenu, BMessage* message = nullptr);
    ~BMenuItem() override;

    void SetLabel(const char* label);
    const char* Label() const { return fLabel.c_str(); }
    void SetMarked(bool marked);
    bool IsMarked() const { return fMarked.load(); }
    void SetEnabled(bool enabled);
    bool IsEnabled() const { return fEnabled; }
    // Ctrl+character on this platform; modifiers are the ones held besides it.
    void SetShortcut(char shortcut, uint32 modifiers);
    char Shortcut(uint32* modifiers = nullptr) const;
    // "Ctrl+N", "Shift+Ctrl+S"; empty without a shortcut.
    std::string ShortcutText() const;

    BMenu* Submenu() const { return fSubmenu; }
    BMenu* Menu() const { return fMenu; }
    BRect Frame() const { return fFrame; } // in the menu's coordinates once laid out
    virtual bool IsSeparator() const { return false; }

    // Sends a copy with "when" (int64), "source" (pointer) and "index" (int32) added.
    status_t Invoke(BMessage* message = nullptr) override;

private:
    friend class BMenu;
    friend class BMenuBar;

    std::string fLabel;
    std::atomic<bool> fMarked{false};
    bool fEnabled = true;
    char fShortcut = 0;
    uint32 fModifiers = 0;
    BMenu* fSubmenu = nullptr;
    BMenu* fMenu = nullptr;
    BRect fFrame;
    bool fShortcutRegistered = false;
};

#include "interface/SeparatorItem.h"
