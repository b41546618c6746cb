// The tool palette in the running editor: its buttons' pictures and edges, and choosing a
// tool with the mouse.
#include <algorithm>

#include "interface/MenuBar.h"
#include "interface/MenuItem.h"
#include "interface/Painter.h"
#include "interface/StringView.h"
#include "synthesis/table.h"
#include "tests/ui/ui_fixture.h"
#include "ui/colors.h"
#include "ui/toolbarView.h"

namespace {

const BPoint kCorner[9] = {{4, 4},  {32, 4},  {56, 4},  {80, 4}, {104, 4},
                           {4, 32}, {28, 32}, {56, 32}, {80, 32}};
const rgb_color kFace = kFaceColor, kLight = make_color(224, 224, 224),
                kDark = make_color(64, 64, 64);

class PaletteWindow : public UiTest {
protected:
    paletteWin* W() { return UiTest::Palette(); }
    boutonView* Button(int n) {
        return Locked<boutonView*>(
            W(), [&] { return static_cast<boutonView*>(W()->ChildAt(0)->ChildAt(n)); });
    }
    std::vector<int> Pressed() {
        std::vector<int> down;
        for (int n = 0; n < 9; n++)
            if (Locked<bool>(W(), [&] { return Button(n)->IsInversed(); })) down.push_back(n);
        return down;
    }
    BPoint Centre(int n) { return kCorner[n] + BPoint(12, 12); }
    // What the screen shows of button n: its edges lit from the top left (raised) or from
    // the bottom right (pressed), and its picture at (3, 3) or (4, 4).
    void ExpectDrawn(int n, bool pressed) {
        SCOPED_TRACE(testing::Message() << "button " << n << (pressed ? " pressed" : " raised"));
        int x = int(kCorner[n].x), y = int(kCorner[n].y);
        rgb_color topLeft = pressed ? kDark : kLight, bottomRight = pressed ? kLight : kDark;
        // Corners (23, 0) and (0, 23) belong to the bottom and right edges, drawn last.
        for (int i : {0, 11, 22}) {
            EXPECT_COLOR(Pixel(W(), x + i, y), topLeft.red, topLeft.green, topLeft.blue);
            EXPECT_COLOR(Pixel(W(), x, y + i), topLeft.red, topLeft.green, topLeft.blue);
        }
        for (int i : {1, 11, 23}) {
            EXPECT_COLOR(Pixel(W(), x + i, y + 23), bottomRight.red, bottomRight.green,
                         bottomRight.blue);
            EXPECT_COLOR(Pixel(W(), x + 23, y + i), bottomRight.red, bottomRight.green,
                         bottomRight.blue);
        }
        EXPECT_COLOR(Pixel(W(), x + 12, y + 24), kFace);
        size_t size = 0;
        auto* data =
            static_cast<const uint8*>(BApplication::AppResources()->LoadResource('BBMP', n, &size));
        ASSERT_GE(size, boutonView::kResourceSize);
        int at = pressed ? 4 : 3, wrong = 0;
        for (int j = 0; j < 16; j++)
            for (int i = 0; i < 16; i++) {
                rgb_color want = BPrivate::color_for_index(data[146 + 16 * j + i]);
                wrong += !same_color(Pixel(W(), x + at + i, y + at + j), want);
            }
        EXPECT_EQ(wrong, 0) << "picture pixels that differ";
        // The face around the picture: the row and column it left when it moved.
        int free = pressed ? 3 : 19;
        EXPECT_COLOR(Pixel(W(), x + free, y + free), kFace);
    }
    void AddSelectedGrain() {
        table::Locker lock(app->GetMotif());
        app->GetMotif()->AddNode();
        grainNode* g = app->GetMotif()->Selection();
        g->destStart = 0.1f, g->srcStart = 0.1f, g->destEnd = 0.5f, g->srcEnd = 0.5f;
        g->volume = 1, g->pan = 0.5f;
    }
    bool HasSelection() {
        table::Locker lock(app->GetMotif());
        return app->GetMotif()->Selection() != nullptr;
    }
};

} // namespace

