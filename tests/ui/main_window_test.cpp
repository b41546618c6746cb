// The main window of the running editor: its layout, its menus and their shortcuts, zoom
// and scrolling, the status bar, resizing, dropped files and closing.
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <future>
#include <string>

#include "app/utils.h"
#include "audio/soundWave.h"
#include "interface/Menu.h"
#include "interface/MenuBar.h"
#include "interface/MenuItem.h"
#include "interface/ScrollBar.h"
#include "interface/StringView.h"
#include "synthesis/table.h"
#include "tests/support/TempDir.h"
#include "tests/ui/ui_fixture.h"

namespace {

void ExpectNear(BRect got, BRect want) {
    EXPECT_NEAR(got.left, want.left, 0.01);
    EXPECT_NEAR(got.top, want.top, 0.01);
    EXPECT_NEAR(got.right, want.right, 0.01);
    EXPECT_NEAR(got.bottom, want.bottom, 0.01);
}

class MainWindowTest : public UiTest {
protected:
    BRect FrameOf(const char* name) {
        return Locked<BRect>(MainWindow(), [&] {
            BView* v = MainWindow()->FindView(name);
            return v ? v->Frame() : BRect();
        });
    }
    BScrollBar* Bar(const char* name) {
        return dynamic_cast<BScrollBar*>(ViewOf(MainWindow(), name));
    }
    struct BarState {
        float min, max, proportion, value;
    };
    BarState StateOf(const char* name) {
        BScrollBar* bar = Bar(name);
        return Locked<BarState>(MainWindow(), [&] {
            BarState s;
            bar->GetRange(&s.min, &s.max);
            s.proportion = bar->Proportion();
            s.value = bar->Value();
            return s;
        });
    }
    BMenuBar* MenuBar() { return dynamic_cast<BMenuBar*>(ViewOf(MainWindow(), "Menu")); }
    int Grains() {
        int n = 0;
        for (grainNode* g = app->GetMotif()->Root(); g; g = g->next)
            ++n;
        return n;
    }
    void AddGrain() {
        table* t = app->GetMotif();
        t->AddNode();
        grainNode* g = t->Selection();
        g->destStart = 0, g->srcStart = 0, g->destEnd = 1, g->srcEnd = 1;
        g->volume = 1, g->pan = 0.5f, g->windowed = 0;
    }
};

} // namespace

// The main window as the user first sees it: where it comes, "Ready", both floating windows
// marked, nothing to scroll, and its picture (menu bar, the two waveforms' places, the
// plane, the bars, the status bar).
TEST_F(MainWindowTest, AFreshWindowIsReadyWithBothMarksAndInertBarsAndLooksAsRecorded) {
    EXPECT_EQ(MainWindow()->Frame(), BRect(170, 100, 750, 550));
    EXPECT_EQ(StatusText(), "Ready");
    Locked(MainWindow(), [&] {
        EXPECT_TRUE(MenuBar()->FindItem("Tools")->IsMarked());
        EXPECT_TRUE(MenuBar()->FindItem("Properties")->IsMarked());
    });
    for (const char* bar : {"vscroll", "hscroll"}) {
        BarState s = StateOf(bar);
        EXPECT_EQ(s.min, 0) << bar;
        EXPECT_EQ(s.max, 0) << bar;
        EXPECT_EQ(s.value, 0) << bar;
    }
    EXPECT_TRUE(LooksAsRecorded(MainWindow(), "main-window"));
}

