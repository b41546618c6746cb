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
constexpr float kMargin = 10, kButtonW = 80, kButtonH = 24, kBarW = 14;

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
        if (!list || !bar) return;
        BRect box = list->Frame() | bar->Frame();
        ControlLook::SunkenBevel(this, box.InsetByCopy(-2, -2), ControlLook::kPanel);
    }
};

BRect PanelFrame() {
    BRect screen = BScreen().Frame();
    float w = 500, h = 360;
    float x = std::max(screen.left, std::floor((screen.left + screen.right - w) / 2));
    float y = std::max(screen.top, std::floor((screen.top + screen.bottom - h) / 3));
    return BRect(x, y, x + w, y + h);
}
} // namespace

FilePanelWindow::FilePanelWindow(file_panel_mode mode, uint32 nodeFlavors, bool multipleSelection,
                                 BRefFilter* filter, bool modal, bool hideWhenDone)
    : BWindow(PanelFrame(), mode == B_SAVE_PANEL ? "Save" : "Open", B_TITLED_WINDOW_LOOK,
              modal ? B_MODAL_APP_WINDOW_FEEL : B_NORMAL_WINDOW_FEEL, B_NOT_ZOOMABLE),
      fMode(mode), fHideWhenDone(hideWhenDone), fFlavors(nodeFlavors ? nodeFlavors : B_FILE_NODE),
      fModel(fFlavors, filter), fTarget(be_app_messenger) {
    SetLockRank(B_LOCK_RANK_KIT_WINDOW);  // the panel's owner locks it from its own thread
    SetSizeLimits(320, 4000, 240, 4000);
    BRect b = Bounds();
    fBackground = new PanelBackground(b);
    AddChild(fBackground);

    fParentButton = new BButton(BRect(0, 0, 10, 10), "parent", "Parent", new BMessage(kParent));
    fPathView =
        new BStringView(BRect(0, 0, 10, 10), "path", "", B_FOLLOW_LEFT_RIGHT | B_FOLLOW_TOP);
    fList = new FileListView(BRect(0, 0, 10, 10), multipleSelection && mode == B_OPEN_PANEL);
    fBar = new BScrollBar(BRect(0, 0, 10, 10), "scroll", fList, 0, 0, B_VERTICAL);
    fList->SetScrollBar(fBar);
    fCancel = new BButton(BRect(0, 0, 10, 10), "cancel", "Cancel", new BMessage(kCancel),
                          B_FOLLOW_RIGHT | B_FOLLOW_BOTTOM);
    fOk = new BButton(BRect(0, 0, 10, 10), "ok", mode == B_SAVE_PANEL ? "Save" : "Open",
                      new BMessage(kDefault), B_FOLLOW_RIGHT | B_FOLLOW_BOTTOM);
    fOk->MakeDefault(true);
    fBackground->AddChild(fParentButton);
    fBackground->AddChild(fPathView);
    fBackground->AddChild(fList);
    fBackground->AddChild(fBar);
    if (mode == B_SAVE_PANEL) {
        fName = new BTextControl(BRect(0, 0, 10, 10), "name", "Name:", "", new BMessage(kDefault),
                                 B_FOLLOW_LEFT_RIGHT | B_FOLLOW_BOTTOM);
        fBackground->AddChild(fName);
    }
    fBackground->AddChild(fCancel);
    fBackground->AddChild(fOk);
    Layout();
    (mode == B_SAVE_PANEL ? static_cast<BView*>(fName) : fList)->MakeFocus(true);
}

FilePanelWindow::~FilePanelWindow() = default;

void FilePanelWindow::Layout() {
    BRect b = Bounds();
    float line = ControlLook::LineHeight(fPathView);
    fParentButton->MoveTo(kMargin, kMargin);
    fParentButton->ResizeTo(64, kButtonH);
    fPathView->MoveTo(kMargin + 74, kMargin + std::floor((kButtonH - line) / 2));
    fPathView->ResizeTo(b.right - kMargin - (kMargin + 74), line + 1);
    float bottom = b.bottom - kMargin;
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
            while (cut < path.size() && (static_cast<unsigned char>(path[cut]) & 0xC0) == 0x80)
                cut++;
        }
        path = ellipsis + path.substr(cut);
    }
    fPathView->SetText(path.c_str());
}

void FilePanelWindow::DispatchMessage(BMessage* message, BHandler* handler) {
    // Escape cancels from anywhere in the panel.
    if (message->what == B_KEY_DOWN) {
        const char* bytes = message->GetString("bytes", "");
        if (bytes[0] == B_ESCAPE && bytes[1] == 0) {
            Done();
            return;
        }
    }
    BWindow::DispatchMessage(message, handler);
}

void FilePanelWindow::SetAnswer(const BMessage* message) {
    uint32 what = fMode == B_SAVE_PANEL ? uint32(B_SAVE_REQUESTED) : uint32(B_REFS_RECEIVED);
    fAnswer = std::make_unique<BMessage>(message ? *message : BMessage(what));
}

void FilePanelWindow::SetSaveText(const char* text) {
    if (fName) fName->SetText(text);
}

void FilePanelWindow::ShowFolder(status_t status) {
    if (status != B_OK && fModel.Path().empty()) fModel.SetDirectory("/");
    ShowPath();
    fList->SetItems(fModel.Items());
    fParentButton->SetEnabled(fModel.Path() != "/");
}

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
        fName->SetText(fModel.Items()[size_t(index)].ref.name.c_str());
        AnswerSave();
    } else {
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

void FilePanelWindow::AnswerOpen() {
    std::vector<int32> rows = fList->Selection();
    if (rows.empty()) return;
    // Opening a single folder moves into it unless folders are what the panel chooses.
    if (rows.size() == 1 && fModel.Items()[size_t(rows[0])].isDirectory &&
        !(fFlavors & B_DIRECTORY_NODE)) {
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

void FilePanelWindow::AnswerSave() {
    std::string name = fName->Text();
    std::string why;
    if (!DirectoryModel::ValidateName(name.c_str(), &why)) {
        Warn(why);
        return;
    }
    entry_ref target(fModel.Path().c_str(), name.c_str());
    struct stat st;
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
        if (choice != 1) return;
    }
    BMessage answer(*fAnswer);
    entry_ref dir = fModel.DirectoryRef();
    answer.AddRef("directory", &dir);
    answer.AddString("name", name.c_str());
    fTarget.SendMessage(&answer);
    if (fHideWhenDone) Done();
}

void FilePanelWindow::MessageReceived(BMessage* message) {
    switch (message->what) {
    case kSetDirectory: {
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
        ShowFolder(fModel.Reload());
        return;
    }
    case kParent:
        ShowFolder(fModel.GoToParent());
        return;
    case FileListView::kOpenParent:
        if (fModel.Path() != "/") ShowFolder(fModel.GoToParent());
        return;
    case FileListView::kOpenRow:
        OpenRow(message->GetInt32("index", -1));
        return;
    case FileListView::kSelectionChanged:
        SelectionChanged();
        return;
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
