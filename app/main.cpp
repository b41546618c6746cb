#include "app/granApp.h"
#include "interface/Screen.h"

int main() {
    // The editor can do nothing without a screen: asking for it first makes a program with
    // no display say why in one line and end (status 1) before anything else has started.
    BScreen(B_MAIN_SCREEN_ID).Frame();
    granApp* app = new granApp();
    app->Run();
    delete app;
    return 0;
}
