// The menu bar: the root of a tree of menus, its items in a row along the top of a window.
// It opens the menus (each in a borderless pop-up window beside or below its item), tracks
// the mouse and the keys across them while they are open, and sends the chosen item's
// message. The states of a tracking session:
//   closed   nothing open; a press on a title opens its menu
//   open     a menu (and maybe submenus) open; moving over another title switches to its
//            menu, over an item with a submenu opens that beside it; a release on an item
//            chooses it, a release on the title that opened the menu keeps it open, a
//            press on that title again, a press outside or Escape closes everything
// While menus are open, a transparent catcher covers the bar's window so that a click
// anywhere else in it closes them (and does nothing else).
// Shortcuts (Ctrl+character) of every item in the tree are registered with the window.
//
// Threads: the bar and its whole tree are used with the bar's window locked; the open
// menus' windows pass input to the bar by message, and the bar locks a pop-up window only
// to put its menu in or take it out (a pop-up never waits for the bar's window).
#pragma once

#include <memory>
#include <vector>

#include "interface/Menu.h"

class BMessageRunner;
class BWindow;

class BMenuBar : public BMenu {
public:
    BMenuBar(BRect frame, const char* name,
             uint32 resizingMode = B_FOLLOW_LEFT_RIGHT | B_FOLLOW_TOP,
             menu_layout layout = B_ITEMS_IN_ROW, bool resizeToFit = true);
    ~BMenuBar() override;

    void AttachedToWindow() override;
    void DetachedFromWindow() override;
    void WindowActivated(bool active) override;
    void Draw(BRect updateRect) override;
    void MouseDown(BPoint where) override;
    void MouseMoved(BPoint where, uint32 transit, const BMessage* dragMessage) override;
    void MouseUp(BPoint where) override;
    void KeyDown(const char* bytes, int32 numBytes) override;
    void MessageReceived(BMessage* message) override;
    void GetPreferredSize(float* width, float* height) override;

    // What is open, for tests and for the pop-ups: the menus from the bar's down to the
    // deepest submenu, and the window each is shown in.
    int32 CountOpenMenus() const { return int32(fOpen.size()); }
    BMenu* OpenMenuAt(int32 level) const;
    BWindow* OpenWindowAt(int32 level) const;
    void CloseMenus();
    // Opens the first menu with its first item lit, for the keyboard (F10).
    void OpenFromKeyboard();
    // The items of a menu of this tree changed: if it is open, it and its submenus close.
    void MenuChanged(BMenu* menu);
    // An item of a menu of this tree changed its label, state or shortcut: if the menu is
    // open, its pop-up takes the new size and draws it again; false when it is not open.
    bool RefitMenu(BMenu* menu);
    // The tracking of the whole tree; the catcher and the pop-ups feed it.
    void TrackMouse(uint32 what, BPoint screen, uint32 buttons);

protected:
    void LayoutItems() override;

private:
    friend class BMenuItem;
    friend class BMenu;
    struct Level {
        BMenu* menu;
        BWindow* window;
        BRect screen; // the pop-up's frame on screen
    };

    void HandleKey(const char* bytes);
    int32 TitleAt(BPoint screen) const;
    bool MenuAt(BPoint screen, int32* level, int32* index) const;
    void OpenTitle(int32 index);
    void OpenSubmenu(int32 level, int32 index);
    void ShowMenu(BMenu* menu, BRect frame);
    void CloseFrom(size_t level);
    void Highlight(int32 level, int32 index);
    void Choose(BMenuItem* item);
    void MoveHighlight(int32 level, int32 direction);
    void ShowCatcher(bool show);

    void RegisterTree(BMenuItem* item);
    void UnregisterTree(BMenuItem* item);
    void RegisterShortcut(BMenuItem* item);
    void UnregisterShortcut(BMenuItem* item);
    bool Contains(const BMenuItem* item) const;

    bool fResizeToFit;
    std::vector<Level> fOpen;
    bool fOpenedByPress = false;       // the press under way opened the current menu
    bool fVisitedMenu = false;         // the pointer went into a pop-up during that press
    BPoint fLastPointer{-1e9f, -1e9f}; // screen, at the last mouse event
    bool fWasActive = false;           // the window had the keyboard when the menus opened
    BView* fCatcher = nullptr;
    BView* fPreviousFocus = nullptr;
    std::unique_ptr<BMessageRunner> fActivationCheck;
};
