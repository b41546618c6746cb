// The application drives the display on the main thread and quits cleanly.
#include <gtest/gtest.h>

#include "app/Application.h"
#include "backends/headless/HeadlessDisplay.h"
#include "interface/View.h"
#include "interface/Window.h"

namespace {

class RunApp : public BApplication {
public:
    RunApp() : BApplication("application/x-vnd.poudrelle-test") {}
    void ReadyToRun() override {
        // A window that is shown, one that never is, and a quit from a window's thread.
        auto* shown = new BWindow(BRect(0, 0, 49, 49), "shown", B_DOCUMENT_WINDOW, 0);
        shown->AddChild(new BView(BRect(0, 0, 9, 9), "v", B_FOLLOW_ALL, B_WILL_DRAW));
        shown->Show();
        new BWindow(BRect(0, 0, 9, 9), "never shown", B_FLOATING_WINDOW, 0);
        shown->PostMessage(B_QUIT_REQUESTED);
        PostMessage(B_QUIT_REQUESTED);
    }
};

} // namespace

TEST(AppRun, RunDrivesTheDisplayAndQuitsEveryWindow) {
    BPrivate::UseHeadlessDisplay();
    {
        RunApp app;
        app.Run();
    }
    for (BLooper* l : BLooper::LiveLoopers())
        EXPECT_EQ(dynamic_cast<BWindow*>(l), nullptr);
}
