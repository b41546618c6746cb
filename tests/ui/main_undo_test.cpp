// Undo and redo through the editor's own windows: each gesture by the mouse, the Properties
// window or a menu command, undone with Ctrl+Z and redone with Ctrl+Shift+Z, must bring back
// the pattern byte for byte, with its selection and model grain; the Edit menu says what it
// undoes and greys out when there is nothing to do.
#include <cstring>
#include <functional>

#include "interface/Button.h"
#include "interface/CheckBox.h"
#include "interface/Menu.h"
#include "interface/MenuBar.h"
#include "interface/MenuItem.h"
#include "interface/Slider.h"
#include "synthesis/history.h"
#include "synthesis/patternFile.h"
#include "tests/support/TempDir.h"
#include "tests/ui/pattern_fixture.h"

namespace {

// All a step restores: the saved pattern's bytes, where the selection is, the model grain.
struct Snapshot {
    std::vector<uint8> file;
    long selection = -1;
    grainNode model{};
    bool operator==(const Snapshot& o) const {
        return file == o.file && selection == o.selection &&
               std::memcmp(&model, &o.model, 32) == 0 && model.windowed == o.model.windowed;
    }
};

} // namespace

class UndoTest : public PatternTest {
protected:
    void SetUp() override {
        PatternTest::SetUp();
        UseMainView();
        // A plane of 400 × 400 pixels in the main window: pixel p stands for p / 400.
        Locked(win, [&] { win->ResizeTo(414 / 0.8f, (414 + 20) / 0.8f); });
        Idle();
        ASSERT_EQ(Locked<BRect>(win, [&] { return view->Bounds(); }).right, 414);
    }

    Snapshot Now() {
        table* t = app->GetMotif();
        Snapshot s;
        s.file = EncodePattern(*t);
        table::Locker lock(t);
        long i = 0;
        for (grainNode* g = t->Root(); g; g = g->next, ++i)
            if (g == t->Selection()) s.selection = i;
        s.model = *t->Modele();
        return s;
    }
    // Grains made by code, recorded as a step of their own so the gesture's step is alone.
    void Prepare(const std::function<void()>& make) {
        {
            granApp::Gesture step(app, "setup");
            make();
            app->SelectionChanged();
        }
        Idle();
    }

    BMenuItem* EditItem(int32 i) {
        return Locked<BMenuItem*>(win, [&] {
            auto* bar = dynamic_cast<BMenuBar*>(win->FindView("Menu"));
            BMenu* edit = bar->ItemAt(1)->Submenu();
            EXPECT_STREQ(bar->ItemAt(1)->Label(), "Edit");
            return edit->ItemAt(i);
        });
    }
    void ExpectItems(const std::string& undo, bool canUndo, const std::string& redo, bool canRedo) {
        Locked(win, [&] {
            EXPECT_EQ(EditItem(0)->Label(), undo);
            EXPECT_EQ(EditItem(0)->IsEnabled(), canUndo);
            EXPECT_EQ(EditItem(1)->Label(), redo);
            EXPECT_EQ(EditItem(1)->IsEnabled(), canRedo);
        });
    }
    void Undo() {
        display->Key(MainWindow(), "z", B_COMMAND_KEY);
        Idle();
    }
    void Redo() {
        display->Key(MainWindow(), "Z", B_COMMAND_KEY | B_SHIFT_KEY);
        Idle();
    }

    // The Properties window's controls, as in the user's clicks.
    void ClickIn(BWindow* w, BView* control) {
        BRect f = Locked<BRect>(w, [&] { return control->Frame(); });
        display->Click(w, BPoint((f.left + f.right) / 2, (f.top + f.bottom) / 2));
        Idle();
    }
    BView* PropertiesButton(const char* label) {
        attribsWin* w = Properties();
        return Locked<BView*>(w, [&]() -> BView* {
            BView* panel = w->ChildAt(0);
            for (int32 i = 0; i < panel->CountChildren(); i++)
                if (auto* b = dynamic_cast<BButton*>(panel->ChildAt(i)))
                    if (std::strcmp(b->Label(), label) == 0) return b;
            return nullptr;
        });
    }

    TempDir dir;
};

