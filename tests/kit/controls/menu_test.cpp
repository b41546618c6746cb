// The menu bar of a window on the headless display, built like the main window's: titles
// opened by a click, items chosen by a click, a drag across the bar, a submenu, Escape and
// a click elsewhere, Ctrl+key shortcuts, and marks set from another thread.
#include <cmath>
#include <thread>

#include "app/AppDefs.h"
#include "controls_fixture.h"
#include "interface/Menu.h"
#include "interface/MenuBar.h"
#include "interface/MenuItem.h"

namespace {

// Records the clicks that reach the view under the menus.
class ClickView : public BView {
public:
    explicit ClickView(BRect frame) : BView(frame, "below", B_FOLLOW_ALL, B_WILL_DRAW) {}
    void MouseDown(BPoint) override { presses++; }
    int presses = 0;
};

class MenuTest : public ControlsTest {
protected:
    void SetUp() override {
        app = new Recorder();
        w = MakePanel(BRect(170, 100, 749, 549), "Poudrelle");
        below = new ClickView(BRect(0, 30, 579, 449));
        w->panel->AddChild(below);
        bar = new BMenuBar(BRect(0, 0, 610, 20), "Menu", B_FOLLOW_LEFT_RIGHT | B_FOLLOW_TOP,
                           B_ITEMS_IN_ROW, true);

        auto* pattern = new BMenu("Pattern");
        pattern->AddItem(new BMenuItem("New pattern", new BMessage('NEWP')));
        pattern->AddSeparatorItem();
        pattern->AddItem(new BMenuItem("Open...", new BMessage('LOAP')));
        pattern->AddItem(new BMenuItem("Save...", new BMessage('SAVP')));
        pattern->AddSeparatorItem();
        pattern->AddItem(new BMenuItem("Quit", new BMessage(B_QUIT_REQUESTED)));
        pattern->FindItem("New pattern")->SetShortcut('n', 0);
        pattern->FindItem("Save...")->SetShortcut('s', 0);
        bar->AddItem(pattern);

        auto* samples = new BMenu("Samples");
        auto* formats = new BMenu("Save rendered sample");
        for (int32 i = 0; i < 2; i++) {
            auto* m = new BMessage('SAVW');
            m->AddInt32("id", i);
            formats->AddItem(new BMenuItem(i == 0 ? "WAV..." : "AIFF...", m));
        }
        samples->AddItem(new BMenuItem("Open source sample...", new BMessage('LOAW')));
        samples->AddSeparatorItem();
        samples->AddItem(formats);
        samples->AddSeparatorItem();
        samples->AddItem(new BMenuItem("Render !", new BMessage('SYNT')));
        samples->FindItem("Render !")->SetShortcut('g', 0);
        bar->AddItem(samples);

        auto* windows = new BMenu("Windows");
        tools = new BMenuItem("Tools", new BMessage('PCHG'));
        windows->AddItem(tools);
        windows->AddItem(new BMenuItem("Properties", new BMessage('ACHG')));
        tools->SetMarked(true);
        bar->AddItem(windows);

        for (int32 i = 0; i < bar->CountItems(); i++)
            bar->ItemAt(i)->Submenu()->SetTargetForItems(app);
        w->AddChild(bar);
        ShowAndWait(w);
    }
    void TearDown() override {
        ControlsTest::TearDown();
        app->Lock();
        app->Quit();
    }