TEST_F(MainWindowTest, MenusHoldTheirItemsCodesAndShortcutsAllAimedAtTheApplication) {
    struct Item {
        const char* menu;
        const char* label; // nullptr: a separator
        uint32 what;
        char shortcut;
        uint32 modifiers = 0; // held besides Ctrl
    } items[] = {
        {"Pattern", "New pattern", 'NEWP', 'n'},
        {"Pattern", nullptr, 0, 0},
        {"Pattern", "Open...", 'LOAP', 'o'},
        {"Pattern", "Open recent", 0, 0},
        {"Pattern", "Save", 'SAVP', 's'},
        {"Pattern", "Save as\u2026", 'SAVA', 's', B_SHIFT_KEY},
        {"Pattern", "Import text\u2026", 'ITXP', 0},
        {"Pattern", "Export as text\u2026", 'ETXP', 0},
        {"Pattern", nullptr, 0, 0},
        {"Pattern", "Delete selected grain", 'DELP', 'd'},
        {"Pattern", "Grains cleanup", 'CUPP', 0},
        {"Pattern", nullptr, 0, 0},
        {"Pattern", "Quit", B_QUIT_REQUESTED, 'q'},
        {"Edit", "Undo", 'UNDO', 'z'},
        {"Edit", "Redo", 'REDO', 'z', B_SHIFT_KEY},
        {"Edit", nullptr, 0, 0},
        {"Edit", "Cut", 'GCUT', 'x'},
        {"Edit", "Copy", 'GCPY', 'c'},
        {"Edit", "Paste", 'GPST', 'v'},
        {"Edit", "Duplicate", 'GDUP', 'd', B_SHIFT_KEY},
        {"Edit", "Select all", 'GALL', 'a'},
        {"Samples", "Open source sample...", 'LOAW', 'r'},
        {"Samples", "Open recent", 0, 0},
        {"Samples", nullptr, 0, 0},
        {"Samples", "Save rendered sample", 0, 0},
        {"Samples", nullptr, 0, 0},
        {"Samples", "Render !", 'SYNT', 'g'},
        {"Samples", "Render as you draw", 'LIVE', 0},
        {"Samples", "Render with headroom", 'HDRM', 0},
        {"Samples", nullptr, 0, 0},
        {"Samples", "Normalize", 'NORM', 0},
        {"Samples", "Interpolation", 'LPAS', 0},
        {"Samples", "To mono", 'TMON', 0},
        {"Windows", "Tools", 'PCHG', 0},
        {"Windows", "Properties", 'ACHG', 0},
        {"Windows", nullptr, 0, 0},
        {"Windows", "About Poudrelle...", B_ABOUT_REQUESTED, 0},
    };
    Locked(MainWindow(), [&] {
        BMenuBar* bar = MenuBar();
        ASSERT_NE(bar, nullptr);
        ASSERT_EQ(bar->CountItems(), 4);
        size_t next = 0;
        for (int32 m = 0; m < bar->CountItems(); ++m) {
            BMenu* menu = bar->ItemAt(m)->Submenu();
            ASSERT_NE(menu, nullptr);
            for (int32 i = 0; i < menu->CountItems(); ++i, ++next) {
                ASSERT_LT(next, std::size(items));
                const Item& want = items[next];
                BMenuItem* item = menu->ItemAt(i);
                SCOPED_TRACE(std::string(want.menu) + " " + (want.label ? want.label : "---"));
                EXPECT_STREQ(bar->ItemAt(m)->Label(), want.menu);
                EXPECT_EQ(item->IsSeparator(), want.label == nullptr);
                if (!want.label) continue;
                EXPECT_STREQ(item->Label(), want.label);
                // Ctrl (the command key here) and only the modifiers listed.
                uint32 modifiers = 1;
                EXPECT_EQ(item->Shortcut(&modifiers), want.shortcut);
                if (want.shortcut) {
                    EXPECT_EQ(modifiers, uint32(B_COMMAND_KEY) | want.modifiers);
                }
                if (want.what) {
                    ASSERT_NE(item->Message(), nullptr);
                    EXPECT_EQ(item->Message()->what, want.what);
                    BLooper* looper = nullptr;
                    item->Messenger().Target(&looper);
                    // The group's commands are the pattern view's, in its own window.
                    const bool group = (want.what >> 24) == 'G';
                    EXPECT_EQ(looper, group ? static_cast<BLooper*>(MainWindow()) : be_app);
                }
            }
        }
        EXPECT_EQ(next, std::size(items));
    });
}

TEST_F(MainWindowTest, EachExportFormatHasOneItemSendingItsIndex) {
    AudioCodecFinder catalogue;
    ASSERT_GT(catalogue.GetCodecNumbers(), 0);
    Locked(MainWindow(), [&] {
        BMenu* formats = MenuBar()->FindItem("Save rendered sample")->Submenu();
        ASSERT_NE(formats, nullptr);
        ASSERT_EQ(formats->CountItems(), catalogue.GetCodecNumbers());
        for (int32 i = 0; i < formats->CountItems(); ++i) {
            BMenuItem* item = formats->ItemAt(i);
            EXPECT_STREQ(item->Label(), catalogue.GetCodecName(i)->String());
            ASSERT_NE(item->Message(), nullptr);
            EXPECT_EQ(item->Message()->what, uint32('SAVW'));
            EXPECT_EQ(item->Message()->GetInt32("id", -1), i);
            BLooper* looper = nullptr;
            item->Messenger().Target(&looper);
            EXPECT_EQ(looper, be_app);
        }
    });
}

