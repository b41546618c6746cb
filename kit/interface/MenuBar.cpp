#include "interface/MenuBar.h"

#include <algorithm>
#include <cctype>
#include <cmath>

#include "app/AppDefs.h"
#include "app/Message.h"
#include "app/MessageRunner.h"
#include "interface/ControlLook.h"
#include "interface/MenuCatcher.h"
#include "interface/MenuItem.h"
#include "interface/MenuWindow.h"
#include "interface/Screen.h"
#include "interface/Window.h"

using BPrivate::ControlLook;

namespace {
constexpr float kTitlePadding = 8;
constexpr uint32 kCheckActive = '_MNA';

// Compares addresses and never reads through view, so it can be asked about a view that may be
// gone.
bool InTree(const BView* root, const BView* view) {
    if (root == view) return true;
    for (int32 i = 0; i < root->CountChildren(); i++)
        if (InTree(root->ChildAt(i), view)) return true;
    return false;
}

// Null counts as not selectable, so the result of a lookup can be passed in unchecked.
bool Selectable(const BMenuItem* item) {
    return item && !item->IsSeparator() && item->IsEnabled();
}
} // namespace

BMenuBar::BMenuBar(BRect frame, const char* name, uint32 resizingMode, menu_layout layout,
                   bool resizeToFit)
    : BMenu(name, layout), fResizeToFit(resizeToFit) {
    MoveTo(frame.LeftTop());
    ResizeTo(frame.Width(), frame.Height());
    SetResizingMode(resizingMode);
}

BMenuBar::~BMenuBar() = default;

void BMenuBar::AttachedToWindow() {
    // The first bar in a window takes the key role; a later one leaves it where it is.
    if (BWindow* window = Window(); window && !window->KeyMenuBar()) window->SetKeyMenuBar(this);
    {
        std::lock_guard<std::mutex> lock(fShownLock);
        fShownIn = BMessenger(this);
    }
    if (fResizeToFit) {
        float w, h;
        GetPreferredSize(&w, &h);
        // Stretches the bar to the window's right edge but never narrows it: at left 10 in a
        // window 400 wide it becomes 390, unless it was wider already.
        ResizeTo(std::max(Frame().Width(), Window()->Bounds().Width() - Frame().left), h);
    }
    for (BMenuItem* item : fItems)
        RegisterTree(item);
}

void BMenuBar::DetachedFromWindow() {
    if (BWindow* window = Window(); window && window->KeyMenuBar() == this)
        window->SetKeyMenuBar(nullptr);
    // The window may be going away and walking its views: close the pop-ups, but leave the
    // catcher in the window's tree, hidden, for the window to delete.
    CloseFrom(1);
    // Entry 0 is dropped by hand, because CloseFrom(0) would also delete the catcher and might
    // activate the window.
    fOpen.clear();
    fActivationCheck.reset();
    fHighlight.store(-1);
    fWasActive = false;
    fPreviousFocus = nullptr;
    if (fCatcher) {
        static_cast<BPrivate::MenuCatcher*>(fCatcher)->Orphan();
        fCatcher = nullptr;
    }
    std::lock_guard<std::mutex> lock(fShownLock);
    fShownIn = BMessenger();
}

void BMenuBar::LayoutItems() {
    float x = 2;
    float bottom = Bounds().Height();
    for (BMenuItem* item : fItems) {
        // A label 30.2 wide gives 31 + 16 = 47. As the first item it spans 2 to 48, both edges
        // included, and the next one starts at 49.
        float w =
            item->IsSeparator() ? 6 : std::ceil(StringWidth(item->Label())) + 2 * kTitlePadding;
        item->fFrame = BRect(x, 1, x + w - 1, bottom - 2);
        x += w;
    }
    fLaidOut = true;
}

void BMenuBar::GetPreferredSize(float* width, float* height) {
    // Only the horizontal result matters here. The frames get the bar's present height, and Draw
    // lays them out again after any resize.
    LayoutItems();
    if (width) *width = fItems.empty() ? 20 : fItems.back()->fFrame.right + 2;
    if (height) *height = ControlLook::LineHeight(this) + 5;
}

