// Quitting with a pattern that would be lost: "Quit" (Ctrl+Q) and the main window's close box
// ask whether to save it first, and each answer does what it says; with nothing to lose the
// program ends at once.
#include <atomic>
#include <cstring>
#include <mutex>

#include "app/renderWorker.h"
#include "audio/soundWave.h"
#include "storage/Entry.h"
#include "synthesis/patternFile.h"
#include "synthesis/table.h"
#include "tests/support/TempDir.h"
#include "tests/ui/ui_fixture.h"

namespace {

// The alerts shown, and the answer to give the quit question.
struct Answers {
    static inline std::mutex lock;
    static inline std::vector<std::string> asked;
    static inline std::vector<std::string> buttons; // of the last quit question
    static inline std::atomic<int32> answer{0};
    static int32 Hook(const BAlert& alert) {
        std::lock_guard<std::mutex> guard(lock);
        asked.push_back(alert.Text());
        if (std::strcmp(alert.Text(), "Save pattern before quitting?") != 0) return 0;
        buttons.clear();
        for (int32 i = 0; i < alert.CountButtons(); i++)
            buttons.push_back(alert.ButtonLabel(i));
        return answer;
    }
};

} // namespace

class QuitTest : public UiTest {
protected:
    enum { kCancel, kDontSave, kSave };
    void SetUp() override {
        UiTest::SetUp();
        {
            std::lock_guard<std::mutex> guard(Answers::lock);
            Answers::asked.clear();
            Answers::buttons.clear();
        }
        BPrivate::SetAlertHook(&Answers::Hook);
    }
    std::vector<std::string> Asked() {
        std::lock_guard<std::mutex> guard(Answers::lock);
        return Answers::asked;
    }

    // A grain drawn with the line tool, so the pattern has changed since it was cleared.
    void Draw() {
        BView* view = PView();
        app->SetActiveTool(2);
        Idle();
        BPoint a =
            Locked<BPoint>(MainWindow(), [&] { return view->ConvertToWindow(BPoint(40, 40)); });
        display->Drag(MainWindow(), {{a, 1}, {a + BPoint(60, 30), 1}});
        Idle();
        ASSERT_TRUE(app->History().NeedsSaving());
    }
    void CtrlQ() {
        display->Key(MainWindow(), "q", B_COMMAND_KEY);
        Idle();
    }
    // Run() returned: the program ended.
    void ExpectQuit() {
        loop.join();
        loop = std::thread([] {}); // TearDown's request goes to an application that ended
    }
    void ExpectRunning() {
        Idle();
        ASSERT_NE(app->GetWin(), nullptr);
        EXPECT_FALSE(Locked<bool>(MainWindow(), [&] { return MainWindow()->IsHidden(); }));
        EXPECT_EQ(Grains(), 1);
    }
    int Grains() {
        table::Locker lock(app->GetMotif());
        int n = 0;
        for (grainNode* g = app->GetMotif()->Root(); g; g = g->next)
            ++n;
        return n;
    }
    bool SavePanelShown() {
        for (BLooper* l : BLooper::LiveLoopers())
            if (auto* w = dynamic_cast<BWindow*>(l))
                if (std::strcmp(w->Title(), "Save pattern") == 0 && !w->IsHidden()) return true;
        return false;
    }
    // What the save panel sends when its Save button is pressed.
    void SaveAs(const std::string& folder, const char* name) {
        BMessage m(MSG_SAVE_PATTERN);
        entry_ref ref;
        ASSERT_EQ(get_ref_for_path(folder.c_str(), &ref), B_OK);
        m.AddRef("directory", &ref);
        m.AddString("name", name);
        Command(m);
    }

    TempDir dir;
};

// Drawn then cleared by "New pattern": no grains to lose.
TEST_F(QuitTest, AClearedPatternQuitsWithoutAsking) {
    EXPECT_FALSE(app->History().NeedsSaving());
    Draw();
    Command(MSG_NEW_PATTERN);
    CtrlQ();
    ExpectQuit();
    EXPECT_TRUE(Asked().empty());
}

TEST_F(QuitTest, ASavedPatternQuitsWithoutAsking) {
    Draw();
    SaveAs(dir.Path(), "saved.pattern");
    display->CloseBox(MainWindow());
    ExpectQuit();
    EXPECT_TRUE(Asked().empty());
}

TEST_F(QuitTest, CancelKeepsTheProgramAndItsPatternFromTheMenuAndTheCloseBox) {
    Draw();
    Answers::answer = kCancel;
    CtrlQ();
    ExpectRunning();
    display->CloseBox(MainWindow());
    ExpectRunning();
    ASSERT_EQ(Asked().size(), 2u);
    EXPECT_EQ(Asked()[0], "Save pattern before quitting?");
    std::lock_guard<std::mutex> guard(Answers::lock);
    EXPECT_EQ(Answers::buttons, (std::vector<std::string>{"Cancel", "Don't save", "Save…"}));
}