TEST_F(UndoTest, EveryGestureIsOneStepUndoneAndRedoneExactly) {
    using Path = std::vector<BPrivate::HeadlessDisplay::Step>;
    auto twoGrains = [&] {
        Add(0.25f, 0.25f, 0.5f, 0.5f, 0.8f, 0.3f);
        Add(0.5f, 0.75f, 0.75f, 0.7f, 0.6f, 0.9f);
    };
    struct Case {
        const char* name;
        std::function<void()> prepare; // made by code, before the gesture
        std::function<void()> gesture;
        int tool = 0; // chosen before: choosing a drawing tool drops the selection
    } cases[] = {
        {historyStep::kLine, twoGrains,
         [&] {
             Drag({{BPoint(300, 100), 1}, {BPoint(250, 150), 1}, {BPoint(100, 300), 1}});
         },
         2},
        {historyStep::kDrag, twoGrains, // the second grain's start, by the select tool
         [&] {
             Drag({{BPoint(201, 301), 1}, {BPoint(150, 250), 1}, {BPoint(120, 200), 1}});
         }},
        {historyStep::kStamp, twoGrains, [&] { Click(BPoint(60, 80)); }, 1},
        {historyStep::kSpray, twoGrains,
         [&] {
             Drag({{BPoint(50, 50), 1},
                   {BPoint(60, 60), 1},
                   {BPoint(70, 80), 1},
                   {BPoint(90, 90), 1}});
         },
         3},
        {historyStep::kErase, twoGrains,
         [&] {
             Drag(Path{{BPoint(100, 100), 1},
                       {BPoint(150, 150), 1},
                       {BPoint(200, 300), 1},
                       {BPoint(201, 301), 1}});
         },
         4},
        {historyStep::kProperties, twoGrains, // one release of the volume slider
         [&] {
             auto* volume = static_cast<BSlider*>(ViewOf(Properties(), "Vol"));
             Locked(Properties(), [&] { volume->SetValue(250); });
             ASSERT_EQ(Properties()->PostMessage(MSG_SLIDER_CHANGED), B_OK);
             Idle();
         }},
        {historyStep::kProperties, [] {}, // the model grain alone, by the Reverse box
         [&] { ClickIn(Properties(), ViewOf(Properties(), "X")); }},
        {historyStep::kExtend, twoGrains,
         [&] {
             auto* length = static_cast<BSlider*>(ViewOf(Properties(), "Dur"));
             Locked(Properties(), [&] { length->SetValue(3); });
             ClickIn(Properties(), PropertiesButton("Extend"));
         }},
        {historyStep::kDelete, twoGrains, [&] { Command(MSG_DELETE_GRAIN); }},
        {historyStep::kCleanUp,
         [&] {
             twoGrains();
             Add(1.5f, 0.2f, 1.7f, 0.3f); // past the destination's end
         },
         [&] { Command(MSG_CLEANUP); }},
        {historyStep::kClip, [&] { Add(-0.5f, 0.2f, 0.25f, 0.3f); }, [&] { Command(MSG_RENDER); }},
        {historyStep::kNewPattern, twoGrains, [&] { Command(MSG_NEW_PATTERN); }},
        {historyStep::kOpenPattern, twoGrains,
         [&] {
             table other;
             {
                 table::Locker lock(other);
                 ASSERT_TRUE(other.AddNode());
                 grainNode* g = other.Selection();
                 g->destStart = 0.1f, g->destEnd = 0.9f, g->srcStart = 0.4f, g->srcEnd = 0.2f;
             }
             ASSERT_EQ(SavePatternFile(other, dir.Ref("other.pattern")), B_OK);
             BMessage open(MSG_OPEN_PATTERN);
             entry_ref ref = dir.Ref("other.pattern");
             open.AddRef("refs", &ref);
             Command(open);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Prepare([&] {
            table::Locker lock(app->GetMotif());
            app->GetMotif()->Extermination();
        });
        Tool(0);
        Prepare(c.prepare);
        Tool(c.tool);
        const Snapshot before = Now();
        c.gesture();
        const Snapshot after = Now();
        ASSERT_FALSE(before == after) << "the gesture changed nothing";
        ExpectItems(std::string("Undo ") + c.name, true, "Redo", false);
        Undo();
        EXPECT_TRUE(Now() == before);
        ExpectItems("Undo setup", true, std::string("Redo ") + c.name, true);
        Redo();
        EXPECT_TRUE(Now() == after);
        ExpectItems(std::string("Undo ") + c.name, true, "Redo", false);
    }
}

TEST_F(UndoTest, TheEditMenuGreysOutWhenThereIsNothingToDoAndANewEditDropsTheRedo) {
    ExpectItems("Undo", false, "Redo", false);
    Tool(2);
    Drag({{BPoint(100, 100), 1}, {BPoint(200, 200), 1}});
    Tool(1);
    Click(BPoint(300, 50));
    ExpectItems("Undo stamp", true, "Redo", false);
    Undo();
    ExpectItems("Undo line", true, "Redo stamp", true);
    Undo();
    ExpectItems("Undo", false, "Redo line", true);
    EXPECT_TRUE(Grains().empty());
    Undo(); // nothing left: nothing changes
    ExpectItems("Undo", false, "Redo line", true);
    Redo();
    ASSERT_EQ(Grains().size(), 1u);
    // A render keeps the history; a new edit forgets what was undone.
    Command(MSG_RENDER);
    ExpectItems("Undo line", true, "Redo stamp", true);
    Tool(3);
    Drag({{BPoint(50, 50), 1}, {BPoint(60, 60), 1}});
    ExpectItems("Undo spray", true, "Redo", false);
}
