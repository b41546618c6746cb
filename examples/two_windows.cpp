// The kit at work on the real display: a drawing window with a menu bar (shortcuts, marks, a
// submenu) and scroll bars, a floating palette of swatches and a floating panel of controls
// (both leave the keyboard with the drawing, as the editor's palette and Properties window
// do), an alert, and open and save panels that read and write the colour as a one-line text
// file. Keyboard: Ctrl+O/S/A/G/P/K/Q and F10 in the drawing, arrows in the drawing (they
// scroll it); in the panels Tab, Ctrl+L, Ctrl+H, Alt+Up, Backspace; Escape closes a menu, an
// alert or a panel. Closing the drawing quits.
#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>

#include "app/Application.h"
#include "app/Message.h"
#include "backends/Backends.h"
#include "example_panels.h"
#include "interface/Alert.h"
#include "interface/Menu.h"
#include "interface/MenuBar.h"
#include "interface/MenuItem.h"
#include "interface/ScrollBar.h"
#include "interface/View.h"
#include "interface/Window.h"
#include "storage/AtomicFile.h"
#include "storage/File.h"
#include "tracker/FilePanel.h"

namespace {

constexpr uint32 kOpen = 'OPEN', kSave = 'SAVE', kOpened = 'OPRQ', kSaved = 'SVRQ';
constexpr uint32 kTogglePalette = 'PALT', kToggleControls = 'CTLS';
constexpr float kCanvasW = 1200, kCanvasH = 900;

// The text, with a file's name in quotes in front when one is given.
void Warn(const std::string& text, const std::string& name = "") {
    std::string said =
        name.empty() ? text : std::string("\"").append(name).append("\" ").append(text);
    (new BAlert("", said.c_str(), "OK", nullptr, nullptr, B_WIDTH_AS_USUAL, B_WARNING_ALERT))->Go();
}

// A canvas larger than the window, scrolled by the window's two bars.
class Drawing : public BView {
public:
    explicit Drawing(BRect frame)
        : BView(frame, "drawing", B_FOLLOW_ALL, B_WILL_DRAW | B_FRAME_EVENTS | B_NAVIGABLE) {
        SetViewColor(255, 255, 255);
    }
    void SetBars(BScrollBar* h, BScrollBar* v) {
        fH = h, fV = v;
        FrameResized(Bounds().Width(), Bounds().Height());
    }
    rgb_color colour{200, 0, 0, 255};
    bool grid = true;

