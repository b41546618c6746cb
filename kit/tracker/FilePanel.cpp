/*
 * Forwards a panel's calls to the window that does the work on its own thread. Work that lists a
 * folder (a new folder, a new filter, a reload) goes as a posted message, so it runs on the
 * window's thread in the order sent; plain settings are made directly under the window's lock. The
 * window can be gone before the panel, so after construction the methods that use it first test
 * its saved token.
 */
#include "tracker/FilePanel.h"

#include "app/Handler.h"
#include "app/Message.h"
#include "storage/Directory.h"
#include "storage/Entry.h"
#include "tracker/FilePanelWindow.h"

BFilePanel::BFilePanel(file_panel_mode mode, BMessenger* target, const entry_ref* directory,
                       uint32 nodeFlavors, bool allowMultipleSelection, BMessage* message,
                       BRefFilter* filter, bool modal, bool hideWhenDone)
    : fMode(mode), fFilter(filter) {
    fWindow = new BPrivate::FilePanelWindow(mode, nodeFlavors, allowMultipleSelection, filter,
                                            modal, hideWhenDone);
    // Taken while the window surely exists: later the token, not the pointer, tells whether it
    // still does.
    fWindowToken = fWindow->Token();
    fWindow->Lock();
    if (target) fWindow->SetTarget(*target);
    fWindow->SetAnswer(message);
    fWindow->Unlock();
    if (directory && directory->IsSet())
        SetPanelDirectory(directory);
    else
        SetPanelDirectory(BPrivate::DirectoryModel::HomeDirectory().c_str());
}

// The application quits every window when its loop ends, before it deletes its panels.
bool BFilePanel::WindowAlive() const {
    return BHandler::IsValid(fWindowToken);
}

BFilePanel::~BFilePanel() {
    // Quit() needs the window locked and deletes it, so no Unlock() follows.
    if (WindowAlive() && fWindow->Lock()) fWindow->Quit();
}

void BFilePanel::Show() {
    if (!WindowAlive()) return;
    // Posted behind the constructor's kSetDirectory, so on a first Show() the start folder is set
    // before this asks whether it changed.
    fWindow->PostMessage(BPrivate::FilePanelWindow::kReload);
    if (fWindow->IsHidden()) fWindow->Show();
    if (fWindow->Lock()) {
        fWindow->SelectName();
        fWindow->Activate();
        fWindow->Unlock();
    }
}

void BFilePanel::Hide() {
    if (WindowAlive() && !fWindow->IsHidden()) fWindow->Hide();
}

bool BFilePanel::IsShowing() const {
    return WindowAlive() && !fWindow->IsHidden();
}

BWindow* BFilePanel::Window() const {
    return fWindow;
}

// The change is only queued: GetPanelDirectory() called right after may still give the previous
// folder.
void BFilePanel::SetPanelDirectory(const char* path) {
    if (!path) return;
    BMessage m(BPrivate::FilePanelWindow::kSetDirectory);
    m.AddString("path", path);
    if (WindowAlive()) fWindow->PostMessage(&m);
}

void BFilePanel::SetPanelDirectory(const entry_ref* directory) {
    if (directory && directory->IsSet()) SetPanelDirectory(directory->Path().c_str());
}

void BFilePanel::SetPanelDirectory(const BEntry* directory) {
    entry_ref ref;
    if (directory && directory->GetRef(&ref) == B_OK) SetPanelDirectory(&ref);
}

void BFilePanel::SetPanelDirectory(const BDirectory* directory) {
    if (directory && directory->InitCheck() == B_OK)
        SetPanelDirectory(directory->PathName().c_str());
}

// Leaves *directory as it was when the window is gone.
void BFilePanel::GetPanelDirectory(entry_ref* directory) const {
    if (!directory || !WindowAlive() || !fWindow->Lock()) return;
    *directory = fWindow->Model().DirectoryRef();
    fWindow->Unlock();
}

void BFilePanel::SetTarget(BMessenger target) {
    if (!WindowAlive() || !fWindow->Lock()) return;
    fWindow->SetTarget(target);
    fWindow->Unlock();
}

void BFilePanel::SetMessage(BMessage* message) {
    if (!WindowAlive() || !fWindow->Lock()) return;
    fWindow->SetAnswer(message);
    fWindow->Unlock();
}

void BFilePanel::SetRefFilter(BRefFilter* filter) {
    // Kept here for RefFilter(); the window's model gets the pointer by the message and lists
    // again with it.
    fFilter = filter;
    BMessage m(BPrivate::FilePanelWindow::kSetFilter);
    m.AddPointer("filter", filter);
    if (WindowAlive()) fWindow->PostMessage(&m);
}

void BFilePanel::SetSaveText(const char* text) {
    if (!WindowAlive() || !fWindow->Lock()) return;
    fWindow->SetSaveText(text);
    fWindow->Unlock();
}

void BFilePanel::SetSaveNameRule(name_rule rule) {
    if (!WindowAlive() || !fWindow->Lock()) return;
    fWindow->SetSaveNameRule(std::move(rule));
    fWindow->Unlock();
}

void BFilePanel::Refresh() {
    BMessage m(BPrivate::FilePanelWindow::kReload);
    m.AddBool("force", true);
    if (WindowAlive()) fWindow->PostMessage(&m);
}
