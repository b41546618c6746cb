// File panels on a temporary folder, on the headless display: what the list shows (natural
// order, columns, hidden files), typed paths and the location field, moving
// into a folder and back with the mouse and the keys, what an open and a save panel answer,
// the question before replacing a file, names refused in the panel, and Cancel.
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <fstream>

#include "app/AppDefs.h"
#include "controls_fixture.h"
#include "interface/Alert.h"
#include "interface/Button.h"
#include "interface/ScrollBar.h"
#include "interface/StringView.h"
#include "interface/TextControl.h"
#include "storage/RefFilter.h"
#include "tests/support/TempDir.h"
#include "tracker/FileListView.h"
#include "tracker/FilePanel.h"
#include "tracker/FilePanelWindow.h"

namespace fs = std::filesystem;
using BPrivate::FileListView;
using BPrivate::FilePanelWindow;

namespace {

// Folders, and files whose name ends in ".wav" or ".aiff".
class SoundFilter : public BRefFilter {
public:
    // Without stat data an entry is judged by its name alone. The filter would accept
    // ".hidden.wav", so when that file is absent from a list, the panel left it out and not this
    // class.
    bool Filter(const entry_ref* ref, BNode*, struct stat* st, const char*) override {
        if (st && S_ISDIR(st->st_mode)) return true;
        const std::string& n = ref->name;
        // The name must be longer than the ending, which keeps the offset from going below zero
        // and refuses a file called just ".wav".
        auto ends = [&](const std::string& tail) {
            return n.size() > tail.size() &&
                   n.compare(n.size() - tail.size(), tail.size(), tail) == 0;
        };
        return ends(".wav") || ends(".aiff");
    }
};

// The alerts the panel shows, answered without a window.
std::atomic<int32> gAlertAnswer{0};
// The hook is called from the panel's side while the test reads the texts from its own thread, so
// both take this lock.
std::mutex gAlertLock;
// The texts in the order they were asked. The list outlives a single test, so SetUp() empties it.
std::vector<std::string> gAlerts;
// Stands in for the alert's window: it notes the text and returns the chosen button's index at
// once, so the panel's thread does not block.
int32 answer_alert(const BAlert& alert) {
    std::lock_guard<std::mutex> lock(gAlertLock);
    gAlerts.push_back(alert.Text());
    return gAlertAnswer.load();
}

// Gives each test a small folder tree, an application that records the answers it receives, and
// one panel at a time. Input goes through the display, after which Idle() lets the window catch up
// before anything is read.
class FilePanelTest : public ControlsTest {
protected:
    void SetUp() override {
        // Shown with the filter, this folder gives three rows: "Sub" is 0, "zeta" is 1 and "b.wav"
        // is 2. "a.txt" is there to be refused and ".hidden.wav" to stay hidden; the row numbers
        // in the tests rest on this.
        std::ofstream(dir + "/b.wav") << "RIFF";
        std::ofstream(dir + "/a.txt") << "text";
        std::ofstream(dir + "/.hidden.wav") << "RIFF";
        fs::create_directories(dir + "/Sub");
        fs::create_directories(dir + "/zeta");
        std::ofstream(dir + "/Sub/inner.aiff") << "FORM";
        app = new Recorder();
        {
            std::lock_guard<std::mutex> lock(gAlertLock);
            gAlerts.clear();
        }
    }
    // The panel goes before the application it sends its answers to, and Idle() between them lets
    // work under way finish. A test that deleted its panel must have set the pointer to null, or
    // it would be deleted twice here.
    void TearDown() override {
        BPrivate::SetAlertHook(nullptr);
        delete panel;
        panel = nullptr;
        Idle();
        // Quit() has to be called with the looper locked.
        app->Lock();
        app->Quit();
        ControlsTest::TearDown();
    }

