// The application object: owns the source and destination sounds, the grain table and the
// player for the whole run, and carries out every command, one message at a time, on its
// own thread. The windows call the accessors, SelectionChanged and SetActiveTool from their
// own threads; what those ask of another window is posted to it (BLooper::PostRequestToToken)
// and runs on that window's thread, so no thread waits here for a window's lock.
#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "app/Application.h"
#include "app/MessageRunner.h"
#include "app/Messenger.h"
#include "storage/Entry.h"
#include "synthesis/granularRenderer.h"
#include "synthesis/history.h"
#include "ui/tools.h"

class soundWave;
class soundPlay;
class liveRender;
class renderWorker;
struct RenderProgress;
class table;
class granWin;
class paletteWin;
class attribsWin;
class splashWin;
class toolTipWin;
class BWindow;
class BCursor;
class BWindow;
class BFilePanel;
class AudioFileFilter;
class granSettings;

// Message codes of the application's commands.
enum : uint32 {
    MSG_NEW_PATTERN = 'NEWP',
    MSG_OPEN_PATTERN_PANEL = 'LOAP',
    MSG_SAVE_PATTERN_PANEL = 'SAVP', // "Save": in place once the pattern has a file
    MSG_SAVE_PATTERN_AS = 'SAVA',    // "Save as…": always the panel
    MSG_DELETE_GRAIN = 'DELP',
    MSG_CLEANUP = 'CUPP',
    MSG_OPEN_SAMPLE_PANEL = 'LOAW',
    MSG_SAVE_SAMPLE_PANEL = 'SAVW',
    MSG_RENDER = 'SYNT',
    MSG_NORMALIZE = 'NORM',
    MSG_INTERPOLATE = 'LPAS',
    MSG_TO_MONO = 'TMON',
    MSG_TOGGLE_PALETTE = 'PCHG',
    MSG_TOGGLE_PROPERTIES = 'ACHG',
    MSG_SPLASH_TICK = 'DODO',
    MSG_SHOW_WINDOWS = 'SHAU',
    MSG_OPEN_SAMPLE = 'owrq',
    MSG_OPEN_PATTERN = 'oprq',
    MSG_SAVE_SAMPLE = 'swrq',
    MSG_SAVE_PATTERN = 'sprq',
    MSG_UNDO = 'UNDO',
    MSG_REDO = 'REDO',
    MSG_PLAY_KEY = 'PLKY',        // Space: "source" (bool) for Shift+Space
    MSG_OPEN_RECENT = 'ORCT',     // "path" (string), "pattern" (bool): which list
    MSG_CLEAR_RECENT = 'CRCT',    // "pattern" (bool)
    MSG_NO_SOUND_OUTPUT = 'NOSO', // "reason": why the sound output did not start
    MSG_IMPORT_TEXT_PANEL = 'ITXP',
    MSG_EXPORT_TEXT_PANEL = 'ETXP',
    MSG_IMPORT_TEXT = 'itrq', // the import panel's answer
    MSG_EXPORT_TEXT = 'etrq', // the export panel's answer
    MSG_LIVE_RENDER = 'LIVE', // "Render as you draw": toggles the live re-mix
    MSG_HEADROOM = 'HDRM',    // "Render with headroom": toggles the renderer's headroom
};

// The labels of the two marked items of the Samples menu, by which their marks are kept.
inline constexpr char kRenderAsYouDraw[] = "Render as you draw";
inline constexpr char kRenderWithHeadroom[] = "Render with headroom";

// A B_QUIT_REQUESTED carrying this bool, true, comes from the user ("Quit", the main
// window's close box): a pattern that would be lost is asked about first. Without it the
// program quits as asked.
inline constexpr char kAskToSave[] = "poudrelle:ask_to_save";

// A MSG_TOGGLE_PALETTE or MSG_TOGGLE_PROPERTIES carrying this bool, true, only hides the
// window (its close box, or the window manager minimising it); a second one does nothing.
inline constexpr char kHideOnly[] = "poudrelle:hide_only";

class granApp : public BApplication {
public:
    // timedStart false leaves out the start-up timers: whoever made the application sends
    // their messages itself (the tests do, to start with the windows shown).
    explicit granApp(bool timedStart = true);
    ~granApp() override;

    // The editor's application object, or nullptr when be_app is another application (a
    // test of some window on its own). Any thread.
    static granApp* Current() { return dynamic_cast<granApp*>(be_app); }

    void MessageReceived(BMessage* message) override;
    bool QuitRequested() override;
    void AboutRequested() override;
    // Files dropped on a window: the first audio file opens as the source, the first
    // pattern file as the pattern.
    void RefsReceived(BMessage* message) override;