TEST_F(MainWindowTest, ShortcutsReachTheApplicationsHandlers) {
    soundWave* src = app->GetSource();
    src->pas_touche();
    for (int32 i = 0; i < src->Length(); ++i)
        src->SampleL()[i] = int16(1000 + i % 1000);
    src->touche();
    AddGrain();
    display->Key(MainWindow(), "g", B_COMMAND_KEY); // Render !
    Idle();
    soundWave* dst = app->GetDestination();
    EXPECT_EQ(dst->SampleL(500), 750); // half of each source sample on each side
    EXPECT_EQ(StatusText(), "Ready");

    display->Key(MainWindow(), "n", B_COMMAND_KEY); // New pattern
    Idle();
    EXPECT_EQ(Grains(), 0);
}

// The source of the start is silence: a render from it says where a sound comes from.
TEST_F(MainWindowTest, RenderWithoutASourceSaysHowToOpenOne) {
    AddGrain();
    Command(MSG_RENDER);
    EXPECT_EQ(StatusText(), StringRC(kNoSource));
    EXPECT_NE(StatusText().find("Open source sample"), std::string::npos);
}

// Zoom and scroll through the window's own operations, as the views call them. Each row
// starts from a fresh window.
TEST_F(MainWindowTest, ZoomAndScrollFollowTheBarsRules) {
    struct Step {
        enum { kZoom, kFactors, kBarTo } kind;
        float a, b; // zoom: factor; factors: x, y; bar: value
    };
    struct Case {
        const char* name;
        bool horizontal;
        std::vector<Step> steps;
        BarState bar;
        float offset;
    } cases[] = {
        {"first zoom to 2", true, {{Step::kZoom, 2, 0}}, {1, 51, 0.5f, 1}, 0},
        {"bar at its end",
         true,
         {{Step::kZoom, 2, 0}, {Step::kBarTo, 51, 0}},
         {1, 51, 0.5f, 51},
         50},
        {"vertical bar at its end",
         false,
         {{Step::kZoom, 2, 0}, {Step::kBarTo, 51, 0}},
         {1, 51, 0.5f, 51},
         50},
        {"4 at 60, then 2",
         true,
         {{Step::kZoom, 4, 0}, {Step::kBarTo, 61, 0}, {Step::kZoom, 2, 0}},
         {1, 51, 0.5f, 51},
         50},
        {"back to 1",
         true,
         {{Step::kZoom, 8, 0}, {Step::kBarTo, 40, 0}, {Step::kZoom, 1, 0}},
         {1, 1, 1, 1},
         0},
        {"32",
         false,
         {{Step::kZoom, 32, 0}, {Step::kBarTo, 200, 0}},
         {1, 97.875f, 1 / 32.f, 97.875f},
         96.875f},
        {"both axes", true, {{Step::kFactors, 4, 2}}, {1, 76, 0.25f, 1}, 0},
        {"both axes, vertical", false, {{Step::kFactors, 4, 2}}, {1, 51, 0.5f, 1}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        const char* name = c.horizontal ? "hscroll" : "vscroll";
        BScrollBar* bar = Bar(name);
        for (const Step& s : c.steps) {
            Locked(MainWindow(), [&] {
                if (s.kind == Step::kZoom) MainWindow()->SetZoomFactor(s.a, c.horizontal);
                if (s.kind == Step::kFactors) MainWindow()->SetFactors(s.a, s.b);
                if (s.kind == Step::kBarTo) {
                    bar->SetValue(s.a);
                    MainWindow()->SetOffsets();
                }
            });
            Idle();
        }
        BarState got = StateOf(name);
        EXPECT_FLOAT_EQ(got.min, c.bar.min);
        EXPECT_FLOAT_EQ(got.max, c.bar.max);
        EXPECT_FLOAT_EQ(got.proportion, c.bar.proportion);
        EXPECT_FLOAT_EQ(got.value, c.bar.value);
        EXPECT_FLOAT_EQ(got.value - 1, c.offset);
    }
}

// A screen larger than the old fixed maximum of 1024 × 768.
class LargeScreenTest : public MainWindowTest {
protected:
    void SetUp() override {
        display->SetScreenFrame(BRect(0, 0, 2559, 1439));
        MainWindowTest::SetUp();
    }
    void TearDown() override {
        MainWindowTest::TearDown();
        display->SetScreenFrame(BRect(0, 0, 1023, 767));
    }
};

// The window grows to the whole screen and no further, and shrinks to its minimum; the
// children follow, and the pattern view draws out to its new corner.
TEST_F(LargeScreenTest, ResizedToItsLimitsAndBackTheChildrenFollow) {
    struct Case {
        float width, height; // asked for
        float w, h;          // the bounds' right and bottom that result
    } cases[] = {{3000, 2000, 2559, 1439},
                 {1600, 1200, 1600, 1200},
                 {10, 10, 240, 180},
                 {580, 450, 580, 450}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(int(c.width)) + "x" + std::to_string(int(c.height)));
        display->UserResize(MainWindow(), c.width, c.height);
        Idle();
        const float w = c.w, h = c.h;
        EXPECT_EQ(Locked<BRect>(MainWindow(), [&] { return MainWindow()->Bounds(); }),
                  BRect(0, 0, w, h));
        ExpectNear(FrameOf("PView"), BRect(0.2f * w + 1, 0.2f * h + 21, w + 1, h + 1));
        EXPECT_EQ(FrameOf("MyDearStatusbar").Height(), 14);
        EXPECT_FLOAT_EQ(FrameOf("MyDearStatusbar").Width(), 0.2f * w);
        EXPECT_FLOAT_EQ(FrameOf("MyDearStatusbar").bottom, h);
        // The status text has all of the bar, which ends where the horizontal bar begins.
        EXPECT_NEAR(FrameOf("Zone").Width(), FrameOf("MyDearStatusbar").Width(), 0.01);
        EXPECT_LT(FrameOf("MyDearStatusbar").right, FrameOf("PView").left);
        // The bars stay along the pattern view's right and bottom edges.
        BRect pv = FrameOf("PView");
        // (to a small fraction of a pixel, which the window's many resizes leave)
        EXPECT_NEAR(FrameOf("vscroll").right, pv.Width(), 0.01);
        EXPECT_NEAR(FrameOf("hscroll").bottom, pv.Height(), 0.01);
        // The plane's own colour next to the bars' corner.
        EXPECT_COLOR(Pixel(MainWindow(), int(w) - 20, int(h) - 20), 248, 248, 248);
    }
}

