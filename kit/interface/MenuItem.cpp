/*
 * Keeps a menu item's state and turns a choice into a message to send. Except for the atomic mark,
 * a change to an item that sits in a menu is written under that menu's fItemsLock. The lock is
 * released before ItemChanged or PostRedraw tells the menu.
 */
#include "interface/MenuItem.h"

#include <cctype>

#include "app/AppDefs.h"
#include "app/Message.h"
#include "interface/Menu.h"
#include "interface/MenuBar.h"
#include "interface/Window.h"
#include "kernel/OS.h"

BMenuItem::BMenuItem(const char* label, BMessage* message, char shortcut, uint32 modifiers)
    : fLabel(label ? label : ""), fShortcut(shortcut),
      fModifiers(modifiers & ~uint32(B_COMMAND_KEY)) {
    SetMessage(message);
}

BMenuItem::BMenuItem(BMenu* submenu, BMessage* message) : fSubmenu(submenu) {
    SetMessage(message);
    if (submenu) {
        fLabel = submenu->Name();
        submenu->fSuperitem = this;
    }
}

BMenuItem::~BMenuItem() {
    delete fSubmenu;
}

void BMenuItem::SetLabel(const char* label) {
    if (!fMenu) {
        fLabel = label ? label : "";
        return;
    }
    {
        // A pop-up's thread may be drawing the old text.
        std::lock_guard<std::mutex> lock(fMenu->fItemsLock);
        fLabel = label ? label : "";
    }
    fMenu->ItemChanged();
}

void BMenuItem::SetMarked(bool marked) {
    // The exchange compares and stores in one step, so when two threads set the same new mark only
    // one asks for a redraw.
    if (fMarked.exchange(marked) == marked) return;
    if (fMenu) fMenu->PostRedraw();
}

void BMenuItem::SetEnabled(bool enabled) {
    if (fEnabled == enabled) return;
    if (!fMenu) {
        fEnabled = enabled;
        return;
    }
    {
        std::lock_guard<std::mutex> lock(fMenu->fItemsLock);
        fEnabled = enabled;
    }
    fMenu->PostRedraw();
}

void BMenuItem::SetShortcut(char shortcut, uint32 modifiers) {
    BMenuBar* bar = fMenu ? fMenu->RootBar() : nullptr;
    // Unregistered while the fields still hold the old key, and registered again only once they
    // hold the new one.
    if (bar) bar->UnregisterShortcut(this);
    {
        // Without a menu this owns no mutex and unlocks nothing at the end of the block.
        std::unique_lock<std::mutex> lock;
        if (fMenu) lock = std::unique_lock<std::mutex>(fMenu->fItemsLock);
        fShortcut = shortcut;
        fModifiers = modifiers & ~uint32(B_COMMAND_KEY);
    }
    if (bar) bar->RegisterShortcut(this);
    if (fMenu) fMenu->ItemChanged();
}

char BMenuItem::Shortcut(uint32* modifiers) const {
    // Puts back the command bit stripped on storing: a shortcut set with B_SHIFT_KEY reports
    // B_SHIFT_KEY | B_COMMAND_KEY.
    if (modifiers) *modifiers = fShortcut ? (fModifiers | B_COMMAND_KEY) : 0;
    return fShortcut;
}

std::string BMenuItem::ShortcutText() const {
    if (!fShortcut) return "";
    std::string text;
    if (fModifiers & B_SHIFT_KEY) text += "Shift+";
    if (fModifiers & B_OPTION_KEY) text += "Alt+";
    text += "Ctrl+";
    // toupper is undefined for negative values, which a plain char can hold.
    text += char(std::toupper(static_cast<unsigned char>(fShortcut)));
    return text;
}

status_t BMenuItem::Invoke(BMessage* message) {
    const BMessage* base = message ? message : Message();
    if (!base) return B_BAD_VALUE;
    // The fields go into a copy, so repeated calls don't pile them up in the item's own message.
    BMessage copy(*base);
    copy.AddInt64("when", system_time());
    copy.AddPointer("source", this);
    copy.AddInt32("index", fMenu ? fMenu->IndexOf(this) : -1);
    BMenuBar* bar = fMenu ? fMenu->RootBar() : nullptr;
    return InvokeTo(&copy, BMessenger(bar ? bar->Window() : nullptr));
}
