// The group with the select tool: rubber band, Shift+click, moving, nudging, duplicating and
// the clipboard, by scripted input. The view's plane is 400 × 400 pixels, so pixel p stands
// for p / 400.
#include "interface/Clipboard.h"
#include "synthesis/grainGroup.h"
#include "synthesis/history.h"
#include "synthesis/patternFile.h"
#include "synthesis/patternText.h"

#include "pattern_fixture.h"

namespace {

// Three grains in the upper left quarter, one far right.
struct Start {
    float x0, y0, x1, y1;
} const kGrains[] = {
    {0.10f, 0.10f, 0.20f, 0.20f}, // pixels (40, 40) to (80, 80)
    {0.15f, 0.30f, 0.30f, 0.35f},
    {0.05f, 0.40f, 0.25f, 0.45f},
    {0.75f, 0.50f, 0.90f, 0.70f},
};

} // namespace

class PatternGroupTest : public PatternTest {
protected:
    void SetUp() override {
        PatternTest::SetUp();
        MakeView(414, 414);
        for (const Start& g : kGrains)
            Add(g.x0, g.y0, g.x1, g.y1);
        DeSelect();
        Redraw();
    }
    std::vector<int> Picked() {
        std::vector<int> out;
        std::vector<grainNode> all = Grains();
        for (size_t i = 0; i < all.size(); ++i)
            if (all[i].picked) out.push_back(int(i));
        return out;
    }
    // A press, moves and release with modifiers held all the way.
    void DragWith(std::vector<BPoint> path, uint32 modifiers) {
        Locked(win, [&] {
            display->Press(win, path.front() + origin, 1, modifiers);
            for (size_t i = 1; i < path.size(); ++i)
                display->Move(win, path[i] + origin, 1, modifiers);
            display->Release(win, path.back() + origin, modifiers);
        });
        Idle();
    }
    void Key(const char* bytes, uint32 modifiers = 0) {
        Locked(win, [&] { display->Key(win, bytes, modifiers); });
        Idle();
    }
    void Group(uint32 what) {
        Locked(win, [&] { view->GroupCommand(what); });
        Idle();
    }
    std::vector<uint8> Bytes() { return EncodePattern(*app->GetMotif()); }
};

TEST_F(PatternGroupTest, RubberBandShiftClickAllAndNone) {
    // From empty plane: every grain with an end point inside, drawn in the selection colour.
    Drag({{BPoint(10, 10), 1}, {BPoint(150, 150), 1}, {BPoint(130, 170), 1}});
    EXPECT_EQ(Picked(), (std::vector<int>{0, 1, 2}));
    EXPECT_EQ(Selected().destStart, 0.05f); // the last of them in the list
    Redraw();
    EXPECT_TRUE(same_color(At(60, 60), make_color(255, 140, 0)));
    EXPECT_FALSE(same_color(At(330, 240), make_color(255, 140, 0)));

    Drag({{BPoint(390, 390), 1}, {BPoint(380, 380), 1}}); // a band over nothing: none
    EXPECT_TRUE(Picked().empty());
    EXPECT_FALSE(HasSelection());

    DragWith({BPoint(60, 60)}, B_SHIFT_KEY); // Shift+click adds
    DragWith({BPoint(340, 240)}, B_SHIFT_KEY);
    EXPECT_EQ(Picked(), (std::vector<int>{0, 3}));
    EXPECT_EQ(Selected().destStart, 0.75f);
    DragWith({BPoint(60, 60)}, B_SHIFT_KEY); // and takes out
    EXPECT_EQ(Picked(), (std::vector<int>{3}));
    DragWith({BPoint(10, 150), BPoint(60, 170)}, B_SHIFT_KEY); // a Shift band adds
    EXPECT_EQ(Picked(), (std::vector<int>{2, 3}));

    Group(MSG_GROUP_ALL);
    EXPECT_EQ(Picked().size(), 4u);
    Key("\x1b"); // Escape
    EXPECT_TRUE(Picked().empty());
    EXPECT_FALSE(HasSelection());

    // A plain click on a grain selects it alone, as always.
    Group(MSG_GROUP_ALL);
    Click(BPoint(60, 60));
    EXPECT_TRUE(Picked().empty());
    EXPECT_EQ(Selected().destStart, 0.10f);
}