    void LoadPattern(BMessage* message);
    void SavePattern(BMessage* message);
    // The pattern as text, one grain a line (synthesis/patternText.h).
    void ImportText(BMessage* message);
    void ExportText(BMessage* message);
    void LoadWave(BMessage* message);
    void SaveWave(BMessage* message);
    // Mixes the pattern over the source into a buffer of its own and, unless cancelled
    // through progress, puts it in the destination. Any thread; the worker calls it.
    RenderStats Synthese(RenderProgress* progress = nullptr);
    // Stops the render that runs and drops the one that waits; the destination keeps what
    // it held. Any thread.
    void CancelRender();
    // A render runs or waits. Any thread.
    bool IsRendering() const;
    // The renders run off the application's thread: for the tests to count and wait on.
    renderWorker* RenderWorker() const { return fRender; }
    void DoStop();
    // The play tool's click in the pattern view at plane point (x, y): a grain there is
    // played alone, once, from a scratch sound of its own frames; on empty plane the
    // destination loops from time x. Application's thread (it renders).
    void PlayAt(float x, float y);
    soundWave* GetAudition() const { return fAudition.get(); } // the scratch sound
    // Loops wave from its first frame (from the fraction start, or once when loop is false).
    // When the sound output cannot start, the first time in the run an alert says why (on
    // the application's thread). Any thread.
    void StartPlaying(soundWave* wave, float start = 0, bool loop = true);

    // Any thread. What they return is borrowed and lives as long as the application, but
    // for the main window, which goes when it is closed: other threads reach it only
    // through PostToMainWindow.
    soundWave* GetSource() const { return fSource.get(); }
    soundWave* GetDestination() const { return fDestination.get(); }
    table* GetMotif() const { return fMotif.get(); }
    patternHistory& History() const { return *fHistory; }
    soundPlay* GetLecteur() const { return fLecteur.get(); }
    liveRender* GetLive() const { return fLive.get(); }
    bool RendersWithHeadroom() const { return fHeadroom; }
    // The main window while it exists, else nullptr: for its own thread and the tests.
    granWin* GetWin() const { return fMainMessenger.IsValid() ? fMainWindow : nullptr; }
    paletteWin* GetPalette() const { return fPalette; }
    attribsWin* GetProperties() const { return fProperties; }
    splashWin* GetSplash() const { return fSplash; }
    toolTipWin* GetToolTip() const { return fToolTip; }
    // The one tooltip window, shown and hidden on the application's thread. Any thread.
    void ShowToolTip(const std::string& text, BPoint screen);
    void HideToolTip();
    BCursor* GetCurseur(int tool) const;
    // What the editor remembers between runs (see granSettings.h). Any thread.
    granSettings& Settings() const { return *fSettings; }
    // The last ten pattern files or samples opened or saved, newest first, from the
    // desktop's recently used list; empty without settings (POUDRELLE_NO_SETTINGS). Any
    // thread; reads a small file.
    std::vector<std::string> RecentFiles(bool patterns);
    int GetActiveTool() const { return fActiveTool; }

    // The selection notice, from any thread: the selected grain's duration and ratio are
    // derived under the table's lock at once, then the Properties window and the main window
    // are asked to show them, each on its own thread.
    void SelectionChanged();
    // The pattern may have changed: a playing destination follows it. Never waits.
    void PatternChanged();
    // Any thread. The palette is asked to press the tool's button on its own thread.
    void SetActiveTool(int tool);
    // Runs work on the main window's thread with the window locked, if the window still
    // exists: at once on that thread, else posted after what it has queued. Any thread;
    // never waits.
    void PostToMainWindow(std::function<void(granWin*)> work);

    int32 SelectedCodec() const { return fSelectedCodec; }

    // The pattern's own file: the one last opened or saved, none for a new pattern. Any
    // thread.
    bool PatternFile(entry_ref* file) const;
    // Whether there is pattern work that would be lost: changed since it was opened, saved
    // or cleared, and either grains to lose or a file it no longer matches. The quit
    // question and the main window's title both follow it. Any thread.
    bool Unsaved();
    // "name.pattern — Poudrelle", or "Poudrelle" for a new pattern, with a leading "• "
    // while Unsaved. Any thread.
    std::string WindowTitle();
    // Space and Shift+Space from any of the program's windows (but in a text field): true
    // when message was that key and has been handed to the application. window's thread.
    static bool PlayKey(BWindow* window, BMessage* message);

