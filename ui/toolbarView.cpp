#include "ui/toolbarView.h"

#include <string>

#include "app/Application.h"
#include "app/granApp.h"
#include "interface/StringView.h"
#include "interface/Window.h"
#include "ui/colors.h"
#include "ui/granWin.h"
#include "ui/tools.h"

namespace {

constexpr rgb_color kLight = {224, 224, 224, 255};
constexpr rgb_color kDark = {64, 64, 64, 255};
constexpr size_t kPictureOffset = 146;
constexpr int32 kPictureBytes = 256;

const char* const kToolNames[kToolCount] = {"Select",  "Stamp",    "Line", "Spray", "Eraser",
                                            "Zoom in", "Zoom out", "Play", "Stop"};

} // namespace

toolbarView::toolbarView(BRect frame)
    : BView(frame, "MyDearToolbar", B_FOLLOW_LEFT | B_FOLLOW_TOP, B_WILL_DRAW) {
    SetViewColor(kFaceColor);
    // Two rows: select, a gap, stamp, line, spray, eraser; zoom in, zoom out, a gap, play,
    // stop. Neighbours share their edge column.
    float x = 4, y = 4;
    BResources* resources = BApplication::AppResources();
    for (int32 n = 0; n < kToolCount; n++) {
        if (n == kStampTool || n == kPlayTool) x += 4;
        if (n == kZoomInTool) x = 4, y += 28;
        size_t size = 0;
        const void* data = resources ? resources->LoadResource('BBMP', n, &size) : nullptr;
        if (size < boutonView::kResourceSize) data = nullptr;
        buttons[n] = new boutonView(BPoint(x, y), false, static_cast<const char*>(data), n);
        x += 24;
        AddChild(buttons[n]);
    }
    SetActiveTool(0);
}

toolbarView::~toolbarView() = default;

void toolbarView::SetActiveTool(int32 tool) {
    if (!IsTool(tool)) return;
    // Every other button is raised, not only the one of the tool active until now, so that
    // exactly one button is down whatever the caller's order.
    for (int32 n = 0; n < kToolCount; n++)
        if (n != tool) buttons[n]->SetInversed(false);
    buttons[tool]->SetInversed(true);
}

boutonView::boutonView(BPoint where, bool isInversed, const char* data, int32 toolNumber)
    : BView(BRect(where.x, where.y, where.x + 24, where.y + 24), "MyDearBouton",
            B_FOLLOW_LEFT | B_FOLLOW_TOP, B_WILL_DRAW),
      icon(BRect(0, 0, 15, 15), B_CMAP8), inversed(isInversed), tool(toolNumber) {
    SetViewColor(kFaceColor);
    if (data && icon.IsValid()) {
        icon.SetBits(data + kPictureOffset, kPictureBytes, 0, B_CMAP8);
        hasPicture = true;
    }
}

boutonView::~boutonView() = default;

void boutonView::Draw(BRect) {
    SetHighColor(kFaceColor);
    FillRect(BRect(0, 0, 24, 24));
    // Pressed, the picture sits one pixel lower and further right, lit from the bottom right.
    if (hasPicture) DrawBitmap(&icon, inversed ? BPoint(4, 4) : BPoint(3, 3));
    SetHighColor(inversed ? kDark : kLight);
    StrokeLine(BPoint(0, 0), BPoint(0, 23));
    StrokeLine(BPoint(0, 0), BPoint(23, 0));
    SetHighColor(inversed ? kLight : kDark);
    StrokeLine(BPoint(23, 23), BPoint(0, 23));
    StrokeLine(BPoint(23, 23), BPoint(23, 0));
}

void boutonView::SetInversed(bool value) {
    if (value == inversed) return;
    inversed = value;
    // Drawn at once and shown before the caller goes on.
    Draw(BRect(0, 0, 24, 24));
    Sync();
}

void boutonView::MouseUp(BPoint where) {
    // The button under the pointer when it is let go, which need not be the one pressed;
    // a release off the buttons chooses nothing.
    BWindow* window = Window();
    granApp* app = granApp::Current();
    if (!window || !app) return;
    auto* over = dynamic_cast<boutonView*>(window->FindView(ConvertToWindow(where)));
    if (over) app->SetActiveTool(over->tool);
}

void boutonView::MouseMoved(BPoint, uint32 transit, const BMessage*) {
    if (transit != B_ENTERED_VIEW && transit != B_EXITED_VIEW) return;
    granApp* app = granApp::Current();
    if (!app || !IsTool(tool)) return;
    // Handed to the main window: this window never waits for its lock.
    std::string name = kToolNames[tool];
    bool entering = transit == B_ENTERED_VIEW;
    app->PostToMainWindow(
        [name, entering](granWin* window) { window->StatusOverride(name.c_str(), entering); });
}

std::string boutonView::ToolTip() const {
    if (!IsTool(tool)) return "";
    return std::string(kToolNames[tool]) + " tool (" + std::to_string(tool + 1) + ")";
}