void BMenuBar::Draw(BRect) {
    LayoutItems();
    BRect b = Bounds();
    rgb_color base = ControlLook::kPanel;
    SetHighColor(base);
    FillRect(b);
    BeginLineArray(3);
    AddLine(b.LeftTop(), b.RightTop(), ControlLook::Tint(base, 0.8f));
    AddLine(b.LeftBottom(), b.RightBottom(), ControlLook::Tint(base, -0.55f));
    AddLine(b.LeftBottom() - BPoint(0, 1), b.RightBottom() - BPoint(0, 1),
            ControlLook::Tint(base, -0.25f));
    EndLineArray();
    int32 high = Highlighted();
    for (size_t i = 0; i < fItems.size(); i++) {
        BMenuItem* item = fItems[i];
        if (item->IsSeparator()) continue;
        bool lit = int32(i) == high && item->IsEnabled();
        if (lit) {
            SetHighColor(ControlLook::kSelection);
            FillRect(item->fFrame);
        }
        SetHighColor(!item->IsEnabled() ? ControlLook::kDisabledText
                     : lit              ? ControlLook::kSelectedText
                                        : ControlLook::kText);
        DrawString(item->Label(),
                   BPoint(item->fFrame.left + kTitlePadding, ControlLook::Baseline(this, b)));
    }
}

// Input on the bar itself (the press that opens, and the moves and release the window
// sends to the bar while that press lasts).
static uint32 ButtonsNow(BView* view) {
    // The buttons come from the message the window is handling; outside one they read as 0.
    BMessage* current = view->Window() ? view->Window()->CurrentMessage() : nullptr;
    return current ? uint32(current->GetInt32("buttons", 0)) : 0;
}

void BMenuBar::MouseDown(BPoint where) {
    TrackMouse(B_MOUSE_DOWN, ConvertToScreen(where), ButtonsNow(this));
}
void BMenuBar::MouseUp(BPoint where) {
    TrackMouse(B_MOUSE_UP, ConvertToScreen(where), 0);
}
void BMenuBar::MouseMoved(BPoint where, uint32, const BMessage*) {
    TrackMouse(B_MOUSE_MOVED, ConvertToScreen(where), ButtonsNow(this));
}

void BMenuBar::KeyDown(const char* bytes, int32 numBytes) {
    if (fOpen.empty()) return BMenu::KeyDown(bytes, numBytes);
    // The bytes are copied by count, which gives HandleKey a terminated string and turns a
    // negative count into an empty one.
    std::string key(bytes, size_t(std::max<int32>(0, numBytes)));
    HandleKey(key.c_str());
}

void BMenuBar::WindowActivated(bool active) {
    if (active || fOpen.empty() || !Looper()) return;
    // The pop-ups take no focus, but give the display a moment to say where it went.
    BMessage check(kCheckActive);
    // Sends one message after 100000 microseconds. A new runner replaces a waiting one, so the
    // delay starts over.
    fActivationCheck = std::make_unique<BMessageRunner>(BMessenger(this), &check, 100000, 1);
}

void BMenuBar::MessageReceived(BMessage* message) {
    switch (message->what) {
    case BPrivate::kMenuMouse: {
        BPoint screen;
        message->FindPoint("screen", &screen);
        TrackMouse(uint32(message->GetInt32("what", 0)), screen,
                   uint32(message->GetInt32("buttons", 0)));
        return;
    }
    case BPrivate::kMenuShortcut: {
        void* pointer = nullptr;
        message->FindPointer("item", &pointer);
        auto* item = static_cast<BMenuItem*>(pointer);
        // The item is judged when the key arrives, so one disabled after its shortcut was
        // registered does nothing.
        if (Contains(item) && Selectable(item) && !item->Submenu()) Choose(item);
        return;
    }
    case kCheckActive: {
        fActivationCheck.reset();
        bool popupActive = false;
        // Starts at 1 because entry 0 has no window. The menus stay if a pop-up or the bar's own
        // window is active.
        for (size_t i = 1; i < fOpen.size(); i++)
            popupActive |= static_cast<BPrivate::MenuWindow*>(fOpen[i].window)->IsPopupActive();
        if (!popupActive && Window() && !Window()->IsActive()) CloseMenus();
        return;
    }
    default:
        BMenu::MessageReceived(message);
    }
}

BMenu* BMenuBar::OpenMenuAt(int32 level) const {
    return level >= 0 && level < CountOpenMenus() ? fOpen[size_t(level)].menu : nullptr;
}

BWindow* BMenuBar::OpenWindowAt(int32 level) const {
    return level >= 0 && level < CountOpenMenus() ? fOpen[size_t(level)].window : nullptr;
}

