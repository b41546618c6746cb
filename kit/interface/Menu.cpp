#include "interface/Menu.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "app/AppDefs.h"
#include "app/Message.h"
#include "interface/ControlLook.h"
#include "interface/MenuBar.h"
#include "interface/MenuItem.h"
#include "interface/Window.h"

using BPrivate::ControlLook;

namespace {
constexpr float kMarkColumn = 20;
constexpr float kSeparatorHeight = 8;
constexpr float kShortcutGap = 24;
constexpr float kSubmenuArrow = 14;
} // namespace

BMenu::BMenu(const char* name, menu_layout layout)
    : BView(BRect(0, 0, 10, 10), name, B_FOLLOW_LEFT | B_FOLLOW_TOP, B_WILL_DRAW), fLayout(layout) {
    SetViewColor(ControlLook::kPanel);
}

BMenu::~BMenu() {
    // The menu owns its items. Each is detached before its destructor runs, so it no longer points
    // at a menu that is going away.
    for (BMenuItem* item : fItems) {
        item->fMenu = nullptr;
        delete item;
    }
}

bool BMenu::AddItem(BMenuItem* item) {
    return AddItem(item, CountItems());
}

bool BMenu::AddItem(BMenuItem* item, int32 index) {
    if (!item || item->fMenu || index < 0 || index > CountItems()) return false;
    {
        std::lock_guard<std::mutex> lock(fItemsLock);
        fItems.insert(fItems.begin() + index, item);
        item->fMenu = this;
    }
    if (BMenuBar* bar = RootBar()) bar->RegisterTree(item);
    ItemsChanged();
    return true;
}

bool BMenu::AddItem(BMenu* submenu) {
    if (!submenu) return false;
    auto* item = new BMenuItem(submenu);
    if (AddItem(item)) return true;
    // Unhooked first, so that the submenu stays with the caller when the wrapping item is deleted.
    item->fSubmenu = nullptr;
    delete item;
    return false;
}

bool BMenu::AddSeparatorItem() {
    return AddItem(new BSeparatorItem());
}

bool BMenu::RemoveItem(BMenuItem* item) {
    int32 index = IndexOf(item);
    return index >= 0 && RemoveItem(index) != nullptr;
}

BMenuItem* BMenu::RemoveItem(int32 index) {
    if (index < 0 || index >= CountItems()) return nullptr;
    BMenuItem* item = fItems[size_t(index)];
    if (BMenuBar* bar = RootBar()) bar->UnregisterTree(item);
    {
        std::lock_guard<std::mutex> lock(fItemsLock);
        fItems.erase(fItems.begin() + index);
        item->fMenu = nullptr;
    }
    ItemsChanged();
    return item;
}

BMenuItem* BMenu::ItemAt(int32 index) const {
    return index >= 0 && index < CountItems() ? fItems[size_t(index)] : nullptr;
}

int32 BMenu::IndexOf(const BMenuItem* item) const {
    auto it = std::find(fItems.begin(), fItems.end(), item);
    return it == fItems.end() ? -1 : int32(it - fItems.begin());
}

BMenuItem* BMenu::FindItem(const char* label) const {
    if (!label) return nullptr;
    // Searches depth first: a match inside an earlier item's submenu wins over a later item of
    // this menu.
    for (BMenuItem* item : fItems) {
        if (!item->IsSeparator() && item->fLabel == label) return item;
        if (item->Submenu())
            if (BMenuItem* found = item->Submenu()->FindItem(label)) return found;
    }
    return nullptr;
}

BMenuItem* BMenu::FindItem(uint32 command) const {
    for (BMenuItem* item : fItems) {
        // The message is tested first because Command() is 0 without one, and a search for 0 would
        // otherwise match items that send nothing.
        if (item->Message() && item->Command() == command) return item;
        if (item->Submenu())
            if (BMenuItem* found = item->Submenu()->FindItem(command)) return found;
    }
    return nullptr;
}

BMenuItem* BMenu::FindMarked() const {
    for (BMenuItem* item : fItems)
        if (item->IsMarked()) return item;
    return nullptr;
}

status_t BMenu::SetTargetForItems(BHandler* target) {
    // Replaces the target of each item down through the submenus. Items added afterwards are not
    // covered.
    for (BMenuItem* item : fItems) {
        item->SetTarget(target);
        if (item->Submenu()) item->Submenu()->SetTargetForItems(target);
    }
    return B_OK;
}

status_t BMenu::SetTargetForItems(BMessenger messenger) {
    for (BMenuItem* item : fItems) {
        item->SetTarget(messenger);
        if (item->Submenu()) item->Submenu()->SetTargetForItems(messenger);
    }
    return B_OK;
}

