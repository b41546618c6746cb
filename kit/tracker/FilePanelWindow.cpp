/*
 * Runs the panel's window: buttons, keys and the list's messages meet in MessageReceived() and
 * DispatchMessage(), which change the folder model or send the answer. A change of folder ends in
 * ShowFolder(), which hands the model's rows to the list, so that a row number means the same in
 * both; the methods here index the model with the list's selection and rely on this. An answer is
 * a copy of the stored message with the choice added, sent to the target by AnswerOpen(),
 * AnswerSave() or OpenTyped(), so SetAnswer() must have run before any of them.
 */
#include "tracker/FilePanelWindow.h"

#include <sys/stat.h>

#include <algorithm>
#include <cmath>

#include "app/AppDefs.h"
#include "app/Application.h"
#include "app/Message.h"
#include "interface/Alert.h"
#include "interface/Button.h"
#include "interface/ControlLook.h"
#include "interface/Screen.h"
#include "interface/ScrollBar.h"
#include "interface/StringView.h"
#include "interface/TextControl.h"
#include "storage/Directory.h"
#include "tracker/FileListView.h"

namespace BPrivate {

namespace {
constexpr float kMargin = 10, kButtonW = 80, kButtonH = 24, kBarW = B_V_SCROLL_BAR_WIDTH;

// The panel's grey background, with a sunken frame around the list and its scroll bar.
class PanelBackground : public BView {
public:
    explicit PanelBackground(BRect frame)
        : BView(frame, "panel", B_FOLLOW_ALL, B_WILL_DRAW | B_FULL_UPDATE_ON_RESIZE) {
        SetViewColor(ControlLook::kPanel);
    }
    void Draw(BRect) override {
        BView* list = FindView("file list");
        BView* bar = FindView("scroll");
        BView* columns = FindView("columns");
        if (!list || !bar || !columns) return;
        // The union of the three frames, grown by two pixels on each side, which is the gap
        // Layout() leaves around them.
        BRect box = list->Frame() | bar->Frame() | columns->Frame();
        ControlLook::SunkenBevel(this, box.InsetByCopy(-2, -2), ControlLook::kPanel);
    }
};

// Centred across and a third of the free height down: on a screen of 0 to 1919 by 0 to 1079, x is
// 709 and y is 239. On a screen smaller than the panel, max() keeps its top left corner visible.
BRect PanelFrame() {
    BRect screen = BScreen().Frame();
    float w = 500, h = 360;
    float x = std::max(screen.left, std::floor((screen.left + screen.right - w) / 2));
    float y = std::max(screen.top, std::floor((screen.top + screen.bottom - h) / 3));
    return BRect(x, y, x + w, y + h);
}
} // namespace

// The model takes fFlavors, not the parameter, so that 0 has already become B_FILE_NODE; members
// are initialised in the order the class declares them, so fFlavors must be declared before
// fModel. The answers go to the application until SetTarget() is called.
FilePanelWindow::FilePanelWindow(file_panel_mode mode, uint32 nodeFlavors, bool multipleSelection,
                                 BRefFilter* filter, bool modal, bool hideWhenDone)
    : BWindow(PanelFrame(), mode == B_SAVE_PANEL ? "Save" : "Open", B_TITLED_WINDOW_LOOK,
              modal ? B_MODAL_APP_WINDOW_FEEL : B_NORMAL_WINDOW_FEEL,
              B_NOT_ZOOMABLE | B_DIALOG_WINDOW_),
      fMode(mode), fHideWhenDone(hideWhenDone), fFlavors(nodeFlavors ? nodeFlavors : B_FILE_NODE),
      fModel(fFlavors, filter), fTarget(be_app_messenger) {
    SetLockRank(B_LOCK_RANK_KIT_WINDOW); // the panel's owner locks it from its own thread
    SetSizeLimits(320, 4000, 240, 4000);
    BRect b = Bounds();
    fBackground = new PanelBackground(b);
    AddChild(fBackground);

    // The children get a dummy 10 by 10 frame; Layout() places them at the end, and from then on
    // their follow modes move them.
    fParentButton = new BButton(BRect(0, 0, 10, 10), "parent", "Parent", new BMessage(kParent));
    fHomeButton = new BButton(BRect(0, 0, 10, 10), "home", "Home", new BMessage(kHome));
    fPathView =
        new BStringView(BRect(0, 0, 10, 10), "path", "", B_FOLLOW_LEFT_RIGHT | B_FOLLOW_TOP);
    fLocation = new BTextControl(BRect(0, 0, 10, 10), "location", "", "", new BMessage(kLocation),
                                 B_FOLLOW_LEFT_RIGHT | B_FOLLOW_TOP);
    fLocation->Buffer() = TextBuffer(4095);
    fNotice =
        new BStringView(BRect(0, 0, 10, 10), "notice", "", B_FOLLOW_LEFT_RIGHT | B_FOLLOW_BOTTOM);
    fNotice->SetHighColor(160, 0, 0);
    fList = new FileListView(BRect(0, 0, 10, 10), multipleSelection && mode == B_OPEN_PANEL);
    fColumns = new FileListHeader(BRect(0, 0, 10, 10), fList);
    fBar = new BScrollBar(BRect(0, 0, 10, 10), "scroll", fList, 0, 0, B_VERTICAL);
    fList->SetScrollBar(fBar);
    fCancel = new BButton(BRect(0, 0, 10, 10), "cancel", "Cancel", new BMessage(kCancel),
                          B_FOLLOW_RIGHT | B_FOLLOW_BOTTOM);
    fOk = new BButton(BRect(0, 0, 10, 10), "ok", mode == B_SAVE_PANEL ? "Save" : "Open",
                      new BMessage(kDefault), B_FOLLOW_RIGHT | B_FOLLOW_BOTTOM);
    fOk->MakeDefault(true);
    fBackground->AddChild(fParentButton);
    fBackground->AddChild(fHomeButton);
    fBackground->AddChild(fPathView);
    fBackground->AddChild(fLocation);
    fLocation->Hide();
    fBackground->AddChild(fColumns);
    fBackground->AddChild(fList);
    fBackground->AddChild(fBar);
    if (mode == B_SAVE_PANEL) {
        // Only a save panel has this field; the methods below take a null fName for an open panel.
        fName = new BTextControl(BRect(0, 0, 10, 10), "name", "Name:", "", new BMessage(kDefault),
                                 B_FOLLOW_LEFT_RIGHT | B_FOLLOW_BOTTOM);
        fName->Buffer() = TextBuffer(4095); // a name may come with a path
        fBackground->AddChild(fName);
    }
    fBackground->AddChild(fNotice);
    fBackground->AddChild(fCancel);
    fBackground->AddChild(fOk);
    Layout();
    (mode == B_SAVE_PANEL ? static_cast<BView*>(fName) : fList)->MakeFocus(true);
}

FilePanelWindow::~FilePanelWindow() = default;

// Places the lower controls from the bottom up and gives the list what is left. In bounds of 500
// by 360 the bottom row spans 326 to 350: the notice runs from 10 to 310, Cancel from 320 to 400
// and OK from 410 to 490. The list area then ends at 316, frame included, less the name field's
// height and a margin in a save panel.
void FilePanelWindow::Layout() {
    BRect b = Bounds();
    float line = ControlLook::LineHeight(fPathView);
    fParentButton->MoveTo(kMargin, kMargin);
    fParentButton->ResizeTo(64, kButtonH);
    fHomeButton->MoveTo(kMargin + 70, kMargin);
    fHomeButton->ResizeTo(64, kButtonH);
    float pathLeft = kMargin + 144;
    fPathView->MoveTo(pathLeft, kMargin + std::floor((kButtonH - line) / 2));
    fPathView->ResizeTo(b.right - kMargin - pathLeft, line + 1);
    fLocation->MoveTo(pathLeft, kMargin + std::floor((kButtonH - line - 8) / 2));
    fLocation->ResizeTo(b.right - kMargin - pathLeft, line + 8);
    float bottom = b.bottom - kMargin;
    fNotice->MoveTo(kMargin, bottom - kButtonH + std::floor((kButtonH - line) / 2));
    fNotice->ResizeTo(b.right - 3 * kMargin - 2 * kButtonW - kMargin, line + 1);
    fOk->MoveTo(b.right - kMargin - kButtonW, bottom - kButtonH);
    fOk->ResizeTo(kButtonW, kButtonH);
    fCancel->MoveTo(b.right - 2 * kMargin - 2 * kButtonW, bottom - kButtonH);
    fCancel->ResizeTo(kButtonW, kButtonH);
    float listBottom = bottom - kButtonH - kMargin;
    if (fName) {
        float h = line + 8;
        fName->MoveTo(kMargin, listBottom - h);
        fName->ResizeTo(b.right - 2 * kMargin, h);
        listBottom -= h + kMargin;
    }
    // The list and its bar sit inside a two-pixel sunken frame drawn by the background.
    float top = kMargin + kButtonH + 8 + 2;
    listBottom -= 2;
    float barLeft = b.right - kMargin - 2 - kBarW;
    fColumns->MoveTo(kMargin + 2, top);
    // BRect edges are inclusive: the headings end on the pixel before barLeft and the list starts
    // line + 5 below their top, so that the parts touch without overlapping.
    fColumns->ResizeTo(barLeft - 1 - (kMargin + 2), line + 4);
    top += line + 5;
    fList->MoveTo(kMargin + 2, top);
    fList->ResizeTo(barLeft - 1 - (kMargin + 2), listBottom - top);
    fBar->MoveTo(barLeft, top);
    fBar->ResizeTo(kBarW, listBottom - top);
}

void FilePanelWindow::FrameResized(float, float) {
    ShowPath();
}

// The end of a long path matters most: it is cut at the front to fit.
void FilePanelWindow::ShowPath() {
    std::string path = fModel.Path();
    float room = fPathView->Bounds().Width() - 2;
    if (fPathView->StringWidth(path.c_str()) > room) {
        const std::string ellipsis = "\xE2\x80\xA6";
        size_t cut = 0;
        while (cut < path.size() &&
               fPathView->StringWidth((ellipsis + path.substr(cut)).c_str()) > room) {
            cut++;
            // Skips UTF-8 continuation bytes (10xxxxxx), so the cut never falls inside a
            // character: the two bytes of "é" go together.
            while (cut < path.size() && (static_cast<unsigned char>(path[cut]) & 0xC0) == 0x80)
                cut++;
        }
        path = ellipsis + path.substr(cut);
    }
    fPathView->SetText(path.c_str());
}

// Sees keys before the focused view does, so these work whatever has the focus. A key handled here
// returns without calling the base class, else the focused view could act on it too. While a modal
// window is shown, keys take the ordinary way.
void FilePanelWindow::DispatchMessage(BMessage* message, BHandler* handler) {
    // Escape closes the location field, else cancels, from anywhere in the panel; Alt+Up
    // goes to the parent folder.
    if (message->what == B_KEY_DOWN && BPrivate::modal_windows_shown() == 0) {
        const char* bytes = message->GetString("bytes", "");
        uint32 modifiers = uint32(message->GetInt32("modifiers", 0));
        if (bytes[0] == B_ESCAPE && bytes[1] == 0) {
            if (!fLocation->IsHidden())
                HideLocation();
            else
                Done();
            return;
        }
        if (bytes[0] == B_TAB && bytes[1] == 0 && !(modifiers & (B_SHIFT_KEY | B_COMMAND_KEY)) &&
            CompleteTyped())
            return;
        if (bytes[0] == B_UP_ARROW && bytes[1] == 0 && (modifiers & B_OPTION_KEY)) {
            if (fModel.Path() != "/") ShowFolder(fModel.GoToParent());
            return;
        }
        // Ctrl+H and Ctrl+L at once, not posted as shortcuts: what is typed next must find
        // the location field open.
        char key = char(message->GetInt32("raw_char", 0));
        if (!key) key = bytes[0];
        if ((modifiers & B_COMMAND_KEY) && !(modifiers & (B_SHIFT_KEY | B_OPTION_KEY))) {
            if (key == 'h' || key == 'H') {
                BMessage toggle(kToggleHidden);
                MessageReceived(&toggle);
                return;
            }
            if (key == 'l' || key == 'L') {
                ShowLocation("");
                return;
            }
        }
    }
    BWindow::DispatchMessage(message, handler);
}

// Completes the focused path field against the panel's folder and puts the caret at the end.
// Returns false, leaving Tab to its usual work, when no such field has the focus, it is empty, or
// completion changes nothing.
bool FilePanelWindow::CompleteTyped() {
    BTextControl* field = nullptr;
    if (fName && CurrentFocus() == fName) field = fName;
    if (!fLocation->IsHidden() && CurrentFocus() == fLocation) field = fLocation;
    if (!field || !*field->Text()) return false;
    const std::string typed = field->Text();
    const std::string completed =
        DirectoryModel::CompleteTypedPath(typed, fModel.Path(), fModel.ShowsHidden());
    if (completed == typed) return false;
    field->SetText(completed.c_str());
    field->Buffer().Select(int32(completed.size()), int32(completed.size()));
    field->Invalidate();
    return true;
}

void FilePanelWindow::SortBy(int32 column) {
    const auto key = DirectoryModel::SortKey(std::clamp(column, 0, 2));
    // A second click on the sorted column turns the order round; another column starts ascending.
    const bool reversed = key == fModel.SortedBy() ? !fModel.Reversed() : false;
    // Rows move when sorted, so the selection is kept by name and found again afterwards.
    const int32 row = fList->CurrentSelection();
    const std::string selected = row >= 0 ? fModel.Items()[size_t(row)].ref.name : "";
    fModel.SetSort(key, reversed);
    fList->SetItems(fModel.Items());
    if (!selected.empty()) fList->Select(fModel.IndexOf(selected));
    fColumns->SetSorted(FileListView::Column(key), reversed);
}

// The null case is settled here, so the answer methods can copy *fAnswer without a test.
void FilePanelWindow::SetAnswer(const BMessage* message) {
    uint32 what = fMode == B_SAVE_PANEL ? uint32(B_SAVE_REQUESTED) : uint32(B_REFS_RECEIVED);
    fAnswer = std::make_unique<BMessage>(message ? *message : BMessage(what));
}

void FilePanelWindow::SetSaveText(const char* text) {
    if (!fName) return;
    fName->SetText(text);
    SelectName();
}

void FilePanelWindow::SelectName() {
    if (!fName) return;
    std::string name = fName->Text();
    size_t dot = name.find_last_of('.');
    // "song.wav" selects 0 to 4 and "a.tar.gz" selects "a.tar"; a name without a dot, or with its
    // only dot first like ".profile", is selected whole.
    int32 end = dot == std::string::npos || dot == 0 ? int32(name.size()) : int32(dot);
    fName->MakeFocus(true);
    fName->Buffer().Select(0, end);
    fName->Invalidate();
}

const char* FilePanelWindow::Notice() const {
    return fNotice->Text();
}

void FilePanelWindow::Say(const std::string& text) {
    fNotice->SetText(text.c_str());
}

// An open panel swaps the path view for the location field and starts it with text, the character
// already typed in the list, which would otherwise be lost.
void FilePanelWindow::ShowLocation(const char* text) {
    if (fMode == B_SAVE_PANEL) { // the name field takes paths
        fName->MakeFocus(true);
        if (*text)
            fName->SetText(text);
        else
            fName->Buffer().SelectAll();
        fName->Invalidate();
        return;
    }
    if (fLocation->IsHidden()) {
        fLocation->Show();
        fPathView->Hide();
    }
    fLocation->SetText(text);
    fLocation->MakeFocus(true);
}

void FilePanelWindow::HideLocation() {
    if (fLocation->IsHidden()) return;
    fLocation->Hide();
    fPathView->Show();
    fList->MakeFocus(true);
}

// A path typed in the open panel's location field: a folder is shown, a file is opened.
void FilePanelWindow::OpenTyped(const std::string& typed) {
    if (typed.empty()) return;
    DirectoryModel::TypedPath split = DirectoryModel::SplitTypedPath(typed, fModel.Path());
    std::string full = split.name.empty() ? split.folder : split.folder + "/" + split.name;
    struct stat st;
    if (stat(full.c_str(), &st) != 0) {
        Say("\"" + typed + "\" does not exist.");
        return;
    }
    if (S_ISDIR(st.st_mode)) {
        // Failures return before HideLocation(), so the typed path stays open to be corrected.
        status_t status = fModel.SetDirectory(full);
        if (status != B_OK) {
            Say("The folder \"" + typed + "\" cannot be opened.");
            return;
        }
        HideLocation();
        ShowFolder(status);
        return;
    }
    entry_ref ref;
    // Only regular files pass, and only if the panel chooses files or links; stat() follows links,
    // so a link to a file counts as a file.
    if (!S_ISREG(st.st_mode) || !(fFlavors & (B_FILE_NODE | B_SYMLINK_NODE)) ||
        get_ref_for_path(full.c_str(), &ref) != B_OK) {
        Say("\"" + typed + "\" cannot be opened here.");
        return;
    }
    BMessage answer(*fAnswer);
    answer.AddRef("refs", &ref);
    fTarget.SendMessage(&answer);
    HideLocation();
    Say("");
    if (fHideWhenDone) Done();
}

// Brings the window in step with the model after a move or reload. It clears the notice, so a
// caller that reports a failure there must call Say() after it, as AnswerSave() does. If the move
// failed and the model still has no path, the root is listed rather than nothing.
void FilePanelWindow::ShowFolder(status_t status) {
    if (status != B_OK && fModel.Path().empty()) fModel.SetDirectory("/");
    Say("");
    ShowPath();
    fList->SetItems(fModel.Items());
    fParentButton->SetEnabled(fModel.Path() != "/");
}

// Returning false keeps the window alive when it is closed: it is only hidden, so that BFilePanel
// can show it again.
bool FilePanelWindow::QuitRequested() {
    Done();
    return false;
}

void FilePanelWindow::Done() {
    if (!IsHidden()) Hide();
}

void FilePanelWindow::Warn(const std::string& text) {
    (new BAlert("", text.c_str(), "OK", nullptr, nullptr, B_WIDTH_AS_USUAL, B_WARNING_ALERT))->Go();
}

void FilePanelWindow::SelectionChanged() {
    if (!fName) return;
    int32 row = fList->CurrentSelection();
    if (row >= 0 && !fModel.Items()[size_t(row)].isDirectory)
        fName->SetText(fModel.Items()[size_t(row)].ref.name.c_str());
}

// A folder is entered whatever the flavors; a file is answered at once. The index can come from a
// message, where a missing one reads as -1, hence the range test.
void FilePanelWindow::OpenRow(int32 index) {
    if (index < 0 || index >= fModel.CountItems()) return;
    if (fModel.Items()[size_t(index)].isDirectory) {
        status_t status = fModel.Enter(index);
        if (status != B_OK)
            Warn("The folder \"" + fModel.Items()[size_t(index)].ref.name + "\" cannot be opened.");
        ShowFolder(status);
        return;
    }
    if (fMode == B_SAVE_PANEL) {
        // Goes through the name field so that the name rule and the question about replacing apply
        // as for a typed name.
        fName->SetText(fModel.Items()[size_t(index)].ref.name.c_str());
        AnswerSave();
    } else {
        // Selects this row alone, because AnswerOpen() sends the whole selection.
        fList->Select(index);
        AnswerOpen();
    }
}

void FilePanelWindow::Answer() {
    if (fMode == B_SAVE_PANEL)
        AnswerSave();
    else
        AnswerOpen();
}

// Sends the selected rows whose kind the panel chooses and drops the others: with B_FILE_NODE, two
// files and a folder give two refs, while two folders give none, so nothing is sent and the panel
// stays.
void FilePanelWindow::AnswerOpen() {
    std::vector<int32> rows = fList->Selection();
    if (rows.empty()) return;
    // Opening a single folder moves into it unless folders are what the panel chooses.
    if (rows.size() == 1 && fModel.Items()[size_t(rows[0])].isDirectory &&
        !(fFlavors & B_DIRECTORY_NODE)) {
        // This cannot loop: OpenRow() comes back here only for a row that is not a folder.
        OpenRow(rows[0]);
        return;
    }
    BMessage answer(*fAnswer);
    int32 count = 0;
    for (int32 row : rows) {
        const DirectoryModel::Item& item = fModel.Items()[size_t(row)];
        bool wanted = item.isDirectory ? (fFlavors & B_DIRECTORY_NODE) != 0
                                       : (fFlavors & (B_FILE_NODE | B_SYMLINK_NODE)) != 0;
        if (!wanted) continue;
        answer.AddRef("refs", &item.ref);
        count++;
    }
    if (count == 0) return;
    fTarget.SendMessage(&answer);
    if (fHideWhenDone) Done();
}

// The name field may hold a path: "sub/x.wav", "/abs/x.wav" or "~/x.wav" save in that
// folder when it exists; a path ending in "/" (or a folder's name) moves the panel there.
void FilePanelWindow::AnswerSave() {
    // The order matters: the folder is checked first, then the name rule is applied, and its
    // result is validated and tested for an existing file, so the question concerns the name
    // really sent.
    std::string typed = fName->Text();
    std::string why;
    if (typed.empty() && !DirectoryModel::ValidateName("", &why)) {
        Warn(why);
        return;
    }
    DirectoryModel::TypedPath split = DirectoryModel::SplitTypedPath(typed, fModel.Path());
    struct stat st;
    if (stat(split.folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
        Say("There is no folder \"" + split.folder + "\": nothing was saved.");
        return;
    }
    if (split.name.empty()) {
        status_t status = fModel.SetDirectory(split.folder);
        if (status == B_OK) fName->SetText("");
        ShowFolder(status);
        if (status != B_OK) Say("The folder \"" + split.folder + "\" cannot be opened.");
        return;
    }
    // A folder's name is never given the rule's extension: it moves into the folder.
    std::string name = split.name;
    if (fNameRule &&
        !(stat(entry_ref(split.folder.c_str(), name.c_str()).Path().c_str(), &st) == 0 &&
          S_ISDIR(st.st_mode)))
        name = fNameRule(name);
    // Validated after the rule, whose result may be unfit even when the typed name was fine.
    if (!DirectoryModel::ValidateName(name.c_str(), &why)) {
        Warn(why);
        return;
    }
    entry_ref target(split.folder.c_str(), name.c_str());
    if (stat(target.Path().c_str(), &st) == 0) {
        if (S_ISDIR(st.st_mode)) {
            // A folder's name moves into that folder, as a double-click would.
            status_t status = fModel.SetDirectory(target.Path());
            if (status != B_OK)
                Warn("The folder \"" + name + "\" cannot be opened.");
            else
                fName->SetText("");
            ShowFolder(status);
            return;
        }
        std::string question =
            "\"" + name + "\" already exists in this folder. Do you want to replace it?";
        int32 choice = (new BAlert("", question.c_str(), "Cancel", "Replace", nullptr,
                                   B_WIDTH_AS_USUAL, B_WARNING_ALERT))
                           ->Go();
        // Buttons count from 0, so 1 is Replace; any other result leaves the file and the panel as
        // they are.
        if (choice != 1) return;
    }
    entry_ref dir;
    if (!DirectoryModel::FolderRef(split.folder, &dir)) {
        Say("There is no folder \"" + split.folder + "\": nothing was saved.");
        return;
    }
    // The panel goes to the folder saved in, where it opens next time (if it can list it).
    if (split.folder != fModel.Path() && fModel.SetDirectory(split.folder) == B_OK) {
        ShowFolder(B_OK);
        // Just the name is kept: "sub/x.wav" left in the field would mean sub/sub/x.wav once the
        // panel is in sub.
        fName->SetText(name.c_str());
    }
    BMessage answer(*fAnswer);
    answer.AddRef("directory", &dir);
    answer.AddString("name", name.c_str());
    fTarget.SendMessage(&answer);
    Say("");
    if (fHideWhenDone) Done();
}

void FilePanelWindow::MessageReceived(BMessage* message) {
    switch (message->what) {
    case kSetDirectory: {
        // A folder that fails is replaced by the home only while the model has no path;
        // ShowFolder() falls back to the root if that fails too.
        status_t status = fModel.SetDirectory(message->GetString("path", ""));
        if (status != B_OK && fModel.Path().empty())
            status = fModel.SetDirectory(DirectoryModel::HomeDirectory());
        ShowFolder(status);
        return;
    }
    case kReload:
        if (fModel.Path().empty())
            ShowFolder(fModel.SetDirectory(DirectoryModel::HomeDirectory()));
        else if (fModel.Changed() || message->GetBool("force", false))
            ShowFolder(fModel.Reload()); // otherwise the list, its selection and scroll stay
        return;
    case kSetFilter: {
        void* filter = nullptr;
        message->FindPointer("filter", &filter);
        fModel.SetFilter(static_cast<BRefFilter*>(filter));
        // The rows already listed went through the old filter, so the folder must be listed again.
        ShowFolder(fModel.Reload());
        return;
    }
    case kParent:
        // No test for the root: ShowFolder() disables this button there.
        ShowFolder(fModel.GoToParent());
        return;
    case kHome:
        ShowFolder(fModel.SetDirectory(DirectoryModel::HomeDirectory()));
        return;
    case kToggleHidden:
        fModel.SetShowHidden(!fModel.ShowsHidden());
        ShowFolder(fModel.Reload());
        return;
    case kShowLocation:
        ShowLocation(message->GetString("text", ""));
        return;
    case FileListView::kTypeLocation:
        ShowLocation(message->GetString("text", ""));
        return;
    case kLocation:
        OpenTyped(fLocation->Text());
        return;
    case FileListView::kOpenParent:
        // The list's keys work at the root too, so it is tested here.
        if (fModel.Path() != "/") ShowFolder(fModel.GoToParent());
        return;
    case FileListView::kOpenRow:
        OpenRow(message->GetInt32("index", -1));
        return;
    case FileListView::kSelectionChanged:
        SelectionChanged();
        return;
    case FileListHeader::kSortBy:
        SortBy(message->GetInt32("column", 0));
        return;
    // Comes from the OK button and from the name field, so Return in the field saves.
    case kDefault:
        Answer();
        return;
    case kCancel:
        Done();
        return;
    default:
        BWindow::MessageReceived(message);
    }
}

} // namespace BPrivate