TEST_F(PatternGroupTest, DraggingAPickedGrainMovesTheGroupAndArrowsNudgeIt) {
    Drag({{BPoint(10, 10), 1}, {BPoint(150, 150), 1}}); // grains 0 and 1
    ASSERT_EQ(Picked(), (std::vector<int>{0, 1}));
    const std::vector<uint8> before = Bytes();
    Drag({{BPoint(60, 60), 1}, {BPoint(90, 70), 1}, {BPoint(100, 80), 1}}); // by (40, 20) pixels
    std::vector<grainNode> g = Grains();
    EXPECT_NEAR(g[0].destStart, 0.10f + 40 / 400.f, 1e-6);
    EXPECT_NEAR(g[0].srcEnd, 0.20f + 20 / 400.f, 1e-6);
    EXPECT_NEAR(g[1].destEnd, 0.30f + 40 / 400.f, 1e-6);
    EXPECT_EQ(g[2].destStart, kGrains[2].x0); // not picked: not moved
    EXPECT_EQ(g[3].srcStart, kGrains[3].y0);
    EXPECT_EQ(Picked(), (std::vector<int>{0, 1}));
    EXPECT_EQ(app->History().UndoLabel(), "Undo move");
    const std::vector<uint8> after = Bytes();
    Command(MSG_UNDO);
    EXPECT_EQ(Bytes(), before);
    Command(MSG_REDO);
    EXPECT_EQ(Bytes(), after);

    // Shift keeps the larger of the two ways.
    Group(MSG_GROUP_ALL);
    g = Grains();
    DragWith({BPoint(100, 80), BPoint(130, 85), BPoint(140, 90)}, B_SHIFT_KEY);
    std::vector<grainNode> h = Grains();
    EXPECT_NEAR(h[3].destStart, g[3].destStart + 40 / 400.f, 1e-6);
    EXPECT_EQ(h[3].srcStart, g[3].srcStart);

    // One view pixel per arrow, ten with Shift.
    g = h;
    Key("\x1c");              // left (the group touches the right edge)
    Key("\x1f", B_SHIFT_KEY); // down, ten
    h = Grains();
    EXPECT_FLOAT_EQ(h[3].destEnd, 1.0f - 1 / 400.f);
    EXPECT_FLOAT_EQ(h[2].destStart, g[2].destStart - 1 / 400.f);
    EXPECT_FLOAT_EQ(h[2].srcStart, g[2].srcStart + 10 / 400.f);
}

