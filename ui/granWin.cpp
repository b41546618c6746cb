/*
 * Builds the main window, whose four panes are split at one fifth of its width and height, and
 * keeps them in step. The panes report through callbacks set in the constructor. Zoom and scroll
 * go through the two scroll bars, whose values become the offsets handed to the wave views and the
 * pattern. Calls that may come from other threads pass through OnOwnThread, which runs the work at
 * once or posts it. Most menu items send their message to the application, while the group
 * commands come back to this window and go on to the pattern view.
 */
#include "ui/granWin.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

#include "app/Messenger.h"
#include "app/granApp.h"
#include "app/granSettings.h"
#include "app/liveRender.h"
#include "app/utils.h"
#include "audio/soundPlay.h"
#include "audio/soundWave.h"
#include "interface/Menu.h"
#include "interface/MenuBar.h"
#include "interface/MenuItem.h"
#include "interface/Screen.h"
#include "interface/ScrollBar.h"
#include "interface/StringView.h"
#include "synthesis/history.h"
#include "ui/colors.h"
#include "ui/patternView.h"
#include "ui/waveView.h"

namespace {

// Both the constructor and FrameResized start the panes below this height, so the two layouts
// agree only while they share it.
const float kMenuHeight = 20;
// The status bar lies beside the horizontal scroll bar, as high.
const float kStatusHeight = B_H_SCROLL_BAR_HEIGHT;
const uint32 MSG_PLAYHEAD_TICK = 'PLHD';
const bigtime_t kPlayheadTick = 25000;

// The item owns its message and the menu owns the item, so the returned pointer is only for later
// changes such as a mark or a label. A shortcut of 0 means none; the modifiers of 0 leave the
// Command key alone, and callers that need Shift set the shortcut again.
BMenuItem* addItem(BMenu* menu, const char* label, uint32 what, char shortcut = 0) {
    auto* item = new BMenuItem(label, new BMessage(what));
    menu->AddItem(item);
    if (shortcut) item->SetShortcut(shortcut, 0);
    return item;
}

} // namespace

statusbarView::statusbarView(BRect frame)
    : BView(frame, "MyDearStatusbar", B_FOLLOW_LEFT | B_FOLLOW_BOTTOM, 0) {
    SetViewColor(kFaceColor);
    // The whole bar, which ends where the horizontal scroll bar begins; a longer text ends
    // in "…".
    fStatus = StringRC(kReady);
    statusText = new BStringView(BRect(0, 0, frame.Width(), kStatusHeight), "Zone", fStatus.c_str(),
                                 B_FOLLOW_LEFT_RIGHT | B_FOLLOW_TOP, B_WILL_DRAW);
    AddChild(statusText);
}

statusbarView::~statusbarView() = default;

// The text is stored even while an override hides it, so the latest status is what returns when
// the override ends.
void statusbarView::status(const char* text) {
    fStatus = text ? text : "";
    if (!fOverridden) statusText->SetText(fStatus.c_str());
}

// Null ends the override and brings the stored status back. An empty string is still an override
// and shows a blank bar.
void statusbarView::SetOverride(const char* text) {
    fOverridden = text != nullptr;
    fOverride = text ? text : "";
    statusText->SetText(text ? text : fStatus.c_str());
}

// Gives the whole text only when it is wider than the bar, and an empty string when it fits; the
// window's tips use this to show what was cut.
std::string statusbarView::CutText() const {
    const std::string shown = statusText->Text();
    return StringWidth(shown.c_str()) > statusText->Bounds().Width() ? shown : std::string();
}

// Ends the override only if it is still the one named. If "A" was replaced by "B", a late request
// to end "A" leaves "B" on the bar.
void statusbarView::EndOverride(const char* text) {
    if (fOverridden && fOverride == (text ? text : "")) SetOverride(nullptr);
}

namespace {
// A sound's length in seconds, read without its lock as the labels read it.
float Seconds(soundWave* sound) {
    // A null sound or a rate of 0 gives 0 seconds and avoids the division. A length of 66150 at a
    // rate of 44100 gives 1.5.
    const int32 rate = sound ? sound->SampleRate() : 0;
    return rate > 0 ? float(sound->Length()) / float(rate) : 0;
}
} // namespace

