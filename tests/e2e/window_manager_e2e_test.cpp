// The editor under a window manager (openbox) on a private Xvfb, worked through the manager as
// a user works its title bars: maximising fills the screen; minimising the palette takes the
// palette alone; the Properties window's close box hides it and its "Windows" item brings it
// back; minimising the main window takes the floating windows with it and restoring brings
// them back. Screenshots go to the build folder's artifacts.
// GoogleTest first: Xlib's headers define None, which its own headers use as a name.
#include <gtest/gtest.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cstring>
#include <memory>
#include <string>

#include "editor_driver.h"

namespace {

constexpr int kScreenW = 1600, kScreenH = 1200;

class WindowManager : public ::testing::Test {
protected:
    void SetUp() override {
        if (!driver::run("command -v Xvfb openbox xdotool import >/dev/null 2>&1"))
            GTEST_SKIP() << "Xvfb, openbox, xdotool or imagemagick is missing";
        const char* editor = getenv("POUDRELLE_EDITOR");
        ASSERT_NE(editor, nullptr);
        const char* dir = getenv("POUDRELLE_ARTIFACTS");
        artifacts = dir ? dir : "artifacts/window-manager";
        ASSERT_TRUE(driver::run("mkdir -p " + driver::quoted(artifacts)));
        ASSERT_TRUE(x.Start(kScreenW, kScreenH)) << "no private X server";
        setenv("DISPLAY", x.Name().c_str(), 1);
        d = XOpenDisplay(x.Name().c_str());
        ASSERT_NE(d, nullptr);
        XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
        ASSERT_TRUE(wm.Start({"openbox", "--sm-disable"}, driver::environment_with({})));
        ASSERT_TRUE(wait_for([&] { return XGetSelectionOwner(d, A("WM_S0")) != 0; }));
        ASSERT_TRUE(program.Start(
            {editor}, driver::environment_with({"POUDRELLE_NO_SETTINGS=1", "POUDRELLE_SCALE=1"})));
        ASSERT_TRUE(wait_for([&] {
            main = Find("Poudrelle"), tools = Find("Tools"), properties = Find("Properties");
            return main && tools && properties && State(main) == NormalState &&
                   State(tools) == NormalState && State(properties) == NormalState;
        })) << "the three windows did not come up";
    }
    void TearDown() override {
        program.Kill();
        wm.Kill();
        if (d) XCloseDisplay(d);
    }

    Atom A(const char* name) { return XInternAtom(d, name, False); }
    // A managed window of the program by its title, or 0.
    Window Find(const std::string& title) {
        Atom type;
        int format;
        unsigned long count = 0, after;
        unsigned char* data = nullptr;
        Window found = 0;
        if (XGetWindowProperty(d, DefaultRootWindow(d), A("_NET_CLIENT_LIST"), 0, 1024, False,
                               XA_WINDOW, &type, &format, &count, &after, &data) == Success &&
            data) {
            for (unsigned long i = 0; i < count && !found; ++i) {
                Window w = reinterpret_cast<Window*>(data)[i];
                char* name = nullptr;
                if (XFetchName(d, w, &name) && name && title == name) found = w;
                if (name) XFree(name);
            }
        }
        if (data) XFree(data);
        return found;
    }
    // The ICCCM state: NormalState, IconicState, or WithdrawnState when the manager holds none.
    long State(Window w) {
        Atom type;
        int format;
        unsigned long count = 0, after;
        unsigned char* data = nullptr;
        long state = WithdrawnState;
        if (XGetWindowProperty(d, w, A("WM_STATE"), 0, 2, False, A("WM_STATE"), &type, &format,
                               &count, &after, &data) == Success &&
            data && count > 0)
            state = reinterpret_cast<long*>(data)[0];
        if (data) XFree(data);
        return state;
    }
    // What a title bar's buttons ask of the window manager.
    void AskManager(Window w, const char* what, long a0, long a1 = 0, long a2 = 0) {
        XEvent e;
        memset(&e, 0, sizeof e);
        e.xclient.type = ClientMessage;
        e.xclient.window = w;
        e.xclient.message_type = A(what);
        e.xclient.format = 32;
        e.xclient.data.l[0] = a0;
        e.xclient.data.l[1] = a1;
        e.xclient.data.l[2] = a2;
        XSendEvent(d, DefaultRootWindow(d), False,
                   SubstructureRedirectMask | SubstructureNotifyMask, &e);
        XFlush(d);
    }
    void Minimise(Window w) {
        XIconifyWindow(d, w, DefaultScreen(d));
        XFlush(d);
    }
    void Restore(Window w) { AskManager(w, "_NET_ACTIVE_WINDOW", 2); }
    void CloseBox(Window w) { AskManager(w, "_NET_CLOSE_WINDOW", CurrentTime, 2); }
    void Maximise(Window w, bool on) {
        AskManager(w, "_NET_WM_STATE", on ? 1 : 0, long(A("_NET_WM_STATE_MAXIMIZED_VERT")),
                   long(A("_NET_WM_STATE_MAXIMIZED_HORZ")));
    }
    XWindowAttributes Geometry(Window w) {
        XWindowAttributes a{};
        XGetWindowAttributes(d, w, &a);
        return a;
    }
    // The window's content point on the screen.
    void ToScreen(Window w, int x, int y, int* sx, int* sy) {
        Window child;
        XTranslateCoordinates(d, w, DefaultRootWindow(d), x, y, sx, sy, &child);
    }
    void Shot(const std::string& name) {
        std::string path = artifacts + "/" + name + ".png";
        EXPECT_TRUE(driver::run("import -window root " + driver::quoted(path)));
        printf("screenshot: %s\n", path.c_str());
    }
    // Chooses an item of the main window's "Windows" menu from the keyboard (keys stay in
    // order however slowly the menu opens): F10, the fourth menu, then down to the item.
    void WindowsMenu(int item) {
        std::string keys = "F10 Right Right Right";
        for (int i = 0; i < item; ++i)
            keys += " Down";
        ASSERT_TRUE(driver::run("xdotool windowactivate --sync " + std::to_string(main) +
                                " key --delay 80 " + keys + " Return"));
    }