    // Shows a panel on the test's folder and waits until it has settled, so rows and path can be
    // read right after. An earlier panel must be deleted first, since both pointers are
    // overwritten.
    void Open(file_panel_mode mode, uint32 code, const char* title) {
        BMessenger target(app);
        entry_ref start;
        get_ref_for_path(dir.c_str(), &start);
        BMessage answer(code); // the panel keeps a copy
        // The filter is passed by address; as a member of the fixture it is still alive when
        // TearDown() deletes the panel.
        panel = new BFilePanel(mode, &target, &start, 0, false, &answer, &filter);
        win = static_cast<FilePanelWindow*>(panel->Window());
        Locked(win, [&] { win->SetTitle(title); });
        panel->Show();
        Idle();
    }
    // Reads the model with the window locked and returns copies, so the result stays valid while
    // the window goes on working. Folders get a leading "/".
    std::vector<std::string> Rows() {
        return Locked<std::vector<std::string>>(win, [&] {
            std::vector<std::string> names;
            for (const auto& item : win->Model().Items())
                names.push_back((item.isDirectory ? "/" : "") + item.ref.name);
            return names;
        });
    }
    // The text as displayed, which can be shortened for a long path; the model's Path() has the
    // full one.
    std::string ShownPath() {
        return Locked<std::string>(
            win, [&] { return static_cast<BStringView*>(win->FindView("path"))->Text(); });
    }
    // A point of a view in its window's coordinates.
    BPoint At(BView* view, BPoint p) {
        // Both points are turned into screen coordinates and subtracted, so nesting and scrolling
        // of the view are accounted for. It works only for views in the panel's own window.
        return Locked<BPoint>(
            win, [&] { return view->ConvertToScreen(p) - win->ConvertToScreen(BPoint(0, 0)); });
    }
    BPoint Center(BView* view) {
        BRect b = Locked<BRect>(win, [&] { return view->Bounds(); });
        return At(view, BPoint((b.left + b.right) / 2, (b.top + b.bottom) / 2));
    }
    // Rows count folders and files together. Nothing is scrolled here, so the row has to be in
    // view already.
    BPoint RowCenter(int32 row) {
        FileListView* list = win->List();
        BRect r = Locked<BRect>(win, [&] { return list->RowFrame(row); });
        return At(list, BPoint(40, (r.top + r.bottom) / 2));
    }
    // The display is told which click this is by the last argument, 1 and then 2, so the result
    // does not depend on timing.
    void DoubleClick(BPoint p) {
        display->Press(win, p, 1, 0, 1);
        display->Release(win, p);
        display->Press(win, p, 1, 0, 2);
        display->Release(win, p);
        Idle();
    }
    // An empty text selects everything but types nothing, so the field keeps its content; clearing
    // it takes a Backspace afterwards.
    void Type(const char* text) {
        display->Key(win, "a", B_COMMAND_KEY); // everything selected: typing replaces it
        display->Text(win, text);
        Idle();
    }
    // Returns a copy made under the lock, as the hook may add a text at any moment.
    std::vector<std::string> Alerts() {
        std::lock_guard<std::mutex> lock(gAlertLock);
        return gAlerts;
    }

    // Must stay above dir, which is initialised from it: members are built in the order they are
    // declared.
    TempDir folder;
    const std::string dir = folder.Path();
    SoundFilter filter;
    Recorder* app = nullptr;
    // Owned by the fixture and deleted in TearDown(), unless a test deletes it earlier and sets it
    // to null.
    BFilePanel* panel = nullptr;
    // The window of the current panel, borrowed from it; it must not be deleted here or used once
    // the panel is gone.
    FilePanelWindow* win = nullptr;
};

} // namespace

TEST_F(FilePanelTest, OpenPanelListsWhatTheFilterAllowsAndNavigatesIntoAFolder) {
    Open(B_OPEN_PANEL, 'owrq', "Open sample");
    EXPECT_TRUE(display->IsShown(win));
    EXPECT_EQ(display->TitleOf(win), "Open sample");
    // "a.txt" is refused by the filter, and ".hidden.wav" is left out although the filter would
    // take it.
    EXPECT_EQ(Rows(), (std::vector<std::string>{"/Sub", "/zeta", "b.wav"}));
    EXPECT_EQ(ShownPath(), fs::canonical(dir).string());
    Screenshot(win, "open-panel");

    // Row 0 is "Sub".
    DoubleClick(RowCenter(0));
    EXPECT_EQ(Rows(), std::vector<std::string>{"inner.aiff"});
    EXPECT_EQ(ShownPath(), fs::canonical(dir).string() + "/Sub");
    EXPECT_TRUE(app->Got().empty()) << "opening a folder answers nothing";

    display->Click(win, Center(win->ParentButton()));
    Idle();
    EXPECT_EQ(Rows(), (std::vector<std::string>{"/Sub", "/zeta", "b.wav"}));

    // Choosing a file: a click selects, Open answers with its ref and hides the panel.
    display->Click(win, RowCenter(2));
    Idle();
    display->Click(win, Center(win->DefaultButton()));
    Idle();
    std::vector<BMessage> got = app->Got();
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].what, uint32('owrq'));
    entry_ref ref;
    ASSERT_EQ(got[0].FindRef("refs", &ref), B_OK);
    EXPECT_EQ(ref.Path(), fs::canonical(dir).string() + "/b.wav");
    // The two kinds of answer differ: an open panel sends "refs", a save panel "directory" and
    // "name".
    EXPECT_FALSE(got[0].HasField("directory"));
    EXPECT_FALSE(display->IsShown(win));
}