granWin::granWin()
    : BWindow(BRect(170, 100, 750, 550), "Poudrelle", B_DOCUMENT_WINDOW,
              B_WILL_ACCEPT_FIRST_CLICK | B_OUTLINE_RESIZE),
      tips(this, [this](BView* view) {
          // The bar is made later, in the constructor's body, so it is looked up at the time of
          // the call. The text lies in a child view that covers the bar, which is why the parent
          // is compared too.
          const bool onBar = view && (view == statusBar || view->Parent() == statusBar);
          return onBar ? statusBar->CutText() : std::string();
      }) {
    // The views' pictures follow their sizes, so the window may fill the screen.
    const BRect screen = BScreen(B_MAIN_SCREEN_ID).Frame();
    // The arguments go in the order least width, greatest width, least height, greatest height.
    SetSizeLimits(240, screen.Width(), 180, screen.Height());
    SetMenus();

    // At the opening size W is 580 and H is 450, so the split falls at x = 116 and y = 90 + 20 =
    // 110. The source view starts at (0, 110), the destination view at (116, 20) and the pattern
    // at (117, 111). FrameResized repeats these proportions, so a change here is needed there too.
    const float W = Bounds().right, H = Bounds().bottom;
    statusBar = new statusbarView(BRect(0, H - kStatusHeight, 0.2f * W, H));
    AddChild(statusBar);
    sourceView = new waveView(BRect(0, 0.2f * H + kMenuHeight, 0.2f * W, H - kStatusHeight), false);
    sourceView->SetAttachedWave(granApp::Current()->GetSource());
    AddChild(sourceView);
    destinationView = new waveView(
        BRect(0.2f * W, kMenuHeight, W - B_V_SCROLL_BAR_WIDTH, 0.2f * H + kMenuHeight), true);
    destinationView->SetAttachedWave(granApp::Current()->GetDestination());
    destinationView->SetMarksClipping(true);
    AddChild(destinationView);
    pattern = new patternView(BRect(0.2f * W + 1, 0.2f * H + kMenuHeight + 1, W, H));
    pattern->SetAttachedTable(granApp::Current()->GetMotif());
    // The three views linked: the selected grain's stretches on both sounds.
    pattern->onScroll = [this] { SetOffsets(); };
    pattern->onStatus = [this](const char* text) { Status(text); };
    for (waveView* wave : {sourceView, destinationView}) {
        const bool horizontal = wave == destinationView;
        // The flag is captured by value, as the loop's variables are gone when the callback runs.
        // The destination view drives the horizontal axis and the source view the vertical one.
        wave->onZoom = [this, horizontal](float zoom) { SetZoomFactor(zoom, horizontal); };
        // On the application's thread: the player copies the sound under its lock, which a
        // render may hold for long, and this window may not wait for it.
        wave->onPlay = [](soundWave* sound) {
            granApp* app = granApp::Current();
            app->PostRequest([app, sound] {
                app->GetLecteur()->Stop();
                app->StartPlaying(sound);
            });
        };
        wave->onStop = [] {
            granApp* app = granApp::Current();
            app->PostRequest([app] { app->GetLecteur()->Stop(); });
        };
    }
    // The x pair belongs to the destination and the y pair to the source. NAN stands for no band,
    // so a view's earlier band is cleared when nothing is selected.
    pattern->onSelectionShown = [this](bool has, float x0, float y0, float x1, float y1) {
        destinationView->SetBand(has ? x0 : NAN, has ? x1 : NAN);
        sourceView->SetBand(has ? y0 : NAN, has ? y1 : NAN);
    };
    // Where the pointer is, in the status bar: destination time ← source position.
    pattern->onPointer = [this](float x, float y) {
        // A NAN position gives the bar back to its stored status. Otherwise x and y are shares of
        // the whole sounds: 0.25 of an 8 second destination reads "2.000 s".
        if (std::isnan(x)) return statusBar->SetOverride(nullptr);
        char text[64];
        snprintf(text, sizeof text, "%.3f s \u2190 %.3f s",
                 double(x * Seconds(granApp::Current()->GetDestination())),
                 double(y * Seconds(granApp::Current()->GetSource())));
        statusBar->SetOverride(text);
    };
    pattern->onZoom = [this](float xf, float yf, float xo, float yo) { ZoomTo(xf, yf, xo, yo); };
    for (waveView* wave : {sourceView, destinationView}) {
        // Picked once for each view and captured by value, so that each callback multiplies by the
        // length of its own sound.
        soundWave* sound = wave == sourceView ? granApp::Current()->GetSource()
                                              : granApp::Current()->GetDestination();
        wave->onPointer = [this, sound](float at) {
            if (std::isnan(at)) return statusBar->SetOverride(nullptr);
            char text[32];
            snprintf(text, sizeof text, "%.3f s", double(at * Seconds(sound)));
            statusBar->SetOverride(text);
        };
    }
    AddChild(pattern);

    const float w = pattern->Bounds().right, h = pattern->Bounds().bottom;
    // The bars are children of the pattern and placed in its coordinates, hence the use of its
    // bounds and not the window's. They also scroll it, which is how a move of a bar reaches
    // onScroll and then SetOffsets.
    vScroll = new BScrollBar(BRect(w - B_V_SCROLL_BAR_WIDTH, 0, w, h - B_H_SCROLL_BAR_HEIGHT),
                             "vscroll", pattern, 1, 1, B_VERTICAL);
    hScroll = new BScrollBar(BRect(0, h - B_H_SCROLL_BAR_HEIGHT, w - B_V_SCROLL_BAR_WIDTH, h),
                             "hscroll", pattern, 1, 1, B_HORIZONTAL);
    // Inert until the first zoom.
    vScroll->SetRange(0, 0);
    hScroll->SetRange(0, 0);
    pattern->AddChild(vScroll);
    pattern->AddChild(hScroll);
}