    driver::PrivateX x;
    driver::Process wm, program;
    Display* d = nullptr;
    Window main = 0, tools = 0, properties = 0;
    std::string artifacts;
};

} // namespace

TEST_F(WindowManager, MaximisingFillsTheScreen) {
    Maximise(main, true);
    ASSERT_TRUE(wait_for([&] { return Geometry(main).width > 1500; }))
        << "the main window stopped at " << Geometry(main).width << " × " << Geometry(main).height;
    XWindowAttributes a = Geometry(main);
    EXPECT_GT(a.height, 1100);
    // The plane is drawn out to its far corner, beside the scroll bars.
    driver::ScreenReader reader(x.Name());
    int sx, sy;
    ToScreen(main, a.width - 30, a.height - 30, &sx, &sy);
    EXPECT_TRUE(wait_for([&] { return reader.Grab(sx, sy, 1, 1).At(0, 0) == 0xf8f8f8; }))
        << std::hex << reader.Grab(sx, sy, 1, 1).At(0, 0);
    Shot("maximised");
    Maximise(main, false);
    EXPECT_TRUE(wait_for([&] { return Geometry(main).width < 700; }));
}

TEST_F(WindowManager, FloatingWindowsGoAloneAndComeBackThroughTheirItems) {
    // Minimising the palette takes it alone, and its item says it is hidden.
    Minimise(tools);
    ASSERT_TRUE(wait_for([&] { return State(tools) != NormalState; }));
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    EXPECT_EQ(State(main), NormalState);
    EXPECT_EQ(State(properties), NormalState);
    // The close box hides the Properties window; the program goes on.
    CloseBox(properties);
    ASSERT_TRUE(wait_for([&] { return State(properties) == WithdrawnState; }));
    EXPECT_TRUE(program.Running());
    EXPECT_EQ(State(main), NormalState);
    Shot("floating-windows-hidden");
    // Each item, now unmarked, shows its window again.
    WindowsMenu(0); // "Tools"
    EXPECT_TRUE(wait_for([&] { return State(tools) == NormalState; }));
    WindowsMenu(1); // "Properties"
    EXPECT_TRUE(wait_for([&] { return State(properties) == NormalState; }));
    // The floating windows go with the main window and come back with it.
    Minimise(main);
    EXPECT_TRUE(wait_for([&] {
        return State(main) == IconicState && State(tools) != NormalState &&
               State(properties) != NormalState;
    }));
    Restore(main);
    EXPECT_TRUE(wait_for([&] {
        return State(main) == NormalState && State(tools) == NormalState &&
               State(properties) == NormalState;
    }));
    Shot("floating-windows-back");
}