    // The centre of a title of the bar, or of an item of the menu open at a level.
    BPoint TitleCenter(int32 index) {
        return Locked<BPoint>(w, [&] {
            BRect f = bar->ItemAt(index)->Frame();
            return BPoint((f.left + f.right) / 2, (f.top + f.bottom) / 2);
        });
    }
    BWindow* Popup(int32 level) {
        return Locked<BWindow*>(w, [&] { return bar->OpenWindowAt(level); });
    }
    BPoint ItemCenter(int32 level, const char* label) {
        return Locked<BPoint>(w, [&] {
            BMenu* menu = bar->OpenMenuAt(level);
            BRect f = menu->ItemAt(menu->IndexOf(menu->FindItem(label)))->Frame();
            return BPoint((f.left + f.right) / 2, (f.top + f.bottom) / 2);
        });
    }
    // A point of the popup at a level in the window's coordinates, for drags that start
    // on the bar and go on over the menus.
    BPoint InWindow(int32 level, BPoint p) {
        BRect popup = display->FrameOf(Popup(level)), win = display->FrameOf(w);
        return p + popup.LeftTop() - win.LeftTop();
    }
    // The item of the menu open at a level under the centre of the item with that label.
    int32 IndexAtPoint(int32 level, const char* label) {
        BMenu* menu = bar->OpenMenuAt(level);
        BRect f = menu->FindItem(label)->Frame();
        return menu->IndexAt(BPoint((f.left + f.right) / 2, (f.top + f.bottom) / 2));
    }
    int32 OpenMenus() {
        return Locked<int32>(w, [&] { return bar->CountOpenMenus(); });
    }

    Recorder* app;
    PanelWindow* w;
    ClickView* below;
    BMenuBar* bar;
    BMenuItem* tools;
};

} // namespace

TEST_F(MenuTest, BarFitsItsWindowAndLaysTitlesInARow) {
    BRect frame = Locked<BRect>(w, [&] { return bar->Frame(); });
    EXPECT_EQ(frame.left, 0);
    EXPECT_GE(frame.Width(), 579);
    EXPECT_EQ(frame.Height(), 20) << "the main window lays its views out under a bar this high";
    BPoint a = TitleCenter(0), b = TitleCenter(1), c = TitleCenter(2);
    EXPECT_LT(a.x, b.x);
    EXPECT_LT(b.x, c.x);
    EXPECT_EQ(a.y, b.y);
}

TEST_F(MenuTest, ClickOpensAMenuAndAClickOnAnItemSendsItsMessageToTheApplication) {
    display->Click(w, TitleCenter(0));
    Idle();
    ASSERT_EQ(OpenMenus(), 2) << "the bar and the Pattern menu";
    BWindow* popup = Popup(1);
    ASSERT_TRUE(popup);
    EXPECT_TRUE(display->IsShown(popup));
    BRect title = Locked<BRect>(w, [&] { return bar->ConvertToScreen(bar->ItemAt(0)->Frame()); });
    BRect shown = display->FrameOf(popup);
    EXPECT_EQ(shown.left, title.left) << "the menu opens under its title";
    EXPECT_GT(shown.top, title.bottom);
    Screenshot(popup, "menu-open");
    Screenshot(w, "menu-bar");

    // Separators and the space around the items choose nothing.
    BPoint separator = Locked<BPoint>(w, [&] {
        BRect f = bar->OpenMenuAt(1)->ItemAt(1)->Frame();
        return BPoint((f.left + f.right) / 2, (f.top + f.bottom) / 2);
    });
    display->Click(popup, separator);
    Idle();
    EXPECT_EQ(OpenMenus(), 2);
    EXPECT_TRUE(app->Codes().empty());

    display->Click(popup, ItemCenter(1, "Save..."));
    Idle();
    EXPECT_EQ(OpenMenus(), 0);
    EXPECT_EQ(display->ShownWindow("menu"), nullptr) << "the pop-up is gone";
    ASSERT_EQ(app->Codes(), std::vector<uint32>{'SAVP'});
    EXPECT_TRUE(w->Got().empty()) << "not to the window";
    EXPECT_EQ(below->presses, 0);
}