void granWin::SetMenus() {
    auto* bar = new BMenuBar(BRect(0, 0, 610, kMenuHeight), "Menu",
                             B_FOLLOW_LEFT_RIGHT | B_FOLLOW_TOP, B_ITEMS_IN_ROW, true);
    AddChild(bar);

    auto* patternMenu = new BMenu("Pattern", B_ITEMS_IN_COLUMN);
    addItem(patternMenu, "New pattern", MSG_NEW_PATTERN, 'n');
    patternMenu->AddSeparatorItem();
    addItem(patternMenu, "Open...", MSG_OPEN_PATTERN_PANEL, 'o');
    recentPatterns = new BMenu("Open recent", B_ITEMS_IN_COLUMN);
    patternMenu->AddItem(recentPatterns);
    addItem(patternMenu, "Save", MSG_SAVE_PATTERN_PANEL, 's');
    addItem(patternMenu, "Save as\u2026", MSG_SAVE_PATTERN_AS)->SetShortcut('s', B_SHIFT_KEY);
    addItem(patternMenu, "Import text\u2026", MSG_IMPORT_TEXT_PANEL);
    addItem(patternMenu, "Export as text\u2026", MSG_EXPORT_TEXT_PANEL);
    patternMenu->AddSeparatorItem();
    addItem(patternMenu, "Delete selected grain", MSG_DELETE_GRAIN, 'd');
    addItem(patternMenu, "Grains cleanup", MSG_CLEANUP);
    patternMenu->AddSeparatorItem();
    addItem(patternMenu, "Quit", B_QUIT_REQUESTED, 'q')->Message()->AddBool(kAskToSave, true);
    // The target is set on the items already in this menu, so the call follows the last addItem.
    // It does not reach into a submenu, whose items need a call of their own.
    patternMenu->SetTargetForItems(be_app);
    bar->AddItem(patternMenu);

    auto* editMenu = new BMenu("Edit", B_ITEMS_IN_COLUMN);
    undoItem = addItem(editMenu, "Undo", MSG_UNDO, 'z');
    redoItem = addItem(editMenu, "Redo", MSG_REDO);
    redoItem->SetShortcut('z', B_SHIFT_KEY);
    undoItem->SetEnabled(false);
    redoItem->SetEnabled(false);
    // Called before the group's commands are added, so that only Undo and Redo go to the
    // application.
    editMenu->SetTargetForItems(be_app);
    // The group's commands are the pattern view's, carried out on this window's thread.
    editMenu->AddSeparatorItem();
    // A braced list is evaluated from left to right, so the items enter the menu in the order
    // written here.
    for (BMenuItem* item : {addItem(editMenu, "Cut", MSG_GROUP_CUT, 'x'),
                            addItem(editMenu, "Copy", MSG_GROUP_COPY, 'c'),
                            addItem(editMenu, "Paste", MSG_GROUP_PASTE, 'v'),
                            addItem(editMenu, "Duplicate", MSG_GROUP_DUPLICATE, 'd'),
                            addItem(editMenu, "Select all", MSG_GROUP_ALL, 'a')}) {
        item->SetTarget(this);
        // Plain 'd' already deletes the selected grain in the Pattern menu, so the shortcut given
        // by addItem is replaced by one with Shift.
        if (item->Message()->what == MSG_GROUP_DUPLICATE) item->SetShortcut('d', B_SHIFT_KEY);
    }
    bar->AddItem(editMenu);

    auto* samplesMenu = new BMenu("Samples", B_ITEMS_IN_COLUMN);
    addItem(samplesMenu, "Open source sample...", MSG_OPEN_SAMPLE_PANEL, 'r');
    recentSamples = new BMenu("Open recent", B_ITEMS_IN_COLUMN);
    samplesMenu->AddItem(recentSamples);
    samplesMenu->AddSeparatorItem();
    auto* formats = new BMenu("Save rendered sample", B_ITEMS_IN_COLUMN);
    {
        // The catalogue lives only for this block. What an item keeps is the codec's index, sent
        // as "id", so the receiver must count codecs in the same order.
        AudioCodecFinder catalogue;
        for (int i = 0; i < catalogue.GetCodecNumbers(); ++i) {
            auto* message = new BMessage(MSG_SAVE_SAMPLE_PANEL);
            message->AddInt32("id", i);
            const BString* name = catalogue.GetCodecName(i);
            formats->AddItem(new BMenuItem(name ? name->String() : "", message));
        }
    }
    formats->SetTargetForItems(be_app);
    samplesMenu->AddItem(formats);
    samplesMenu->AddSeparatorItem();
    addItem(samplesMenu, "Render !", MSG_RENDER, 'g');
    liveItem = addItem(samplesMenu, kRenderAsYouDraw, MSG_LIVE_RENDER);
    liveItem->SetMarked(granApp::Current()->GetLive()->Enabled());
    headroomItem = addItem(samplesMenu, kRenderWithHeadroom, MSG_HEADROOM);
    headroomItem->SetMarked(granApp::Current()->RendersWithHeadroom());
    samplesMenu->AddSeparatorItem();
    addItem(samplesMenu, "Normalize", MSG_NORMALIZE);
    addItem(samplesMenu, "Interpolation", MSG_INTERPOLATE);
    addItem(samplesMenu, "To mono", MSG_TO_MONO);
    samplesMenu->SetTargetForItems(be_app);
    bar->AddItem(samplesMenu);

    auto* windowsMenu = new BMenu("Windows", B_ITEMS_IN_COLUMN);
    paletteItem = addItem(windowsMenu, "Tools", MSG_TOGGLE_PALETTE);
    attribsItem = addItem(windowsMenu, "Properties", MSG_TOGGLE_PROPERTIES);
    paletteItem->SetMarked(true);
    attribsItem->SetMarked(true);
    windowsMenu->AddSeparatorItem();
    addItem(windowsMenu, "About Poudrelle...", B_ABOUT_REQUESTED);
    windowsMenu->SetTargetForItems(be_app);
    bar->AddItem(windowsMenu);
    // Comes last because it fills both "Open recent" submenus, which must exist by then.
    UpdateRecentMenus();
}

