// The editor's start-up and its windows' commands: the splash and its timers, the windows
// shown at two seconds, the about box, the Windows menu's toggles and the file panels.
#include <string>

#include "interface/Bitmap.h"
#include "interface/Cursor.h"
#include "interface/Menu.h"
#include "interface/MenuBar.h"
#include "interface/MenuItem.h"
#include "tests/ui/ui_fixture.h"
#include "translation/TranslationUtils.h"

namespace {

// The window stays locked while its menu is read, and the result is kept in a local so that the
// lock is released before returning. Without a menu bar named "Menu" the answer is false; the
// label must be that of an existing item.
bool MarkOf(granWin* w, const char* label) {
    w->Lock();
    auto* bar = dynamic_cast<BMenuBar*>(w->FindView("Menu"));
    bool marked = bar && bar->FindItem(label)->IsMarked();
    w->Unlock();
    return marked;
}

} // namespace

TEST_F(UiTest, AfterStartTheThreeWorkingWindowsAreShownAndTheSplashIsGone) {
    EXPECT_FALSE(MainWindow()->IsHidden());
    EXPECT_FALSE(Palette()->IsHidden());
    EXPECT_FALSE(Properties()->IsHidden());
    EXPECT_TRUE(Splash()->IsHidden());
    EXPECT_TRUE(display->IsShown(MainWindow()));
    EXPECT_FALSE(display->IsShown(Splash()));
    EXPECT_EQ(display->TitleOf(MainWindow()), "Poudrelle");
    Screenshot(MainWindow(), "main-window");
}

// The runners' own timing: the splash alone at first and still after the first second's
// tick, then at two seconds the three working windows, and the splash gone.
TEST_F(UiTimedTest, TheSplashShowsAloneUntilTheWindowsAppearAtTwoSeconds) {
    EXPECT_TRUE(display->IsShown(Splash()));
    EXPECT_FALSE(display->IsShown(MainWindow()));
    EXPECT_EQ(display->ShownTitles(), std::vector<std::string>{"About Poudrelle..."});
    Screenshot(Splash(), "splash");

    Pass(1000000);
    EXPECT_EQ(SplashTicks(), 1);
    Pass(999999);
    EXPECT_EQ(display->ShownTitles(), std::vector<std::string>{"About Poudrelle..."})
        << "nothing may come before two seconds";
    Pass(1);
    EXPECT_EQ(SplashTicks(), 2);
    EXPECT_TRUE(display->IsShown(MainWindow()));
    EXPECT_TRUE(display->IsShown(Palette()));
    EXPECT_TRUE(display->IsShown(Properties()));
    EXPECT_FALSE(display->IsShown(Splash()));
}

// A click in the first second uses up the ignored tick: the one-second tick then hides the
// splash, a second before the windows come.
TEST_F(UiTimedTest, AClickInTheFirstSecondLetsTheFirstTickHideTheSplash) {
    display->Click(Splash(), BPoint(100, 100));
    Idle();
    EXPECT_EQ(SplashTicks(), 1);
    EXPECT_TRUE(display->IsShown(Splash()));
    Pass(1000000);
    EXPECT_FALSE(display->IsShown(Splash()));
    EXPECT_FALSE(display->IsShown(MainWindow()));
    Pass(1000000);
    EXPECT_TRUE(display->IsShown(MainWindow()));
    EXPECT_FALSE(display->IsShown(Splash()));
}

namespace {
// Whether the splash was on the screen when each alert came.
std::vector<bool> gSplashAtAlert;
int32 NoteTheSplash(const BAlert& alert) {
    gSplashAtAlert.push_back(
        BPrivate::HeadlessDisplay::Current()->IsShown(static_cast<granApp*>(be_app)->GetSplash()));
    return AlertLog::Record(alert);
}
} // namespace

// A file named at start that cannot be opened (from a launcher, say) is said in an alert
// once the windows have come, never behind the splash.
TEST_F(UiTimedTest, AFileThatCannotBeOpenedAtStartIsSaidOnceTheSplashIsGone) {
    gSplashAtAlert.clear();
    BPrivate::SetAlertHook(NoteTheSplash);
    BMessage open(B_REFS_RECEIVED);
    entry_ref missing("/tmp", "poudrelle-no-such-file.wav");
    open.AddRef("refs", &missing);
    app->PostMessage(&open);
    Idle();
    Pass(1999999);
    EXPECT_TRUE(Alerts().empty()) << "said before the windows came";
    Pass(1);
    ASSERT_EQ(Alerts().size(), 1u);
    EXPECT_EQ(Alerts()[0],
              "Invalid media file type.\npoudrelle-no-such-file.wav: No such file or directory");
    EXPECT_EQ(gSplashAtAlert, std::vector<bool>{false});
    EXPECT_TRUE(display->IsShown(MainWindow()));
}