TEST_F(MainWindowTest, TheStatusBarSaysDecodingWhileASampleOpensAndReadyAfter) {
    TempDir dir;
    const std::string wav = dir / "tone.wav";
    ASSERT_EQ(std::system(("sox -n -r 8000 -b 16 -c 2 '" + wav + "' synth 0.1 sine 440").c_str()),
              0);
    const std::string junk = dir / "junk.wav";
    ASSERT_EQ(std::system(("echo 'not a sound' > '" + junk + "'").c_str()), 0);
    // The source's lock held here keeps the import waiting, so the text can be seen; the
    // source's wave view, which would wait for that lock too, is hidden meanwhile.
    BView* sourceView = ViewOf(MainWindow(), "MyDearView");
    Locked(MainWindow(), [&] { sourceView->Hide(); });
    auto open = [&](const std::string& path) {
        BMessage m(MSG_OPEN_SAMPLE);
        entry_ref ref;
        EXPECT_EQ(get_ref_for_path(path.c_str(), &ref), B_OK);
        m.AddRef("refs", &ref);
        app->PostMessage(&m);
    };
    app->GetSource()->pas_touche();
    open(wav);
    EXPECT_TRUE(StatusBecomes("Decoding audio data..."));
    app->GetSource()->touche();
    Idle();
    EXPECT_EQ(StatusText(), "Ready");
    EXPECT_EQ(app->GetSource()->SampleRate(), 8000);
    EXPECT_TRUE(app->GetSource()->IsMono());

    // A file that fails ends at "Ready" too, after the import's alert.
    open(junk);
    Idle();
    EXPECT_EQ(StatusText(), "Ready");
    EXPECT_EQ(app->GetSource()->SampleRate(), 8000);
    ASSERT_EQ(Alerts().size(), 1u);
    EXPECT_EQ(Alerts()[0], "Invalid media file type.\njunk.wav: not an audio file");
}