TEST_F(FilePanelTest, KeyboardMovesThroughTheListAndOpens) {
    Open(B_OPEN_PANEL, 'oprq', "Open pattern");
    Key(win, B_DOWN_ARROW); // down: Sub
    Key(win, B_RETURN);     // into Sub
    Idle();
    EXPECT_EQ(Rows(), std::vector<std::string>{"inner.aiff"});
    // Backspace means "go up" only while the list has the keyboard, as it does in an open panel
    // from the start.
    Key(win, B_BACKSPACE); // back to the parent, and in again
    Idle();
    EXPECT_EQ(Rows(), (std::vector<std::string>{"/Sub", "/zeta", "b.wav"}));
    Key(win, B_DOWN_ARROW);
    Key(win, B_RETURN);
    Idle();
    ASSERT_EQ(Rows(), std::vector<std::string>{"inner.aiff"});
    Key(win, B_DOWN_ARROW);
    Key(win, B_RETURN);
    Idle();
    std::vector<BMessage> got = app->Got();
    ASSERT_EQ(got.size(), 1u);
    entry_ref ref;
    ASSERT_EQ(got[0].FindRef("refs", &ref), B_OK);
    EXPECT_EQ(ref.name, "inner.aiff");

    // Shown again, it lists its folder afresh; a letter jumps to a name, double-click opens.
    std::ofstream(dir + "/Sub/c.wav") << "RIFF";
    // The panel hid itself after answering but still stands in "Sub", so showing it again must
    // pick up the file added meanwhile.
    panel->Show();
    Idle();
    EXPECT_EQ(Rows(), (std::vector<std::string>{"c.wav", "inner.aiff"}));
    // "c.wav" sorts before "inner.aiff", so the letter has to move the selection to row 1.
    display->Key(win, "i");
    Idle();
    EXPECT_EQ(Locked<int32>(win, [&] { return win->List()->CurrentSelection(); }), 1);
    panel->Show(); // nothing changed: the selection stays
    Idle();
    EXPECT_EQ(Locked<int32>(win, [&] { return win->List()->CurrentSelection(); }), 1);
    // Row 0 is now "c.wav"; this second answer shows that a panel can be used again after it has
    // answered.
    DoubleClick(RowCenter(0));
    ASSERT_EQ(app->Got().size(), 2u);
    app->Got()[1].FindRef("refs", &ref);
    EXPECT_EQ(ref.name, "c.wav");
}

TEST_F(FilePanelTest, CancelEscapeAndTheCloseBoxSendNothing) {
    Open(B_OPEN_PANEL, 'owrq', "Open sample");
    // A file is selected first, so that Cancel has something it could wrongly send.
    display->Click(win, RowCenter(2));
    display->Click(win, Center(win->CancelButton()));
    Idle();
    EXPECT_FALSE(display->IsShown(win));
    // Each way of closing only hides the window, so the same panel can be shown again for the next
    // one.
    panel->Show();
    Idle();
    Key(win, B_ESCAPE);
    Idle();
    EXPECT_FALSE(display->IsShown(win));
    panel->Show();
    Idle();
    display->CloseBox(win);
    Idle();
    EXPECT_FALSE(display->IsShown(win));
    EXPECT_TRUE(app->Got().empty());
    EXPECT_TRUE(Alerts().empty());
}

TEST_F(FilePanelTest, SavePanelAnswersWithTheFolderAndTheTypedName) {
    Open(B_SAVE_PANEL, 'swrq', "Save sample");
    EXPECT_EQ(display->TitleOf(win), "Save sample");
    // The name field has the keyboard; editing with UTF-8, arrows, Backspace and Delete.
    display->Text(win, "sorti.wav");
    // Deletes the "s" at the front. "Mé" is then typed there, giving "Méorti.wav", and the caret
    // must stand after both bytes of the "é" for the next two keys to remove the "o".
    Key(win, B_HOME);
    Key(win, B_DELETE); // "orti.wav"
    display->Text(win, "Mé");
    Key(win, B_RIGHT_ARROW); // past the "o"
    Key(win, B_BACKSPACE);   // "Mérti.wav"
    Idle();
    EXPECT_STREQ(Locked<const char*>(win, [&] { return win->NameField()->Text(); }),
                 "M\xc3\xa9rti.wav");
    Activate(win);
    Screenshot(win, "save-panel");
    display->Click(win, Center(win->DefaultButton()));
    Idle();
    std::vector<BMessage> got = app->Got();
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].what, uint32('swrq'));
    entry_ref folder;
    ASSERT_EQ(got[0].FindRef("directory", &folder), B_OK);
    EXPECT_EQ(folder.Path(), fs::canonical(dir).string());
    EXPECT_STREQ(got[0].GetString("name", ""), "M\xc3\xa9rti.wav");
    EXPECT_FALSE(got[0].HasField("refs"));
    // No file has this name yet, so there is nothing to ask before answering.
    EXPECT_TRUE(Alerts().empty());
    EXPECT_FALSE(display->IsShown(win));
}