TEST_F(MenuTest, DragAcrossTheBarSwitchesMenusAndASubmenuOpensBesideItsItem) {
    BPoint first = TitleCenter(0), second = TitleCenter(1);
    display->Press(w, first);
    display->Move(w, BPoint(first.x + 5, first.y), 1);
    display->Move(w, second, 1);
    Idle();
    ASSERT_EQ(OpenMenus(), 2);
    EXPECT_EQ(Locked<BMenu*>(w, [&] { return bar->OpenMenuAt(1); })->Name(),
              std::string("Samples"));

    BPoint sub = InWindow(1, ItemCenter(1, "Save rendered sample"));
    display->Move(w, BPoint(second.x, sub.y), 1);
    display->Move(w, sub, 1);
    Idle();
    ASSERT_EQ(OpenMenus(), 3);
    BRect samples = display->FrameOf(Popup(1)), formats = display->FrameOf(Popup(2));
    EXPECT_GT(formats.left, samples.right - 1) << "beside its menu";
    EXPECT_LE(std::fabs(formats.top -
                        (samples.top +
                         Locked<float>(w,
                                       [&] {
                                           BMenu* m = bar->OpenMenuAt(1);
                                           return m->FindItem("Save rendered sample")->Frame().top;
                                       }))),
              3)
        << "level with its item";
    Screenshot(Popup(2), "submenu-open");
    Screenshot({w, Popup(1), Popup(2)}, "menus-open-in-window");
    // Right enters the submenu the pointer opened; Left leaves it again.
    Key(w, B_RIGHT_ARROW);
    Idle();
    EXPECT_EQ(Locked<int32>(w, [&] { return bar->OpenMenuAt(2)->Highlighted(); }), 0);
    Key(w, B_LEFT_ARROW);
    Idle();
    EXPECT_EQ(OpenMenus(), 2);
    display->Move(w, BPoint(second.x, sub.y), 1);
    display->Move(w, sub, 1);
    Idle();
    ASSERT_EQ(OpenMenus(), 3);

    BPoint aiff = InWindow(2, ItemCenter(2, "AIFF..."));
    display->Move(w, BPoint(aiff.x, sub.y), 1);
    display->Move(w, aiff, 1);
    display->Release(w, aiff);
    Idle();
    EXPECT_EQ(OpenMenus(), 0);
    std::vector<BMessage> got = app->Got();
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].what, uint32('SAVW'));
    EXPECT_EQ(got[0].GetInt32("id", -1), 1);
}

TEST_F(MenuTest, EscapeOrAClickElsewhereClosesAndSendsNothing) {
    display->Click(w, TitleCenter(2));
    Idle();
    ASSERT_EQ(OpenMenus(), 2);
    Key(w, B_ESCAPE);
    Idle();
    EXPECT_EQ(OpenMenus(), 0);

    display->Click(w, TitleCenter(2));
    Idle();
    ASSERT_EQ(OpenMenus(), 2);
    display->Click(w, BPoint(300, 300));
    Idle();
    EXPECT_EQ(OpenMenus(), 0);
    EXPECT_EQ(below->presses, 0) << "the click that closes the menus goes no further";
    display->Click(w, BPoint(300, 300));
    Idle();
    EXPECT_EQ(below->presses, 1);

    // A click on the open menu's title closes it too.
    display->Click(w, TitleCenter(2));
    display->Click(w, TitleCenter(2));
    Idle();
    EXPECT_EQ(OpenMenus(), 0);
    EXPECT_TRUE(app->Codes().empty());
}