int32 BMenuBar::TitleAt(BPoint screen) const {
    if (!Window()) return -1;
    BPoint p = ConvertFromScreen(screen);
    if (!Bounds().Contains(p)) return -1;
    int32 index = IndexAt(p);
    // A separator or disabled title also gives -1, so with menus open a press on it closes them
    // like a press outside.
    return Selectable(ItemAt(index)) ? index : -1;
}

bool BMenuBar::MenuAt(BPoint screen, int32* level, int32* index) const {
    // Deepest first, so the submenu wins where pop-ups overlap. With three entries this visits 2
    // and 1, never the bar at 0, and an empty stack ends at once.
    for (size_t k = fOpen.size(); k-- > 1;) {
        const Level& l = fOpen[k];
        if (!l.screen.Contains(screen)) continue;
        *level = int32(k);
        *index = l.menu->IndexAt(screen - l.screen.LeftTop());
        return true;
    }
    return false;
}

// States: see the header. fOpenedByPress and fVisitedMenu tell a click (press and release
// on the title: the menu stays open) from a drag (press, move into the menu, release on an
// item or elsewhere: chosen or closed).
void BMenuBar::TrackMouse(uint32 what, BPoint screen, uint32 buttons) {
    (void)buttons;
    int32 title = TitleAt(screen);
    int32 level = -1, index = -1;
    bool inMenu = MenuAt(screen, &level, &index);
    // Moves are left out here because they are first compared with the old position below.
    if (what != B_MOUSE_MOVED) fLastPointer = screen;
    switch (what) {
    case B_MOUSE_DOWN:
        if (title >= 0) {
            // Must come before OpenTitle, which would close this title's menu and open it again.
            if (!fOpen.empty() && title == Highlighted()) {
                CloseMenus();
                return;
            }
            OpenTitle(title);
            fOpenedByPress = true;
            fVisitedMenu = false;
        } else if (fOpen.empty()) {
            return;
        } else if (inMenu) {
            // This press did not open the menu, so dragging out of the pop-up and letting go
            // leaves the menus open.
            fOpenedByPress = false;
            Highlight(level, index);
        } else {
            CloseMenus();
        }
        return;
    case B_MOUSE_MOVED:
        if (fOpen.empty()) return;
        // A motion that does not move the pointer (a menu appearing under it) leaves the
        // item the keys chose alone.
        if (screen == fLastPointer) return;
        fLastPointer = screen;
        // Buttons are not looked at, so after a click the titles also switch as the pointer passes
        // over them. The title already lit is skipped, which keeps its pop-up from being rebuilt.
        if (title >= 0 && title != Highlighted()) {
            OpenTitle(title);
        } else if (inMenu) {
            fVisitedMenu = true;
            Highlight(level, index);
        }
        return;
    case B_MOUSE_UP: {
        if (fOpen.empty()) return;
        // Read and cleared before any branch, so that each release ends its gesture whichever way
        // it returns.
        bool opened = fOpenedByPress, visited = fVisitedMenu;
        fOpenedByPress = fVisitedMenu = false;
        if (inMenu) {
            BMenuItem* item = fOpen[size_t(level)].menu->ItemAt(index);
            // A release on a separator, a disabled item or an item with a submenu leaves
            // everything open.
            if (Selectable(item) && !item->Submenu()) Choose(item);
            return;
        }
        if (title >= 0) {
            // TitleAt has already checked that this item exists and is enabled.
            BMenuItem* item = ItemAt(title);
            if (!item->Submenu()) Choose(item); // a command right on the bar
            return;
        }
        // Press a title, move through its menu and release on the desktop: closed. Release there
        // without having entered a menu: still open.
        if (opened && visited) CloseMenus(); // dragged out of the menus and let go
        return;
    }
    }
}