TEST_F(QuitTest, DontSaveQuitsFromTheCloseBox) {
    Draw();
    Answers::answer = kDontSave;
    display->CloseBox(MainWindow());
    ExpectQuit();
    EXPECT_EQ(Asked().size(), 1u);
}

// A quit stops a render that runs at once, leaving the rendered sound as it was, then asks
// as always; the render is kept waiting by holding the source.
TEST_F(QuitTest, AQuitStopsARenderAtOnceThenAsks) {
    Draw();
    soundWave* destination = app->GetDestination();
    destination->pas_touche();
    std::vector<int16> before(destination->SampleL(), destination->SampleL() + 64);
    destination->touche();
    soundWave* source = app->GetSource();
    source->pas_touche();
    for (int32 i = 0; i < source->Length(); ++i)
        source->SampleL()[i] = int16(i % 100 * 300); // a render would change the sound
    app->PostMessage(MSG_RENDER);
    for (int i = 0; i < 500 && app->RenderWorker()->Started() == 0; ++i)
        snooze(10000);
    ASSERT_TRUE(app->IsRendering());
    Answers::answer = kCancel;
    CtrlQ(); // waits for every looper: the render has stopped without the source
    source->touche();
    ExpectRunning();
    EXPECT_EQ(app->RenderWorker()->Cancelled(), 1);
    EXPECT_FALSE(app->IsRendering());
    ASSERT_EQ(Asked().size(), 1u);
    EXPECT_EQ(Asked()[0], "Save pattern before quitting?");
    destination->pas_touche();
    EXPECT_EQ(std::vector<int16>(destination->SampleL(), destination->SampleL() + 64), before);
    destination->touche();
}

// "Save…" shows the save panel; a failed save and a cancelled panel keep the program, and
// a save made later from the menu does not quit; once the pattern has a file, "Save…"
// writes it there and quits.
TEST_F(QuitTest, SaveQuitsOnlyAfterTheSaveItAskedForSucceeds) {
    Draw();
    Answers::answer = kSave;
    CtrlQ();
    EXPECT_TRUE(SavePanelShown());
    SaveAs(dir / "missing-folder", "lost.pattern"); // a folder that is not there
    ExpectRunning();
    EXPECT_EQ(Asked().back(),
              "Couldn't save pattern file.\nlost.pattern: No such file or directory");

    // The question again, its panel left unanswered; then a save through "Save...".
    CtrlQ();
    EXPECT_TRUE(SavePanelShown());
    Command(MSG_SAVE_PATTERN_PANEL);
    SaveAs(dir.Path(), "menu.pattern");
    ExpectRunning();
    EXPECT_FALSE(app->History().NeedsSaving());

    // The pattern has its file now: "Save…" writes it there and quits, with no panel.
    Draw();
    CtrlQ();
    ExpectQuit();
    table reread;
    ASSERT_EQ(LoadPatternFile(reread, dir.Ref("menu.pattern")), B_OK);
    table::Locker lock(reread);
    int n = 0;
    for (grainNode* g = reread.Root(); g; g = g->next)
        ++n;
    EXPECT_EQ(n, 2);
}

// Opening a pattern is a fresh start that needs no saving; a file that cannot be opened
// leaves the question as it was.
TEST_F(QuitTest, AnOpenedPatternNeedsNoSavingUntilItChanges) {
    Draw();
    SaveAs(dir.Path(), "one.pattern");
    Draw();
    ASSERT_TRUE(app->History().NeedsSaving());
    auto open = [&](const char* name) {
        BMessage m(MSG_OPEN_PATTERN);
        entry_ref ref = dir.Ref(name);
        m.AddRef("refs", &ref);
        Command(m);
    };
    open("one.pattern");
    EXPECT_FALSE(app->History().NeedsSaving());
    EXPECT_EQ(Grains(), 1);
    Draw();
    FILE* junk = std::fopen((dir / "junk.pattern").c_str(), "w");
    ASSERT_NE(junk, nullptr);
    std::fputs("not a pattern", junk);
    std::fclose(junk);
    open("junk.pattern");
    EXPECT_TRUE(app->History().NeedsSaving());
    // Undoing the open brings back what was drawn before it, which was never saved.
    open("one.pattern");
    display->Key(MainWindow(), "z", B_COMMAND_KEY);
    Idle();
    EXPECT_EQ(Grains(), 2);
    EXPECT_TRUE(app->History().NeedsSaving());
}