TEST_F(MenuTest, KeysMoveThroughAnOpenMenuAndReturnChooses) {
    display->Click(w, TitleCenter(0));
    Idle();
    Key(w, B_DOWN_ARROW);  // "New pattern"
    Key(w, B_DOWN_ARROW);  // past the separator to "Open..."
    Key(w, B_RIGHT_ARROW); // the Samples menu, its first item
    Idle();
    // Keys the display gives the pop-up (the pointer over it) go to the bar all the same.
    Key(Popup(1), B_RETURN);
    Idle();
    EXPECT_EQ(app->Codes(), std::vector<uint32>{'LOAW'});
    EXPECT_EQ(OpenMenus(), 0);

    display->Click(w, TitleCenter(0));
    Idle();
    display->Key(Popup(1), "s", B_COMMAND_KEY);
    Idle();
    EXPECT_EQ(app->Codes(), (std::vector<uint32>{'LOAW', 'SAVP'}))
        << "a shortcut while a menu is open";
    EXPECT_EQ(OpenMenus(), 0);

    // F10 opens the first menu with its first item lit; F10 again closes it.
    display->FunctionKey(w, B_F10_KEY);
    Idle();
    EXPECT_EQ(OpenMenus(), 2) << "the bar and the Pattern menu";
    display->FunctionKey(w, B_F10_KEY);
    Idle();
    EXPECT_EQ(OpenMenus(), 0);
    display->FunctionKey(w, B_F10_KEY);
    Idle();
    Key(w, B_RETURN);
    Idle();
    EXPECT_EQ(app->Codes(), (std::vector<uint32>{'LOAW', 'SAVP', 'NEWP'}));
    EXPECT_EQ(OpenMenus(), 0);
}

// A pointer resting over an open menu does not take back the item the keys chose: a motion
// event that does not move it (a window appearing under it, say) changes nothing.
TEST_F(MenuTest, KeysWinOverAPointerThatDoesNotMove) {
    display->FunctionKey(w, B_F10_KEY);
    Idle();
    BPoint open = ItemCenter(1, "Open...");
    display->Move(Popup(1), open);
    Idle();
    int32 save = Locked<int32>(w, [&] {
        BMenu* menu = bar->OpenMenuAt(1);
        return menu->IndexOf(menu->FindItem("Save..."));
    });
    Key(w, B_DOWN_ARROW);
    Idle();
    display->Move(Popup(1), open);
    Idle();
    EXPECT_EQ(Locked<int32>(w, [&] { return bar->OpenMenuAt(1)->Highlighted(); }), save);
    Key(w, B_RETURN);
    Idle();
    EXPECT_EQ(app->Codes(), std::vector<uint32>{'SAVP'});
}

// F10 opens the menu bar the window has now: none once it is removed, the next one added.
TEST_F(MenuTest, F10OpensTheMenuBarInTheWindow) {
    Locked<bool>(w, [&] { return bar->RemoveSelf(); });
    display->FunctionKey(w, B_F10_KEY);
    Idle();
    EXPECT_EQ(OpenMenus(), 0);
    Locked<bool>(w, [&] {
        w->AddChild(bar);
        return true;
    });
    display->FunctionKey(w, B_F10_KEY);
    Idle();
    EXPECT_EQ(OpenMenus(), 2) << "the bar and the Pattern menu";
    display->FunctionKey(w, B_F10_KEY);
    Idle();
}

TEST_F(MenuTest, CtrlKeyShortcutSendsTheItemsMessage) {
    EXPECT_EQ(Locked<std::string>(w, [&] { return bar->FindItem("Save...")->ShortcutText(); }),
              "Ctrl+S");
    display->Key(w, "s", B_COMMAND_KEY);
    display->Key(w, "G", B_COMMAND_KEY);               // Caps Lock on
    display->Key(w, "s");                              // without Ctrl: nothing
    display->Key(w, "s", B_COMMAND_KEY | B_SHIFT_KEY); // another shortcut: nothing
    Idle();
    EXPECT_EQ(app->Codes(), (std::vector<uint32>{'SAVP', 'SYNT'}));

    // A disabled item's shortcut does nothing; a changed shortcut works at once.
    Locked(w, [&] {
        bar->FindItem("Save...")->SetEnabled(false);
        bar->FindItem("Open...")->SetShortcut('o', 0);
    });
    display->Key(w, "s", B_COMMAND_KEY);
    display->Key(w, "o", B_COMMAND_KEY);
    Idle();
    EXPECT_EQ(app->Codes(), (std::vector<uint32>{'SAVP', 'SYNT', 'LOAP'}));
}