    void Draw(BRect) override {
        if (grid) {
            // The number of lines is stated in advance: 1200 / 20 + 900 / 20 + 2 = 107. The two
            // extra are there because both loops include their end, giving 61 vertical and 46
            // horizontal lines.
            BeginLineArray(int32(kCanvasW / 20 + kCanvasH / 20 + 2));
            for (float x = 0; x <= kCanvasW; x += 20)
                AddLine(BPoint(x, 0), BPoint(x, kCanvasH), make_color(230, 230, 230));
            for (float y = 0; y <= kCanvasH; y += 20)
                AddLine(BPoint(0, y), BPoint(kCanvasW, y), make_color(230, 230, 230));
            EndLineArray();
        }
        SetHighColor(0, 0, 0);
        DrawString("Move the mouse. The menus, Ctrl+keys, the controls and the arrows work.",
                   BPoint(8, 16));
        SetHighColor(colour);
        StrokeLine(BPoint(fMouse.x, 0), BPoint(fMouse.x, kCanvasH));
        StrokeLine(BPoint(0, fMouse.y), BPoint(kCanvasW, fMouse.y));
        FillRect(BRect(fMouse.x - 3, fMouse.y - 3, fMouse.x + 3, fMouse.y + 3));
    }
    void MouseMoved(BPoint where, uint32, const BMessage*) override {
        fMouse = where;
        Invalidate();
    }
    void MouseDown(BPoint where) override {
        MakeFocus(true);
        uint32 buttons;
        GetMouse(&where, &buttons, false);
        if (buttons & B_SECONDARY_MOUSE_BUTTON) Window()->PostMessage(kAlert);
    }
    void KeyDown(const char* bytes, int32 numBytes) override {
        // Left and right go to the horizontal bar, anything else provisionally to the vertical
        // one; the arrow test below then discards other keys. That test relies on the four arrow
        // codes being consecutive, from B_LEFT_ARROW to B_DOWN_ARROW. Moving the bar is enough, as
        // the view is its target.
        BScrollBar* bar = (bytes[0] == B_LEFT_ARROW || bytes[0] == B_RIGHT_ARROW) ? fH : fV;
        float step = (bytes[0] == B_LEFT_ARROW || bytes[0] == B_UP_ARROW) ? -20 : 20;
        bool arrow = numBytes == 1 && bytes[0] >= B_LEFT_ARROW && bytes[0] <= B_DOWN_ARROW;
        if (arrow && bar) bar->SetValue(bar->Value() + step);
    }
    void FrameResized(float width, float height) override {
        if (!fH || !fV) return;
        // The range is the part of the canvas that does not fit. A view 400 wide gets 0 to 800, a
        // proportion of one third and a large step of 380, which keeps 20 of the old view in
        // sight. A view wider than the canvas gets 0 to 0 and not a negative range.
        fH->SetRange(0, std::max(0.0f, kCanvasW - width));
        fV->SetRange(0, std::max(0.0f, kCanvasH - height));
        fH->SetProportion(width / kCanvasW);
        fV->SetProportion(height / kCanvasH);
        fH->SetSteps(20, width - 20);
        fV->SetSteps(20, height - 20);
    }

private:
    // Off the canvas, so that the cross and its square, which would span -13 to -7, stay invisible
    // until the mouse first moves.
    BPoint fMouse{-10, -10};
    BScrollBar *fH = nullptr, *fV = nullptr;
};

// Holds the example's one state, the colour and the grid, inside its Drawing. Menus and the small
// windows change it by sending messages to this window, so the changes happen on the window's
// thread and end in Changed, which brings the marks and the control panel into line.
class DrawingWindow : public BWindow {
public:
    DrawingWindow()
        : BWindow(BRect(200, 150, 599, 449), "Poudrelle example", B_DOCUMENT_WINDOW, 0) {
        SetSizeLimits(200, 1200, 150, 900);
        auto* bar = new BMenuBar(BRect(0, 0, 400, 20), "menu");
        auto* file = new BMenu("File");
        file->AddItem(new BMenuItem("Open colour...", new BMessage(kOpen), 'o'));
        file->AddItem(new BMenuItem("Save colour...", new BMessage(kSave), 's'));
        file->AddSeparatorItem();
        file->AddItem(new BMenuItem("Show alert", new BMessage(kAlert), 'a'));
        file->AddSeparatorItem();
        file->AddItem(new BMenuItem("Quit", new BMessage(B_QUIT_REQUESTED), 'q'));
        bar->AddItem(file);
        auto* view = new BMenu("View");
        view->AddItem(fGridItem = new BMenuItem("Grid", new BMessage(kSetGrid), 'g'));
        auto* colours = new BMenu("Colour");
        const std::pair<const char*, int32> named[4] = {
            {"Red", 0xC80000}, {"Green", 0x008C00}, {"Blue", 0x0000DC}, {"Orange", 0xF0A000}};
        for (auto [label, rgb] : named) {
            auto* m = new BMessage(kSetColour);
            m->AddInt32("rgb", rgb);
            colours->AddItem(new BMenuItem(label, m));
        }
        fColours = colours;
        view->AddItem(colours);
        view->AddSeparatorItem();
        view->AddItem(fPaletteItem = new BMenuItem("Palette", new BMessage(kTogglePalette), 'p'));
        view->AddItem(fControlsItem =
                          new BMenuItem("Controls", new BMessage(kToggleControls), 'k'));
        bar->AddItem(view);
        // Quit goes to the application; everything else to this window (the default).
        file->FindItem("Quit")->SetTarget(be_app);
        AddChild(bar);

        BRect b = Bounds();
        // Rectangles include their right and bottom edges, hence the + 1 under the menu bar and
        // the - 1 beside the scroll bars: neighbours touch without sharing a row of pixels.
        float top = bar->Frame().bottom + 1;
        fDrawing = new Drawing(BRect(0, top, b.right - B_V_SCROLL_BAR_WIDTH - 1,
                                     b.bottom - B_H_SCROLL_BAR_HEIGHT - 1));
        AddChild(fDrawing);
        auto* h = new BScrollBar(
            BRect(0, b.bottom - B_H_SCROLL_BAR_HEIGHT, b.right - B_V_SCROLL_BAR_WIDTH, b.bottom),
            "hscroll", fDrawing, 0, 0, B_HORIZONTAL);
        auto* v = new BScrollBar(
            BRect(b.right - B_V_SCROLL_BAR_WIDTH, top, b.right, b.bottom - B_H_SCROLL_BAR_HEIGHT),
            "vscroll", fDrawing, 0, 0, B_VERTICAL);
        AddChild(h);
        AddChild(v);
        fDrawing->SetBars(h, v);
        fDrawing->MakeFocus(true);
    }
    // The other windows and the panels, made by the application once this one exists.
    void SetPartners(BWindow* palette, BWindow* controls, BFilePanel* open, BFilePanel* save) {
        fPalette = palette, fControls = controls, fOpenPanel = open, fSavePanel = save;
        fPaletteItem->SetMarked(true);
        fControlsItem->SetMarked(true);
        // The control panel can be told only now that fControls is set. This also marks Red,
        // because the starting colour 200, 0, 0 is 0xC80000.
        Changed();
    }
    bool QuitRequested() override {
        be_app->PostMessage(B_QUIT_REQUESTED);
        return true;
    }
    void MessageReceived(BMessage* m) override {
        switch (m->what) {
        case kSetColour:
            SetColour(m->GetInt32("rgb", 0));
            break;
        case kSetChannel: {
            // Channel 0, 1 or 2 gives a shift of 16, 8 or 0. Setting green to 0x50 in 0xC80000
            // clears the bits 0x00FF00 and puts 0x005000 in, which leaves red and blue alone:
            // 0xC85000. The & 255 keeps a value from spilling into the next channel.
            int32 shift = 16 - 8 * m->GetInt32("channel", 0),
                  value = m->GetInt32("be:value", 0) & 255;
            SetColour((Rgb() & ~(255 << shift)) | (value << shift));
            break;
        }
        case kReset:
            SetColour(0xC80000);
            break;
        case kSetGrid:
            fDrawing->grid =
                m->HasField("be:value") ? m->GetInt32("be:value", 1) != 0 : !fDrawing->grid;
            fDrawing->Invalidate();
            Changed();
            break;
        case kTogglePalette:
            Toggle(fPalette, fPaletteItem);
            break;
        case kToggleControls:
            Toggle(fControls, fControlsItem);
            break;
        case kAlert:
            Warn("This is the kit's modal alert. The text wraps when it is too long for one line.");
            break;
        case kOpen:
            fOpenPanel->Show();
            break;
        case kSave:
            fSavePanel->Show();
            break;
        case kOpened:
            Open(m);
            break;
        case kSaved:
            Save(m);
            break;
        default:
            BWindow::MessageReceived(m);
        }
    }

private:
    int32 Rgb() const {
        rgb_color c = fDrawing->colour;
        return (int32(c.red) << 16) | (int32(c.green) << 8) | c.blue;
    }
    void SetColour(int32 rgb) {
        fDrawing->colour = make_color(uint8(rgb >> 16), uint8(rgb >> 8), uint8(rgb));
        fDrawing->Invalidate();
        Changed();
    }
    // Marks and the control panel follow the state; the panel is told, never waited for.
    void Changed() {
        fGridItem->SetMarked(fDrawing->grid);
        for (int32 i = 0; i < fColours->CountItems(); i++) {
            BMenuItem* item = fColours->ItemAt(i);
            // A missing "rgb" reads as -1, which no colour equals, since Rgb() lies between 0 and
            // 0xFFFFFF. A colour set by channel or read from a file may match none of the four,
            // and then no item is marked.
            item->SetMarked(item->Message()->GetInt32("rgb", -1) == Rgb());
        }
        BMessage show(kShowState);
        show.AddInt32("rgb", Rgb());
        show.AddBool("grid", fDrawing->grid);
        // Posting queues a copy, so the local message may end with this function. The pointer is
        // null until SetPartners has run.
        if (fControls) fControls->PostMessage(&show);
    }
    void Toggle(BWindow* window, BMenuItem* item) {
        // Read before the change: a window that was hidden is about to be visible, so the old
        // answer is the new mark.
        bool hidden = window->IsHidden();
        if (hidden)
            window->Show();
        else
            window->Hide();
        item->SetMarked(hidden);
    }
    void Open(BMessage* m) {
        entry_ref ref;
        if (m->FindRef("refs", &ref) != B_OK) return;
        BFile file(&ref, B_READ_ONLY);
        // One byte fewer than the buffer is read, and the rest is zero, so sscanf finds a
        // terminated string whatever the file holds. A file that cannot be opened counts as -1 and
        // ends in the same warning as an empty one.
        char text[64] = {};
        ssize_t size = file.InitCheck() == B_OK ? file.Read(text, sizeof text - 1) : -1;
        int r, g, b;
        char end;
        // Three numbers are required; the %c takes a following newline if there is one, so "colour
        // 200 0 0" gives 3 and the saved form gives 4, while "colour 200 0" gives 2 and is
        // refused. The count is tested first because r, g and b may be unset when sscanf stops
        // early.
        if (size <= 0 || std::sscanf(text, "colour %d %d %d%c", &r, &g, &b, &end) < 3 || r < 0 ||
            r > 255 || g < 0 || g > 255 || b < 0 || b > 255)
            return Warn("is not a colour file.", ref.name);
        SetColour((r << 16) | (g << 8) | b);
    }
    void Save(BMessage* m) {
        entry_ref dir;
        const char* name = m->GetString("name", "");
        if (m->FindRef("directory", &dir) != B_OK || !*name) return;
        entry_ref target(dir.Path().c_str(), name);
        char text[64];
        int n = std::snprintf(text, sizeof text, "colour %d %d %d\n", int(Rgb() >> 16),
                              int((Rgb() >> 8) & 255), int(Rgb() & 255));
        BPrivate::AtomicFile out(target); // the old file stays unless the new one is whole
        // Stops at the first step that fails, so Commit runs only after a successful write; a
        // failure at any step gives one warning.
        if (out.InitCheck() != B_OK || out.Write(text, size_t(n)) != B_OK || out.Commit() != B_OK)
            Warn("could not be saved.", name);
    }

