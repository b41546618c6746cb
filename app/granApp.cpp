#include "app/granApp.h"

#include <strings.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "app/granSettings.h"
#include "app/liveRender.h"
#include "app/renderReport.h"
#include "app/renderWorker.h"
#include "app/utils.h"
#include "audio/soundPlay.h"
#include "audio/soundWave.h"
#include "interface/Alert.h"
#include "interface/Cursor.h"
#include "interface/Screen.h"
#include "interface/TextControl.h"
#include "interface/Window.h"
#include "storage/Directory.h"
#include "storage/Entry.h"
#include "storage/File.h"
#include "storage/NodeInfo.h"
#include "storage/Path.h"
#include "storage/RecentList.h"
#include "storage/StorageDefs.h"
#include "synthesis/grainGroup.h"
#include "synthesis/granularRenderer.h"
#include "synthesis/history.h"
#include "synthesis/patternFile.h"
#include "synthesis/patternText.h"
#include "synthesis/table.h"
#include "tracker/DirectoryModel.h"
#include "tracker/FilePanel.h"
#include "ui/attribsWin.h"
#include "ui/granWin.h"
#include "ui/paletteWin.h"
#include "ui/splashWin.h"
#include "ui/toolTip.h"
#include "ui/tools.h"

namespace {

const char kSignature[] = "application/x-vnd.poudrelle";

enum class SaveTarget { kNone, kUnreachable, kFile };

// The file a save panel's answer names: its "directory" and its "name" (made final by
// finish), which must be one entry of that folder. kNone for a missing, empty or unusable
// name (nothing to write, and nothing to say: the panel refuses those itself);
// kUnreachable, with *why, when the name is usable but its folder cannot be reached, which
// the caller reports as a failed save.
SaveTarget targetOfSavePanel(const BMessage* message, entry_ref* target,
                             const std::function<std::string(const std::string&)>& finish,
                             status_t* why) {
    const char* typed = nullptr;
    if (!message || message->FindString("name", &typed) != B_OK || !typed || !*typed ||
        strchr(typed, '/') || strcmp(typed, ".") == 0 || strcmp(typed, "..") == 0)
        return SaveTarget::kNone;
    const std::string name = finish(typed);
    *target = entry_ref("", name.c_str());
    entry_ref folderRef;
    *why = message->FindRef("directory", &folderRef);
    if (*why != B_OK) return SaveTarget::kUnreachable;
    BDirectory folder(&folderRef);
    if ((*why = folder.InitCheck()) != B_OK) return SaveTarget::kUnreachable;
    BEntry entry(&folder, name.c_str(), false);
    *why = entry.GetRef(target);
    return *why == B_OK ? SaveTarget::kFile : SaveTarget::kUnreachable;
}

// Opens a save panel again where the failed save was asked for, with the same name, so the
// user can choose another place.
void showAgain(BFilePanel* panel, const BMessage* message, const entry_ref& target) {
    entry_ref folder;
    if (message && message->FindRef("directory", &folder) == B_OK)
        panel->SetPanelDirectory(&folder);
    else if (!target.directory.empty())
        panel->SetPanelDirectory(target.directory.c_str());
    panel->SetSaveText(target.name.c_str());
    panel->Show();
}

// The first bytes of a regular file, at most size; −1 for anything else: a pipe or a device
// could make the reading wait for ever.
ssize_t readHead(const entry_ref& ref, char* head, size_t size) {
    BFile file(&ref, B_READ_ONLY);
    struct stat st;
    if (file.InitCheck() != B_OK || file.GetStat(&st) != B_OK || !S_ISREG(st.st_mode)) return -1;
    return file.Read(head, size);
}

// A file that starts with the pattern signature.
bool isPatternFile(const entry_ref& ref) {
    char head[kPatternSignatureSize];
    return readHead(ref, head, sizeof head) == ssize_t(sizeof head) &&
           memcmp(head, "PulverinthicorePattern", kPatternSignatureSize) == 0;
}

bool isPatternText(const entry_ref& ref) {
    char head[256];
    ssize_t got = readHead(ref, head, sizeof head);
    return got > 0 && IsPatternText(head, size_t(got));
}

bool isAudioFile(const entry_ref& ref) {
    BNode node(&ref);
    AudioFileFilter filter;
    return node.InitCheck() == B_OK && !node.IsDirectory() &&
           filter.Filter(&ref, &node, nullptr, nullptr);
}

// The name a file panel's folder is kept under, by the message it answers with.
const char* panelName(uint32 answer) {
    switch (answer) {
    case MSG_OPEN_SAMPLE:
        return "open-sample";
    case MSG_OPEN_PATTERN:
        return "open-pattern";
    case MSG_SAVE_SAMPLE:
        return "save-sample";
    case MSG_SAVE_PATTERN:
        return "save-pattern";
    case MSG_IMPORT_TEXT:
        return "import-text";
    case MSG_EXPORT_TEXT:
        return "export-text";
    default:
        return nullptr;
    }
}

const char kPatternType[] = "application/x-poudrelle-pattern";
const size_t kRecentShown = 10;

BPrivate::RecentList recentList(bool patterns) {
    return BPrivate::RecentList(BPrivate::RecentList::DefaultPath(), "Poudrelle", "poudrelle %u",
                                patterns ? "Poudrelle patterns" : "Poudrelle samples");
}

// A frame kept from another run, if enough of it lies on the screen to be grabbed.
bool onScreen(BRect frame) {
    BRect screen = BScreen(B_MAIN_SCREEN_ID).Frame();
    return frame.left < screen.right - 40 && frame.right > screen.left + 40 &&
           frame.top >= screen.top && frame.top < screen.bottom - 20;
}

} // namespace

