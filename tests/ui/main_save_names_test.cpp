// Saving through the running editor's save panels: the name saved under carries its format,
// the status bar says which format was written, the replace question names the file that
// would be replaced, and a failed save says why and opens the panel again.
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "app/utils.h"
#include "interface/TextControl.h"
#include "tests/support/TempDir.h"
#include "tests/ui/ui_fixture.h"
#include "tracker/FilePanelWindow.h"

namespace {

class SaveNameTest : public UiTest {
protected:
    TempDir dir;

    BPrivate::FilePanelWindow* Panel(const char* title) {
        return dynamic_cast<BPrivate::FilePanelWindow*>(display->ShownWindow(title));
    }
    // Chooses the format in "Save rendered sample" (−1: the pattern's Save as...), types the
    // whole path in the panel's name field and presses Enter.
    void SaveAs(int codec, const std::string& typed) {
        const char* title = codec < 0 ? "Save pattern" : "Save sample";
        BMessage open(codec < 0 ? MSG_SAVE_PATTERN_AS : MSG_SAVE_SAMPLE_PANEL);
        if (codec >= 0) open.AddInt32("id", codec);
        Command(open);
        BPrivate::FilePanelWindow* panel = Panel(title);
        ASSERT_NE(panel, nullptr);
        Locked(panel, [&] { panel->NameField()->SetText(typed.c_str()); });
        display->Key(panel, "\n");
        Idle();
    }
    // The container sox finds in a file ("wav", "aiff"), "" when it reads none.
    static std::string KindOf(const std::string& path) {
        FILE* out = popen(("soxi -t '" + path + "' 2>/dev/null").c_str(), "r");
        char line[64] = "";
        if (out && !fgets(line, sizeof line, out)) line[0] = 0;
        if (out) pclose(out);
        std::string kind = line;
        while (!kind.empty() && (kind.back() == '\n' || kind.back() == ' '))
            kind.pop_back();
        return kind;
    }
    static bool Exists(const std::string& path) {
        struct stat st;
        return stat(path.c_str(), &st) == 0;
    }
};

} // namespace

TEST_F(SaveNameTest, ASampleIsSavedInTheFormatItsNameSays) {
    const int wav = CodecOfShortName("wav"), aiff = CodecOfShortName("AIFF");
    ASSERT_GE(wav, 0);
    ASSERT_GE(aiff, 0);
    struct Case {
        const char* typed;
        int chosen;
        const char* written;
        const char* kind;
    } cases[] = {
        {"noext", wav, "noext.wav", "wav"},
        {"other", aiff, "other.aiff", "aiff"},
        {"x.wav", aiff, "x.wav", "wav"},
        {"y.AIF", wav, "y.AIF", "aiff"},
        {"z.aiff", wav, "z.aiff", "aiff"},
        {"take.1", aiff, "take.1.aiff", "aiff"},
        {"notes.mp3", wav, "notes.mp3.wav", "wav"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        SaveAs(c.chosen, dir / c.typed);
        EXPECT_EQ(KindOf(dir / c.written), c.kind);
        if (std::string(c.written) != c.typed) {
            EXPECT_FALSE(Exists(dir / c.typed));
        }
        const std::string pretty = c.kind == std::string("wav") ? "WAV" : "AIFF";
        EXPECT_EQ(StatusText().rfind("Saved as " + pretty, 0), 0u) << StatusText();
        EXPECT_NE(StatusText().find(c.written), std::string::npos) << StatusText();
    }
    EXPECT_TRUE(Alerts().empty());
}

TEST_F(SaveNameTest, APatternNameGetsItsExtension) {
    for (const char* typed : {"first", "groove.pattern"}) {
        SCOPED_TRACE(typed);
        SaveAs(-1, dir / typed);
        const std::string written = std::string(typed).find('.') == std::string::npos
                                        ? std::string(typed) + ".pattern"
                                        : std::string(typed);
        EXPECT_TRUE(Exists(dir / written));
    }
    EXPECT_FALSE(Exists(dir / "first"));
    EXPECT_TRUE(Alerts().empty());
}

// The name without extension would become x.wav, which is there: the question names it,
// and answering Cancel (the alert hook's answer) keeps it.
TEST_F(SaveNameTest, TheReplaceQuestionLooksAtTheFinalName) {
    std::ofstream(dir / "x.wav") << "an older file";
    SaveAs(CodecOfShortName("wav"), dir / "x");
    ASSERT_EQ(Alerts().size(), 1u);
    EXPECT_NE(Alerts()[0].find("\"x.wav\" already exists"), std::string::npos) << Alerts()[0];
    std::ifstream kept(dir / "x.wav");
    std::string text((std::istreambuf_iterator<char>(kept)), std::istreambuf_iterator<char>());
    EXPECT_EQ(text, "an older file");
    EXPECT_FALSE(Exists(dir / "x"));
}

// A save that fails says which file and why, and the panel comes back in that folder with
// that name, so another place can be chosen.
TEST_F(SaveNameTest, AFailedSaveSaysWhyAndOpensThePanelAgain) {
    ASSERT_EQ(mkdir((dir / "Music.wav").c_str(), 0755), 0);
    ASSERT_EQ(mkdir((dir / "Beats.pattern").c_str(), 0755), 0);
    entry_ref folder;
    ASSERT_EQ(get_ref_for_path(dir.Path().c_str(), &folder), B_OK);
    struct Case {
        uint32 what;
        const char* title;
        const char* name;
        const char* alert;
    } cases[] = {
        {MSG_SAVE_SAMPLE, "Save sample", "Music.wav",
         "Couldn't save output file.\nMusic.wav: is a folder"},
        {MSG_SAVE_PATTERN, "Save pattern", "Beats.pattern",
         "Couldn't save pattern file.\nBeats.pattern: is a folder"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        AlertLog::Get().Clear();
        BMessage answer(c.what);
        answer.AddRef("directory", &folder);
        answer.AddString("name", c.name);
        Command(answer);
        ASSERT_EQ(Alerts().size(), 1u);
        EXPECT_EQ(Alerts()[0], c.alert);
        BPrivate::FilePanelWindow* panel = Panel(c.title);
        ASSERT_NE(panel, nullptr) << "the panel did not open again";
        Locked(panel, [&] {
            EXPECT_EQ(panel->Model().Path(), dir.Path());
            EXPECT_STREQ(panel->NameField()->Text(), c.name);
        });
        display->CloseBox(panel);
        Idle();
    }
}