    Drawing* fDrawing;
    BMenu* fColours;
    BMenuItem *fGridItem, *fPaletteItem, *fControlsItem;
    // Null until SetPartners. Toggle and the kOpen and kSave cases use these pointers without a
    // test, so it has to be called before the window is shown.
    BWindow *fPalette = nullptr, *fControls = nullptr;
    BFilePanel *fOpenPanel = nullptr, *fSavePanel = nullptr;
};

class ExampleApp : public BApplication {
public:
    ExampleApp() : BApplication("application/x-vnd.poudrelle-example") {}
    void ReadyToRun() override {
        auto* drawing = new DrawingWindow();
        BMessenger toDrawing(drawing);
        BMessage opened(kOpened), saved(kSaved); // the panels keep copies
        fOpen = std::make_unique<BFilePanel>(B_OPEN_PANEL, &toDrawing, nullptr, 0, false, &opened);
        fSave = std::make_unique<BFilePanel>(B_SAVE_PANEL, &toDrawing, nullptr, 0, false, &saved);
        for (auto [panel, title] :
             {std::pair{fOpen.get(), "Open colour"}, std::pair{fSave.get(), "Save colour"}}) {
            panel->Window()->Lock();
            panel->Window()->SetTitle(title);
            panel->Window()->Unlock();
        }
        fSave->SetSaveText("colour.txt");
        BWindow* palette = MakePalette(drawing);
        BWindow* controls = MakeControlPanel(drawing);
        // The drawing's thread also uses the members and menu items that SetPartners changes,
        // hence the lock. It must be done before Show lets the user reach the menus.
        drawing->Lock();
        drawing->SetPartners(palette, controls, fOpen.get(), fSave.get());
        drawing->Unlock();
        // The floating windows never take the keyboard: the drawing keeps it, whatever the
        // order they come up in.
        drawing->Show();
        palette->Show();
        controls->Show();
    }

private:
    // Owned here and only borrowed by the drawing window. They go with the application object,
    // after Run has returned and the windows' threads have ended.
    std::unique_ptr<BFilePanel> fOpen, fSave;
};

} // namespace

int main() {
    BPrivate::UseDesktopBackends();
    ExampleApp app;
    app.Run();
    return 0;
}
