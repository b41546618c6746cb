#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

#include "app/granApp.h"
#include "backends/Backends.h"
#include "interface/Screen.h"
#include "storage/AtomicFile.h"
#include "storage/Entry.h"

// poudrelle [--help | --version | FILE...]: the files open as they would when dropped on the main
// window (the first pattern as the pattern, the first sample as the source), so a file
// manager can open a pattern with the editor.
namespace {
const char kUsage[] = "Usage: poudrelle [FILE...]\n"
                      "The Poudrelle granular synthesis editor. Each FILE opens as if dropped on\n"
                      "the main window: the first pattern file as the pattern, the first audio\n"
                      "file as the source sample.\n"
                      "  -h, --help     show this help and exit\n"
                      "  -V, --version  show the version and exit\n";
}

int main(int argc, char** argv) {
    if (argc == 2 && (strcmp(argv[1], "--version") == 0 || strcmp(argv[1], "-V") == 0)) {
        printf("poudrelle %s\n", POUDRELLE_VERSION);
        return 0;
    }
    if (argc == 2 && (strcmp(argv[1], "--help") == 0 || strcmp(argv[1], "-h") == 0)) {
        fputs(kUsage, stdout);
        return 0;
    }
    std::vector<entry_ref> files;
    for (int i = 1; i < argc; ++i) {
        const char* arg = argv[i];
        if (arg[0] == '-') {
            fprintf(stderr, "poudrelle: unexpected argument '%s' (try 'poudrelle --help')\n", arg);
            return 2;
        }
        struct stat st;
        entry_ref ref;
        // Said here for a terminal, and by the editor's alert (with the same cause) for a
        // launcher, which shows no standard error.
        if (stat(arg, &st) != 0) fprintf(stderr, "poudrelle: %s: %s\n", arg, strerror(errno));
        if (get_ref_for_path(arg, &ref) != B_OK) {
            fprintf(stderr, "poudrelle: %s: cannot be opened\n", arg);
            return 1;
        }
        files.push_back(ref);
    }
    // The editor can do nothing without a screen: asking for it first makes a program with
    // no display say why in one line and end (status 1) before anything else has started.
    // Stopped by Ctrl+C or a session's end in the middle of a save: no temporary file stays.
    BPrivate::RemoveTemporaryFilesOnStop();
    BPrivate::UseDesktopBackends();
    BScreen(B_MAIN_SCREEN_ID).Frame();
    granApp* app = new granApp();
    if (!files.empty()) {
        BMessage open(B_REFS_RECEIVED);
        for (const entry_ref& ref : files)
            open.AddRef("refs", &ref);
        app->PostMessage(&open);
    }
    app->Run();
    delete app;
    return 0;
}