BMenu* BMenu::Supermenu() const {
    return fSuperitem ? fSuperitem->Menu() : nullptr;
}

BMenuBar* BMenu::RootBar() const {
    const BMenu* menu = this;
    while (menu->Supermenu())
        menu = menu->Supermenu();
    // Null when the topmost menu is not a bar, as in a pop-up tree of its own. Called on a bar, it
    // returns that bar.
    return const_cast<BMenuBar*>(dynamic_cast<const BMenuBar*>(menu));
}

void BMenu::LayoutItems() {
    // Each text row is the font's line height plus 6; with a line height of 15 it is 21, so the
    // first row covers y 2 to 22 and the next starts at 23.
    float line = ControlLook::LineHeight(this) + 6;
    float labelWidth = 0, shortcutWidth = 0;
    bool anySubmenu = false;
    for (BMenuItem* item : fItems) {
        if (item->IsSeparator()) continue;
        labelWidth = std::max(labelWidth, std::ceil(StringWidth(item->Label())));
        std::string sc = item->ShortcutText();
        if (!sc.empty())
            shortcutWidth = std::max(shortcutWidth, std::ceil(StringWidth(sc.c_str())));
        anySubmenu |= item->Submenu() != nullptr;
    }
    // The shortcut and arrow columns take room only if some item needs them. A widest label of 80
    // and shortcut of 40 without submenus give 20 + 80 + 24 + 40 + 12 = 176, and item frames run
    // from x 2 to 173.
    float width = kMarkColumn + labelWidth +
                  (shortcutWidth > 0 ? kShortcutGap + shortcutWidth : 0) +
                  (anySubmenu ? kSubmenuArrow : 0) + 12;
    width = std::max(width, 60.0f);
    float y = 2;
    for (BMenuItem* item : fItems) {
        float h = item->IsSeparator() ? kSeparatorHeight : line;
        item->fFrame = BRect(2, y, width - 3, y + h - 1);
        y += h;
    }
    fLaidOut = true;
}

void BMenu::GetPreferredSize(float* width, float* height) {
    std::lock_guard<std::mutex> lock(fItemsLock);
    LayoutItems();
    float w = 60, h = 4;
    if (!fItems.empty()) {
        w = fItems.front()->fFrame.right + 3;
        h = fItems.back()->fFrame.bottom + 3;
    }
    if (width) *width = w;
    if (height) *height = std::max(h, 8.0f);
}

int32 BMenu::IndexAt(BPoint where) const {
    std::lock_guard<std::mutex> lock(fItemsLock);
    for (size_t i = 0; i < fItems.size(); i++)
        if (fItems[i]->fFrame.Contains(where)) return int32(i);
    return -1;
}

void BMenu::ItemsChanged() {
    fLaidOut = false;
    // A pop-up's thread draws from the layout; a menu open in one is closed rather than
    // laid out again under it.
    BMenuBar* bar = RootBar();
    // The bar is its own root and must not report to itself, so it takes the redraw path, as does
    // a tree without a bar.
    if (bar && bar != this)
        bar->MenuChanged(this);
    else
        PostRedraw();
}

void BMenu::ItemChanged() {
    // An open pop-up is laid out anew by the bar, under the item lock, and drawn again.
    BMenuBar* bar = RootBar();
    if (bar && bar != this && bar->RefitMenu(this)) return;
    fLaidOut = false;
    PostRedraw();
}

void BMenu::PostRedraw() {
    // A message is sent instead of calling Invalidate because the caller may not be on the thread
    // of the window that shows the menu. With no valid messenger nothing happens, and the stale
    // layout waits for the next Draw.
    std::lock_guard<std::mutex> lock(fShownLock);
    if (fShownIn.IsValid()) fShownIn.SendMessage(BPrivate::kMenuRedraw);
}

void BMenu::SetHighlight(int32 index) {
    // The exchange yields the old index in one step, so setting the same highlight again costs no
    // repaint.
    if (fHighlight.exchange(index) != index) Invalidate();
}