void BMenuBar::HandleKey(const char* bytes) {
    if (fOpen.empty() || !bytes || !bytes[0]) return;
    int32 deepest = int32(fOpen.size()) - 1;
    int32 count = CountItems();
    auto stepTitle = [&](int32 dir) {
        int32 t = Highlighted();
        for (int32 n = 0; n < count; n++) {
            // Adding count keeps the index from going negative: with 4 titles, left from 0 gives
            // (0 - 1 + 4) % 4 = 3. After count steps it is back at the start, so the loop ends
            // even if no title can be selected.
            t = (t + dir + count) % count;
            if (Selectable(ItemAt(t))) break;
        }
        OpenTitle(t);
        // A title without a submenu leaves only entry 0, with no item to light.
        if (fOpen.size() > 1) MoveHighlight(1, 1);
    };
    BMenu* menu = fOpen[size_t(deepest)].menu;
    BMenuItem* lit = deepest > 0 ? menu->ItemAt(menu->Highlighted()) : nullptr;
    switch (bytes[0]) {
    case B_ESCAPE:
        CloseMenus();
        break;
    case B_DOWN_ARROW:
        if (deepest > 0) MoveHighlight(deepest, 1);
        break;
    case B_UP_ARROW:
        if (deepest > 0) MoveHighlight(deepest, -1);
        break;
    case B_RIGHT_ARROW:
        // A submenu opened by the pointer starts with nothing lit, so Right enters it instead of
        // going to the next title.
        if (deepest > 1 && !lit) {
            MoveHighlight(deepest, 1); // into a submenu the pointer opened
        } else if (lit && lit->Submenu() && Selectable(lit)) {
            OpenSubmenu(deepest, menu->Highlighted());
            MoveHighlight(deepest + 1, 1);
        } else {
            stepTitle(1);
        }
        break;
    case B_LEFT_ARROW:
        // Closing a submenu leaves its parent's highlight alone, so the keys go on from the item
        // that opened it.
        if (deepest > 1)
            CloseFrom(size_t(deepest));
        else
            stepTitle(-1);
        break;
    case B_RETURN:
    case B_SPACE:
        if (lit && Selectable(lit)) {
            if (lit->Submenu()) {
                OpenSubmenu(deepest, menu->Highlighted());
                MoveHighlight(deepest + 1, 1);
            } else {
                Choose(lit);
            }
        }
        break;
    default:
        break;
    }
}

void BMenuBar::MoveHighlight(int32 level, int32 direction) {
    if (level <= 0 || level >= int32(fOpen.size())) return;
    BMenu* menu = fOpen[size_t(level)].menu;
    int32 count = menu->CountItems();
    int32 i = menu->Highlighted();
    // Starts just outside the list, so the first step lands on item 0 going down or on the last
    // item going up.
    if (i < 0) i = direction > 0 ? -1 : count;
    // At most one full round: a menu with nothing selectable keeps its highlight and its submenus.
    for (int32 n = 0; n < count; n++) {
        i += direction;
        if (i < 0) i = count - 1;
        if (i >= count) i = 0;
        if (Selectable(menu->ItemAt(i))) {
            // The deeper menus belong to the item being left, so they close before the highlight
            // moves.
            CloseFrom(size_t(level) + 1);
            menu->SetHighlight(i);
            return;
        }
    }
}

static BRect PlacePopup(BPoint wanted, float w, float h, float flipLeftTo) {
    BRect screen = BScreen().Frame();
    float x = wanted.x, y = wanted.y;
    // A submenu flips to the left of its parent: on a screen ending at 1919, a width of 200 wanted
    // at 1850 with the parent at 1700 goes to 1500. With flipLeftTo -1 it is only pushed back, to
    // 1719.
    if (x + w > screen.right) x = flipLeftTo >= 0 ? flipLeftTo - w : screen.right - w;
    if (y + h > screen.bottom) y = screen.bottom - h;
    // These limits come last, so a pop-up larger than the screen keeps its top left corner
    // visible.
    x = std::max(x, screen.left);
    y = std::max(y, screen.top);
    return BRect(x, y, x + w, y + h);
}

// Puts a menu in a pop-up window at frame and shows it as the deepest open level. The
// menu has the pop-up's keyboard, so keys that reach the pop-up go on to the bar.
void BMenuBar::ShowMenu(BMenu* menu, BRect frame) {
    menu->fHighlight.store(-1);
    auto* window = new BPrivate::MenuWindow(frame);
    window->Lock();
    menu->MoveTo(0, 0);
    menu->ResizeTo(frame.Width(), frame.Height());
    window->AddChild(menu);
    menu->MakeFocus(true);
    window->Unlock();
    {
        std::lock_guard<std::mutex> lock(menu->fShownLock);
        menu->fShownIn = BMessenger(menu);
        menu->fBar = BMessenger(this);
        menu->fBarWindow = BMessenger(Window());
    }
    fOpen.push_back({menu, window, frame});
    window->Show();
}