    // Ends a step of the history begun by History().Begin and brings the Edit menu up to
    // date. Any thread; never waits for a window.
    void EndStep();
    // Brings the Edit menu's labels and states up to date. Any thread; never waits.
    void HistoryChanged();
    // One user gesture as one step of the history, for a scope. app may be nullptr.
    class Gesture {
    public:
        Gesture(granApp* app, const char* what) : fApp(app) {
            if (fApp) fApp->History().Begin(what);
        }
        ~Gesture() {
            if (fApp) fApp->EndStep();
        }
        Gesture(const Gesture&) = delete;
        Gesture& operator=(const Gesture&) = delete;

    private:
        granApp* fApp;
    };

private:
    // A message's work (kMessageHandlers in granApp.cpp, one entry a message); false for a
    // message the application does not handle itself.
    struct MessageHandler {
        uint32 what;
        void (*handle)(granApp& app, BMessage* message);
    };
    static const MessageHandler kMessageHandlers[];
    bool Handle(uint32 what, BMessage* message);
    void ShowWindows(); // the start-up's windows, and the files asked for before them
    void Status(unsigned long stringId);
    void Status(const std::string& text);
    void UpdateSound(bool destination);
    void TogglePanel(BWindow* window, const char* setting, bool hideOnly,
                     void (granWin::*mark)(bool));
    void ShowPanel(BFilePanel* panel);
    // "Save": writes the pattern to its file; false (said in an alert) when that failed.
    bool SaveInPlace();
    void SetPatternFile(const entry_ref* file); // nullptr: none
    void PlayOrStop(bool source);
    // A file opened or saved goes first in its recent list, and the menus follow.
    void AddRecent(bool pattern, const entry_ref& file);
    void ClearRecent(bool patterns);
    void OpenRecent(BMessage* message);
    // The folder of a file panel's answer is the one it shows next time.
    void RememberFolder(BMessage* answer);
    void RestoreFrames();
    // Runs work on window's thread: at once when that is the calling thread (a drag shows
    // each step), else posted by token. With queued, nothing is posted while a request so
    // posted still waits to start: the refreshes read the table when they run.
    static void AskWindow(const BWindow* window, int32 token, std::function<void()> work,
                          std::atomic<bool>* queued = nullptr);

    std::unique_ptr<granSettings> fSettings;
    std::mutex fRecentLock; // one change of the recent list at a time
    std::atomic<int> fActiveTool{0};
    granWin* fMainWindow = nullptr;
    BMessenger fMainMessenger;
    // The windows' tokens, to post to them only while they exist. Set once, at start.
    int32 fMainToken = 0, fPaletteToken = 0, fPropertiesToken = 0;
    // A selection notice's refresh of that window is queued and has not started yet.
    std::atomic<bool> fPropertiesRefreshQueued{false}, fPatternRefreshQueued{false};
    paletteWin* fPalette = nullptr;
    attribsWin* fProperties = nullptr;
    splashWin* fSplash = nullptr;
    toolTipWin* fToolTip = nullptr;
    bool fSplashGrace = false;
    bool fQuitAfterSave = false;            // the save panel was last shown by the quit question
    std::atomic<bool> fSourceSilent{false}; // the last render read a source of silence only
    std::atomic<bool> fToldNoSound{false};  // the output's failure was shown once
    bool fWindowsShown = false;             // the start-up's windows have come
    std::unique_ptr<BMessage> fRefsAtStart; // files asked for before that
    mutable std::mutex fFileLock;           // guards the two below
    entry_ref fPatternFile;
    bool fHasPatternFile = false;
    std::unique_ptr<AudioFileFilter> fSampleFilter;
    std::unique_ptr<BFilePanel> fOpenSample, fOpenPattern, fSaveSample, fSavePattern;
    std::unique_ptr<BFilePanel> fImportText, fExportText;
    std::unique_ptr<soundWave> fSource;
    std::unique_ptr<soundWave> fDestination;
    std::unique_ptr<soundWave> fAudition; // one grain's frames, for the play tool
    std::unique_ptr<table> fMotif;
    std::unique_ptr<patternHistory> fHistory; // of fMotif
    std::unique_ptr<soundPlay> fLecteur;
    std::unique_ptr<liveRender> fLive; // uses the sounds, the table and the player
    renderWorker* fRender = nullptr;   // a looper: deleted when it quits
    void RenderFinished(const RenderStats& stats);
    void WaitForRender(); // application's thread
    std::atomic<int32> fSelectedCodec{0};
    std::atomic<bool> fHeadroom{false}; // "Render with headroom"

    std::unique_ptr<BCursor> fCursors[kToolCount];
    std::unique_ptr<BMessageRunner> fSplashTicks;
    std::unique_ptr<BMessageRunner> fShowWindows;
};