TEST_F(MenuTest, MarksToggleFromAnotherThreadAndShowAsCheckMarks) {
    display->Click(w, TitleCenter(2));
    Idle();
    BWindow* popup = Popup(1);
    ASSERT_TRUE(popup);
    // Dark pixels in the mark column of an item's row.
    auto markPixels = [&](const char* label) {
        BPoint c = ItemCenter(1, label);
        int dark = 0;
        for (int x = 4; x < 18; x++)
            for (int y = int(c.y) - 6; y <= int(c.y) + 6; y++)
                dark += Pixel(popup, x, y).red < 100;
        return dark;
    };
    EXPECT_GT(markPixels("Tools"), 5);
    EXPECT_EQ(markPixels("Properties"), 0);

    // The application's thread changes the marks without the window's lock.
    std::thread other([&] {
        tools->SetMarked(false);
        for (int i = 0; i < 50; i++)
            tools->SetMarked(i % 2 == 0);
        tools->SetMarked(false);
    });
    other.join();
    Idle();
    EXPECT_FALSE(tools->IsMarked());
    EXPECT_EQ(markPixels("Tools"), 0) << "the open menu shows the new mark";
    display->Click(popup, ItemCenter(1, "Tools"));
    Idle();
    EXPECT_EQ(app->Codes(), std::vector<uint32>{'PCHG'});
}

// The window's thread rewrites an item's label and state (as the end of a render rewrites
// Undo's) while the open menu's pop-up draws them on its own thread: the menu stays open,
// fits the new label and shows it.
TEST_F(MenuTest, LabelsChangedUnderAnOpenMenuShowInItWithoutARace) {
    const char* longLabel = "Tool palette, beside the main window";
    display->Click(w, TitleCenter(2));
    Idle();
    BWindow* popup = Popup(1);
    ASSERT_TRUE(popup);
    const float narrow = display->FrameOf(popup).Width();
    for (int i = 0; i < 300; i++) {
        Locked(w, [&] {
            tools->SetLabel(i % 2 ? "Tools" : longLabel);
            tools->SetEnabled(i % 3 != 0);
        });
        if (i % 50 == 0) std::this_thread::yield();
    }
    Locked(w, [&] {
        tools->SetLabel(longLabel);
        tools->SetEnabled(true);
    });
    Idle();
    ASSERT_EQ(OpenMenus(), 2) << "the menu stays open";
    EXPECT_EQ(Popup(1), popup);
    EXPECT_GT(display->FrameOf(popup).Width(), narrow) << "widened to the longer label";
    EXPECT_EQ(Locked<BMenuItem*>(
                  w, [&] { return bar->OpenMenuAt(1)->ItemAt(IndexAtPoint(1, longLabel)); }),
              tools);
    display->Click(popup, ItemCenter(1, longLabel));
    Idle();
    EXPECT_EQ(app->Codes(), std::vector<uint32>{'PCHG'});
}

// Items added to an open menu close it; it opens again laid out anew.
TEST_F(MenuTest, ItemsAddedUnderAnOpenMenuCloseIt) {
    display->Click(w, TitleCenter(2));
    Idle();
    Locked(w, [&] { tools->Menu()->AddItem(new BMenuItem("Mixer", new BMessage('MIXR'))); });
    Idle();
    EXPECT_EQ(OpenMenus(), 0);
    display->Click(w, TitleCenter(2));
    Idle();
    EXPECT_NE(Locked<int32>(w, [&] { return IndexAtPoint(1, "Mixer"); }), -1);
}

TEST_F(MenuTest, AWindowQuitWithAMenuOpenTakesItsPopUpsWithIt) {
    display->Click(w, TitleCenter(1));
    Idle();
    BPoint sub = ItemCenter(1, "Save rendered sample");
    display->Move(Popup(1), sub);
    Idle();
    ASSERT_EQ(OpenMenus(), 3);
    windows.clear(); // quit here rather than by the fixture
    w->Lock();
    w->Quit();
    Idle();
    EXPECT_EQ(display->ShownWindow("menu"), nullptr);
    EXPECT_TRUE(app->Codes().empty());
}
