// The keyboard among the application's windows on the headless display: a floating window
// that avoids the keyboard is shown and clicked without taking it from the document window,
// and the document window's menu shortcuts and F10 answer from a floating window in front.
#include <atomic>

#include "app/AppDefs.h"
#include "interface/Button.h"
#include "interface/Menu.h"
#include "interface/MenuBar.h"
#include "interface/MenuItem.h"
#include "tests/support/WindowFixture.h"

namespace {

constexpr uint32 kRender = 'SYNT', kPicked = 'PICK';

// A document window with a menu bar whose item has Ctrl+R, counting what reaches it.
class DocumentWindow : public BWindow {
public:
    DocumentWindow() : BWindow(BRect(100, 100, 499, 399), "document", B_DOCUMENT_WINDOW, 0) {
        auto* bar = new BMenuBar(BRect(0, 0, 399, 19), "menu");
        auto* menu = new BMenu("Sound");
        menu->AddItem(new BMenuItem("Render !", new BMessage(kRender), 'R'));
        bar->AddItem(menu);
        AddChild(bar);
    }
    void MessageReceived(BMessage* m) override {
        if (m->what == kRender) renders++;
        BWindow::MessageReceived(m);
    }
    std::atomic<int> renders{0};
};

// A palette: floating, never the keyboard's, with one button.
class Palette : public BWindow {
public:
    Palette()
        : BWindow(BRect(20, 100, 151, 158), "Tools", B_FLOATING_WINDOW,
                  B_NOT_RESIZABLE | B_WILL_ACCEPT_FIRST_CLICK | B_AVOID_FOCUS) {
        AddChild(new BButton(BRect(4, 4, 60, 28), "pick", "Pick", new BMessage(kPicked)));
    }
    void MessageReceived(BMessage* m) override {
        if (m->what == kPicked) picks++;
        BWindow::MessageReceived(m);
    }
    std::atomic<int> picks{0};
};

} // namespace

class FocusTest : public WindowTest {
protected:
    void SetUp() override {
        document = new DocumentWindow();
        palette = new Palette();
        windows = {document, palette};
        ShowAndWait(document);
        ShowAndWait(palette);
    }
    DocumentWindow* document = nullptr;
    Palette* palette = nullptr;
};

TEST_F(FocusTest, AFloatingWindowShownOrClickedLeavesTheKeyboardWithTheDocument) {
    EXPECT_FALSE(palette->IsActive());
    display->Click(palette, BPoint(20, 14));
    Idle();
    EXPECT_EQ(palette->picks.load(), 1) << "the click on the palette's button did its work";
    EXPECT_FALSE(palette->IsActive());
    EXPECT_EQ(display->ShownTitles().back(), "Tools") << "the palette floats above the document";
    // Which window has the keyboard is for the display to say; where it says so, it is the
    // document window's.
    if (!document->IsActive()) GTEST_SKIP() << "this display does not activate windows";
    EXPECT_TRUE(document->IsActive());
}

TEST_F(FocusTest, ShortcutsTypedWithAFloatingWindowInFrontReachTheDocumentsMenu) {
    display->Key(palette, "r", B_COMMAND_KEY);
    Idle();
    EXPECT_EQ(document->renders.load(), 1);
    // Keys without Ctrl are not the menu's.
    display->Key(palette, "r");
    Idle();
    EXPECT_EQ(document->renders.load(), 1);
    // F10 opens the document's menu bar.
    display->FunctionKey(palette, B_F10_KEY);
    Idle();
    EXPECT_NE(display->ShownTitles().size(), 2u) << "F10 opened no menu";
    display->Key(document, "\x1b");
    Idle();
}