TEST_F(PatternGroupTest, DuplicateDeleteAndTheClipboard) {
    Drag({{BPoint(10, 10), 1}, {BPoint(150, 150), 1}});
    Group(MSG_GROUP_DUPLICATE); // in place, ten pixels on
    std::vector<grainNode> g = Grains();
    ASSERT_EQ(g.size(), 6u);
    EXPECT_FLOAT_EQ(g[4].destStart, 0.10f + 10 / 400.f);
    EXPECT_FLOAT_EQ(g[5].srcEnd, 0.35f + 10 / 400.f);
    EXPECT_EQ(Picked(), (std::vector<int>{4, 5}));
    EXPECT_EQ(app->History().UndoLabel(), "Undo duplicate");

    Key("\x7f"); // Delete: the group goes, as one step
    EXPECT_EQ(Grains().size(), 4u);
    EXPECT_EQ(app->History().UndoLabel(), "Undo delete");

    // Copy puts the pattern's bytes and its text on the clipboard; paste puts the group at
    // the pointer's time with its shape.
    Drag({{BPoint(10, 10), 1}, {BPoint(150, 150), 1}});
    Group(MSG_GROUP_COPY);
    ASSERT_TRUE(be_clipboard->Lock());
    const void* data = nullptr;
    ssize_t size = 0;
    ASSERT_EQ(be_clipboard->Data()->FindData("text/plain", B_MIME_TYPE, &data, &size), B_OK);
    EXPECT_TRUE(IsPatternText(data, size_t(size)));
    EXPECT_EQ(display->ClipboardText(false),
              std::string(static_cast<const char*>(data), size_t(size)));
    ASSERT_EQ(be_clipboard->Data()->FindData(kPatternMimeType, B_MIME_TYPE, &data, &size), B_OK);
    EXPECT_EQ(size_t(size), kPatternSignatureSize + 2 * kPatternRecordSize);
    be_clipboard->Unlock();

    Locked(win, [&] { display->Move(win, BPoint(200, 300) + origin); });
    Idle();
    Group(MSG_GROUP_PASTE);
    g = Grains();
    ASSERT_EQ(g.size(), 6u);
    EXPECT_FLOAT_EQ(g[4].destStart, 0.5f);
    EXPECT_FLOAT_EQ(g[5].destStart - g[4].destStart, 0.05f);
    EXPECT_EQ(g[5].srcStart, 0.30f);
    EXPECT_EQ(Picked(), (std::vector<int>{4, 5}));

    // A text from another program: the grains it names.
    std::string text = GrainsToText(&g[3], 1);
    display->SetClipboardText(text, false);
    Locked(win, [&] { display->Move(win, BPoint(40, 300) + origin); });
    Idle();
    Group(MSG_GROUP_PASTE);
    g = Grains();
    ASSERT_EQ(g.size(), 7u);
    EXPECT_FLOAT_EQ(g[6].destStart, 0.1f);
    EXPECT_EQ(g[6].srcEnd, kGrains[3].y1);

    Group(MSG_GROUP_CUT);
    EXPECT_EQ(Grains().size(), 6u);
    EXPECT_EQ(app->History().UndoLabel(), "Undo cut");
}

// What another program may hold: a paste takes the grains it can read and says why when
// there are none, changing nothing then.
TEST_F(PatternGroupTest, APasteOfWhatIsNoGroupSaysWhy) {
    std::string said;
    view->onStatus = [&](const char* text) { said = text; };
    std::vector<grainNode> g = Grains();
    std::string good(reinterpret_cast<const char*>(EncodeGrains(&g[0], 1).data()),
                     kPatternSignatureSize + kPatternRecordSize);
    std::string bad = good;
    const float nan = NAN;
    memcpy(&bad[kPatternSignatureSize + 8], &nan, sizeof nan); // destEnd
    const std::string text = GrainsToText(&g[1], 1);
    struct {
        const char* name;
        BPrivate::ClipboardItems clipboard;
        size_t pasted;      // grains added
        const char* status; // the status's start when none are
    } cases[] = {
        {"nothing", {}, 0, "Nothing to paste: the clipboard holds no grains"},
        {"another text", {{"text/plain", "hello"}}, 0, "Nothing to paste: the clipboard's text"},
        {"a bad line",
         {{"text/plain", text + "0.1\tx\n"}},
         0,
         "Paste failed: the clipboard's pattern text, line 3"},
        {"the header alone",
         {{"text/plain", text.substr(0, text.find('\n') + 1)}},
         0,
         "Nothing to paste"},
        {"a non-finite record",
         {{kPatternMimeType, bad}},
         0,
         "Paste failed: the clipboard's grains"},
        {"a non-finite record beside a good one",
         {{kPatternMimeType, bad + good.substr(kPatternSignatureSize)}},
         1,
         ""},
        {"bytes no pattern, a text", {{kPatternMimeType, "PNG"}, {"text/plain", text}}, 1, ""},
    };
    size_t count = g.size();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        said.clear();
        display->SetClipboard(false, c.clipboard);
        Group(MSG_GROUP_PASTE);
        EXPECT_EQ(Grains().size(), count + c.pasted);
        if (c.pasted)
            EXPECT_EQ(said, "");
        else
            EXPECT_EQ(said.rfind(c.status, 0), 0u) << said;
        count = Grains().size();
    }
}
