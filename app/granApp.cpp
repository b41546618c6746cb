#include "app/granApp.h"

#include <strings.h>
#include <sys/stat.h>

#include <cstring>

#include "app/utils.h"
#include "audio/soundPlay.h"
#include "audio/soundWave.h"
#include "interface/Alert.h"
#include "interface/Cursor.h"
#include "interface/Window.h"
#include "storage/Directory.h"
#include "storage/Entry.h"
#include "storage/File.h"
#include "storage/NodeInfo.h"
#include "storage/StorageDefs.h"
#include "synthesis/granularRenderer.h"
#include "synthesis/history.h"
#include "synthesis/patternFile.h"
#include "synthesis/table.h"
#include "tracker/FilePanel.h"
#include "ui/attribsWin.h"
#include "ui/granWin.h"
#include "ui/paletteWin.h"
#include "ui/splashWin.h"

namespace {

const char kSignature[] = "application/x-vnd.poudrelle";
const unsigned long kReady = 100, kInterpolating = 101, kNormalizing = 102, kRendering = 103,
                    kDecoding = 104;
const unsigned long kSampleNotSaved = 204, kPatternNotSaved = 205, kNotAPattern = 206,
                    kPatternNotOpened = 208;

enum class SaveTarget { kNone, kUnreachable, kFile };

// The file a save panel's answer names: its "directory" and its "name", which must be one
// entry of that folder. kNone for a missing, empty or unusable name (nothing to write, and
// nothing to say: the panel refuses those itself); kUnreachable when the name is usable
// but its folder cannot be reached, which the caller reports as a failed save.
SaveTarget targetOfSavePanel(const BMessage* message, entry_ref* target) {
    const char* name = nullptr;
    if (!message || message->FindString("name", &name) != B_OK || !name || !*name ||
        strchr(name, '/') || strcmp(name, ".") == 0 || strcmp(name, "..") == 0)
        return SaveTarget::kNone;
    entry_ref folderRef;
    if (message->FindRef("directory", &folderRef) != B_OK) return SaveTarget::kUnreachable;
    BDirectory folder(&folderRef);
    if (folder.InitCheck() != B_OK) return SaveTarget::kUnreachable;
    BEntry entry(&folder, name, false);
    return entry.GetRef(target) == B_OK ? SaveTarget::kFile : SaveTarget::kUnreachable;
}

// A file that starts with the pattern signature. Only a regular file is read to tell: a
// pipe or a device could make the reading wait for ever.
bool isPatternFile(const entry_ref& ref) {
    BFile file(&ref, B_READ_ONLY);
    char head[kPatternSignatureSize];
    struct stat st;
    return file.InitCheck() == B_OK && file.GetStat(&st) == B_OK && S_ISREG(st.st_mode) &&
           file.Read(head, sizeof head) == ssize_t(sizeof head) &&
           memcmp(head, "PulverinthicorePattern", kPatternSignatureSize) == 0;
}

bool isAudioFile(const entry_ref& ref) {
    BNode node(&ref);
    AudioFileFilter filter;
    return node.InitCheck() == B_OK && !node.IsDirectory() &&
           filter.Filter(&ref, &node, nullptr, nullptr);
}

void toggle(BWindow* window) {
    if (window->IsHidden())
        window->Show();
    else
        window->Hide();
}

} // namespace

