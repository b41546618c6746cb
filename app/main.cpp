#include <cstdio>
#include <cstring>

#include "app/granApp.h"
#include "backends/Backends.h"
#include "interface/Screen.h"

int main(int argc, char** argv) {
    // --version is the one argument, and needs no screen.
    if (argc > 1) {
        bool version = strcmp(argv[1], "--version") == 0;
        if (version && argc == 2) {
            printf("poudrelle %s\n", POUDRELLE_VERSION);
            return 0;
        }
        fprintf(stderr, "poudrelle: unexpected argument '%s' (usage: poudrelle [--version])\n",
                argv[version ? 2 : 1]);
        return 2;
    }
    // The editor can do nothing without a screen: asking for it first makes a program with
    // no display say why in one line and end (status 1) before anything else has started.
    BPrivate::UseDesktopBackends();
    BScreen(B_MAIN_SCREEN_ID).Frame();
    granApp* app = new granApp();
    app->Run();
    delete app;
    return 0;
}