TEST_F(MainWindowTest, DroppedFilesOpenTheFirstSampleAndTheFirstPattern) {
    TempDir dir;
    const std::string a = dir / "a.wav", b = dir / "b.wav", text = dir / "notes.txt";
    ASSERT_EQ(std::system(("sox -n -r 8000 -b 16 -c 1 '" + a + "' synth 0.05 sine 440").c_str()),
              0);
    ASSERT_EQ(std::system(("sox -n -r 22050 -b 16 -c 1 '" + b + "' synth 0.2 sine 440").c_str()),
              0);
    ASSERT_EQ(std::system(("echo 'some words' > '" + text + "'").c_str()), 0);
    AddGrain();
    BMessage save(MSG_SAVE_PATTERN);
    entry_ref folder;
    get_ref_for_path(dir.Path().c_str(), &folder);
    save.AddRef("directory", &folder);
    save.AddString("name", "one.pattern");
    Command(save);
    Command(MSG_NEW_PATTERN);
    ASSERT_EQ(Grains(), 0);

    BPoint middle(300, 300);
    display->DropFiles(MainWindow(), middle, {text, a, dir / "one.pattern", b});
    Idle();
    EXPECT_EQ(app->GetSource()->SampleRate(), 8000); // a.wav, the first sample
    EXPECT_EQ(Grains(), 1);
    EXPECT_TRUE(Alerts().empty());

    // Nothing the editor opens: the import's alert, and the source stays.
    display->DropFiles(MainWindow(), middle, {text});
    Idle();
    EXPECT_EQ(app->GetSource()->SampleRate(), 8000);
    ASSERT_EQ(Alerts().size(), 1u);
    EXPECT_EQ(Alerts()[0], "Invalid media file type.\nnotes.txt: not an audio file");
}

TEST_F(MainWindowTest, ClosingTheMainWindowQuitsTheProgram) {
    display->CloseBox(MainWindow());
    loop.join(); // Run() returned: the application quit
    loop = std::thread([] {});
    // TearDown's quit request then goes to an application that has ended.
}

// Redraws, status texts and marks asked from other threads are handed to the main window:
// they return while another thread holds its lock, and take effect once it is free.
TEST_F(MainWindowTest, RequestsFromOtherThreadsNeverWaitForTheMainWindow) {
    std::future<void> done;
    MainWindow()->Lock();
    done = std::async(std::launch::async, [&] {
        MainWindow()->Status("Busy");
        MainWindow()->UpdateAll();
        MainWindow()->Update(true);
        MainWindow()->Update(false);
        MainWindow()->UpdateTable();
        MainWindow()->SetAttribsMark(false);
        MainWindow()->SetPaletteMark(false);
        app->SelectionChanged(); // locks the Properties window, asks the main one to redraw
    });
    const bool returned = done.wait_for(std::chrono::seconds(10)) == std::future_status::ready;
    MainWindow()->Unlock();
    ASSERT_TRUE(returned);
    Idle();
    EXPECT_EQ(StatusText(), "Busy");
    Locked(MainWindow(), [&] {
        EXPECT_FALSE(MenuBar()->FindItem("Tools")->IsMarked());
        EXPECT_FALSE(MenuBar()->FindItem("Properties")->IsMarked());
    });
}

// The Properties window asks the main window for redraws while the main window's thread
// sends it selection notices: neither ever waits for the other.
TEST_F(MainWindowTest, ThePropertiesAndMainWindowsNeverWaitForEachOther) {
    const int kRounds = 200;
    std::atomic<int> fromProperties{0}, fromMain{0};
    for (int i = 0; i < kRounds; ++i) {
        Properties()->PostRequest([&] {
            MainWindow()->UpdateAll();
            MainWindow()->Status("Ready");
            ++fromProperties;
        });
        MainWindow()->PostRequest([&] {
            app->SelectionChanged();
            ++fromMain;
        });
    }
    // A redraw a round takes its time under the sanitizers: wait for the counts first.
    for (int i = 0; i < 6000 && (fromProperties < kRounds || fromMain < kRounds); ++i)
        snooze(10000);
    EXPECT_EQ(fromProperties, kRounds);
    EXPECT_EQ(fromMain, kRounds);
    Idle();
}