granApp::granApp(bool timedStart) : BApplication(kSignature) {
    fLecteur = std::make_unique<soundPlay>();
    fSource = std::make_unique<soundWave>();
    fSource->SetLockRank(B_LOCK_RANK_SOURCE_SOUND);
    fSource->Set(44100, 44100, true);
    fDestination = std::make_unique<soundWave>();
    // A render locks the destination, then the source.
    fDestination->SetLockRank(B_LOCK_RANK_DESTINATION_SOUND);
    fDestination->Set(44100, 44100, false);
    for (int i = 0; i < 9; ++i) {
        size_t size = 0;
        const void* data =
            AppResources() ? AppResources()->LoadResource('CURS', i, &size) : nullptr;
        fCursors[i] = data ? std::make_unique<BCursor>(data)
                           : std::make_unique<BCursor>(B_CURSOR_ID_SYSTEM_DEFAULT);
    }
    fMotif = std::make_unique<table>();
    fHistory = std::make_unique<patternHistory>(*fMotif);

    if (timedStart) {
        BMessenger self(this);
        BMessage tick(MSG_SPLASH_TICK), show(MSG_SHOW_WINDOWS);
        fSplashTicks = std::make_unique<BMessageRunner>(self, &tick, 1000000, 2);
        fShowWindows = std::make_unique<BMessageRunner>(self, &show, 2000000, 1);
    }

    fSplash = new splashWin();
    fSplash->Show();
    fSplashGrace = true;
    fMainWindow = new granWin();
    fPalette = new paletteWin();
    fProperties = new attribsWin();
    fProperties->Lock();
    fProperties->SetAttachedTable(fMotif.get());
    fProperties->Unlock();
    SelectionChanged();

    BMessage openSample(MSG_OPEN_SAMPLE), openPattern(MSG_OPEN_PATTERN),
        saveSample(MSG_SAVE_SAMPLE), savePattern(MSG_SAVE_PATTERN);
    fSampleFilter = std::make_unique<AudioFileFilter>();
    auto panel = [](file_panel_mode mode, BMessage* message, BRefFilter* filter,
                    const char* title) {
        auto p = std::make_unique<BFilePanel>(mode, nullptr, nullptr, 0, false, message, filter,
                                              false, true);
        if (BWindow* w = p->Window()) {
            w->Lock();
            w->SetTitle(title);
            w->Unlock();
        }
        return p;
    };
    fOpenSample = panel(B_OPEN_PANEL, &openSample, fSampleFilter.get(), "Open sample");
    fOpenPattern = panel(B_OPEN_PANEL, &openPattern, nullptr, "Open pattern");
    fSaveSample = panel(B_SAVE_PANEL, &saveSample, fSampleFilter.get(), "Save sample");
    fSavePattern = panel(B_SAVE_PANEL, &savePattern, nullptr, "Save pattern");
}

granApp::~granApp() {
    fSplashTicks.reset();
    fShowWindows.reset();
    fLecteur->Stop();
    fOpenSample.reset();
    fOpenPattern.reset();
    fSaveSample.reset();
    fSavePattern.reset();
    fHistory.reset();
    fMotif.reset();
    fSource.reset();
    fDestination.reset();
    fLecteur.reset();
}

BCursor* granApp::GetCurseur(int tool) const {
    return tool >= 0 && tool < 9 ? fCursors[tool].get() : nullptr;
}

// On the main window's own thread the window cannot go away meanwhile, and what it is asked
// may draw, so no guard is held; other threads are only ever handed over work that never
// waits, so the guard they hold is innermost.
void granApp::AskMainWindow(const std::function<void(granWin*)>& ask) {
    granWin* w = fMainWindow.load();
    if (w && BPrivate::window_of_this_thread() == w) {
        ask(w);
        return;
    }
    std::lock_guard<std::mutex> guard(fMainWindowGone);
    if ((w = fMainWindow.load())) ask(w);
}

void granApp::MainWindowGone() {
    std::lock_guard<std::mutex> guard(fMainWindowGone);
    fMainWindow = nullptr;
}

void granApp::Status(unsigned long stringId) {
    AskMainWindow([stringId](granWin* w) { w->Status(StringRC(stringId)); });
}

void granApp::UpdateSound(bool destination) {
    AskMainWindow([destination](granWin* w) { w->Update(destination); });
}

// The one call from one window into another that waits: the Properties window is the
// innermost window lock, and its own thread never waits for another window.
void granApp::SelectionChanged() {
    if (fProperties && fProperties->Lock()) {
        fProperties->DataToSliders();
        fProperties->Unlock();
    }
    AskMainWindow([](granWin* w) { w->UpdateTable(); });
}