TEST_F(FilePanelTest, SaveOverAnExistingFileAsksFirst) {
    Open(B_SAVE_PANEL, 'swrq', "Save sample");
    display->Click(win, RowCenter(2)); // b.wav: its name goes into the field
    Idle();
    EXPECT_STREQ(Locked<const char*>(win, [&] { return win->NameField()->Text(); }), "b.wav");

    // The real alert: "Cancel" keeps the panel open and sends nothing.
    Key(win, B_RETURN);
    // The panel's thread waits in the alert, so the display is not idle until it is answered.
    BWindow* alert = nullptr;
    // Waits at most 250 times 20 ms, five seconds in all. Finding the window is not enough: it
    // must have been drawn at least once, or the screenshot below would have nothing to show.
    for (int i = 0; i < 250 && !(alert && display->PresentCount(alert) > 0); i++) {
        usleep(20000);
        alert = display->ShownWindow(BPrivate::application_name().c_str());
    }
    ASSERT_TRUE(alert) << "an alert asks before replacing";
    Screenshot(alert, "replace-alert");
    Screenshot({win, alert}, "save-panel-asking");
    // Buttons are found by their position in the alert; the first one is "Cancel".
    BView* cancel = Locked<BView*>(alert, [&] { return alert->FindView("button0"); });
    ASSERT_TRUE(cancel);
    // Worked out here because At() and Center() measure from the panel's window, and this button
    // is in the alert's.
    BPoint c = Locked<BPoint>(alert, [&] {
        BRect f = cancel->Frame();
        return BPoint((f.left + f.right) / 2, (f.top + f.bottom) / 2);
    });
    display->Click(alert, c);
    Idle();
    EXPECT_TRUE(app->Got().empty());
    EXPECT_TRUE(display->IsShown(win));

    // "Replace" sends the answer.
    BPrivate::SetAlertHook(answer_alert);
    // The index of the second button, "Replace"; 0 would be "Cancel".
    gAlertAnswer = 1;
    // The field still holds "b.wav" after the cancelled question, so Return alone asks again.
    Key(win, B_RETURN);
    Idle();
    // One text only: the first question was a real window and never reached the hook.
    ASSERT_EQ(Alerts().size(), 1u);
    EXPECT_NE(Alerts()[0].find("b.wav"), std::string::npos);
    std::vector<BMessage> got = app->Got();
    ASSERT_EQ(got.size(), 1u);
    EXPECT_STREQ(got[0].GetString("name", ""), "b.wav");
}

TEST_F(FilePanelTest, NamesThatAreNoFileNameAreRefusedInThePanel) {
    BPrivate::SetAlertHook(answer_alert);
    Open(B_SAVE_PANEL, 'sprq', "Save pattern");
    struct Case {
        const char* name;
        const char* said; // part of the refusal
    };
    // A typed path is split before its name is checked, so "Sub/.." is refused for "..", its last
    // part. An empty field is refused with a text that mentions the name.
    for (const Case& c :
         std::vector<Case>{{".", "\".\""}, {"..", "\"..\""}, {"Sub/..", "\"..\""}, {"", "name"}}) {
        SCOPED_TRACE(c.name);
        // Refusals add up over the loop, so each one is checked against the count just before it.
        size_t before = Alerts().size();
        Type(c.name);
        // Typing an empty text only selected the previous name; Backspace removes it.
        if (!*c.name) Key(win, B_BACKSPACE);
        Key(win, B_RETURN);
        Idle();
        ASSERT_EQ(Alerts().size(), before + 1);
        EXPECT_NE(Alerts().back().find(c.said), std::string::npos) << Alerts().back();
        // A refusal leaves the panel open, ready for the next name.
        EXPECT_TRUE(display->IsShown(win));
    }
    EXPECT_TRUE(app->Got().empty());
    EXPECT_FALSE(fs::exists(dir + "/a"));

    // A folder's name moves into that folder rather than answering.
    Type("Sub");
    // "Sub" is a valid file name, but a folder already has it, so Return opens that folder and
    // asks nothing.
    Key(win, B_RETURN);
    Idle();
    EXPECT_EQ(ShownPath(), fs::canonical(dir).string() + "/Sub");
    EXPECT_TRUE(app->Got().empty());
}

TEST_F(FilePanelTest, TabMovesTheKeyboardThroughThePanel) {
    Open(B_SAVE_PANEL, 'swrq', "Save sample");
    // Asks for the focus with the window locked, as the window's own thread changes it.
    auto focus = [&] { return Locked<BView*>(win, [&] { return win->CurrentFocus(); }); };
    EXPECT_EQ(focus(), win->NameField()) << "a save panel starts in its name field";
    std::vector<BView*> order;
    // The panel has six stops, so six presses visit each one and end in the name field, where they
    // began.
    for (int i = 0; i < 6; i++) {
        Key(win, B_TAB);
        Idle();
        order.push_back(focus());
    }
    // Cancel, Save, then round to Parent, Home, the list and the name field: the order they
    // were added.
    EXPECT_EQ(order,
              (std::vector<BView*>{win->CancelButton(), win->DefaultButton(), win->ParentButton(),
                                   win->HomeButton(), win->List(), win->NameField()}));
    // Shift+Tab goes one step back, from the name field to the list.
    Key(win, B_TAB, B_SHIFT_KEY);
    Idle();
    EXPECT_EQ(focus(), win->List());
    Key(win, B_TAB);
    // Two steps forward from the list: the name field, then Cancel.
    Key(win, B_TAB);
    Idle();
    EXPECT_EQ(focus(), win->CancelButton());
    Key(win, B_SPACE);
    Idle();
    EXPECT_FALSE(display->IsShown(win)) << "Space pressed Cancel";
    EXPECT_TRUE(app->Got().empty());
}

