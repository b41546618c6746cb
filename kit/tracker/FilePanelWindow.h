// The window of a file panel: Parent and Home buttons and the folder's path at the top (an
// open panel shows a location field there on Ctrl+L, or when "/" or "~" is typed in the
// list), the list of the folder with its column headings and scroll bar, for a save panel
// a name field, a line where the panel says what went wrong, and the Cancel and Open/Save
// buttons. Ctrl+H shows or hides hidden entries, Alt+Up goes to the parent folder. A path
// typed in the name field or the location field is taken relative to the folder shown
// ("~" is the home folder), and Tab completes it. A click on a column heading sorts by that
// column, another click on it reverses the order. It carries out the panel's answers (see
// FilePanel.h).
//
// Threads: its own window thread does the listing, the filter and the answers; the panel
// reaches it only by message or with its lock held. The accessors need the lock.
#pragma once

#include <memory>
#include <string>

#include "app/Messenger.h"
#include "interface/Window.h"
#include "tracker/DirectoryModel.h"
#include "tracker/FilePanel.h"

class BButton;
class BMessage;
class BScrollBar;
class BStringView;
class BTextControl;

namespace BPrivate {

class FileListView;
class FileListHeader;

class FilePanelWindow : public BWindow {
public:
    enum : uint32 {
        kSetDirectory = 'fpsd', // "path" (string)
        kReload = 'fprl',       // "force" (bool): even if the folder seems unchanged
        kParent = 'fppa',
        kDefault = 'fpok',
        kCancel = 'fpcn',
        kSetFilter = 'fpsf', // "filter" (pointer)
        kHome = 'fpho',
        kToggleHidden = 'fphi',
        kShowLocation = 'fplo', // "text" (string, optional): to begin the location with
        kLocation = 'fplt',     // the location field's Return
    };

    FilePanelWindow(file_panel_mode mode, uint32 nodeFlavors, bool multipleSelection,
                    BRefFilter* filter, bool modal, bool hideWhenDone);
    ~FilePanelWindow() override;

    void MessageReceived(BMessage* message) override;
    bool QuitRequested() override; // the close box hides the panel
    void FrameResized(float width, float height) override;
    void DispatchMessage(BMessage* message, BHandler* handler) override;

    // Set by the panel with the lock held.
    void SetTarget(const BMessenger& target) { fTarget = target; }
    void SetAnswer(const BMessage* message);
    void SetSaveText(const char* text);
    void SetSaveNameRule(BFilePanel::name_rule rule) { fNameRule = std::move(rule); }
    // A save panel's name field takes the keyboard with the name selected up to its
    // extension, so typing replaces the name and keeps the extension.
    void SelectName();

    const DirectoryModel& Model() const { return fModel; }
    FileListView* List() const { return fList; }
    BTextControl* NameField() const { return fName; }
    BButton* DefaultButton() const { return fOk; }
    BButton* CancelButton() const { return fCancel; }
    BButton* ParentButton() const { return fParentButton; }
    BButton* HomeButton() const { return fHomeButton; }
    BTextControl* LocationField() const { return fLocation; }
    // What the panel says about the last typed path or save ("" when all is well).
    const char* Notice() const;

private:
    void Layout();
    void ShowFolder(status_t status);
    void ShowPath();
    void OpenRow(int32 index);
    void Answer();
    void AnswerOpen();
    void AnswerSave();
    void Done();
    void Warn(const std::string& text);
    void SelectionChanged();
    void Say(const std::string& text);
    void ShowLocation(const char* text);
    void HideLocation();
    void OpenTyped(const std::string& typed);
    void SortBy(int32 column);
    // Tab in the name or location field; false when it completed nothing.
    bool CompleteTyped();

    file_panel_mode fMode;
    bool fHideWhenDone;
    uint32 fFlavors;
    DirectoryModel fModel;
    BMessenger fTarget;
    std::unique_ptr<BMessage> fAnswer;
    BFilePanel::name_rule fNameRule;

    BView* fBackground;
    BButton* fParentButton;
    BButton* fHomeButton;
    BStringView* fPathView;
    BStringView* fNotice;
    BTextControl* fLocation;
    FileListHeader* fColumns;
    FileListView* fList;
    BScrollBar* fBar;
    BTextControl* fName = nullptr;
    BButton* fCancel;
    BButton* fOk;
};

} // namespace BPrivate