void granApp::EndStep() {
    fHistory->Commit();
    HistoryChanged();
}

void granApp::HistoryChanged() {
    AskMainWindow([](granWin* w) { w->UpdateEditMenu(); });
}

void granApp::SetActiveTool(int tool) {
    if (fPalette && fPalette->Lock()) {
        fPalette->SetActiveTool(tool);
        fPalette->Unlock();
    }
    if (tool >= 1 && tool <= 4) {
        fMotif->DeSelect();
        SelectionChanged();
    }
    // Stored last: until then GetActiveTool still gives the previous tool.
    fActiveTool = tool;
}

bool granApp::QuitRequested() {
    BMessage* asked = CurrentMessage();
    if (!asked || !asked->GetBool(kAskToSave, false) || !fHistory->NeedsSaving()) return true;
    auto* alert = new BAlert("", "Save pattern before quitting?", "Cancel", "Don't save",
                             "Save\u2026", B_WIDTH_AS_USUAL, B_WARNING_ALERT);
    alert->SetShortcut(0, B_ESCAPE);
    switch (alert->Go()) {
    case 1:
        return true;
    case 2:
        // The program ends once the save succeeds; a failed or cancelled one keeps it.
        fQuitAfterSave = true;
        ShowPanel(fSavePattern.get());
        return false;
    default:
        return false;
    }
}

void granApp::AboutRequested() {
    if (fSplash->IsHidden()) fSplash->Show();
}

void granApp::ShowPanel(BFilePanel* panel) {
    panel->Show();
}

void granApp::RefsReceived(BMessage* message) {
    entry_ref ref, sample, pattern, other;
    bool haveSample = false, havePattern = false, haveOther = false;
    for (int32 i = 0; message->FindRef("refs", i, &ref) == B_OK; ++i) {
        if (!havePattern && isPatternFile(ref))
            pattern = ref, havePattern = true;
        else if (!haveSample && isAudioFile(ref))
            sample = ref, haveSample = true;
        else if (!haveOther)
            other = ref, haveOther = true;
    }
    // Nothing the editor can open: the import says why about the first file (the pattern
    // reader about one named as a pattern).
    if (!haveSample && !havePattern && haveOther) {
        const size_t n = other.name.size();
        if (n > 8 && strcasecmp(other.name.c_str() + n - 8, ".pattern") == 0)
            pattern = other, havePattern = true;
        else
            sample = other, haveSample = true;
    }
    if (haveSample) {
        BMessage open(MSG_OPEN_SAMPLE);
        open.AddRef("refs", &sample);
        LoadWave(&open);
    }
    if (havePattern) {
        BMessage open(MSG_OPEN_PATTERN);
        open.AddRef("refs", &pattern);
        LoadPattern(&open);
    }
}

