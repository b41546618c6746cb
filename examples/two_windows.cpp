// Two windows on the real display: a drawing that follows the mouse, and a floating palette
// whose swatches change the drawing's colour. A click with the right button (or Ctrl+A)
// shows an alert; closing the drawing window quits.
#include <cstdio>

#include "app/Application.h"
#include "app/Message.h"
#include "interface/Alert.h"
#include "interface/View.h"
#include "interface/Window.h"

namespace {

constexpr uint32 kColour = 'COLR', kAlert = 'ALRT';

class Drawing : public BView {
public:
    Drawing(BRect frame) : BView(frame, "drawing", B_FOLLOW_ALL, B_WILL_DRAW) {
        SetViewColor(255, 255, 255);
    }
    void SetColour(rgb_color c) {
        fColour = c;
        Invalidate();
    }
    void Draw(BRect) override {
        BRect b = Bounds();
        BeginLineArray(int32(b.Width() / 20 + b.Height() / 20 + 2));
        for (float x = 0; x <= b.right; x += 20) AddLine(BPoint(x, 0), BPoint(x, b.bottom), make_color(230, 230, 230));
        for (float y = 0; y <= b.bottom; y += 20) AddLine(BPoint(0, y), BPoint(b.right, y), make_color(230, 230, 230));
        EndLineArray();
        SetHighColor(0, 0, 0);
        DrawString("Move the mouse; right-click or Ctrl+A for an alert.", BPoint(8, 16));
        SetHighColor(fColour);
        StrokeLine(BPoint(fMouse.x, 0), BPoint(fMouse.x, b.bottom));
        StrokeLine(BPoint(0, fMouse.y), BPoint(b.right, fMouse.y));
        FillRect(BRect(fMouse.x - 3, fMouse.y - 3, fMouse.x + 3, fMouse.y + 3));
    }
    void MouseMoved(BPoint where, uint32, const BMessage*) override {
        fMouse = where;
        Invalidate();
    }
    void MouseDown(BPoint where) override {
        uint32 buttons;
        GetMouse(&where, &buttons, false);
        if (buttons & B_SECONDARY_MOUSE_BUTTON) Window()->PostMessage(kAlert);
    }

private:
    rgb_color fColour{200, 0, 0, 255};
    BPoint fMouse{-10, -10};
};

class DrawingWindow : public BWindow {
public:
    DrawingWindow() : BWindow(BRect(200, 150, 599, 449), "Poudrelle example", B_DOCUMENT_WINDOW, 0) {
        fDrawing = new Drawing(Bounds());
        AddChild(fDrawing);
        SetSizeLimits(200, 1200, 150, 900);
        AddShortcut('a', 0, new BMessage(kAlert));
    }
    bool QuitRequested() override {
        be_app->PostMessage(B_QUIT_REQUESTED);
        return true;
    }
    void MessageReceived(BMessage* m) override {
        switch (m->what) {
        case kColour: {
            const void* data;
            ssize_t size;
            if (m->FindData("colour", B_RGB_COLOR_TYPE, &data, &size) == B_OK && size == sizeof(rgb_color))
                fDrawing->SetColour(*static_cast<const rgb_color*>(data));
            break;
        }
        case kAlert:
            (new BAlert("", "This is the kit's modal alert. The text wraps when it is too long for one line.",
                        "missa ita est", nullptr, nullptr, B_WIDTH_AS_USUAL, B_WARNING_ALERT))
                ->Go();
            break;
        default: BWindow::MessageReceived(m);
        }
    }

private:
    Drawing* fDrawing;
};

class Swatch : public BView {
public:
    Swatch(BRect frame, rgb_color c, BWindow* target)
        : BView(frame, "swatch", B_FOLLOW_NONE, B_WILL_DRAW), fColour(c), fTarget(target) {
        SetViewColor(c);
    }
    void Draw(BRect) override {
        SetHighColor(0, 0, 0);
        StrokeRect(Bounds());
    }
    void MouseUp(BPoint where) override {
        if (!Bounds().Contains(where)) return;
        BMessage m(kColour);
        m.AddData("colour", B_RGB_COLOR_TYPE, &fColour, sizeof(fColour));
        fTarget->PostMessage(&m);
    }

private:
    rgb_color fColour;
    BWindow* fTarget;
};

class ExampleApp : public BApplication {
public:
    ExampleApp() : BApplication("application/x-vnd.poudrelle-example") {}
    void ReadyToRun() override {
        auto* drawing = new DrawingWindow();
        auto* palette = new BWindow(BRect(40, 150, 119, 229), "Colours", B_FLOATING_WINDOW,
                                    B_NOT_RESIZABLE | B_NOT_CLOSABLE | B_AVOID_FOCUS);
        const rgb_color colours[4] = {{200, 0, 0, 255}, {0, 140, 0, 255}, {0, 0, 220, 255}, {240, 160, 0, 255}};
        for (int i = 0; i < 4; ++i) {
            float x = float(i % 2) * 40, y = float(i / 2) * 40;
            palette->AddChild(new Swatch(BRect(x + 4, y + 4, x + 35, y + 35), colours[i], drawing));
        }
        drawing->Show();
        palette->Show();
    }
};

}  // namespace

int main() {
    ExampleApp app;
    app.Run();
    return 0;
}