void granWin::UpdateRecentMenus() {
    OnOwnThread([this] {
        for (bool patterns : {true, false}) {
            BMenu* menu = patterns ? recentPatterns : recentSamples;
            // Rebuilt only when it changed: a change closes the menu if it is open.
            std::vector<std::pair<std::string, bool>> files;
            for (const std::string& file : granApp::Current()->RecentFiles(patterns)) {
                std::error_code ignored;
                // The form with an error code does not throw. A file that can't be examined counts
                // as absent and its item is greyed.
                files.emplace_back(file, std::filesystem::is_regular_file(file, ignored));
            }
            auto& shown = patterns ? shownPatterns : shownSamples;
            // The count matters on the first pass: with no recent files the empty list equals the
            // empty stored one, and without this test the menu would never get its "Clear list"
            // item.
            if (menu->CountItems() > 0 && files == shown) continue;
            shown = files;
            while (menu->CountItems() > 0)
                delete menu->RemoveItem(int32(0));
            for (const auto& [file, exists] : files) {
                auto* message = new BMessage(MSG_OPEN_RECENT);
                message->AddString("path", file.c_str());
                message->AddBool("pattern", patterns);
                // The label is the bare file name, so two files of the same name in different
                // folders look alike; the full path travels in the message.
                auto* item = new BMenuItem(std::filesystem::path(file).filename().c_str(), message);
                item->SetEnabled(exists);
                menu->AddItem(item);
            }
            if (!files.empty()) menu->AddSeparatorItem();
            auto* clear = new BMessage(MSG_CLEAR_RECENT);
            clear->AddBool("pattern", patterns);
            BMenuItem* clearItem = addItem(menu, "Clear list", MSG_CLEAR_RECENT);
            // addItem gives a message with no data, so it is replaced by the one that tells which
            // of the two lists to clear.
            clearItem->SetMessage(clear);
            clearItem->SetEnabled(!files.empty());
            menu->SetTargetForItems(be_app);
        }
    });
}