TEST_F(FilePanelTest, APanelOutlivingItsWindowIsSafeToUseAndDelete) {
    // At its end the application quits every window, then deletes its panels.
    Open(B_OPEN_PANEL, 'owrq', "Open sample");
    // Quit() needs the lock and ends the window, so win must not be used after this. The panel
    // object is still there, and the calls below test just that state.
    win->Lock();
    win->Quit();
    Idle();
    panel->Show();
    panel->SetPanelDirectory("/");
    // Neither call brought the window back or failed without it.
    EXPECT_FALSE(panel->IsShowing());
    delete panel;
    // Keeps TearDown() from deleting the panel again.
    panel = nullptr;
}

TEST_F(FilePanelTest, WithoutAStartFolderThePanelOpensInTheHomeFolder) {
    // Built here and not with Open(), which passes a start folder. It lives on the stack and
    // destroys itself, so the fixture's panel stays null.
    BFilePanel home(B_OPEN_PANEL);
    // ShownPath() reads through this pointer, so it has to point at the local panel's window.
    win = static_cast<FilePanelWindow*>(home.Window());
    home.Show();
    Idle();
    // With an error code, canonical() returns an empty path on failure and does not throw.
    std::error_code ignored;
    EXPECT_EQ(ShownPath(),
              fs::canonical(BPrivate::DirectoryModel::HomeDirectory(), ignored).string());
    home.Hide();
    Idle();
}

TEST_F(FilePanelTest, ALongPathShowsItsEnd) {
    std::string deep = dir;
    // Each part adds 28 characters, 168 in all, on top of the temporary folder's own path.
    for (int i = 0; i < 6; i++)
        deep += "/a-rather-long-folder-name-" + std::to_string(i);
    fs::create_directories(deep);
    Open(B_OPEN_PANEL, 'owrq', "Open sample");
    panel->SetPanelDirectory(deep.c_str());
    Idle();
    std::string shown = ShownPath();
    // rfind() with position 0 matches only at the very start, so the text must begin with the
    // ellipsis.
    EXPECT_EQ(shown.rfind("\xE2\x80\xA6", 0), 0u) << shown;
    // 28 is the length of the last part with its slash: the end of the path, the part that tells
    // folders apart, is still readable.
    EXPECT_EQ(shown.substr(shown.size() - 28), "/a-rather-long-folder-name-5");
    // Only the display is shortened; the model keeps the whole path.
    EXPECT_EQ(Locked<std::string>(win, [&] { return win->Model().Path(); }),
              fs::canonical(deep).string());
}

TEST_F(FilePanelTest, ALongListScrollsWithTheSelectionAndTheBar) {
    // With the two folders and "b.wav" this gives 63 rows.
    for (int i = 0; i < 60; i++)
        std::ofstream(dir + "/take-" + std::to_string(100 + i) + ".wav") << "RIFF";
    Open(B_OPEN_PANEL, 'owrq', "Open sample");
    BScrollBar* bar =
        static_cast<BScrollBar*>(Locked<BView*>(win, [&] { return win->FindView("scroll"); }));
    float min = 0, max = 0;
    Locked(win, [&] { bar->GetRange(&min, &max); });
    EXPECT_GT(max, 0) << "more rows than fit";
    // End selects the last row, and the list has to scroll to keep it in view, taking the bar to
    // the end of its range.
    Key(win, B_END);
    Idle();
    EXPECT_FLOAT_EQ(Locked<float>(win, [&] { return bar->Value(); }), max)
        << "the last row is in view";
    // The bar and the list must agree: the bar's value is the list's top edge.
    EXPECT_FLOAT_EQ(Locked<float>(win, [&] { return win->List()->Bounds().top; }), max);
    // Also brings the list back to 0, which the check of the arrow below starts from.
    Key(win, B_HOME);
    Idle();
    EXPECT_FLOAT_EQ(Locked<float>(win, [&] { return bar->Value(); }), 0);
    // The bar's down arrow scrolls the list by a row.
    BRect b = Locked<BRect>(win, [&] { return bar->Bounds(); });
    // Three units above the bar's lower edge and half way across, which is on the arrow.
    display->Click(win, At(bar, BPoint(b.right / 2, b.bottom - 3)));
    Idle();
    float row = Locked<float>(win, [&] { return win->List()->RowHeight(); });
    EXPECT_FLOAT_EQ(Locked<float>(win, [&] { return win->List()->Bounds().top; }), row);
}

