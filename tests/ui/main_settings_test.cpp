// What the editor remembers between runs: the windows' places and sizes, which floating
// windows are shown, the panels' folders, and the recent files under Pattern and Samples,
// kept in scratch XDG folders. A damaged settings file is passed over and written anew;
// POUDRELLE_NO_SETTINGS=1 keeps to the defaults.
#include <glib.h>

#include <cstdlib>
#include <cstring>
#include <fstream>

#include "app/granSettings.h"
#include "app/liveRender.h"
#include "interface/Menu.h"
#include "interface/MenuBar.h"
#include "interface/MenuItem.h"
#include "storage/SettingsFile.h"
#include "tests/support/TempDir.h"
#include "tests/ui/ui_fixture.h"
#include "tracker/FilePanelWindow.h"

namespace {

// Starts the editor on scratch folders named by environment variables, changes something, ends and
// starts it again, and checks what came back. The variables are set before the editor starts, and
// put back only after it has ended, because it writes its settings while ending. Restart leaves
// them alone, so the next run reads what the last one wrote. The helpers reach the editor by
// commands and read its windows and menus under the window's lock.
class SettingsTest : public UiTest {
protected:
    void SetUp() override {
        Keep("XDG_CONFIG_HOME", dir / "config");
        Keep("XDG_DATA_HOME", dir / "data");
        Keep("POUDRELLE_NO_SETTINGS", "0");
        UiTest::SetUp();
    }
    // The editor ends first, while the variables still name the scratch folders; restoring them
    // earlier would send its last write to the user's own settings.
    void TearDown() override {
        UiTest::TearDown();
        for (auto& [name, value] : kept)
            if (value.second)
                setenv(name.c_str(), value.first.c_str(), 1);
            else
                unsetenv(name.c_str());
    }
    // Copies the old value before setenv, which may invalidate the pointer getenv returned. Keep a
    // name only once per test: TearDown restores in the order of the calls, so a second entry
    // would put the scratch value back last.
    void Keep(const char* name, const std::string& value) {
        const char* old = getenv(name);
        kept.emplace_back(name, std::pair<std::string, bool>(old ? old : "", old != nullptr));
        setenv(name, value.c_str(), 1);
    }
    // The program ends and starts again, as a user quits and starts it.
    void Restart() {
        // Calls UiTest's pair and not this class's own, which would restore the user's variables
        // between the two runs.
        UiTest::TearDown();
        UiTest::SetUp();
    }
    std::string SettingsPath() { return dir / "config/poudrelle/settings"; }
    BRect FrameOf(BWindow* w) {
        return Locked<BRect>(w, [&] { return w->Frame(); });
    }
    bool Hidden(BWindow* w) {
        return Locked<bool>(w, [&] { return w->IsHidden(); });
    }
    // Finds hidden windows as well as shown ones, so a panel can be had before a command opens it.
    BWindow* PanelWindow(const char* title) {
        for (BLooper* l : BLooper::LiveLoopers())
            if (auto* w = dynamic_cast<BWindow*>(l))
                if (std::strcmp(w->Title(), title) == 0) return w;
        return nullptr;
    }
    // Gives null when the bar or the label isn't found.
    BMenu* Menu(const char* name) {
        return Locked<BMenu*>(MainWindow(), [&] {
            auto* bar = dynamic_cast<BMenuBar*>(MainWindow()->FindView("Menu"));
            for (int32 i = 0; bar && i < bar->CountItems(); i++)
                if (std::strcmp(bar->ItemAt(i)->Label(), name) == 0)
                    return bar->ItemAt(i)->Submenu();
            return static_cast<BMenu*>(nullptr);
        });
    }
    // The "Open recent" submenu's files, "label" or "(label)" when greyed out.
    std::vector<std::string> Recent(const char* menu) {
        BMenu* m = Menu(menu);
        return Locked<std::vector<std::string>>(MainWindow(), [&] {
            std::vector<std::string> labels;
            BMenuItem* recent = m->FindItem("Open recent");
            BMenu* sub = recent ? recent->Submenu() : nullptr;
            for (int32 i = 0; sub && i < sub->CountItems(); i++) {
                BMenuItem* item = sub->ItemAt(i);
                // "Clear list" and separators are left out, so an empty result means no files,
                // whether or not the menu still holds those items. A missing submenu gives an
                // empty result too.
                if (item->IsSeparator() || std::strcmp(item->Label(), "Clear list") == 0) continue;
                labels.push_back(item->IsEnabled() ? item->Label()
                                                   : "(" + std::string(item->Label()) + ")");
            }
            return labels;
        });
    }
    // Sends the item's own message without a click and without looking at whether it is enabled.
    // The label is the plain one, without the brackets Recent adds, and "Clear list" can be chosen
    // this way too. A failed ASSERT leaves only this helper; the calling test runs on.
    void Choose(const char* menu, const char* label) {
        BMenu* m = Menu(menu);
        BMenuItem* item = Locked<BMenuItem*>(MainWindow(), [&] {
            BMenu* sub = m->FindItem("Open recent")->Submenu();
            for (int32 i = 0; i < sub->CountItems(); i++)
                if (std::strcmp(sub->ItemAt(i)->Label(), label) == 0) return sub->ItemAt(i);
            return static_cast<BMenuItem*>(nullptr);
        });
        ASSERT_NE(item, nullptr) << label;
        Command(*item->Message());
    }
    // Stands in for a save panel: sends the folder and name as its answer, with no panel opened.
    // The folder is made first so that a ref can be had for it.
    void Answer(uint32 what, const std::string& folder, const char* name) {
        std::filesystem::create_directories(folder);
        BMessage m(what);
        entry_ref ref;
        ASSERT_EQ(get_ref_for_path(folder.c_str(), &ref), B_OK);
        m.AddRef("directory", &ref);
        m.AddString("name", name);
        Command(m);
    }