// A file may have come or gone while the user was elsewhere.
void granWin::WindowActivated(bool active) {
    if (active) UpdateRecentMenus();
}

void granWin::FrameMoved(BPoint) {
    granApp::Current()->Settings().SetFrame("main", Frame());
}

granWin::~granWin() = default;

// The window stays while the application asks whether to save; the program's end closes it.
bool granWin::QuitRequested() {
    BMessage quit(B_QUIT_REQUESTED);
    quit.AddBool(kAskToSave, true);
    be_app->PostMessage(&quit);
    // False keeps the window open while there is something to save. With nothing to save the
    // window may close at once.
    return !granApp::Current()->History().NeedsSaving();
}

void granWin::FrameResized(float width, float height) {
    granApp::Current()->Settings().SetFrame("main", Frame());
    const float w = width, h = height;
    // Same split as in the constructor. At 1000 by 600 the pattern goes to (201, 141) and measures
    // 800 by 460, and the destination view takes the strip from y = 20 to y = 140 above it.
    pattern->MoveTo(0.2f * w + 1, 0.2f * h + kMenuHeight + 1);
    pattern->ResizeTo(0.8f * w, 0.8f * h - kMenuHeight);
    statusBar->ResizeTo(0.2f * w, kStatusHeight);
    sourceView->MoveTo(0, 0.2f * h + kMenuHeight);
    sourceView->ResizeTo(0.2f * w, 0.8f * h - kMenuHeight - kStatusHeight);
    destinationView->MoveTo(0.2f * w, kMenuHeight);
    destinationView->ResizeTo(0.8f * w - B_V_SCROLL_BAR_WIDTH, 0.2f * h);
    UpdateAll();
}

// Gives pointers to the window's own factor and offset, so writing through the result changes the
// window's state. Horizontal pairs the x values with the destination view, vertical the y values
// with the source view.
granWin::Axis granWin::AxisOf(bool horizontal) {
    if (horizontal) return {hScroll, &xFactor, &xOffset, destinationView};
    return {vScroll, &yFactor, &yOffset, sourceView};
}

// Steps shared by both zooms: the factor, the bar's range, proportion and value, the offset
// read back from the bar and the wave view of the axis.
void granWin::ZoomAxis(float factor, bool horizontal) {
    Axis axis = AxisOf(horizontal);
    *axis.factor = factor;
    // The bar runs from 1 to this, and the offset is its value less 1. At factor 1 the maximum is
    // 1 and nothing scrolls; at factor 4 it is 76, so the offset goes from 0 to 75 and the visible
    // quarter can just reach the end.
    const float max = 101 - 100 / factor;
    // After zooming out the old value may lie past the new end, so it is brought down before the
    // range shrinks. Going from factor 4 at value 76 to factor 2 gives 51, an offset of 50.
    if (axis.bar->Value() > max) axis.bar->SetValue(max);
    axis.bar->SetRange(1, max);
    axis.bar->SetProportion(1 / factor);
    *axis.offset = axis.bar->Value() - 1;
    axis.wave->SetZoomAttributes(factor, *axis.offset);
}