// Commands queued before the main window was closed still run, and ask nothing of the
// window that is gone.
TEST_F(MainWindowTest, CommandsQueuedBeforeTheWindowClosedRunWithoutIt) {
    AddGrain();
    app->History().MarkSaved(); // nothing to lose: the close box asks nothing
    const BWindow* closed = MainWindow();
    // The destination's lock held here keeps the render waiting until the window is gone.
    app->GetDestination()->pas_touche();
    for (uint32 what : {MSG_RENDER, MSG_NORMALIZE, MSG_NEW_PATTERN, MSG_TOGGLE_PALETTE,
                        MSG_TOGGLE_PROPERTIES, MSG_TO_MONO})
        app->PostMessage(what);
    display->CloseBox(MainWindow());
    auto alive = [&] {
        for (BLooper* l : BLooper::LiveLoopers())
            if (l == closed) return true;
        return false;
    };
    for (int i = 0; i < 500 && alive(); ++i)
        snooze(10000);
    EXPECT_FALSE(alive());
    EXPECT_EQ(app->GetWin(), nullptr);
    app->GetDestination()->touche();
    loop.join(); // the quit the window asked for, after the commands
    loop = std::thread([] {});
    EXPECT_EQ(Grains(), 0);
    EXPECT_TRUE(app->GetDestination()->IsMono());
}

// Three grains of twice a constant 30000 over every frame: each exact sum is 90000, so every
// sample they write clips; with the headroom the mix is scaled by 32767 / 90000 instead.
TEST_F(MainWindowTest, ARenderSaysWhatClippedOrWhatTheHeadroomScaled) {
    soundWave* source = app->GetSource();
    source->pas_touche();
    for (int32 i = 0; i < source->Length(); ++i)
        source->SampleL()[i] = 30000;
    source->touche();
    for (int i = 0; i < 3; ++i) {
        AddGrain();
        app->GetMotif()->Selection()->volume = 2;
    }
    Command(MSG_RENDER);
    // Frames 0 to 44098 in both channels; frame 44099 is no grain's.
    EXPECT_TRUE(StatusBecomes("Rendered: 88 198 samples clipped (100 %)")) << StatusText();
    BMenuItem* headroom = Locked<BMenuItem*>(
        MainWindow(), [&] { return MenuBar()->FindItem("Render with headroom"); });
    ASSERT_NE(headroom, nullptr);
    EXPECT_FALSE(headroom->IsMarked());
    Command(MSG_HEADROOM);
    EXPECT_TRUE(headroom->IsMarked());
    Command(MSG_RENDER);
    EXPECT_TRUE(StatusBecomes("Rendered with headroom: scaled by 0.364")) << StatusText();
    soundWave* d = app->GetDestination();
    d->pas_touche();
    EXPECT_EQ(d->SampleL()[100], 32767); // 90000 × 32767 / 90000
    d->touche();
    Command(MSG_NEW_PATTERN);
    Command(MSG_RENDER);
    EXPECT_TRUE(StatusBecomes("Ready"));
}

// The selected grain's stretches in the wave views, in the selection colour: along the
// bottom of the destination's strip (116, 20, 566, 110) for its frames, along the right of
// the source's column (0, 110, 116, 436) for what it reads; gone when nothing is selected.
TEST_F(MainWindowTest, TheSelectedGrainIsMarkedOnBothSounds) {
    {
        table* t = app->GetMotif();
        table::Locker lock(t);
        t->AddNode();
        grainNode* g = t->Selection();
        g->destStart = 0.25f, g->srcStart = 0.75f, g->destEnd = 0.5f, g->srcEnd = 0.5f;
        g->volume = 1, g->pan = 0.5f, g->windowed = 0;
    }
    app->SelectionChanged();
    Idle();
    auto band = [&](int x, int y) {
        rgb_color c = Pixel(MainWindow(), x, y);
        return c.red == 255 && c.green == 140 && c.blue == 0;
    };
    const int along = 116 + int(0.375f * 450), down = 110 + int(0.625f * 326);
    EXPECT_TRUE(band(along, 110));
    EXPECT_FALSE(band(116 + 50, 110));
    EXPECT_TRUE(band(116, down));
    EXPECT_FALSE(band(116, 110 + 50));
    app->GetMotif()->DeSelect();
    app->SelectionChanged();
    Idle();
    EXPECT_FALSE(band(along, 110));
    EXPECT_FALSE(band(116, down));
}