void BMenuBar::OpenTitle(int32 index) {
    if (!Window()) return;
    if (fOpen.empty()) {
        // Pushed once per session. CloseFrom(1) below keeps it, so switching titles reuses the
        // catcher and the saved focus.
        fOpen.push_back({this, nullptr, ConvertToScreen(Bounds())});
        ShowCatcher(true);
        // Noted before a pop-up is shown, since showing one may take the keyboard from this
        // window.
        fWasActive = Window()->IsActive();
    }
    CloseFrom(1);
    SetHighlight(index);
    BMenuItem* item = ItemAt(index);
    // A command right on the bar is only lit here; the release on it runs it.
    if (!item || !item->Submenu()) return;
    BMenu* menu = item->Submenu();
    float w, h;
    menu->GetPreferredSize(&w, &h);
    BRect title = ConvertToScreen(item->Frame());
    ShowMenu(menu, PlacePopup(BPoint(title.left, ConvertToScreen(Bounds()).bottom + 1), w, h, -1));
}

void BMenuBar::OpenSubmenu(int32 level, int32 index) {
    if (level < 1 || level >= int32(fOpen.size())) return;
    const Level parent = fOpen[size_t(level)];
    BMenuItem* item = parent.menu->ItemAt(index);
    if (!item || !item->Submenu()) return;
    // Already open for this item, so moving along the same row neither rebuilds the pop-up nor
    // closes menus below it.
    if (size_t(level) + 1 < fOpen.size() && fOpen[size_t(level) + 1].menu == item->Submenu())
        return;
    CloseFrom(size_t(level) + 1);
    BMenu* menu = item->Submenu();
    float w, h;
    menu->GetPreferredSize(&w, &h);
    // Item frames are in menu coordinates: a row at 40 in a pop-up at 100 is at 140 on screen, and
    // its submenu is wanted at 138.
    BRect row = item->Frame().OffsetByCopy(parent.screen.left, parent.screen.top);
    ShowMenu(menu,
             PlacePopup(BPoint(parent.screen.right + 1, row.top - 2), w, h, parent.screen.left));
}

void BMenuBar::CloseFrom(size_t level) {
    // Closes from the deepest up and stops at entry 0, which only the block for level 0 removes.
    while (fOpen.size() > std::max<size_t>(level, 1)) {
        Level l = fOpen.back();
        fOpen.pop_back();
        {
            // The links are cut before the pop-up is locked, and this lock is released first, so
            // the two are never held together here.
            std::lock_guard<std::mutex> lock(l.menu->fShownLock);
            l.menu->fShownIn = BMessenger();
            l.menu->fBar = BMessenger();
            l.menu->fBarWindow = BMessenger();
        }
        l.window->Lock();
        // The menu belongs to its item, so it must leave the window before Quit destroys the
        // window with the views still in it.
        l.window->RemoveChild(l.menu);
        // Quit needs the window locked and ends it, so no Unlock follows.
        l.window->Quit();
        l.menu->fHighlight.store(-1);
    }
    if (level == 0 && !fOpen.empty()) {
        fOpen.clear();
        fActivationCheck.reset();
        SetHighlight(-1);
        ShowCatcher(false);
        // Some displays hand the keyboard to a pop-up and drop it when the pop-up goes; give
        // it back to the window that had it.
        if (fWasActive && Window()) Window()->Activate();
        fWasActive = false;
    }
}

void BMenuBar::CloseMenus() {
    CloseFrom(0);
}

void BMenuBar::OpenFromKeyboard() {
    if (!fOpen.empty()) return CloseMenus(); // F10 again closes, like Escape
    for (int32 i = 0; i < CountItems(); i++) {
        // Disabled titles are passed over; if none can be selected, no session starts.
        if (!Selectable(ItemAt(i))) continue;
        OpenTitle(i);
        if (fOpen.size() > 1) MoveHighlight(1, 1);
        return;
    }
}

void BMenuBar::MenuChanged(BMenu* menu) {
    for (size_t level = 1; level < fOpen.size(); level++)
        if (fOpen[level].menu == menu) return CloseFrom(level == 1 ? 0 : level);
}