void granWin::SetZoomFactor(float factor, bool horizontal) {
    Lock();
    ZoomAxis(factor, horizontal);
    // The pattern takes all four values at once, so it is told after ZoomAxis has settled the
    // factor and offset of the changed axis.
    pattern->SetAttributes(xOffset, yOffset, xFactor, yFactor);
    Update(horizontal);
    Unlock();
}

void granWin::SetFactors(float x, float y) {
    Lock();
    ZoomAxis(y, false);
    ZoomAxis(x, true);
    UpdateAll();
    Unlock();
}

void granWin::ZoomTo(float xf, float yf, float xo, float yo) {
    Lock();
    // The factors go first, since the bars need their new ranges before they can take the wanted
    // positions below.
    ZoomAxis(yf, false);
    ZoomAxis(xf, true);
    for (bool horizontal : {true, false}) {
        Axis axis = AxisOf(horizontal);
        const float max = 101 - 100 / *axis.factor;
        const float wanted = (horizontal ? xo : yo) + 1;
        // The offset is limited to what the factor allows: at factor 4 a wanted offset of 80
        // becomes value 76, offset 75. An infinite or NAN offset goes to the start. The inner
        // maximum keeps the upper bound from falling below 1 for a factor under 1, as clamp
        // requires ordered bounds.
        axis.bar->SetValue(std::isfinite(wanted) ? std::clamp(wanted, 1.f, std::max(max, 1.f)) : 1);
        *axis.offset = std::max(axis.bar->Value() - 1, 0.f);
        axis.wave->SetZoomAttributes(*axis.factor, *axis.offset);
    }
    pattern->SetAttributes(xOffset, yOffset, xFactor, yFactor);
    UpdateAll();
    Unlock();
}

// Runs when the pattern scrolls, which may happen inside ZoomAxis or ZoomTo as they move a bar.
// The window's lock nests, so taking it again on the same thread does not block.
void granWin::SetOffsets() {
    Lock();
    for (bool horizontal : {true, false}) {
        Axis axis = AxisOf(horizontal);
        const float value = axis.bar->Value() - 1;
        // An axis that has not moved is left alone, so scrolling one way does not redraw the other
        // wave view. The exact comparison works because the offset was itself read from the bar.
        if (*axis.offset == value) continue;
        *axis.offset = value;
        axis.wave->SetZoomAttributes(*axis.factor, value);
        pattern->SetAttributes(xOffset, yOffset, xFactor, yFactor);
        axis.wave->Invalidate();
    }
    pattern->Invalidate();
    Sync();
    Unlock();
}

// On this window's thread the work is done at once; any other thread hands it over and
// goes on, so no thread ever waits for this window's lock here.
void granWin::OnOwnThread(std::function<void()> work) {
    if (IsLooperThread()) {
        Lock();
        work();
        Unlock();
    } else {
        // The work may run after the caller has returned, so what it captures must be held by
        // value or outlive the window's queue.
        PostRequest(std::move(work));
    }
}

// Invalidating is free-threaded and the window coalesces the redraws it is asked for, so
// another thread only invalidates; on the window's own thread the redraw is shown at once.
void granWin::Redraw(bool source, bool destination) {
    if (source) sourceView->Invalidate();
    if (destination) destinationView->Invalidate();
    // The pattern spans both axes, so it is redrawn whichever wave view changed.
    pattern->Invalidate();
    if (IsLooperThread()) Sync();
}

void granWin::UpdateTable() {
    Redraw(false, false);
}
void granWin::UpdateAll() {
    Redraw(true, true);
}
void granWin::Update(bool destination) {
    Redraw(!destination, destination);
}

