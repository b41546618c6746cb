// Exact values in the Properties window: each slider shows its value in the user's units,
// and a double-click on that value opens a field whose typed value is applied at Enter as
// one step of the history, or left at Escape.
#include <cstring>

#include "synthesis/table.h"
#include "tests/ui/ui_fixture.h"
#include "ui/valueSlider.h"

namespace {

class ValuesTest : public UiTest {
protected:
    valueSlider* SliderOf(const char* name) {
        return dynamic_cast<valueSlider*>(ViewOf(Properties(), name));
    }
    std::string Shown(const char* name) {
        valueSlider* s = SliderOf(name);
        return Locked<std::string>(Properties(), [&] { return std::string(s->UpdateText()); });
    }
    BWindow* EditWindow() {
        for (BLooper* l : BLooper::LiveLoopers())
            if (auto* w = dynamic_cast<valueEditWin*>(l)) return w;
        return nullptr;
    }
    // A double-click on the slider's value.
    void DoubleClick(const char* name) {
        valueSlider* s = SliderOf(name);
        BPoint p = Locked<BPoint>(Properties(), [&] {
            BRect r = s->ValueFrame();
            return s->ConvertToWindow(BPoint((r.left + r.right) / 2, (r.top + r.bottom) / 2));
        });
        display->Press(Properties(), p, 1, 0, 1);
        display->Release(Properties(), p);
        display->Press(Properties(), p, 1, 0, 2);
        display->Release(Properties(), p);
        Idle();
    }
    void TypeInField(const char* text, const char* key) {
        BWindow* edit = EditWindow();
        ASSERT_NE(edit, nullptr) << "no field opened";
        display->Key(edit, "a", B_COMMAND_KEY);
        display->Text(edit, text);
        display->Key(edit, key);
        Idle();
    }
    grainNode Model() {
        table::Locker lock(app->GetMotif());
        return *app->GetMotif()->Modele();
    }
};

} // namespace

TEST_F(ValuesTest, EachSliderShowsItsValueInTheUsersUnits) {
    // The model grain at start, one second each way.
    EXPECT_EQ(Shown("Vol"), "100 %");
    EXPECT_EQ(Shown("Pan"), "C");
    EXPECT_EQ(Shown("Tim"), "500 ms");
    EXPECT_EQ(Shown("Tra"), "0 cents");
    struct Case {
        const char* slider;
        float position;
        const char* shown;
    } cases[] = {
        {"Vol", 0, "10 %"},           {"Vol", 0.5f, "55 %"}, {"Pan", 0, "L 100 %"},
        {"Pan", 0.35f, "L 30 %"},     {"Pan", 1, "R 100 %"}, {"Tim", 0.25f, "250 ms"},
        {"Tra", 0.75f, "4800 cents"},
    };
    for (const Case& c : cases) {
        valueSlider* s = SliderOf(c.slider);
        Locked(Properties(), [&] { s->SetPosition(c.position); });
        EXPECT_EQ(Shown(c.slider), c.shown) << c.slider << " at " << c.position;
    }
    Screenshot(Properties(), "properties-values");
}

// The widest values still fit beside their labels in the window's narrow sliders: one that
// does not is left out, and the user sees no value at all.
TEST_F(ValuesTest, TheWidestValuesAreDrawnBesideTheirLabels) {
    struct Case {
        const char* slider;
        float position;
        const char* shown;
    } cases[] = {{"Tra", 0, "-9600 cents"}, {"Pan", 0, "L 100 %"}, {"Vol", 1, "100 %"}};
    for (const Case& c : cases) {
        valueSlider* s = SliderOf(c.slider);
        Locked(Properties(), [&] { s->SetPosition(c.position); });
        Idle();
        ASSERT_EQ(Shown(c.slider), c.shown);
        const BRect r = Locked<BRect>(Properties(), [&] { return s->ValueFrame(); });
        int ink = 0;
        for (int y = int(r.top); y <= int(r.bottom); y++)
            for (int x = int(r.left); x <= int(r.right); x++) {
                const rgb_color p = Pixel(s, x, y);
                ink += p.red < 96 && p.green < 96 && p.blue < 96;
            }
        EXPECT_GT(ink, 0) << c.shown << " is not drawn";
    }
}

TEST_F(ValuesTest, ATypedValueIsAppliedAtEnterAsOneStepAndLeftAtEscape) {
    DoubleClick("Vol");
    TypeInField("55", "\n");
    EXPECT_EQ(EditWindow(), nullptr) << "Enter closes the field";
    EXPECT_NEAR(Model().volume, 0.55, 0.001);
    EXPECT_EQ(Shown("Vol"), "55 %");
    EXPECT_EQ(app->History().UndoLabel(), "Undo properties change");

    struct Case {
        const char* slider;
        const char* typed;
        float grainField; // what the model grain holds after
    } cases[] = {
        {"Pan", "L 30 %", 0.35f}, {"Pan", "r 100", 1},    {"Pan", "C", 0.5f},
        {"Tim", "250 ms", 0.25f}, {"Tra", "-1200", 0.5f}, // ratio: an octave down
    };
    for (const Case& c : cases) {
        DoubleClick(c.slider);
        TypeInField(c.typed, "\n");
        grainNode m = Model();
        const float got = std::strcmp(c.slider, "Pan") == 0   ? m.pan
                          : std::strcmp(c.slider, "Tim") == 0 ? m.duration
                                                              : m.ratio;
        EXPECT_NEAR(got, c.grainField, 0.002) << c.slider << " typed " << c.typed;
    }

    // Escape, and a text that is no value, change nothing.
    const grainNode before = Model();
    DoubleClick("Vol");
    TypeInField("20", "\x1b");
    EXPECT_EQ(EditWindow(), nullptr) << "Escape closes the field";
    DoubleClick("Vol");
    TypeInField("loud", "\n");
    EXPECT_FLOAT_EQ(Model().volume, before.volume);

    // One undo takes one typed value back.
    for (int i = 0; i < 5; i++)
        Command(MSG_UNDO);
    EXPECT_NEAR(Model().pan, 0.5, 0.002);
    EXPECT_NEAR(Model().volume, 0.55, 0.001);
    Command(MSG_UNDO);
    EXPECT_NEAR(Model().volume, 1, 0.001);
}