// A path typed in the save panel's name field: each row is one typed text and where the
// panel answers (empty: it must not answer, and says why in the panel).
TEST_F(FilePanelTest, APathTypedInTheSaveNameSavesInThatFolder) {
    fs::create_directories(dir + "/home");
    // Copied before setenv(), which may invalidate the pointer from getenv().
    std::string oldHome = getenv("HOME") ? getenv("HOME") : "";
    setenv("HOME", (dir + "/home").c_str(), 1);
    BPrivate::SetAlertHook(answer_alert);
    // Answers carry resolved paths, so the expected folders are built from the resolved one.
    const std::string root = fs::canonical(dir).string();
    struct Case {
        std::string typed, folder, name, notice;
    };
    // Relative paths start from the folder shown. "Sub/../zeta" comes back as plain "zeta", with
    // the ".." resolved. The last row names a folder that does not exist, so it has a notice and
    // no answer.
    const std::vector<Case> cases = {
        {"plain.wav", root, "plain.wav", ""},
        {"Sub/x.wav", root + "/Sub", "x.wav", ""},
        {root + "/zeta/abs.wav", root + "/zeta", "abs.wav", ""},
        {"~/h.wav", root + "/home", "h.wav", ""},
        {"Sub/../zeta/r.wav", root + "/zeta", "r.wav", ""},
        {"nope/x.wav", "", "", "nope"},
    };
    Open(B_SAVE_PANEL, 'swrq', "Save sample");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        // Answers pile up in the application; clearing them lets each row expect exactly one.
        app->Clear();
        // An answered panel is hidden and may stand in another folder, so each row starts over
        // from the same one, shown again.
        panel->SetPanelDirectory(dir.c_str());
        panel->Show();
        Idle();
        Type(c.typed.c_str());
        Key(win, B_RETURN);
        Idle();
        std::vector<BMessage> got = app->Got();
        std::string notice = Locked<std::string>(win, [&] { return win->Notice(); });
        // An empty folder marks a row that must be refused.
        if (c.folder.empty()) {
            EXPECT_TRUE(got.empty());
            EXPECT_NE(notice.find(c.notice), std::string::npos) << notice;
            EXPECT_TRUE(display->IsShown(win)) << "the panel stays to be corrected";
            continue;
        }
        ASSERT_EQ(got.size(), 1u);
        entry_ref folder;
        ASSERT_EQ(got[0].FindRef("directory", &folder), B_OK);
        EXPECT_EQ(folder.Path(), c.folder);
        EXPECT_STREQ(got[0].GetString("name", ""), c.name.c_str());
        EXPECT_EQ(notice, "");
    }
    // The refusal is written in the panel itself, without an alert.
    EXPECT_TRUE(Alerts().empty());
    // The missing folder must not be created just because it was typed.
    EXPECT_FALSE(fs::exists(dir + "/nope"));
    setenv("HOME", oldHome.c_str(), 1);
}

TEST_F(FilePanelTest, TheOpenPanelsLocationFieldOpensATypedPath) {
    Open(B_OPEN_PANEL, 'owrq', "Open sample");
    const std::string root = fs::canonical(dir).string();
    // "/" typed in the list begins a location with it; Escape puts the path back.
    display->Text(win, "/");
    Idle();
    BTextControl* location = win->LocationField();
    EXPECT_FALSE(Locked<bool>(win, [&] { return location->IsHidden(); }));
    // The field holds just the "/", so what follows is read as an absolute path and is not added
    // to the folder shown.
    EXPECT_STREQ(Locked<const char*>(win, [&] { return location->Text(); }), "/");
    Key(win, B_ESCAPE);
    Idle();
    EXPECT_TRUE(Locked<bool>(win, [&] { return location->IsHidden(); }));
    EXPECT_TRUE(display->IsShown(win)) << "Escape closed the location, not the panel";

    // Ctrl+L: a missing path is said in the panel, a folder is shown, a file is opened.
    display->Key(win, "l", B_COMMAND_KEY);
    display->Text(win, "missing/b.wav");
    Key(win, B_RETURN);
    Idle();
    EXPECT_NE(Locked<std::string>(win, [&] { return win->Notice(); }).find("missing"),
              std::string::npos);
    // The field stays open after the refusal, so selecting everything is enough to type another
    // path over it.
    display->Key(win, "a", B_COMMAND_KEY);
    display->Text(win, (root + "/Sub").c_str());
    Key(win, B_RETURN);
    Idle();
    EXPECT_EQ(Rows(), std::vector<std::string>{"inner.aiff"});
    // Going to a folder only changes the list; a location answers when it names a file.
    EXPECT_TRUE(app->Got().empty());
    display->Key(win, "l", B_COMMAND_KEY);
    // Relative to "Sub", the folder shown now, so this leads back to "b.wav" in the folder above.
    display->Text(win, "../b.wav");
    Key(win, B_RETURN);
    Idle();
    std::vector<BMessage> got = app->Got();
    ASSERT_EQ(got.size(), 1u);
    entry_ref ref;
    ASSERT_EQ(got[0].FindRef("refs", &ref), B_OK);
    // The ".." is gone from the path that is sent.
    EXPECT_EQ(ref.Path(), root + "/b.wav");
    EXPECT_FALSE(display->IsShown(win));
}