// Marks are atomic and redraw their menu by message: safe from any thread without the lock.
void granWin::SetAttribsMark(bool shown) {
    attribsItem->SetMarked(shown);
}
void granWin::SetPaletteMark(bool shown) {
    paletteItem->SetMarked(shown);
}
void granWin::SetLiveMark(bool on) {
    liveItem->SetMarked(on);
}
void granWin::SetHeadroomMark(bool on) {
    headroomItem->SetMarked(on);
}

void granWin::UpdateDestinationFrames(int32 first, int32 last, int32 frames) {
    OnOwnThread([=, this] { destinationView->InvalidateFrames(first, last, frames); });
}

void granWin::UpdateEditMenu() {
    OnOwnThread([this] {
        // The history is read when the work runs and not when it was asked for, so several posted
        // calls all end on the current labels and title.
        patternHistory& history = granApp::Current()->History();
        undoItem->SetLabel(history.UndoLabel().c_str());
        undoItem->SetEnabled(history.CanUndo());
        redoItem->SetLabel(history.RedoLabel().c_str());
        redoItem->SetEnabled(history.CanRedo());
        SetTitle(granApp::Current()->WindowTitle().c_str());
    });
}

// The runner lives on this window's thread and ends itself at the first tick after the
// sound stopped. 25 ms: 40 moves a second.
void granWin::StartPlayhead() {
    OnOwnThread([this] {
        // One runner at a time: a sound started while another plays goes on with the ticks already
        // coming.
        if (playheadTicks) return;
        BMessage tick(MSG_PLAYHEAD_TICK);
        // The runner keeps its own copy of the message, so the local one may go.
        playheadTicks = std::make_unique<BMessageRunner>(BMessenger(this), &tick, kPlayheadTick);
    });
}

void granWin::ShowPlayhead() {
    granApp* app = granApp::Current();
    soundWave* heard = nullptr;
    int32 frame = 0, frames = 0;
    const bool playing = app->GetLecteur()->Position(&heard, &frame, &frames);
    // The last frame is frames - 1, so the share runs from 0 to 1: frame 22050 of 44101 gives 0.5.
    // A sound of one frame would divide by zero and shows no line.
    const float at = playing && frames > 1 ? float(frame) / float(frames - 1) : NAN;
    // Only the sound being heard gets a position. For the destination the line lies on the x axis,
    // for the source on the y axis, and NAN removes the line from the other.
    const float x = heard == app->GetDestination() ? at : NAN;
    const float y = heard == app->GetSource() ? at : NAN;
    destinationView->SetPlayhead(x);
    sourceView->SetPlayhead(y);
    pattern->SetPlayhead(x, y);
    // Done after the views were given NAN, so the last tick wipes the lines before the ticks end.
    if (!playing) playheadTicks.reset();
}

void granWin::MessageReceived(BMessage* message) {
    if (message->what == MSG_PLAYHEAD_TICK)
        ShowPlayhead();
    else if (!pattern->GroupCommand(message->what))
        BWindow::MessageReceived(message);
}

void granWin::DispatchMessage(BMessage* message, BHandler* handler) {
    // The order decides who gets a key: the tips first, then Escape for a running render, then the
    // play key, and last the ordinary dispatch to the view. A message taken by one step does not
    // reach the next.
    if (tips.Dispatched(message)) return;
    // Escape stops a render that runs; with none it goes on to the view (the selection).
    granApp* app = granApp::Current();
    if (message->what == B_KEY_DOWN && strcmp(message->GetString("bytes", ""), "\x1b") == 0 &&
        app && app->IsRendering()) {
        app->CancelRender();
        return;
    }
    if (!granApp::PlayKey(this, message)) BWindow::DispatchMessage(message, handler);
}

void granWin::Status(const char* text) {
    // Copied before the hand-over, as the caller's buffer may be gone when another thread's
    // request is carried out.
    std::string copy = text ? text : "";
    OnOwnThread([this, copy] { statusBar->status(copy.c_str()); });
}

// To end an override the caller passes the text it showed, because EndOverride compares it with
// the one on the bar.
void granWin::StatusOverride(const char* text, bool shown) {
    std::string copy = text ? text : "";
    OnOwnThread([this, copy, shown] {
        if (shown)
            statusBar->SetOverride(copy.c_str());
        else
            statusBar->EndOverride(copy.c_str());
    });
}
