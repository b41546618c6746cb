// The editor's start-up: the windows it makes, the splash and its timers, the panels.
#include "tests/ui/ui_fixture.h"

TEST_F(UiTest, AfterStartTheThreeWorkingWindowsAreShownAndTheSplashIsGone) {
    EXPECT_FALSE(MainWindow()->IsHidden());
    EXPECT_FALSE(Palette()->IsHidden());
    EXPECT_FALSE(Properties()->IsHidden());
    EXPECT_TRUE(Splash()->IsHidden());
    EXPECT_TRUE(display->IsShown(MainWindow()));
    EXPECT_EQ(display->TitleOf(MainWindow()), "Poudrelle");
    Screenshot(MainWindow(), "main-window");
}