TEST_F(FilePanelTest, HomeParentBackspaceAltUpAndHiddenFiles) {
    // "home" sorts before "Sub", so it is row 0 in this test, "Sub" is 1 and "zeta" 2.
    fs::create_directories(dir + "/home/inside");
    std::string oldHome = getenv("HOME") ? getenv("HOME") : "";
    setenv("HOME", (dir + "/home").c_str(), 1);
    const std::string root = fs::canonical(dir).string();
    // Both kinds are tried because the keyboard starts in different places: in the list of an open
    // panel, in the name field of a save panel.
    for (file_panel_mode mode : {B_OPEN_PANEL, B_SAVE_PANEL}) {
        SCOPED_TRACE(mode == B_OPEN_PANEL ? "open panel" : "save panel");
        Open(mode, 'x', "panel");
        display->Click(win, Center(win->HomeButton()));
        Idle();
        EXPECT_EQ(ShownPath(), root + "/home");
        display->Key(win, "\x1e", B_OPTION_KEY); // Alt+Up
        Idle();
        EXPECT_EQ(ShownPath(), root);
        // In a save panel Backspace would otherwise edit the name, so the list must be given the
        // keyboard first.
        display->Click(win, RowCenter(0)); // the list has the keyboard: Backspace goes up
        DoubleClick(RowCenter(0));         // into "home"
        EXPECT_EQ(ShownPath(), root + "/home");
        Key(win, B_BACKSPACE);
        Idle();
        EXPECT_EQ(ShownPath(), root);

        // Ctrl+H shows the hidden file, and hides it again; Ctrl+letter never jumps to a name.
        display->Key(win, "h", B_COMMAND_KEY);
        Idle();
        std::vector<std::string> rows = Rows();
        EXPECT_NE(std::find(rows.begin(), rows.end(), ".hidden.wav"), rows.end());
        display->Key(win, "h", B_COMMAND_KEY);
        Idle();
        rows = Rows();
        EXPECT_EQ(std::find(rows.begin(), rows.end(), ".hidden.wav"), rows.end());
        display->Click(win, RowCenter(0));
        // A plain "z" would jump to "zeta" in row 2; with Ctrl held the selection must stay on row
        // 0.
        display->Key(win, "z", B_COMMAND_KEY);
        Idle();
        EXPECT_EQ(Locked<int32>(win, [&] { return win->List()->CurrentSelection(); }), 0);
        // The next round's Open() overwrites both pointers, so this panel has to go first.
        delete panel;
        panel = nullptr;
        win = nullptr;
        Idle();
    }
    setenv("HOME", oldHome.c_str(), 1);
}

TEST_F(FilePanelTest, ASavePanelOpensWithTheNameSelectedUpToItsExtension) {
    Open(B_SAVE_PANEL, 'swrq', "Save sample");
    // Open() has already shown the panel with no name in it. Hiding it lets the name be set first,
    // so that the next Show() is the one that selects it.
    panel->Hide();
    panel->SetSaveText("take one.wav");
    panel->Show();
    Idle();
    // Replaces the selected "take one" only; the ".wav" after it was not selected and stays.
    display->Text(win, "take two");
    Idle();
    EXPECT_STREQ(Locked<const char*>(win, [&] { return win->NameField()->Text(); }),
                 "take two.wav");
}

