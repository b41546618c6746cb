// Saving a pattern in place: once it has a file, "Save" (Ctrl+S) writes there without a
// panel, "Save as…" (Ctrl+Shift+S) always asks; the main window's title names the file and
// marks unsaved work, as the quit question does.
#include <cstring>

#include "storage/Entry.h"
#include "synthesis/patternFile.h"
#include "synthesis/table.h"
#include "tests/support/TempDir.h"
#include "tests/ui/ui_fixture.h"

namespace {

const char kDot[] = "\u2022 ";
const char kDash[] = " \u2014 Poudrelle";

class SaveTest : public UiTest {
protected:
    void Draw(float y = 40) {
        BView* view = PView();
        app->SetActiveTool(2);
        Idle();
        BPoint a =
            Locked<BPoint>(MainWindow(), [&] { return view->ConvertToWindow(BPoint(40, y)); });
        display->Drag(MainWindow(), {{a, 1}, {a + BPoint(60, 30), 1}});
        Idle();
    }
    std::string Title() {
        return Locked<std::string>(MainWindow(),
                                   [&] { return std::string(MainWindow()->Title()); });
    }
    bool SavePanelShown() {
        for (BLooper* l : BLooper::LiveLoopers())
            if (auto* w = dynamic_cast<BWindow*>(l))
                if (std::strcmp(w->Title(), "Save pattern") == 0 && !w->IsHidden()) return true;
        return false;
    }
    void HidePanels() {
        for (BLooper* l : BLooper::LiveLoopers())
            if (auto* w = dynamic_cast<BWindow*>(l))
                if (std::strcmp(w->Title(), "Save pattern") == 0)
                    Locked(w, [&] {
                        if (!w->IsHidden()) w->Hide();
                    });
        Idle();
    }
    void SaveAs(const char* name) {
        BMessage m(MSG_SAVE_PATTERN);
        entry_ref ref;
        ASSERT_EQ(get_ref_for_path(dir.Path().c_str(), &ref), B_OK);
        m.AddRef("directory", &ref);
        m.AddString("name", name);
        Command(m);
    }
    int GrainsIn(const char* name) {
        table reread;
        if (LoadPatternFile(reread, dir.Ref(name)) != B_OK) return -1;
        table::Locker lock(reread);
        int n = 0;
        for (grainNode* g = reread.Root(); g; g = g->next)
            ++n;
        return n;
    }
    void Key(const char* key, uint32 modifiers) {
        display->Key(MainWindow(), key, modifiers);
        Idle();
    }

    TempDir dir;
};

} // namespace

TEST_F(SaveTest, CtrlSSavesInPlaceOnceThePatternHasAFileAndTheTitleFollows) {
    EXPECT_EQ(Title(), "Poudrelle");
    Draw();
    EXPECT_EQ(Title(), std::string(kDot) + "Poudrelle");
    Key("s", B_COMMAND_KEY);
    EXPECT_TRUE(SavePanelShown()) << "a new pattern has no file yet: Save asks where";
    SaveAs("take.pattern");
    HidePanels();
    EXPECT_EQ(Title(), std::string("take.pattern") + kDash);
    Screenshot(MainWindow(), "title-saved");

    Draw(120);
    EXPECT_EQ(Title(), std::string(kDot) + "take.pattern" + kDash);
    Key("s", B_COMMAND_KEY);
    EXPECT_FALSE(SavePanelShown());
    EXPECT_EQ(GrainsIn("take.pattern"), 2);
    EXPECT_EQ(Title(), std::string("take.pattern") + kDash);
    EXPECT_FALSE(app->Unsaved());

    // Undo back past the save: the pattern no longer matches its file.
    Command(MSG_UNDO);
    EXPECT_EQ(Title(), std::string(kDot) + "take.pattern" + kDash);
    EXPECT_TRUE(app->Unsaved());
    Command(MSG_REDO);
    EXPECT_EQ(Title(), std::string("take.pattern") + kDash) << "redo comes back to the saved state";

    Key("s", B_COMMAND_KEY | B_SHIFT_KEY);
    EXPECT_TRUE(SavePanelShown()) << "Save as… always asks";
    SaveAs("copy.pattern");
    HidePanels();
    EXPECT_EQ(Title(), std::string("copy.pattern") + kDash);
    EXPECT_EQ(GrainsIn("copy.pattern"), 2);

    Command(MSG_NEW_PATTERN);
    EXPECT_EQ(Title(), "Poudrelle") << "a new pattern has no file and nothing to lose";
    Key("s", B_COMMAND_KEY);
    EXPECT_TRUE(SavePanelShown());
    EXPECT_TRUE(Alerts().empty());
}

// A pattern opened from a file is saved back to it; a save that fails says so and keeps the
// unsaved mark.
TEST_F(SaveTest, AnOpenedPatternSavesBackAndAFailedSaveKeepsTheMark) {
    Draw();
    SaveAs("one.pattern");
    Command(MSG_NEW_PATTERN);
    BMessage open(MSG_OPEN_PATTERN);
    entry_ref ref = dir.Ref("one.pattern");
    open.AddRef("refs", &ref);
    Command(open);
    EXPECT_EQ(Title(), std::string("one.pattern") + kDash);
    Draw(140);
    Command(MSG_SAVE_PATTERN_PANEL);
    EXPECT_EQ(GrainsIn("one.pattern"), 2);

    // The folder goes: the next save cannot be written.
    std::filesystem::remove_all(dir.Path());
    Draw(200);
    Command(MSG_SAVE_PATTERN_PANEL);
    ASSERT_EQ(Alerts().size(), 1u);
    EXPECT_EQ(Alerts()[0], "Couldn't save pattern file.\none.pattern: No such file or directory");
    EXPECT_EQ(Title(), std::string(kDot) + "one.pattern" + kDash);
    EXPECT_TRUE(app->Unsaved());
    // The panel opens for another place, with the file's name.
    EXPECT_NE(display->ShownWindow("Save pattern"), nullptr);
}
