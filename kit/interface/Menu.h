// A menu: a list of items, drawn in a column when it pops up in its own borderless window
// (or in a row, for the menu bar). The menu owns its items. The menu bar that roots a tree
// of menus opens, tracks and closes them (see MenuBar.h); a menu on screen passes the
// user's input on to that bar.
//
// Threads: a menu is built and changed with its bar's window locked (or before the bar is
// in a window). While a menu is on screen it lives in its pop-up window, drawn by that
// window's thread; the bar's thread changes what it shows only through atomics (the
// highlight, the marks) and redraw requests, and closes it before adding or removing items.
// An item's label, enabled state and shortcut may change while its menu is on screen: they
// are written under the menu's item lock, which the pop-up's thread holds while it lays out
// and draws, and the open menu is fitted to them and drawn again. PostRedraw may be called
// from any thread.
#pragma once

#include <atomic>
#include <mutex>
#include <vector>

#include "app/Messenger.h"
#include "interface/View.h"

class BMenuBar;
class BMenuItem;

enum menu_layout { B_ITEMS_IN_ROW, B_ITEMS_IN_COLUMN, B_ITEMS_IN_MATRIX };

class BMenu : public BView {
public:
    explicit BMenu(const char* name, menu_layout layout = B_ITEMS_IN_COLUMN);
    ~BMenu() override;

    bool AddItem(BMenuItem* item);
    bool AddItem(BMenuItem* item, int32 index);
    bool AddItem(BMenu* submenu); // wrapped in an item labelled with the menu's name
    bool AddSeparatorItem();
    bool RemoveItem(BMenuItem* item); // the caller gets the item back
    BMenuItem* RemoveItem(int32 index);
    BMenuItem* ItemAt(int32 index) const;
    int32 CountItems() const { return int32(fItems.size()); }
    int32 IndexOf(const BMenuItem* item) const;
    BMenuItem* FindItem(const char* label) const; // this menu and its submenus
    BMenuItem* FindItem(uint32 command) const;
    BMenuItem* FindMarked() const;

    // Every item of this menu and of its submenus sends to target.
    status_t SetTargetForItems(BHandler* target);
    status_t SetTargetForItems(BMessenger messenger);

    BMenuItem* Superitem() const { return fSuperitem; }
    BMenu* Supermenu() const;
    menu_layout Layout() const { return fLayout; }

    void Draw(BRect updateRect) override;
    void MouseDown(BPoint where) override;
    void MouseMoved(BPoint where, uint32 transit, const BMessage* dragMessage) override;
    void MouseUp(BPoint where) override;
    void KeyDown(const char* bytes, int32 numBytes) override;
    void MessageReceived(BMessage* message) override;

    // Places the items; the size the menu needs.
    virtual void GetPreferredSize(float* width, float* height);
    // The item under a point of the menu, or -1.
    int32 IndexAt(BPoint where) const;
    int32 Highlighted() const { return fHighlight.load(); }
    // The menu bar at the root of this tree, or null.
    BMenuBar* RootBar() const;

protected:
    friend class BMenuItem;
    friend class BMenuBar;

    virtual void LayoutItems();
    void ItemsChanged(); // items added or removed: laid out anew; an open pop-up closes
    void ItemChanged();  // an item's label, state or shortcut: an open pop-up is fitted to it
    void PostRedraw();   // any thread: the marks changed
    void SetHighlight(int32 index);
    void DrawItem(BMenuItem* item, bool highlighted);
    BMessenger BarMessenger();

    std::vector<BMenuItem*> fItems;
    menu_layout fLayout;
    BMenuItem* fSuperitem = nullptr;
    std::atomic<int32> fHighlight{-1};
    std::atomic<bool> fLaidOut{false};
    // Held by whoever lays out or draws the items on the pop-up's thread, and by the bar's
    // thread while it changes what they show or reads their frames. Innermost but for the
    // glyph caches.
    mutable std::mutex fItemsLock;

    // Where the menu is on screen: its pop-up window, and the bar (and the bar's window, for
    // keys) to pass input to.
    std::mutex fShownLock;
    BMessenger fShownIn;
    BMessenger fBar;
    BMessenger fBarWindow;
};

namespace BPrivate {
// Messages a menu on screen sends to its bar, and the redraw request.
enum : uint32 {
    kMenuMouse = '_MNM', // "what" (int32: B_MOUSE_DOWN/UP/MOVED), "screen" (point), "buttons"
    kMenuRedraw = '_MNR',
    kMenuShortcut = '_MNS', // "item" (pointer)
};
} // namespace BPrivate