    TempDir dir;
    // Name, then the old value and whether there was one: a variable that was unset must be unset
    // again, not left empty.
    std::vector<std::pair<std::string, std::pair<std::string, bool>>> kept;
};

} // namespace

TEST_F(SettingsTest, WindowsAndPanelFoldersComeBackAsTheLastRunLeftThem) {
    EXPECT_FALSE(std::filesystem::exists(SettingsPath()));
    Locked(MainWindow(), [&] {
        MainWindow()->MoveTo(BPoint(260, 150));
        MainWindow()->ResizeTo(700, 500);
    });
    Locked(Palette(), [&] { Palette()->MoveTo(BPoint(30, 600)); });
    // Properties is shown after a start, so one toggle hides it, unlike the default.
    Command(MSG_TOGGLE_PROPERTIES);
    ASSERT_TRUE(Hidden(Properties()));
    Answer(MSG_SAVE_PATTERN, dir / "patterns", "a.pattern");
    const BRect main = FrameOf(MainWindow()), palette = FrameOf(Palette());

    Restart();
    ASSERT_TRUE(std::filesystem::exists(SettingsPath()));
    EXPECT_EQ(FrameOf(MainWindow()), main);
    EXPECT_EQ(FrameOf(Palette()).LeftTop(), palette.LeftTop());
    EXPECT_FALSE(Hidden(Palette()));
    EXPECT_TRUE(Hidden(Properties())) << "hidden when the last run ended";
    BMenu* windows = Menu("Windows");
    EXPECT_FALSE(
        Locked<bool>(MainWindow(), [&] { return windows->FindItem("Properties")->IsMarked(); }));
    EXPECT_TRUE(Locked<bool>(MainWindow(), [&] { return windows->FindItem("Tools")->IsMarked(); }));
    auto* panel = dynamic_cast<BPrivate::FilePanelWindow*>(PanelWindow("Save pattern"));
    ASSERT_NE(panel, nullptr);
    Command(MSG_SAVE_PATTERN_AS);
    // The panel's path is compared with the folder's resolved form, so a symbolic link in the
    // temporary path makes no difference.
    EXPECT_EQ(Locked<std::string>(panel, [&] { return panel->Model().Path(); }),
              std::filesystem::canonical(dir / "patterns").string());

    // A kept frame that lies off the screen (another monitor, last time) is not used.
    BPrivate::SettingsFile file;
    ASSERT_EQ(file.Load(SettingsPath(), nullptr), B_OK);
    // The last two numbers match the size of the frame expected below (750 - 170 = 580, 550 - 100
    // = 450), so the place alone decides the outcome.
    file.SetInt32List("windows", "main-frame", {5000, 4000, 580, 450});
    ASSERT_EQ(file.Save(SettingsPath(), nullptr), B_OK);
    UiTest::TearDown(); // would write the settings of this run over the file
    ASSERT_EQ(file.Save(SettingsPath(), nullptr), B_OK);
    UiTest::SetUp();
    EXPECT_EQ(FrameOf(MainWindow()), BRect(170, 100, 750, 550));
}