bool BMenuBar::RefitMenu(BMenu* menu) {
    for (size_t level = 1; level < fOpen.size(); level++) {
        Level& l = fOpen[level];
        if (l.menu != menu) continue;
        float w, h;
        menu->GetPreferredSize(&w, &h);
        if (w != l.screen.Width() || h != l.screen.Height()) {
            l.window->Lock();
            menu->ResizeTo(w, h);
            l.window->ResizeTo(w, h);
            l.window->Unlock();
            l.screen.right = l.screen.left + w;
            l.screen.bottom = l.screen.top + h;
        }
        menu->PostRedraw();
        return true;
    }
    return false;
}

void BMenuBar::Highlight(int32 level, int32 index) {
    if (level < 1 || level >= int32(fOpen.size())) return;
    BMenu* menu = fOpen[size_t(level)].menu;
    BMenuItem* item = menu->ItemAt(index);
    if (!Selectable(item)) {
        // Over a separator or a disabled item: nothing lit, deeper menus stay for now.
        if (size_t(level) + 1 == fOpen.size()) menu->SetHighlight(-1);
        return;
    }
    menu->SetHighlight(index);
    if (item->Submenu())
        OpenSubmenu(level, index);
    else
        CloseFrom(size_t(level) + 1);
}

void BMenuBar::Choose(BMenuItem* item) {
    // Closing first gives focus back before the message goes out. The item survives this, as menus
    // are taken out of their pop-ups and not deleted.
    CloseMenus();
    item->Invoke();
}

void BMenuBar::ShowCatcher(bool show) {
    BWindow* window = Window();
    if (!window) return;
    if (show && !fCatcher) {
        // Saved before the bar takes the focus, which it needs for keys to reach its KeyDown.
        fPreviousFocus = window->CurrentFocus();
        fCatcher = new BPrivate::MenuCatcher(window->Bounds(), this);
        window->AddChild(fCatcher);
        MakeFocus(true);
    } else if (!show && fCatcher) {
        window->RemoveChild(fCatcher);
        delete fCatcher;
        fCatcher = nullptr;
        // If the focus has moved elsewhere in the meantime, it is left there.
        if (window->CurrentFocus() == this) {
            MakeFocus(false);
            bool alive = false;
            // The old focus view may have been removed while the menus were open, so its address
            // is looked up in the window before it is used.
            for (int32 i = 0; i < window->CountChildren() && fPreviousFocus; i++)
                alive |= InTree(window->ChildAt(i), fPreviousFocus);
            if (alive) fPreviousFocus->MakeFocus(true);
        }
        fPreviousFocus = nullptr;
    }
}

void BMenuBar::RegisterShortcut(BMenuItem* item) {
    // The flag makes a second call harmless, so a tree can be registered again without doubling
    // its shortcuts.
    if (!Window() || !item->fShortcut || item->fShortcutRegistered) return;
    auto* message = new BMessage(BPrivate::kMenuShortcut);
    message->AddPointer("item", item);
    // 'S' and 's' register as the same key. The cast is needed because tolower is undefined for
    // negative char values.
    uint32 key = uint32(std::tolower(static_cast<unsigned char>(item->fShortcut)));
    Window()->AddShortcut(key, item->fModifiers, message, this);
    item->fShortcutRegistered = true;
}

void BMenuBar::UnregisterShortcut(BMenuItem* item) {
    if (!item->fShortcutRegistered) return;
    item->fShortcutRegistered = false;
    if (!Window()) return;
    // Works the key out from the item's present fields, so it must run before they change.
    uint32 key = uint32(std::tolower(static_cast<unsigned char>(item->fShortcut)));
    Window()->RemoveShortcut(key, item->fModifiers);
}

// Goes down through submenus that are not on screen, so their shortcuts work while the menus are
// closed.
void BMenuBar::RegisterTree(BMenuItem* item) {
    RegisterShortcut(item);
    if (BMenu* sub = item->Submenu())
        for (BMenuItem* child : sub->fItems)
            RegisterTree(child);
}

void BMenuBar::UnregisterTree(BMenuItem* item) {
    UnregisterShortcut(item);
    if (BMenu* sub = item->Submenu())
        for (BMenuItem* child : sub->fItems)
            UnregisterTree(child);
}

bool BMenuBar::Contains(const BMenuItem* item) const {
    // Climbs from the item's menu to the root. Null gives false, but any other pointer is read, so
    // the item must still exist.
    for (const BMenu* menu = item ? item->Menu() : nullptr; menu; menu = menu->Supermenu())
        if (menu == this) return true;
    return false;
}
