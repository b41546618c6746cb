// Playing from the keyboard: Space starts and stops the rendered sound's loop, Shift+Space
// the source's, from any of the editor's windows.
#include "audio/soundPlay.h"
#include "tests/ui/ui_fixture.h"

namespace {

class PlayKeyTest : public UiTest {
protected:
    // Which sound plays: "destination", "source" or "".
    std::string Playing() {
        soundWave* which = nullptr;
        int32 frame = 0;
        if (!app->GetLecteur()->Position(&which, &frame)) return "";
        if (which == app->GetDestination()) return "destination";
        if (which == app->GetSource()) return "source";
        return "other";
    }
    void Space(BWindow* w, uint32 modifiers = 0) {
        display->Key(w, " ", modifiers);
        Idle();
    }
};

} // namespace

TEST_F(PlayKeyTest, SpaceTogglesTheDestinationAndShiftSpaceTheSourceFromEveryWindow) {
    app->PostMessage(B_ABOUT_REQUESTED);
    Idle();
    ASSERT_FALSE(Locked<bool>(Splash(), [&] { return Splash()->IsHidden(); }));
    struct Case {
        const char* name;
        BWindow* window;
    };
    const Case windows[] = {{"main", MainWindow()},
                            {"palette", Palette()},
                            {"properties", Properties()},
                            {"about", Splash()}};
    for (const Case& c : windows) {
        SCOPED_TRACE(c.name);
        Space(c.window);
        EXPECT_EQ(Playing(), "destination");
        Space(c.window, B_SHIFT_KEY);
        EXPECT_EQ(Playing(), "source") << "the other sound takes over";
        Space(c.window, B_SHIFT_KEY);
        EXPECT_EQ(Playing(), "");
        Space(c.window);
        Space(c.window);
        EXPECT_EQ(Playing(), "");
    }
    // Ctrl+Space is no play key.
    display->Key(MainWindow(), " ", B_COMMAND_KEY);
    Idle();
    EXPECT_EQ(Playing(), "");
}