TEST_F(SettingsTest, ADamagedFileIsPassedOverWithOneLineAndWrittenAnewAtTheEnd) {
    // The run begun by SetUp has to end before the damaged file is put down, or its own settings
    // would replace it.
    UiTest::TearDown();
    std::filesystem::create_directories(dir / "config/poudrelle");
    // An unclosed section header, a value that is neither yes nor no, and bytes that aren't UTF-8.
    std::ofstream(SettingsPath()) << "[windows\npalette-shown=maybe\n\xff\xfe";
    testing::internal::CaptureStderr();
    UiTest::SetUp();
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_NE(said.find(SettingsPath()), std::string::npos) << said;
    // One newline in all that was captured: the complaint is a single line, however many things
    // are wrong in the file.
    EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
    EXPECT_FALSE(Hidden(Palette()));
    EXPECT_FALSE(Hidden(Properties()));
    Restart();
    BPrivate::SettingsFile file;
    EXPECT_EQ(file.Load(SettingsPath(), nullptr), B_OK) << "written anew";
}

TEST_F(SettingsTest, WithoutSettingsTheDefaultsComeAndNothingIsWritten) {
    // Hiding the palette makes the saved settings differ from the defaults; otherwise the check
    // for a shown palette below would prove nothing.
    Command(MSG_TOGGLE_PALETTE);
    Restart();
    ASSERT_TRUE(Hidden(Palette()));
    // Read while the second run is still going. That run changes nothing, so its end must leave
    // the same bytes.
    const std::string before = [&] {
        std::ifstream in(SettingsPath());
        return std::string(std::istreambuf_iterator<char>(in), {});
    }();
    UiTest::TearDown();
    // Set directly and not through Keep, which already holds the user's value.
    setenv("POUDRELLE_NO_SETTINGS", "1", 1);
    UiTest::SetUp();
    EXPECT_FALSE(Hidden(Palette())) << "the defaults";
    // Would change both the panel's folder and the recent files if settings were in use.
    Answer(MSG_SAVE_PATTERN, dir / "elsewhere", "b.pattern");
    EXPECT_TRUE(Recent("Pattern").empty()) << "nor any recent file";
    UiTest::TearDown();
    std::ifstream in(SettingsPath());
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), before);
    EXPECT_FALSE(std::filesystem::exists(dir / "data/recently-used.xbel"));
    setenv("POUDRELLE_NO_SETTINGS", "0", 1);
    // TearDown ends an editor, so one has to be running again when the test is over.
    UiTest::SetUp();
}