TEST_F(UiTest, TheSplashIsCentredOnTheScreenAndShowsThePicture1To1) {
    struct Case {
        BRect screen, frame;
    } cases[] = {
        {BRect(0, 0, 1023, 767), BRect(243, 204, 779, 562)},
        {BRect(0, 0, 1279, 1023), BRect(371, 332, 907, 690)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.screen.right);
        TearDown();
        display->SetScreenFrame(c.screen);
        SetUp();
        EXPECT_EQ(Locked<BRect>(Splash(), [&] { return Splash()->Frame(); }), c.frame);
        EXPECT_EQ(Splash()->Look(), B_BORDERED_WINDOW_LOOK); // no title bar over the picture
    }
    display->SetScreenFrame(BRect(0, 0, 1023, 767));

    Command(B_ABOUT_REQUESTED);
    ASSERT_TRUE(display->IsShown(Splash()));
    BBitmap* picture = BTranslationUtils::GetBitmap('PNG ', 1);
    ASSERT_NE(picture, nullptr);
    EXPECT_EQ(picture->Bounds(), BRect(0, 0, 536, 378));
    const auto* bits = static_cast<const uint8*>(picture->Bits());
    for (BPoint p : {BPoint(0, 0), BPoint(15, 15), BPoint(268, 180), BPoint(536, 358)}) {
        const uint8* px = bits + int(p.y) * picture->BytesPerRow() + int(p.x) * 4;
        EXPECT_COLOR(Pixel(Splash(), int(p.x), int(p.y)), px[2], px[1], px[0]);
    }
    // The version is written under the date line, in a light colour over the dark picture.
    int written = 0;
    for (int y = 240; y < 258; y++)
        for (int x = 44; x < 160; x++)
            if (Pixel(Splash(), x, y).red > 150 &&
                bits[y * picture->BytesPerRow() + x * 4 + 2] < 100)
                written++;
    EXPECT_GT(written, 30) << "the version is shown";
    Screenshot(Splash(), "about-version");
    delete picture;
}

TEST_F(UiTest, AboutShowsTheSplashAndOneClickHidesItAtOnce) {
    for (int abouts : {1, 2}) {
        SCOPED_TRACE(abouts);
        const int ticks = SplashTicks();
        for (int i = 0; i < abouts; ++i)
            Command(B_ABOUT_REQUESTED);
        EXPECT_TRUE(display->IsShown(Splash()));
        display->Click(Splash(), BPoint(300, 50));
        Idle();
        EXPECT_EQ(SplashTicks(), ticks + 1); // exactly one tick a click
        EXPECT_FALSE(display->IsShown(Splash()));
    }
}

TEST_F(UiTest, TheWindowsItemsToggleTheirWindowsAndTheirMarks) {
    struct Case {
        uint32 what;
        const char* label;
        BWindow* window;
    } cases[] = {
        {MSG_TOGGLE_PALETTE, "Tools", Palette()},
        {MSG_TOGGLE_PROPERTIES, "Properties", Properties()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        BWindow* w = c.window;
        // Both windows start shown, so the first toggle hides. Going round twice shows that the
        // window and its mark stay in step.
        for (bool shown : {false, true, false, true}) {
            Command(c.what);
            EXPECT_EQ(display->IsShown(w), shown);
            EXPECT_EQ(MarkOf(MainWindow(), c.label), shown);
        }
    }
}

TEST_F(UiTest, PanelCommandsShowTheirPanelsAndACancelledSaveKeepsTheFormat) {
    struct Case {
        uint32 what;
        const char* title;
    } cases[] = {
        {MSG_OPEN_SAMPLE_PANEL, "Open sample"},
        {MSG_OPEN_PATTERN_PANEL, "Open pattern"},
        {MSG_SAVE_SAMPLE_PANEL, "Save sample"},
        {MSG_SAVE_PATTERN_PANEL, "Save pattern"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        BMessage m(c.what);
        if (c.what == MSG_SAVE_SAMPLE_PANEL) m.AddInt32("id", 1);
        Command(m);
        // The panel is looked up by its title among the shown windows, so the same lookup gives
        // null once it is closed.
        BWindow* panel = display->ShownWindow(c.title);
        ASSERT_NE(panel, nullptr);
        display->CloseBox(panel); // cancelled
        Idle();
        EXPECT_EQ(display->ShownWindow(c.title), nullptr);
    }
    EXPECT_EQ(app->SelectedCodec(), 1);
    EXPECT_TRUE(Alerts().empty());
}

TEST_F(UiTest, TheToolCursorsComeFromTheResources) {
    for (int tool = 0; tool < 9; ++tool) {
        BCursor* cursor = app->GetCurseur(tool);
        ASSERT_NE(cursor, nullptr) << tool;
        EXPECT_EQ(cursor->InitCheck(), B_OK) << tool;
        EXPECT_FALSE(cursor->IsSystemDefault()) << tool;
    }
}
