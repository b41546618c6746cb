// The window of a file panel: the folder's path and a parent-folder button at the top, the
// list of the folder with its scroll bar, for a save panel a name field, and the Cancel and
// Open/Save buttons. It carries out the panel's answers (see FilePanel.h).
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

class FilePanelWindow : public BWindow {
public:
    enum : uint32 {
        kSetDirectory = 'fpsd', // "path" (string)
        kReload = 'fprl',       // "force" (bool): even if the folder seems unchanged
        kParent = 'fppa',
        kDefault = 'fpok',
        kCancel = 'fpcn',
        kSetFilter = 'fpsf', // "filter" (pointer)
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

    const DirectoryModel& Model() const { return fModel; }
    FileListView* List() const { return fList; }
    BTextControl* NameField() const { return fName; }
    BButton* DefaultButton() const { return fOk; }
    BButton* CancelButton() const { return fCancel; }
    BButton* ParentButton() const { return fParentButton; }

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

    file_panel_mode fMode;
    bool fHideWhenDone;
    uint32 fFlavors;
    DirectoryModel fModel;
    BMessenger fTarget;
    std::unique_ptr<BMessage> fAnswer;

    BView* fBackground;
    BButton* fParentButton;
    BStringView* fPathView;
    FileListView* fList;
    BScrollBar* fBar;
    BTextControl* fName = nullptr;
    BButton* fCancel;
    BButton* fOk;
};

} // namespace BPrivate