TEST_F(SettingsTest, OpenRecentListsTheLastFilesNewestFirstGreysTheMissingAndClears) {
    EXPECT_TRUE(Recent("Pattern").empty());
    Answer(MSG_SAVE_PATTERN, dir / "p", "one.pattern");
    Command(MSG_NEW_PATTERN);
    Answer(MSG_SAVE_PATTERN, dir / "p", "two.pattern");
    Answer(MSG_SAVE_SAMPLE, dir / "s", "render.wav");
    EXPECT_EQ(Recent("Pattern"), (std::vector<std::string>{"two.pattern", "one.pattern"}));
    EXPECT_EQ(Recent("Samples"), std::vector<std::string>{"render.wav"});

    // Read back as the desktop reads the list.
    GBookmarkFile* xbel = g_bookmark_file_new();
    const std::string path = dir / "data/recently-used.xbel";
    ASSERT_TRUE(g_bookmark_file_load_from_file(xbel, path.c_str(), nullptr));
    gchar* uri = g_filename_to_uri((dir / "p/one.pattern").c_str(), nullptr, nullptr);
    EXPECT_TRUE(g_bookmark_file_has_application(xbel, uri, "Poudrelle", nullptr));
    gchar* type = g_bookmark_file_get_mime_type(xbel, uri, nullptr);
    EXPECT_STREQ(type, "application/x-poudrelle-pattern");
    g_free(type);
    g_free(uri);
    g_bookmark_file_free(xbel);

    // Opened from the list: it comes first; a file gone is greyed out.
    Choose("Pattern", "one.pattern");
    EXPECT_EQ(Recent("Pattern"), (std::vector<std::string>{"one.pattern", "two.pattern"}));
    entry_ref file;
    // The choice must really have opened the file, not just moved its name to the top.
    ASSERT_TRUE(app->PatternFile(&file));
    EXPECT_EQ(file.name, "one.pattern");
    std::filesystem::remove(dir / "p/two.pattern");
    // The file was removed outside the editor, so the test asks for the menus to be refreshed.
    MainWindow()->UpdateRecentMenus();
    Idle();
    EXPECT_EQ(Recent("Pattern"), (std::vector<std::string>{"one.pattern", "(two.pattern)"}));
    Choose("Samples", "render.wav");
    EXPECT_TRUE(Alerts().empty());

    Choose("Pattern", "Clear list");
    EXPECT_TRUE(Recent("Pattern").empty());
    // FindItem searches submenus too, which is how it reaches "Clear list" under "Open recent".
    // Menu locks the window a second time, which a looper's lock allows to the thread that holds
    // it.
    EXPECT_FALSE(Locked<bool>(MainWindow(), [&] {
        return Menu("Pattern")->FindItem("Clear list")->IsEnabled();
    })) << "nothing left to clear";
    EXPECT_EQ(Recent("Samples"), std::vector<std::string>{"render.wav"}) << "only that list";
    Screenshot(MainWindow(), "recent-cleared");
}

// "Render as you draw" (on at first) and "Render with headroom" (off at first) come back as
// the last run left them, and the live re-mix and the renderer with them.
TEST_F(SettingsTest, TheSamplesMenusMarksComeBack) {
    auto marked = [&](const char* label) {
        BMenu* samples = Menu("Samples");
        return Locked<bool>(MainWindow(), [&] { return samples->FindItem(label)->IsMarked(); });
    };
    EXPECT_TRUE(marked(kRenderAsYouDraw));
    EXPECT_FALSE(marked(kRenderWithHeadroom));
    // Each command flips its mark away from the default, so marks that merely fell back to the
    // defaults after the restart would fail.
    Command(MSG_LIVE_RENDER);
    Command(MSG_HEADROOM);
    Restart();
    EXPECT_FALSE(marked(kRenderAsYouDraw));
    EXPECT_TRUE(marked(kRenderWithHeadroom));
    // A mark could be right while the setting behind it is not, so the state itself is asked for
    // as well.
    EXPECT_FALSE(app->GetLive()->Enabled());
    EXPECT_TRUE(app->RendersWithHeadroom());
}