void BMenu::DrawItem(BMenuItem* item, bool highlighted) {
    BRect r = item->fFrame;
    rgb_color base = ControlLook::kPanel;
    if (item->IsSeparator()) {
        // A dark line with a light one just below it reads as a groove. A frame from y 23 to 30
        // puts them at 26 and 27.
        float y = std::floor((r.top + r.bottom) / 2);
        SetHighColor(ControlLook::Tint(base, -0.35f));
        StrokeLine(BPoint(r.left + 2, y), BPoint(r.right - 2, y));
        SetHighColor(ControlLook::Tint(base, 0.7f));
        StrokeLine(BPoint(r.left + 2, y + 1), BPoint(r.right - 2, y + 1));
        return;
    }
    bool enabled = item->IsEnabled();
    // Disabled wins over highlighted: such an item keeps grey text and, by the test below, gets no
    // selection background.
    rgb_color text = !enabled      ? ControlLook::kDisabledText
                     : highlighted ? ControlLook::kSelectedText
                                   : ControlLook::kText;
    if (highlighted && enabled) {
        SetHighColor(ControlLook::kSelection);
        FillRect(r);
    }
    float y = ControlLook::Baseline(this, r);
    if (item->IsMarked()) {
        // The mark is at most 10 high and shrinks with low rows. In a row from y 2 to 22 it runs
        // from 7 to 17.
        float s = std::min(10.0f, r.Height() - 6);
        float top = std::floor((r.top + r.bottom - s) / 2);
        ControlLook::CheckMark(this, BRect(r.left + 5, top, r.left + 5 + s, top + s), text);
    }
    SetHighColor(text);
    DrawString(item->Label(), BPoint(r.left + kMarkColumn, y));
    std::string sc = item->ShortcutText();
    // Shortcuts end at this edge, right aligned and clear of the arrow if the item has a submenu.
    float right = r.right - 6 - (item->Submenu() ? kSubmenuArrow : 0);
    if (!sc.empty()) {
        // Shortcuts are drawn paler than the label, except on the selection background, where they
        // keep the label's colour.
        SetHighColor(highlighted && enabled ? text : ControlLook::Tint(text, 0.3f));
        DrawString(sc.c_str(), BPoint(right - StringWidth(sc.c_str()), y));
    }
    if (item->Submenu()) {
        BRect arrow(r.right - kSubmenuArrow, r.top + 2, r.right - 2, r.bottom - 2);
        ControlLook::Arrow(this, arrow, 1, text);
    }
}

void BMenu::Draw(BRect) {
    std::lock_guard<std::mutex> lock(fItemsLock);
    if (!fLaidOut) LayoutItems();
    BRect b = Bounds();
    ControlLook::RaisedBevel(this, b, ControlLook::kPanel);
    int32 high = fHighlight.load();
    for (size_t i = 0; i < fItems.size(); i++)
        DrawItem(fItems[i], int32(i) == high);
}

// A menu on screen hands the user's input to its bar, which tracks the whole tree.
static void Forward(BMenu* menu, const BMessenger& bar, uint32 what, BPoint where) {
    BMessage m(BPrivate::kMenuMouse);
    m.AddInt32("what", int32(what));
    // Screen coordinates, because the bar cannot interpret a point relative to this menu's view.
    m.AddPoint("screen", menu->ConvertToScreen(where));
    uint32 buttons = 0;
    // The buttons come from the event the window is handling now; without a window or current
    // message they count as 0.
    if (BMessage* current = menu->Window() ? menu->Window()->CurrentMessage() : nullptr)
        buttons = uint32(current->GetInt32("buttons", 0));
    m.AddInt32("buttons", int32(buttons));
    bar.SendMessage(&m);
}

BMessenger BMenu::BarMessenger() {
    // Returns a copy made under the lock, so callers send without holding it.
    std::lock_guard<std::mutex> guard(fShownLock);
    return fBar;
}

void BMenu::MouseDown(BPoint where) {
    Forward(this, BarMessenger(), B_MOUSE_DOWN, where);
}
void BMenu::MouseUp(BPoint where) {
    Forward(this, BarMessenger(), B_MOUSE_UP, where);
}
void BMenu::MouseMoved(BPoint where, uint32, const BMessage*) {
    Forward(this, BarMessenger(), B_MOUSE_MOVED, where);
}

// A key that reaches a pop-up goes to the bar's window as if typed there: its shortcuts
// work, and the bar, which has that window's keyboard while menus are open, gets the rest.
void BMenu::KeyDown(const char* bytes, int32 numBytes) {
    BMessage* current = Window() ? Window()->CurrentMessage() : nullptr;
    BMessage key(B_KEY_DOWN);
    // The original event is copied whole, which keeps fields such as the modifiers; otherwise just
    // the bytes are passed on, cut to numBytes because they need not end in a zero.
    if (current && current->what == B_KEY_DOWN)
        key = *current;
    else
        key.AddString("bytes", std::string(bytes, size_t(std::max<int32>(0, numBytes))).c_str());
    BMessenger barWindow;
    {
        // The lock covers the copy alone and is released before the message is sent.
        std::lock_guard<std::mutex> guard(fShownLock);
        barWindow = fBarWindow;
    }
    barWindow.SendMessage(&key);
}

void BMenu::MessageReceived(BMessage* message) {
    // The receiving end of PostRedraw: here the window's own thread runs, so Invalidate can be
    // called directly.
    if (message->what == BPrivate::kMenuRedraw) {
        Invalidate();
        return;
    }
    BView::MessageReceived(message);
}