granApp::granApp(bool timedStart) : BApplication(kSignature) {
    fSettings = std::make_unique<granSettings>();
    fLecteur = std::make_unique<soundPlay>();
    fSource = std::make_unique<soundWave>();
    fSource->SetLockRank(kSourceSoundRank);
    fSource->Set(kDestinationRate, kDestinationRate, true);
    fDestination = std::make_unique<soundWave>();
    // A render locks the destination, then the source.
    fDestination->SetLockRank(kDestinationSoundRank);
    fDestination->Set(kDestinationRate, kDestinationRate, false);
    fAudition = std::make_unique<soundWave>();
    fAudition->SetLockRank(kDestinationSoundRank); // rendered into like the destination
    for (int i = 0; i < kToolCount; ++i) {
        size_t size = 0;
        const void* data =
            AppResources() ? AppResources()->LoadResource('CURS', i, &size) : nullptr;
        fCursors[i] = data ? std::make_unique<BCursor>(data)
                           : std::make_unique<BCursor>(B_CURSOR_ID_SYSTEM_DEFAULT);
    }
    fMotif = std::make_unique<table>();
    fHistory = std::make_unique<patternHistory>(*fMotif);
    fLive = std::make_unique<liveRender>(*fMotif, *fSource, *fDestination, *fLecteur);
    fLive->SetEnabled(fSettings->Mark(kRenderAsYouDraw, true));
    fRender = new renderWorker({
        [this](RenderProgress* progress) { return Synthese(progress); },
        [this](int percent) { Status("Rendering\u2026 " + std::to_string(percent) + " %"); },
        [this](const RenderStats& stats) { RenderFinished(stats); },
        [this] { Status("Render cancelled: the rendered sound is as it was"); },
    });
    fHeadroom = fSettings->Mark(kRenderWithHeadroom, false);
    fLive->SetHeadroom(fHeadroom);
    // The worker only hands the columns it mixed over to the main window, which draws them.
    fLive->SetOnMixed([this](const liveRender::Mixed& mixed) {
        PostToMainWindow([mixed](granWin* w) {
            w->UpdateDestinationFrames(mixed.first, mixed.last, mixed.frames);
        });
    });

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
    fToolTip = new toolTipWin();
    fMainToken = fMainWindow->Token();
    fMainMessenger = BMessenger(fMainWindow);
    fPaletteToken = fPalette->Token();
    fPropertiesToken = fProperties->Token();
    fProperties->Lock();
    fProperties->SetAttachedTable(fMotif.get());
    fProperties->Unlock();
    SelectionChanged();
    RestoreFrames();

    BMessage openSample(MSG_OPEN_SAMPLE), openPattern(MSG_OPEN_PATTERN),
        saveSample(MSG_SAVE_SAMPLE), savePattern(MSG_SAVE_PATTERN);
    fSampleFilter = std::make_unique<AudioFileFilter>();
    auto panel = [this](file_panel_mode mode, BMessage* message, BRefFilter* filter,
                        const char* title) {
        auto p = std::make_unique<BFilePanel>(mode, nullptr, nullptr, 0, false, message, filter,
                                              false, true);
        const std::string folder = fSettings->Folder(panelName(message->what));
        entry_ref start;
        if (!folder.empty() && BPrivate::DirectoryModel::FolderRef(folder, &start))
            p->SetPanelDirectory(&start);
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
    // The panels ask about replacing the file the save will really write.
    fSaveSample->SetSaveNameRule(
        [this](const std::string& name) { return SampleFileName(name, fSelectedCodec); });
    fSavePattern->SetSaveNameRule(PatternFileName);
    BMessage importText(MSG_IMPORT_TEXT), exportText(MSG_EXPORT_TEXT);
    fImportText = panel(B_OPEN_PANEL, &importText, nullptr, "Import pattern text");
    fExportText = panel(B_SAVE_PANEL, &exportText, nullptr, "Export pattern as text");
}

granApp::~granApp() {
    fSettings->Save();
    fSplashTicks.reset();
    fShowWindows.reset();
    // Gone already when every looper was told to quit.
    for (BLooper* looper : BLooper::LiveLoopers())
        if (looper == fRender) fRender->Stop();
    fRender = nullptr;
    fLive.reset();
    fLecteur->Stop();
    fOpenSample.reset();
    fOpenPattern.reset();
    fSaveSample.reset();
    fSavePattern.reset();
    fImportText.reset();
    fExportText.reset();
    fHistory.reset();
    fMotif.reset();
    fSource.reset();
    fDestination.reset();
    fLecteur.reset();
}

BCursor* granApp::GetCurseur(int tool) const {
    return IsTool(tool) ? fCursors[tool].get() : nullptr;
}

void granApp::PostToMainWindow(std::function<void(granWin*)> work) {
    granWin* w = fMainWindow;
    AskWindow(w, fMainToken, [w, work = std::move(work)] { work(w); });
}

void granApp::AskWindow(const BWindow* window, int32 token, std::function<void()> work,
                        std::atomic<bool>* queued) {
    if (BPrivate::window_of_this_thread() == window) return work();
    if (queued && queued->exchange(true)) return;
    status_t posted = BLooper::PostRequestToToken(token, [queued, work = std::move(work)] {
        if (queued) *queued = false; // a notice from now on is not shown by this request
        work();
    });
    if (posted != B_OK && queued) *queued = false;
}

void granApp::Status(unsigned long stringId) {
    PostToMainWindow([stringId](granWin* w) { w->Status(StringRC(stringId)); });
}

void granApp::Status(const std::string& text) {
    PostToMainWindow([text](granWin* w) { w->Status(text.c_str()); });
}

void granApp::UpdateSound(bool destination) {
    // A loop of the destination under way goes on with what was written, first: the live
    // worker, told next, holds the destination a while.
    if (destination) fLecteur->Replay(fDestination.get());
    PostToMainWindow([destination](granWin* w) { w->Update(destination); });
    // Whatever wrote the sound, the live worker's sums are no longer the destination's: it
    // gets them ready now, so that the next stroke costs only its span.
    if (fLive) fLive->Prepare();
}

void granApp::SelectionChanged() {
    fMotif->DeriveSelection();
    attribsWin* properties = fProperties;
    AskWindow(
        properties, fPropertiesToken, [properties] { properties->DataToSliders(); },
        &fPropertiesRefreshQueued);
    granWin* main = fMainWindow;
    AskWindow(
        main, fMainToken, [main] { main->UpdateTable(); }, &fPatternRefreshQueued);
    PatternChanged();
}

void granApp::PatternChanged() {
    if (fLive) fLive->PatternChanged();
}

void granApp::EndStep() {
    fHistory->Commit();
    HistoryChanged();
}

void granApp::HistoryChanged() {
    PostToMainWindow([](granWin* w) { w->UpdateEditMenu(); });
}

void granApp::SetActiveTool(int tool) {
    if (DrawsGrains(tool)) {
        fMotif->DeSelect();
        SelectionChanged();
    }
    // Stored before the palette is asked: its request shows the tool last stored, so
    // choices from several threads end with the last one's button pressed.
    fActiveTool = tool;
    paletteWin* palette = fPalette;
    AskWindow(palette, fPaletteToken, [this, palette] { palette->SetActiveTool(fActiveTool); });
}

bool granApp::QuitRequested() {
    // A render running stops at once and the destination keeps what it held.
    CancelRender();
    if (fRender) fRender->Wait();
    BMessage* asked = CurrentMessage();
    if (!asked || !asked->GetBool(kAskToSave, false) || !Unsaved()) return true;
    auto* alert = new BAlert("", "Save pattern before quitting?", "Cancel", "Don't save",
                             "Save\u2026", B_WIDTH_AS_USUAL, B_WARNING_ALERT);
    alert->SetShortcut(0, B_ESCAPE);
    switch (alert->Go()) {
    case 1:
        return true;
    case 2:
        // The program ends once the save succeeds; a failed or cancelled one keeps it.
        if (PatternFile(nullptr)) return SaveInPlace();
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
    if (!fWindowsShown) {
        // Opened when the windows come, so an alert of theirs never hides behind the splash.
        if (!fRefsAtStart) fRefsAtStart = std::make_unique<BMessage>(B_REFS_RECEIVED);
        entry_ref asked;
        for (int32 i = 0; message->FindRef("refs", i, &asked) == B_OK; ++i)
            fRefsAtStart->AddRef("refs", &asked);
        return;
    }
    entry_ref ref, sample, pattern, other;
    bool haveSample = false, havePattern = false, haveOther = false, text = false;
    for (int32 i = 0; message->FindRef("refs", i, &ref) == B_OK; ++i) {
        if (!havePattern && isPatternFile(ref))
            pattern = ref, havePattern = true;
        else if (!havePattern && isPatternText(ref))
            pattern = ref, havePattern = true, text = true;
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
        BMessage open(text ? MSG_IMPORT_TEXT : MSG_OPEN_PATTERN);
        open.AddRef("refs", &pattern);
        if (text)
            ImportText(&open);
        else
            LoadPattern(&open);
    }
}

// What each message asks of the application, one entry a message: whatever a menu item, a
// key or a timer does is found here.
const granApp::MessageHandler granApp::kMessageHandlers[] = {
    {MSG_NEW_PATTERN,
     [](granApp& a, BMessage*) {
         Gesture step(&a, historyStep::kNewPattern);
         a.fMotif->Extermination();
         a.SetPatternFile(nullptr);
         a.SelectionChanged();
     }},
    {MSG_DELETE_GRAIN,
     [](granApp& a, BMessage*) {
         Gesture step(&a, historyStep::kDelete);
         if (a.GetActiveTool() == kSelectTool && grainGroup::Delete(*a.fMotif) == 0)
             a.fMotif->RemoveSelection();
         a.SelectionChanged();
     }},
    {MSG_CLEANUP,
     [](granApp& a, BMessage*) {
         Gesture step(&a, historyStep::kCleanUp);
         a.fMotif->Clip();
         a.SelectionChanged();
     }},
    {MSG_UNDO,
     [](granApp& a, BMessage*) {
         if (a.fHistory->Undo()) a.SelectionChanged();
         a.HistoryChanged();
     }},
    {MSG_REDO,
     [](granApp& a, BMessage*) {
         if (a.fHistory->Redo()) a.SelectionChanged();
         a.HistoryChanged();
     }},
    {MSG_LIVE_RENDER,
     [](granApp& a, BMessage*) {
         const bool on = !a.fLive->Enabled();
         a.fLive->SetEnabled(on);
         a.fSettings->SetMark(kRenderAsYouDraw, on);
         a.PostToMainWindow([on](granWin* w) { w->SetLiveMark(on); });
         if (on) a.PatternChanged(); // what was drawn meanwhile joins the loop
     }},
    {MSG_NO_SOUND_OUTPUT,
     [](granApp& a, BMessage* m) {
         a.fDestination->Warn(
             (std::string(StringRC(kNoSoundOutput)) + "\n" + m->GetString("reason", "")).c_str());
     }},
    {MSG_OPEN_PATTERN_PANEL, [](granApp& a, BMessage*) { a.ShowPanel(a.fOpenPattern.get()); }},
    {MSG_SAVE_PATTERN_PANEL,
     [](granApp& a, BMessage* m) {
         if (a.PatternFile(nullptr))
             a.SaveInPlace();
         else
             a.Handle(MSG_SAVE_PATTERN_AS, m);
     }},
    {MSG_SAVE_PATTERN_AS,
     [](granApp& a, BMessage*) {
         a.fQuitAfterSave = false;
         a.ShowPanel(a.fSavePattern.get());
     }},
    {MSG_PLAY_KEY, [](granApp& a, BMessage* m) { a.PlayOrStop(m->GetBool("source", false)); }},
    {MSG_OPEN_SAMPLE_PANEL, [](granApp& a, BMessage*) { a.ShowPanel(a.fOpenSample.get()); }},
    {MSG_IMPORT_TEXT_PANEL, [](granApp& a, BMessage*) { a.ShowPanel(a.fImportText.get()); }},
    {MSG_EXPORT_TEXT_PANEL, [](granApp& a, BMessage*) { a.ShowPanel(a.fExportText.get()); }},
    {MSG_IMPORT_TEXT, [](granApp& a, BMessage* m) { a.ImportText(m); }},
    {MSG_EXPORT_TEXT, [](granApp& a, BMessage* m) { a.ExportText(m); }},
    {MSG_SAVE_SAMPLE_PANEL,
     [](granApp& a, BMessage* m) {
         int32 id;
         if (m->FindInt32("id", &id) == B_OK) a.fSelectedCodec = id;
         a.ShowPanel(a.fSaveSample.get());
     }},
    {MSG_RENDER,
     [](granApp& a, BMessage*) {
         // Many presses while a render runs make one more render, of the latest pattern.
         if (!a.fRender->IsBusy()) a.Status(kRendering);
         a.fRender->Request();
     }},
    {MSG_HEADROOM,
     [](granApp& a, BMessage*) {
         const bool on = !a.fHeadroom;
         a.fHeadroom = on;
         a.fLive->SetHeadroom(on);
         a.fSettings->SetMark(kRenderWithHeadroom, on);
         a.PostToMainWindow([on](granWin* w) { w->SetHeadroomMark(on); });
     }},
    {MSG_NORMALIZE,
     [](granApp& a, BMessage*) {
         a.WaitForRender();
         a.Status(kNormalizing);
         a.fDestination->Normalize();
         a.UpdateSound(true);
         a.Status(kReady);
     }},
    {MSG_INTERPOLATE,
     [](granApp& a, BMessage*) {
         a.WaitForRender();
         a.Status(kInterpolating);
         a.fDestination->Interpolate();
         a.UpdateSound(true);
         a.Status(kReady);
     }},
    {MSG_TO_MONO,
     [](granApp& a, BMessage*) {
         a.WaitForRender();
         a.fDestination->ToMono();
         a.UpdateSound(true);
     }},
    {MSG_SPLASH_TICK,
     [](granApp& a, BMessage*) {
         // The first tick after start only uses up the grace; a later one hides the splash.
         // Hidden only while shown: a tick or a click more must not leave the about box
         // needing two shows.
         if (!a.fSplashGrace && !a.fSplash->IsHidden()) a.fSplash->Hide();
         a.fSplashGrace = false;
     }},
    {MSG_SHOW_WINDOWS, [](granApp& a, BMessage*) { a.ShowWindows(); }},
    {MSG_TOGGLE_PALETTE,
     [](granApp& a, BMessage* m) {
         a.TogglePanel(a.fPalette, "palette", m->GetBool(kHideOnly, false),
                       &granWin::SetPaletteMark);
     }},
    {MSG_TOGGLE_PROPERTIES,
     [](granApp& a, BMessage* m) {
         a.TogglePanel(a.fProperties, "properties", m->GetBool(kHideOnly, false),
                       &granWin::SetAttribsMark);
     }},
    {MSG_OPEN_RECENT, [](granApp& a, BMessage* m) { a.OpenRecent(m); }},
    {MSG_CLEAR_RECENT, [](granApp& a, BMessage* m) { a.ClearRecent(m->GetBool("pattern", false)); }},
    {MSG_OPEN_SAMPLE, [](granApp& a, BMessage* m) { a.LoadWave(m); }},
    {MSG_OPEN_PATTERN, [](granApp& a, BMessage* m) { a.LoadPattern(m); }},
    {MSG_SAVE_SAMPLE,
     [](granApp& a, BMessage* m) {
         a.WaitForRender();
         a.SaveWave(m);
     }},
    {MSG_SAVE_PATTERN, [](granApp& a, BMessage* m) { a.SavePattern(m); }},
};

// A floating window hidden, or shown again unless hideOnly; remembered as setting, and its
// Windows item marked by the main window.
void granApp::TogglePanel(BWindow* window, const char* setting, bool hideOnly,
                          void (granWin::*mark)(bool)) {
    if (!window->IsHidden())
        window->Hide();
    else if (!hideOnly)
        window->Show();
    const bool shown = !window->IsHidden();
    fSettings->SetShown(setting, shown);
    PostToMainWindow([mark, shown](granWin* w) { (w->*mark)(shown); });
}

bool granApp::Handle(uint32 what, BMessage* message) {
    for (const MessageHandler& h : kMessageHandlers) {
        if (h.what != what) continue;
        h.handle(*this, message);
        return true;
    }
    return false;
}

void granApp::MessageReceived(BMessage* message) {
    if (panelName(message->what)) RememberFolder(message);
    if (!Handle(message->what, message)) BApplication::MessageReceived(message);
}

// Before this the main window is hidden and cannot have been closed. The floating windows
// come as the last run left them.
void granApp::ShowWindows() {
    const bool palette = fSettings->Shown("palette", true);
    const bool properties = fSettings->Shown("properties", true);
    fSettings->SetShown("palette", palette);
    fSettings->SetShown("properties", properties);
    for (BWindow* w :
         {static_cast<BWindow*>(fMainWindow), palette ? static_cast<BWindow*>(fPalette) : nullptr,
          properties ? static_cast<BWindow*>(fProperties) : nullptr})
        if (w && w->IsHidden()) w->Show();
    PostToMainWindow([palette, properties](granWin* w) {
        w->SetPaletteMark(palette);
        w->SetAttribsMark(properties);
    });
    fWindowsShown = true;
    if (fRefsAtStart) {
        // The splash goes first: what these files say comes in front of the windows.
        if (!fSplash->IsHidden()) fSplash->Hide();
        fSplashGrace = false;
        std::unique_ptr<BMessage> refs = std::move(fRefsAtStart);
        RefsReceived(refs.get());
    }
}

RenderStats granApp::Synthese(RenderProgress* progress) {
    soundWave* dest = fDestination.get();
    soundWave* src = fSource.get();
    RenderStats stats;
    const int32 frames = dest->Length();
    std::vector<int16> left, right;
    try {
        left.resize(size_t(frames));
        right.resize(size_t(frames));
    } catch (const std::bad_alloc&) {
        stats.cancelled = true;
        return stats;
    }
    // A cancel is seen while the source is held by someone else.
    while (!src->pas_touche_within(20000)) {
        if (progress && progress->cancel) {
            stats.cancelled = true;
            return stats;
        }
    }
    stats = RenderGrains(*fMotif, src->SampleL(), src->Length(), left.data(), right.data(), frames,
                         0, progress, fHeadroom);
    fSourceSilent = std::all_of(src->SampleL(), src->SampleL() + src->Length(),
                                [](int16 sample) { return sample == 0; });
    src->touche();
    // The render clipped the grains to the sounds: that can be undone like a clean-up.
    fHistory->Note(historyStep::kClip);
    HistoryChanged();
    if (stats.cancelled) return stats;
    dest->ToStereo(); // takes the destination's lock itself, so it comes first
    dest->pas_touche();
    // A length changed meanwhile makes this render stale: another one follows.
    const bool fits = dest->Length() == frames;
    if (fits) {
        std::copy(left.begin(), left.end(), dest->SampleL());
        std::copy(right.begin(), right.end(), dest->SampleR());
        dest->Revise(); // a live mix then starts again from the whole destination
    }
    dest->touche();
    if (!fits) {
        stats.cancelled = true;
        if (fRender) fRender->Request();
    }
    return stats;
}

void granApp::RenderFinished(const RenderStats& stats) {
    UpdateSound(true);
    // What clipped, or the scale the headroom took, in place of "Ready"; silence from a
    // silent source (the one of the start): the user is told where a sound comes from.
    if (std::string report = RenderReport(stats, fDestination->Length()); !report.empty())
        Status(report);
    else
        Status(fSourceSilent ? kNoSource : kReady);
}

// A command on the rendered sound asked after "Render !" acts on what that render gives, as
// when renders ran on this thread: it waits for the render that runs or waits.
void granApp::WaitForRender() {
    if (fRender) fRender->Wait();
}

void granApp::CancelRender() {
    if (fRender) fRender->Cancel();
}

bool granApp::IsRendering() const {
    return fRender && fRender->IsBusy();
}

void granApp::SavePattern(BMessage* message) {
    entry_ref target;
    status_t status = B_OK;
    SaveTarget where = targetOfSavePanel(message, &target, PatternFileName, &status);
    if (where == SaveTarget::kNone) return;
    const bool quit = fQuitAfterSave;
    fQuitAfterSave = false;
    if (where == SaveTarget::kFile) status = SavePatternFile(*fMotif, target);
    if (status != B_OK) {
        fDestination->Warn(
            FailureText(StringRC(kPatternNotSaved), target.name, CauseText(status)).c_str());
        // Still on the way to quitting: a save from the panel shown again ends the program.
        fQuitAfterSave = quit;
        showAgain(fSavePattern.get(), message, target);
        return;
    }
    fHistory->MarkSaved();
    SetPatternFile(&target);
    AddRecent(true, target);
    if (quit) PostMessage(B_QUIT_REQUESTED);
}

bool granApp::SaveInPlace() {
    entry_ref file;
    if (!PatternFile(&file)) return false;
    if (status_t status = SavePatternFile(*fMotif, file); status != B_OK) {
        fDestination->Warn(
            FailureText(StringRC(kPatternNotSaved), file.name, CauseText(status)).c_str());
        fQuitAfterSave = false;
        showAgain(fSavePattern.get(), nullptr, file);
        return false;
    }
    fHistory->MarkSaved();
    HistoryChanged();
    AddRecent(true, file);
    return true;
}

bool granApp::PatternFile(entry_ref* file) const {
    std::lock_guard<std::mutex> guard(fFileLock);
    if (file && fHasPatternFile) *file = fPatternFile;
    return fHasPatternFile;
}

void granApp::SetPatternFile(const entry_ref* file) {
    {
        std::lock_guard<std::mutex> guard(fFileLock);
        fHasPatternFile = file != nullptr;
        fPatternFile = file ? *file : entry_ref();
    }
    HistoryChanged();
}

bool granApp::Unsaved() {
    return PatternFile(nullptr) ? fHistory->Modified() : fHistory->NeedsSaving();
}

std::string granApp::WindowTitle() {
    entry_ref file;
    std::string title = PatternFile(&file) ? file.name + " \u2014 Poudrelle" : "Poudrelle";
    return Unsaved() ? "\u2022 " + title : title;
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
    if (status == B_OK) {
        fHistory->MarkSaved();
        SetPatternFile(&ref);
        AddRecent(true, ref);
    }
    if (status == B_BAD_DATA || status == B_NOT_A_FILE)
        fDestination->Warn(
            FailureText(StringRC(kNotAPattern), ref.name, CauseText(status)).c_str());
    else if (status != B_OK)
        fDestination->Warn(
            FailureText(StringRC(kPatternNotOpened), ref.name, CauseText(status)).c_str());
}

// A text is not the pattern file: the pattern stays modified until it is saved as one.
void granApp::ExportText(BMessage* message) {
    entry_ref target;
    status_t status = B_OK;
    auto asTyped = [](const std::string& name) { return name; };
    SaveTarget where = targetOfSavePanel(message, &target, asTyped, &status);
    if (where == SaveTarget::kNone) return;
    if (where == SaveTarget::kFile) status = SavePatternTextFile(*fMotif, target);
    if (status != B_OK)
        fDestination->Warn(
            FailureText(StringRC(kPatternNotSaved), target.name, CauseText(status)).c_str());
}

void granApp::ImportText(BMessage* message) {
    entry_ref ref;
    if (!message || message->FindRef("refs", &ref) != B_OK) return;
    patternTextError error;
    status_t status;
    {
        Gesture step(this, historyStep::kImportText);
        status = LoadPatternTextFile(*fMotif, ref, &error);
        SelectionChanged();
    }
    if (status == B_OK) return;
    std::string text = StringRC(kPatternNotOpened);
    if (!error.what.empty()) text.append(" ").append(error.Text());
    fDestination->Warn(text.c_str());
}

void granApp::LoadWave(BMessage* message) {
    Status(kDecoding);
    entry_ref ref;
    if (message && message->FindRef("refs", &ref) == B_OK && fSource->Load(ref)) {
        fSource->ToMono();
        UpdateSound(false);
        AddRecent(false, ref);
    }
    Status(kReady);
}

void granApp::SaveWave(BMessage* message) {
    const int32 chosen = fSelectedCodec;
    auto finish = [chosen](const std::string& name) { return SampleFileName(name, chosen); };
    entry_ref target;
    status_t status = B_OK;
    SaveTarget where = targetOfSavePanel(message, &target, finish, &status);
    if (where == SaveTarget::kNone) return;
    // A name that says a format is saved in that format.
    const int byName = CodecOfName(target.name);
    const int codec = byName >= 0 ? byName : chosen;
    bool saved = false;
    if (where == SaveTarget::kUnreachable)
        fDestination->Warn(
            FailureText(StringRC(kSampleNotSaved), target.name, CauseText(status)).c_str());
    else
        saved = fDestination->Save(target, codec);
    if (!saved) {
        showAgain(fSaveSample.get(), message, target);
        return;
    }
    AudioCodecFinder catalogue;
    std::string said = StringRC(kSavedAs);
    said += " ";
    said += catalogue.GetCodecName(codec)->String();
    // The menu's label without its "...".
    while (!said.empty() && said.back() == '.')
        said.pop_back();
    said += ": ";
    said += target.name;
    PostToMainWindow([said](granWin* w) { w->Status(said.c_str()); });
    AddRecent(false, target);
}

void granApp::DoStop() {
    fLecteur->Stop();
}

void granApp::PlayAt(float x, float y) {
    // The grain the select tool would take there, found without changing the selection.
    grainNode hit{};
    bool found = false;
    {
        table::Locker lock(fMotif.get());
        size_t selected = 0, i = 0;
        bool had = false;
        for (grainNode* g = fMotif->Root(); g; g = g->next, ++i)
            if (g == fMotif->Selection()) selected = i, had = true;
        fMotif->Select(x, y);
        if (grainNode* g = fMotif->Selection()) hit = *g, found = true;
        if (had)
            fMotif->SelectAt(selected);
        else
            fMotif->DeSelect();
    }
    fLecteur->Stop();
    if (!found) {
        StartPlaying(fDestination.get(), std::clamp(x, 0.0f, 1.0f));
        return;
    }
    // The grain clipped as a render clips it, mixed alone over the destination's frames; its
    // own frames d0 .. d1 - 1 make the scratch sound.
    hit.next = nullptr;
    table one;
    one.Splice(0, 0, &hit, 1);
    one.Clip();
    const int32 frames = fDestination->Length();
    int32 d0 = 0, d1 = 0;
    {
        table::Locker lock(one);
        if (grainNode* g = one.Root()) {
            d0 = int32(double(g->destStart) * (double(frames) - 1));
            d1 = int32(double(g->destEnd) * (double(frames) - 1));
        }
    }
    if (d1 <= d0) return;
    std::vector<int16> left(static_cast<size_t>(frames)), right(left.size());
    fSource->pas_touche();
    RenderGrains(one, fSource->SampleL(), fSource->Length(), left.data(), right.data(), frames);
    fSource->touche();
    if (!fAudition->Set(d1 - d0, fDestination->SampleRate(), false)) return;
    fAudition->pas_touche();
    std::copy(left.begin() + d0, left.begin() + d1, fAudition->SampleL());
    std::copy(right.begin() + d0, right.begin() + d1, fAudition->SampleR());
    fAudition->touche();
    StartPlaying(fAudition.get(), 0, false);
}

// As the play and stop tools on a wave view: the sound that is looping stops, any other
// starts from its beginning.
void granApp::PlayOrStop(bool source) {
    soundWave* wave = source ? fSource.get() : fDestination.get();
    soundWave* heard = nullptr;
    int32 frame = 0;
    const bool playing = fLecteur->Position(&heard, &frame);
    fLecteur->Stop();
    if (playing && heard == wave) return;
    StartPlaying(wave);
}

void granApp::StartPlaying(soundWave* wave, float start, bool loop) {
    std::string reason;
    if (fLecteur->Play(wave, start, &reason, loop)) {
        if (loop) PostToMainWindow([](granWin* w) { w->StartPlayhead(); });
        if (fLive) fLive->Prepare(); // nothing to do unless the destination plays
        return;
    }
    if (fToldNoSound.exchange(true)) return;
    BMessage tell(MSG_NO_SOUND_OUTPUT);
    tell.AddString("reason", reason.c_str());
    PostMessage(&tell);
}

bool granApp::PlayKey(BWindow* window, BMessage* message) {
    if (message->what != B_KEY_DOWN || !be_app) return false;
    if (dynamic_cast<BTextControl*>(window->CurrentFocus())) return false;
    const char* bytes = message->GetString("bytes", "");
    const uint32 modifiers = uint32(message->GetInt32("modifiers", 0));
    if (bytes[0] != ' ' || bytes[1] != 0 || (modifiers & (B_COMMAND_KEY | B_OPTION_KEY)))
        return false;
    BMessage play(MSG_PLAY_KEY);
    play.AddBool("source", (modifiers & B_SHIFT_KEY) != 0);
    be_app->PostMessage(&play);
    return true;
}

void granApp::RestoreFrames() {
    struct Kept {
        BWindow* window;
        const char* name;
        bool sized;
    };
    for (Kept k : {Kept{fMainWindow, "main", true}, Kept{fPalette, "palette", false},
                   Kept{fProperties, "properties", false}}) {
        if (!k.window) continue;
        BRect frame;
        k.window->Lock();
        if (fSettings->Frame(k.name, &frame) && onScreen(frame)) {
            k.window->MoveTo(frame.LeftTop());
            if (k.sized) k.window->ResizeTo(frame.Width(), frame.Height());
        }
        // Kept from the start, so the file says where every window is; moves follow.
        fSettings->SetFrame(k.name, k.window->Frame());
        k.window->Unlock();
    }
}

void granApp::RememberFolder(BMessage* answer) {
    entry_ref ref;
    std::string folder;
    if (answer->FindRef("directory", &ref) == B_OK)
        folder = ref.Path();
    else if (answer->FindRef("refs", &ref) == B_OK)
        folder = ref.directory;
    if (!folder.empty()) fSettings->SetFolder(panelName(answer->what), folder);
}

std::vector<std::string> granApp::RecentFiles(bool patterns) {
    if (!fSettings->Enabled()) return {};
    return recentList(patterns).Files(kRecentShown);
}

void granApp::AddRecent(bool pattern, const entry_ref& file) {
    if (!fSettings->Enabled()) return;
    BPath path(&file);
    struct stat st;
    if (path.InitCheck() != B_OK || stat(path.Path(), &st) != 0 || !S_ISREG(st.st_mode)) return;
    std::string type = kPatternType;
    if (!pattern) {
        char mime[B_MIME_TYPE_LENGTH] = "";
        BNode node(&file);
        if (node.InitCheck() == B_OK) BNodeInfo(&node).GetType(mime);
        type = mime;
    }
    {
        std::lock_guard<std::mutex> guard(fRecentLock);
        recentList(pattern).Add(path.Path(), type);
    }
    PostToMainWindow([](granWin* w) { w->UpdateRecentMenus(); });
}

void granApp::ClearRecent(bool patterns) {
    if (fSettings->Enabled()) {
        std::lock_guard<std::mutex> guard(fRecentLock);
        recentList(patterns).Clear();
    }
    PostToMainWindow([](granWin* w) { w->UpdateRecentMenus(); });
}

// A file of a recent list opens as from its panel; one that went meanwhile is said so by
// the opening itself.
void granApp::OpenRecent(BMessage* message) {
    const char* path = message->GetString("path", "");
    entry_ref ref;
    if (!*path || get_ref_for_path(path, &ref) != B_OK) return;
    BMessage open(message->GetBool("pattern", false) ? MSG_OPEN_PATTERN : MSG_OPEN_SAMPLE);
    open.AddRef("refs", &ref);
    if (open.what == MSG_OPEN_PATTERN)
        LoadPattern(&open);
    else
        LoadWave(&open);
}

void granApp::ShowToolTip(const std::string& text, BPoint screen) {
    PostRequest([this, text, screen] {
        if (fToolTip) fToolTip->ShowTip(text.c_str(), screen);
    });
}

void granApp::HideToolTip() {
    PostRequest([this] {
        if (fToolTip) fToolTip->HideTip();
    });
}