void granApp::MessageReceived(BMessage* message) {
    switch (message->what) {
    case MSG_NEW_PATTERN: {
        Gesture step(this, historyStep::kNewPattern);
        fMotif->Extermination();
        SelectionChanged();
        break;
    }
    case MSG_DELETE_GRAIN: {
        Gesture step(this, historyStep::kDelete);
        if (GetActiveTool() == 0) fMotif->RemoveSelection();
        SelectionChanged();
        break;
    }
    case MSG_CLEANUP: {
        Gesture step(this, historyStep::kCleanUp);
        fMotif->Clip();
        SelectionChanged();
        break;
    }
    case MSG_UNDO:
    case MSG_REDO:
        if (message->what == MSG_UNDO ? fHistory->Undo() : fHistory->Redo()) SelectionChanged();
        HistoryChanged();
        break;
    case MSG_OPEN_PATTERN_PANEL:
        ShowPanel(fOpenPattern.get());
        break;
    case MSG_SAVE_PATTERN_PANEL:
        fQuitAfterSave = false;
        ShowPanel(fSavePattern.get());
        break;
    case MSG_OPEN_SAMPLE_PANEL:
        ShowPanel(fOpenSample.get());
        break;
    case MSG_SAVE_SAMPLE_PANEL: {
        int32 id;
        if (message->FindInt32("id", &id) == B_OK) fSelectedCodec = id;
        ShowPanel(fSaveSample.get());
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
        // Hidden only while shown: a tick or a click more must not leave the about box
        // needing two shows.
        if (!fSplashGrace && !fSplash->IsHidden()) fSplash->Hide();
        fSplashGrace = false;
        break;
    case MSG_SHOW_WINDOWS:
        // Before this the main window is hidden and cannot have been closed.
        for (BWindow* w : {static_cast<BWindow*>(fMainWindow.load()),
                           static_cast<BWindow*>(fPalette), static_cast<BWindow*>(fProperties)})
            if (w && w->IsHidden()) w->Show();
        break;
    case MSG_TOGGLE_PALETTE:
        toggle(fPalette);
        AskMainWindow([this](granWin* w) { w->SetPaletteMark(!fPalette->IsHidden()); });
        break;
    case MSG_TOGGLE_PROPERTIES:
        toggle(fProperties);
        AskMainWindow([this](granWin* w) { w->SetAttribsMark(!fProperties->IsHidden()); });
        break;
    case MSG_OPEN_SAMPLE:
        LoadWave(message);
        break;
    case MSG_OPEN_PATTERN:
        LoadPattern(message);
        break;
    case MSG_SAVE_SAMPLE:
        SaveWave(message);
        break;
    case MSG_SAVE_PATTERN:
        SavePattern(message);
        break;
    default:
        BApplication::MessageReceived(message);
        break;
    }
}

void granApp::Synthese() {
    soundWave* dest = fDestination.get();
    soundWave* src = fSource.get();
    dest->ToStereo(); // takes the destination's lock itself, so it comes first
    dest->pas_touche();
    src->pas_touche();
    RenderGrains(*fMotif, src->SampleL(), src->Length(), dest->SampleL(), dest->SampleR(),
                 dest->Length());
    dest->Revise(); // a live mix then starts again from the whole destination
    src->touche();
    dest->touche();
    // The render clipped the grains to the sounds: that can be undone like a clean-up.
    fHistory->Note(historyStep::kClip);
    HistoryChanged();
}

void granApp::SavePattern(BMessage* message) {
    entry_ref target;
    SaveTarget where = targetOfSavePanel(message, &target);
    if (where == SaveTarget::kNone) return;
    const bool quit = fQuitAfterSave;
    fQuitAfterSave = false;
    if (where == SaveTarget::kUnreachable || SavePatternFile(*fMotif, target) != B_OK) {
        fDestination->Warn(StringRC(kPatternNotSaved));
        return;
    }
    fHistory->MarkSaved();
    if (quit) PostMessage(B_QUIT_REQUESTED);
}

void granApp::LoadPattern(BMessage* message) {
    entry_ref ref;
    if (!message || message->FindRef("refs", &ref) != B_OK) return;
    status_t status;
    {
        Gesture step(this, historyStep::kOpenPattern);
        status = LoadPatternFile(*fMotif, ref);
        // Refreshed whatever happened: running out of memory part way keeps the grains read.
        SelectionChanged();
    }
    if (status == B_OK) fHistory->MarkSaved();
    if (status != B_OK)
        fDestination->Warn(StringRC(
            status == B_BAD_DATA || status == B_NOT_A_FILE ? kNotAPattern : kPatternNotOpened));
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
    SaveTarget where = targetOfSavePanel(message, &target);
    if (where == SaveTarget::kUnreachable) fDestination->Warn(StringRC(kSampleNotSaved));
    if (where != SaveTarget::kFile) return;
    fDestination->Save(target, fSelectedCodec);
}

void granApp::DoStop() {
    fLecteur->Stop();
}
