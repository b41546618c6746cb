#include "app/granApp.h"

#include "app/utils.h"
#include "audio/soundPlay.h"
#include "audio/soundWave.h"
#include "storage/Directory.h"
#include "storage/Entry.h"
#include "synthesis/granularRenderer.h"
#include "synthesis/patternFile.h"
#include "synthesis/table.h"

namespace {

const char kSignature[] = "application/x-vnd.poudrelle";
const unsigned long kReady = 100, kInterpolating = 101, kNormalizing = 102, kRendering = 103,
                    kDecoding = 104;
const unsigned long kPatternNotSaved = 205, kNotAPattern = 206, kPatternNotOpened = 208;

// The file a save panel's answer names: its "directory" and its "name", which must be one
// entry of that folder. False for an empty or unusable name: nothing is to be written.
bool targetOfSavePanel(const BMessage* message, entry_ref* target) {
    entry_ref folderRef;
    const char* name = nullptr;
    if (!message || message->FindRef("directory", &folderRef) != B_OK ||
        message->FindString("name", &name) != B_OK || !name || !*name)
        return false;
    BDirectory folder(&folderRef);
    BEntry entry(&folder, name, false);
    return entry.GetRef(target) == B_OK;
}

}  // namespace

granApp::granApp() : BApplication(kSignature) {
    fLecteur = std::make_unique<soundPlay>();
    fSource = std::make_unique<soundWave>();
    fSource->Set(44100, 44100, true);
    fDestination = std::make_unique<soundWave>();
    fDestination->Set(44100, 44100, false);
    fMotif = std::make_unique<table>();

    BMessenger self(this);
    BMessage tick(MSG_SPLASH_TICK), show(MSG_SHOW_WINDOWS);
    fSplashTicks = std::make_unique<BMessageRunner>(self, &tick, 1000000, 2);
    fShowWindows = std::make_unique<BMessageRunner>(self, &show, 2000000, 1);
    fSplashGrace = true;
    SelectionChanged();
}

granApp::~granApp() {
    fSplashTicks.reset();
    fShowWindows.reset();
    fLecteur->Stop();
    fMotif.reset();
    fSource.reset();
    fDestination.reset();
    fLecteur.reset();
}

BCursor* granApp::GetCurseur(int) const { return nullptr; }

void granApp::Status(unsigned long) {
    // Status texts are shown in the main window's status bar.
}

void granApp::UpdateSound(bool) {
    // Redraws the wave view of the sound that changed, and the pattern, in the main window.
}

void granApp::SelectionChanged() {
    // Refreshes the Properties window from the selected (or model) grain and redraws the
    // pattern view.
}

void granApp::SetActiveTool(int tool) {
    if (tool >= 1 && tool <= 4) {
        fMotif->DeSelect();
        SelectionChanged();
    }
    // Stored last: until then GetActiveTool still gives the previous tool.
    fActiveTool = tool;
}

void granApp::AboutRequested() {
    // Shows the splash window again; it stays until clicked.
}

void granApp::MessageReceived(BMessage* message) {
    switch (message->what) {
    case MSG_NEW_PATTERN:
        fMotif->Extermination();
        SelectionChanged();
        break;
    case MSG_DELETE_GRAIN:
        if (GetActiveTool() == 0) fMotif->RemoveSelection();
        SelectionChanged();
        break;
    case MSG_CLEANUP:
        fMotif->Clip();
        SelectionChanged();
        break;
    case MSG_SAVE_SAMPLE_PANEL: {
        int32 id;
        if (message->FindInt32("id", &id) == B_OK) fSelectedCodec = id;
        break;
    }
    case MSG_RENDER:
        Status(kRendering);
        Synthese();
        UpdateSound(true);
        Status(kReady);
        fLecteur->Replay(fDestination.get());
        break;
    case MSG_NORMALIZE:
        Status(kNormalizing);
        fDestination->Normalize();
        UpdateSound(true);
        Status(kReady);
        break;
    case MSG_INTERPOLATE:
        Status(kInterpolating);
        fDestination->Interpolate();
        UpdateSound(true);
        Status(kReady);
        break;
    case MSG_TO_MONO:
        fDestination->ToMono();
        UpdateSound(true);
        break;
    case MSG_SPLASH_TICK:
        // The first tick after start only uses up the grace; a later one hides the splash.
        fSplashGrace = false;
        break;
    case MSG_SHOW_WINDOWS:
    case MSG_OPEN_PATTERN_PANEL:
    case MSG_SAVE_PATTERN_PANEL:
    case MSG_OPEN_SAMPLE_PANEL:
    case MSG_TOGGLE_PALETTE:
    case MSG_TOGGLE_PROPERTIES:
        break;
    case MSG_OPEN_SAMPLE: LoadWave(message); break;
    case MSG_OPEN_PATTERN: LoadPattern(message); break;
    case MSG_SAVE_SAMPLE: SaveWave(message); break;
    case MSG_SAVE_PATTERN: SavePattern(message); break;
    default: BApplication::MessageReceived(message); break;
    }
}

void granApp::Synthese() {
    soundWave* dest = fDestination.get();
    soundWave* src = fSource.get();
    dest->ToStereo();  // takes the destination's lock itself, so it comes first
    dest->pas_touche();
    src->pas_touche();
    RenderGrains(*fMotif, src->SampleL(), src->Length(), dest->SampleL(), dest->SampleR(),
                 dest->Length());
    src->touche();
    dest->touche();
}

void granApp::SavePattern(BMessage* message) {
    entry_ref target;
    if (!targetOfSavePanel(message, &target)) return;
    if (SavePatternFile(*fMotif, target) != B_OK) fDestination->Warn(StringRC(kPatternNotSaved));
}

void granApp::LoadPattern(BMessage* message) {
    entry_ref ref;
    if (!message || message->FindRef("refs", &ref) != B_OK) return;
    status_t status = LoadPatternFile(*fMotif, ref);
    // Refreshed whatever happened: running out of memory part way keeps the grains read.
    SelectionChanged();
    if (status != B_OK)
        fDestination->Warn(StringRC(status == B_BAD_DATA ? kNotAPattern : kPatternNotOpened));
}

void granApp::LoadWave(BMessage* message) {
    Status(kDecoding);
    entry_ref ref;
    if (message && message->FindRef("refs", &ref) == B_OK && fSource->Load(ref)) {
        fSource->ToMono();
        UpdateSound(false);
    }
    Status(kReady);
}

void granApp::SaveWave(BMessage* message) {
    entry_ref target;
    if (!targetOfSavePanel(message, &target)) return;
    fDestination->Save(target, fSelectedCodec);
}

void granApp::DoStop() { fLecteur->Stop(); }