// The panel's list: natural order, sizes and dates in columns, a long name cut with an
// ellipsis, and the panel above a floating window that was up before it.
TEST_F(FilePanelTest, TheListShowsColumnsAndThePanelStandsAboveAFloatingWindow) {
    for (const char* name : {"sample_10.wav", "sample_2.wav"})
        std::ofstream(dir + "/" + name) << "RIFF";
    std::string longName(120, 'n');
    std::ofstream(dir + "/" + longName + ".wav") << std::string(2500, 'x');
    // Shown before the panel, so the panel has to come up over a floating window that is already
    // there.
    auto* palette = new BWindow(BRect(200, 100, 360, 300), "Tools", B_FLOATING_WINDOW,
                                B_NOT_RESIZABLE | B_AVOID_FOCUS);
    windows.push_back(palette);
    ShowAndWait(palette);
    Open(B_OPEN_PANEL, 'owrq', "Open sample");
    // The last title belongs to the topmost window.
    EXPECT_EQ(display->ShownTitles().back(), "Open sample");
    palette->Activate();
    // Hidden and shown under one lock, so nothing else can reach the window in between. Showing it
    // again is what could put it on top.
    palette->Lock();
    palette->Hide();
    palette->Show();
    palette->Unlock();
    Idle();
    EXPECT_EQ(display->ShownTitles().back(), "Open sample")
        << "a floating window shown again must not hide the panel";
    Activate(win);
    Screenshot({palette, win}, "panel-over-palette");

    EXPECT_EQ(Rows(), (std::vector<std::string>{"/Sub", "/zeta", "b.wav", longName + ".wav",
                                                "sample_2.wav", "sample_10.wav"}));
    FileListView* list = win->List();
    Locked(win, [&] {
        EXPECT_TRUE(list->ColumnFrame(FileListView::kSize).IsValid());
        EXPECT_TRUE(list->ColumnFrame(FileListView::kModified).IsValid());
        float room = list->ColumnFrame(FileListView::kName).Width();
        std::string fitted = list->Fitted(longName + ".wav", room);
        EXPECT_LE(list->StringWidth(fitted.c_str()), room);
        // A name is cut at its end, where a path in the panel is cut at its start. The ellipsis is
        // three bytes in UTF-8.
        EXPECT_EQ(fitted.substr(fitted.size() - 3), "\xE2\x80\xA6");
    });
    // Narrow, the date column goes first, then the size column.
    win->Lock();
    // The lock is held from the resize to the reading of the column, so the answer belongs to this
    // width.
    win->ResizeTo(320, 300);
    bool date = list->ColumnFrame(FileListView::kModified).IsValid();
    win->Unlock();
    EXPECT_FALSE(date);
    struct Size {
        off_t bytes;
        const char* text;
    };
    // Units go by 1000, not 1024: 2500 bytes are 2.5 kB. 44100 * 4 * 60 is 10,584,000 bytes,
    // rounded to 10.6 MB. A single byte takes the singular.
    for (Size c : {Size{1, "1 byte"}, Size{999, "999 bytes"}, Size{2500, "2.5 kB"},
                   Size{44100 * 4 * 60, "10.6 MB"}, Size{3'000'000'000, "3.0 GB"}})
        EXPECT_EQ(FileListView::SizeText(c.bytes), c.text);
    time_t now = time(nullptr);
    EXPECT_EQ(FileListView::DateText(now, now).size(), 5u) << "today: the time of day";
}

// A click on a heading sorts by its column, a second click reverses; the selection stays.
TEST_F(FilePanelTest, AClickOnAColumnHeadingSortsByItAndAgainReverses) {
    // 5000 bytes against the 4 of "b.wav", so the two files have a clear order by size.
    std::ofstream(dir + "/c.wav") << std::string(5000, 'x');
    Open(B_OPEN_PANEL, 'owrq', "Open sample");
    // Wide enough for the size column, which a narrow panel leaves out.
    Locked(win, [&] { win->ResizeTo(640, 400); });
    Idle();
    auto* header = static_cast<BPrivate::FileListHeader*>(
        Locked<BView*>(win, [&] { return win->FindView("columns"); }));
    auto headingAt = [&](FileListView::Column c) {
        BRect r = Locked<BRect>(win, [&] { return win->List()->ColumnFrame(c); });
        EXPECT_TRUE(r.IsValid());
        // The column's place comes from the list but the click goes to the heading above it; this
        // works because the two line up from left to right.
        return At(header, BPoint((r.left + r.right) / 2, 4));
    };
    display->Click(win, RowCenter(3)); // c.wav
    Idle();
    display->Click(win, headingAt(FileListView::kSize));
    Idle();
    EXPECT_EQ(Rows(), (std::vector<std::string>{"/Sub", "/zeta", "b.wav", "c.wav"}));
    display->Click(win, headingAt(FileListView::kSize));
    Idle();
    // Reversed, the folders trade places too but stay above the files.
    EXPECT_EQ(Rows(), (std::vector<std::string>{"/zeta", "/Sub", "c.wav", "b.wav"}));
    // "c.wav" moved from row 3 to row 2, so the selection follows the file and not the row number.
    EXPECT_EQ(Locked<int32>(win, [&] { return win->List()->CurrentSelection(); }), 2)
        << "c.wav is still the selection";
    Screenshot(win, "panel-sorted-by-size-reversed");
    // Another column starts in its normal order; the reversal of the size column is not carried
    // over.
    display->Click(win, headingAt(FileListView::kName));
    Idle();
    EXPECT_EQ(Rows(), (std::vector<std::string>{"/Sub", "/zeta", "b.wav", "c.wav"}));
}

// Tab completes what is typed in the save panel's name field and the open panel's location
// field; with nothing to complete it moves the keyboard on as before.
TEST_F(FilePanelTest, TabCompletesATypedPathInTheNameAndLocationFields) {
    // With "inner.aiff" this makes two names that share "inner", so completion has to stop there
    // until more is typed.
    std::ofstream(dir + "/Sub/inner_two.aiff") << "FORM";
    Open(B_SAVE_PANEL, 'swrq', "Save sample");
    // The string is copied inside the lock, as the field's own text can change once it is
    // released.
    auto text = [&](BTextControl* field) {
        return Locked<std::string>(win, [&] { return std::string(field->Text()); });
    };
    // Only "Sub" matches, and as a folder it is completed with its slash, ready for a name inside
    // it.
    Type("S");
    Key(win, B_TAB);
    Idle();
    EXPECT_EQ(text(win->NameField()), "Sub/");
    display->Text(win, "i");
    Key(win, B_TAB);
    Idle();
    EXPECT_EQ(text(win->NameField()), "Sub/inner");
    // The underscore rules out "inner.aiff", which leaves one match to complete in full.
    display->Text(win, "_");
    Key(win, B_TAB);
    Idle();
    EXPECT_EQ(text(win->NameField()), "Sub/inner_two.aiff") << "typing goes on at the end";
    // The whole name is there already, so this Tab goes to Cancel, the next stop after the name
    // field.
    Key(win, B_TAB);
    Idle();
    EXPECT_EQ(Locked<BView*>(win, [&] { return win->CurrentFocus(); }), win->CancelButton())
        << "nothing more to complete: Tab moves on";
    // Open() overwrites the pointer, so the save panel is deleted before the open panel is made.
    delete panel;
    panel = nullptr;

    Open(B_OPEN_PANEL, 'owrq', "Open sample");
    display->Key(win, "l", B_COMMAND_KEY);
    // Typed over the path that Ctrl+L put in the field, so it is completed in the folder shown.
    display->Text(win, "ze");
    Key(win, B_TAB);
    Idle();
    EXPECT_EQ(text(win->LocationField()), "zeta/");
}