// Where the palette comes and how it behaves as a floating window: above the main window,
// and a click on it leaves the keyboard where it was.
TEST_F(PaletteWindow, ThePaletteFloatsAboveTheMainWindowAndLeavesItTheKeyboard) {
    EXPECT_EQ(display->TitleOf(W()), "Tools");
    EXPECT_EQ(display->FrameOf(W()), BRect(20, 100, 151, 158));
    const std::vector<std::string> shown = display->ShownTitles();
    auto at = [&](const char* title) { return std::find(shown.begin(), shown.end(), title); };
    ASSERT_NE(at("Tools"), shown.end());
    EXPECT_GT(at("Tools"), at("Poudrelle"));
    ASSERT_TRUE(display->HasKeyboard(MainWindow()));
    display->Click(W(), BPoint(54, 44)); // between two buttons
    Idle();
    EXPECT_TRUE(display->HasKeyboard(MainWindow()));
    EXPECT_FALSE(display->HasKeyboard(W()));
}

TEST_F(PaletteWindow, AFreshPaletteShowsTheSelectToolPressed) {
    EXPECT_EQ(Pressed(), std::vector<int>{0});
    for (int n = 0; n < 9; n++)
        ExpectDrawn(n, n == 0);
    // The column right of the last button of each group keeps the face colour.
    for (int n : {0, 4, 6, 8})
        EXPECT_COLOR(Pixel(W(), int(kCorner[n].x) + 24, int(kCorner[n].y) + 12), kFace);
    EXPECT_TRUE(LooksAsRecorded(W(), "palette"));
}

TEST_F(PaletteWindow, TheToolChangesWhenTheButtonIsReleasedOverAButton) {
    struct Case {
        int activeBefore, pressOn;
        BPoint releaseAt; // window coordinates
        int activeAfter;
        bool keepsSelection;
    } cases[] = {
        {0, 5, Centre(5), 5, true},      // zoom in: the selection stays
        {0, 3, Centre(3), 3, false},     // spray drops it
        {0, 0, Centre(0), 0, true},      // the active button stays down
        {2, 2, Centre(2), 2, false},     // a drawing tool drops the selection again
        {0, 7, Centre(8), 8, true},      // the button under the release counts
        {0, 5, BPoint(54, 44), 0, true}, // released in a gap: nothing chosen
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << "tool " << c.activeBefore << ", pressed on " << c.pressOn);
        app->SetActiveTool(c.activeBefore);
        AddSelectedGrain();
        Idle();
        display->Press(W(), Centre(c.pressOn));
        display->Move(W(), c.releaseAt, 1);
        display->Release(W(), c.releaseAt);
        Idle();
        EXPECT_EQ(app->GetActiveTool(), c.activeAfter);
        EXPECT_EQ(HasSelection(), c.keepsSelection);
        EXPECT_EQ(Pressed(), std::vector<int>{c.activeAfter});
        for (int n = 0; n < 9; n++)
            if (n == c.activeBefore || n == c.activeAfter || n == c.pressOn)
                ExpectDrawn(n, n == c.activeAfter);
    }
}

TEST_F(PaletteWindow, APressAloneChangesNothing) {
    AddSelectedGrain();
    display->Press(W(), Centre(3));
    Idle();
    EXPECT_EQ(app->GetActiveTool(), 0);
    EXPECT_TRUE(HasSelection());
    EXPECT_EQ(Pressed(), std::vector<int>{0});
    ExpectDrawn(0, true);
    ExpectDrawn(3, false);
    display->Release(W(), Centre(3));
    Idle();
    EXPECT_EQ(app->GetActiveTool(), 3);
    ExpectDrawn(3, true);
}

TEST_F(PaletteWindow, ChoosingToolsFromCodeKeepsExactlyOneButtonDown) {
    // The palette is asked on its own thread: seen once it has done what it was asked.
    for (int tool : {4, 4, 8, 0, 6, 1}) {
        app->SetActiveTool(tool);
        Idle();
        EXPECT_EQ(Pressed(), std::vector<int>{tool});
    }
    // Even a button pressed from outside is raised by the next change.
    Locked(W(), [&] { Button(7)->SetInversed(true); });
    app->SetActiveTool(2);
    Idle();
    EXPECT_EQ(Pressed(), std::vector<int>{2});
    ExpectDrawn(7, false);
    ExpectDrawn(2, true);
}

