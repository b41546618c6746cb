// The document window: the menu bar, the two wave views, the pattern view with its two
// scroll bars and the status bar. It owns the zoom factors and scroll offsets of both axes
// and keeps the views and the bars in agreement about them. Every menu item is a message
// to the application.
//
// Threads: FrameResized, SetZoomFactor, SetFactors and SetOffsets run on the window's own
// thread. Status, Update, UpdateAll, UpdateTable and the two marks may be called from any
// thread; from another thread they hand their work to this window without waiting for its
// lock, so no window ever waits for this one.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "app/MessageRunner.h"
#include "interface/View.h"
#include "interface/Window.h"

class BMenu;
class BMenuItem;
class BScrollBar;
class BStringView;
class patternView;
class waveView;

class statusbarView : public BView {
public:
    explicit statusbarView(BRect frame);
    ~statusbarView() override;
    void status(const char* text); // copied
    // Shown in place of the status text (copied) while the pointer is over the plane, a wave
    // view or a palette button; nullptr gives the status text back, which a status written
    // meanwhile has become. EndOverride gives it back only while this text is shown, so a
    // button left after the next one was entered takes nothing away.
    void SetOverride(const char* text);
    void EndOverride(const char* text);

private:
    BStringView* statusText;
    std::string fStatus;   // the status text, kept while an override is shown
    std::string fOverride; // what is shown instead
    bool fOverridden = false;
};

class granWin : public BWindow {
public:
    granWin();
    ~granWin() override;
    bool QuitRequested() override;
    void MessageReceived(BMessage* message) override;
    void DispatchMessage(BMessage* message, BHandler* handler) override;
    void FrameResized(float width, float height) override;
    void FrameMoved(BPoint where) override;
    void WindowActivated(bool active) override;

    void SetMenus();
    void SetZoomFactor(float factor, bool horizontal);
    void SetFactors(float x, float y);
    // Both axes at once: the factors, and offsets as near these as the bars allow; the
    // pattern view's Ctrl+wheel, keys and middle-button drag. Window's thread.
    void ZoomTo(float xFactor, float yFactor, float xOffset, float yOffset);
    void SetOffsets();

    void UpdateTable();
    void UpdateAll();
    void Update(bool destination);
    void SetAttribsMark(bool shown);
    void SetPaletteMark(bool shown);
    void SetLiveMark(bool on);     // "Render as you draw"
    void SetHeadroomMark(bool on); // "Render with headroom"
    // Redraws the destination's columns that show frames first to last of its frames.
    void UpdateDestinationFrames(int32 first, int32 last, int32 frames);
    // The Edit menu's "Undo ..." and "Redo ..." as the history stands, and the title as
    // the pattern's file and its saved state stand.
    void UpdateEditMenu();
    // The two "Open recent" submenus as the desktop's list stands: the last ten files,
    // newest first, those gone greyed out, then "Clear list". Any thread.
    void UpdateRecentMenus();
    // Shows the playhead while a sound plays, until it stops.
    void StartPlayhead();
    // One move of the playhead to the frame being heard, as each tick of its runner does;
    // the first after the sound stopped takes the lines away and ends the runner. Window's
    // thread, window locked.
    void ShowPlayhead();
    void Status(const char* text);
    // The status bar's override text (a hovered control's name) shown, or ended.
    void StatusOverride(const char* text, bool shown);

private:
    // One axis of the zoom: its bar, factor, offset and wave view.
    struct Axis {
        BScrollBar* bar;
        float* factor;
        float* offset;
        waveView* wave;
    };
    Axis AxisOf(bool horizontal);
    void ZoomAxis(float factor, bool horizontal);
    void OnOwnThread(std::function<void()> work);
    void Redraw(bool source, bool destination);

    BMenu* recentPatterns = nullptr;
    BMenu* recentSamples = nullptr;
    std::vector<std::pair<std::string, bool>> shownPatterns, shownSamples; // file, exists
    BMenuItem* undoItem = nullptr;
    BMenuItem* redoItem = nullptr;
    std::unique_ptr<BMessageRunner> playheadTicks;

    BMenuItem* paletteItem = nullptr;
    BMenuItem* attribsItem = nullptr;
    BMenuItem* liveItem = nullptr;
    BMenuItem* headroomItem = nullptr;
    statusbarView* statusBar = nullptr;
    patternView* pattern = nullptr;
    waveView* sourceView = nullptr;
    waveView* destinationView = nullptr;
    BScrollBar* vScroll = nullptr;
    BScrollBar* hScroll = nullptr;
    float xFactor = 1, yFactor = 1;
    float xOffset = 0, yOffset = 0;
};