// A button without a picture, in a window of its own.
TEST_F(PaletteWindow, AButtonWithoutItsPictureShowsItsFaceOnly) {
    auto* window = new BWindow(BRect(300, 300, 340, 340), "no picture", B_FLOATING_WINDOW, 0);
    window->Lock();
    window->AddChild(new boutonView(BPoint(5, 5), true, nullptr, 3));
    window->Unlock();
    window->Show();
    Idle();
    int wrong = 0;
    for (int y = 6; y <= 27; y++)
        for (int x = 6; x <= 27; x++)
            wrong += !same_color(Pixel(window, x, y), kFace);
    EXPECT_EQ(wrong, 0);
    EXPECT_COLOR(Pixel(window, 5, 5), 64, 64, 64);
    window->Lock();
    window->Quit();
}

TEST_F(PaletteWindow, TheStatusBarNamesTheToolUnderThePointer) {
    BView* bar = ViewOf(MainWindow(), "MyDearStatusbar");
    auto status = [&] {
        return Locked<std::string>(MainWindow(), [&] {
            return std::string(static_cast<BStringView*>(bar->FindView("Zone"))->Text());
        });
    };
    ASSERT_EQ(status(), "Ready");
    struct Step {
        BPoint where;
        const char* shown;
    } steps[] = {
        {Centre(2), "Line"},    {Centre(2) + BPoint(3, 0), "Line"},
        {Centre(3), "Spray"},   {BPoint(54, 44), "Ready"}, // a gap between the groups
        {Centre(5), "Zoom in"}, {Centre(6), "Zoom out"},
        {Centre(8), "Stop"},    {BPoint(2, 2), "Ready"}, // the palette's own margin
    };
    for (const Step& s : steps) {
        display->Move(W(), s.where);
        Idle();
        EXPECT_EQ(status(), s.shown) << s.where.x << ", " << s.where.y;
    }
    // A text written while the pointer is over a button stays when it leaves.
    display->Move(W(), Centre(0));
    Idle();
    EXPECT_EQ(status(), "Select");
    MainWindow()->Status("Granular synthesis...");
    display->Move(W(), BPoint(2, 2));
    Idle();
    EXPECT_EQ(status(), "Granular synthesis...");
}

// The "Windows" menu's two items: marked at start, each hides its window and shows it again.
TEST_F(PaletteWindow, WindowsMenuItemsToggleThePaletteAndTheProperties) {
    auto* bar = static_cast<BMenuBar*>(ViewOf(MainWindow(), "Menu"));
    ASSERT_NE(bar, nullptr);
    struct Case {
        const char* item;
        uint32 command;
        BWindow* window;
    } cases[] = {{"Tools", MSG_TOGGLE_PALETTE, W()},
                 {"Properties", MSG_TOGGLE_PROPERTIES, UiTest::Properties()}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.item);
        BMenuItem* item = Locked<BMenuItem*>(MainWindow(), [&] { return bar->FindItem(c.item); });
        ASSERT_NE(item, nullptr);
        EXPECT_TRUE(item->IsMarked());
        for (bool shown : {false, true, false, true}) {
            Command(c.command);
            EXPECT_EQ(display->IsShown(c.window), shown);
            EXPECT_EQ(item->IsMarked(), shown);
        }
    }
}

// A floating window's close box hides it and unmarks its item, as the item does; a second
// close request before it is gone leaves it hidden; the item shows it again. The window
// lives on, and the main window stays.
TEST_F(PaletteWindow, CloseBoxHidesAFloatingWindowAndUnmarksItsItem) {
    auto* bar = static_cast<BMenuBar*>(ViewOf(MainWindow(), "Menu"));
    ASSERT_NE(bar, nullptr);
    struct Case {
        const char* item;
        uint32 command;
        BWindow* window;
    } cases[] = {{"Tools", MSG_TOGGLE_PALETTE, W()},
                 {"Properties", MSG_TOGGLE_PROPERTIES, UiTest::Properties()}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.item);
        BMenuItem* item = Locked<BMenuItem*>(MainWindow(), [&] { return bar->FindItem(c.item); });
        display->CloseBox(c.window);
        display->CloseBox(c.window);
        Idle();
        EXPECT_FALSE(display->IsShown(c.window));
        EXPECT_FALSE(Locked<bool>(MainWindow(), [&] { return item->IsMarked(); }));
        EXPECT_TRUE(display->IsShown(MainWindow()));
        Command(c.command);
        EXPECT_TRUE(display->IsShown(c.window));
        EXPECT_TRUE(Locked<bool>(MainWindow(), [&] { return item->IsMarked(); }));
    }
}
