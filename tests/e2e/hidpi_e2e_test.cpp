// The editor on a private Xvfb whose resource database says Xft.dpi (set with xrdb, as a
// HiDPI desktop does): at 192 dpi every window comes up twice as large in screen pixels, and a
// tool's cursor is enlarged with them; at 96 dpi, or with POUDRELLE_SCALE=1, the windows
// keep their sizes. A screenshot at scale 2 goes to the build folder's artifacts.
// GoogleTest first: Xlib's headers define None, which its own headers use as a name.
#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/extensions/Xfixes.h>

#include <string>

#include "editor_driver.h"

namespace {

struct Case {
    const char* dpi;
    const char* override; // POUDRELLE_SCALE, or null
    int scale;
};

class HiDpi : public ::testing::TestWithParam<Case> {};

// The size of the mapped top-level window with this title, or 0 × 0.
void size_of(Display* d, const std::string& title, int* w, int* h) {
    *w = *h = 0;
    Window root = DefaultRootWindow(d), parent, *children = nullptr;
    unsigned count = 0;
    if (!XQueryTree(d, root, &root, &parent, &children, &count)) return;
    for (unsigned i = 0; i < count; ++i) {
        XWindowAttributes a;
        char* name = nullptr;
        if (XGetWindowAttributes(d, children[i], &a) && a.map_state == IsViewable &&
            XFetchName(d, children[i], &name) && name && title == name)
            *w = a.width, *h = a.height;
        if (name) XFree(name);
    }
    if (children) XFree(children);
}

} // namespace

TEST_P(HiDpi, WindowsAndCursorsFollowTheServersDpi) {
    const Case c = GetParam();
    if (!driver::run("command -v Xvfb xrdb xdotool import >/dev/null 2>&1"))
        GTEST_SKIP() << "Xvfb, xrdb, xdotool or imagemagick is missing";
    const char* editor = getenv("POUDRELLE_EDITOR");
    ASSERT_NE(editor, nullptr);
    driver::PrivateX x;
    ASSERT_TRUE(x.Start(1600, 1200)) << "no private X server";
    ASSERT_TRUE(driver::run("echo 'Xft.dpi: " + std::string(c.dpi) + "' | xrdb -display " +
                            x.Name() + " -merge"));
    Display* d = XOpenDisplay(x.Name().c_str());
    ASSERT_NE(d, nullptr);
    XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
    std::vector<std::string> env = {"DISPLAY=" + x.Name(), "POUDRELLE_NO_SETTINGS=1", "GDK_SCALE",
                                    "QT_SCALE_FACTOR", "POUDRELLE_SCALE"};
    if (c.override) env.push_back(std::string("POUDRELLE_SCALE=") + c.override);
    driver::Process program;
    ASSERT_TRUE(program.Start({editor}, driver::environment_with(env)));
    // The main window is 580 × 450 in its own units, the palette 131 × 58.
    int w = 0, h = 0, pw = 0, ph = 0;
    EXPECT_TRUE(wait_for([&] {
        size_of(d, "Poudrelle", &w, &h);
        size_of(d, "Tools", &pw, &ph);
        return w > 0 && pw > 0;
    })) << "the windows did not come up";
    EXPECT_EQ(w, 581 * c.scale);
    EXPECT_EQ(h, 451 * c.scale);
    EXPECT_EQ(pw, 132 * c.scale);
    EXPECT_EQ(ph, 59 * c.scale);
    // The select tool's cursor, shown while the button is held on the plane.
    Window main = 0;
    {
        Window root = DefaultRootWindow(d), parent, *children = nullptr;
        unsigned count = 0;
        XQueryTree(d, root, &root, &parent, &children, &count);
        for (unsigned i = 0; i < count; ++i) {
            char* name = nullptr;
            if (XFetchName(d, children[i], &name) && name && std::string(name) == "Poudrelle")
                main = children[i];
            if (name) XFree(name);
        }
        if (children) XFree(children);
    }
    ASSERT_NE(main, 0u);
    const std::string xdotool = "DISPLAY=" + x.Name() + " xdotool ";
    ASSERT_TRUE(driver::run(xdotool + "mousemove --window " + std::to_string(main) + " " +
                            std::to_string(400 * c.scale) + " " + std::to_string(300 * c.scale) +
                            " mousedown 1"));
    int side = 0;
    EXPECT_TRUE(wait_for([&] {
        XFixesCursorImage* image = XFixesGetCursorImage(d);
        side = image ? image->width : 0;
        if (image) XFree(image);
        return side == 16 * c.scale;
    })) << "the cursor is "
        << side << " pixels wide";
    driver::run(xdotool + "mouseup 1");
    if (c.scale == 2) {
        const char* dir = getenv("POUDRELLE_ARTIFACTS");
        std::string artifacts = dir ? dir : "artifacts/hidpi";
        driver::run("mkdir -p " + driver::quoted(artifacts));
        std::string path = artifacts + "/editor-192dpi.png";
        EXPECT_TRUE(
            driver::run("import -display " + x.Name() + " -window root " + driver::quoted(path)));
        printf("screenshot: %s\n", path.c_str());
    }
    program.Kill();
    XCloseDisplay(d);
}

INSTANTIATE_TEST_SUITE_P(Dpi, HiDpi,
                         ::testing::Values(Case{"96", nullptr, 1}, Case{"192", nullptr, 2},
                                           Case{"192", "1", 1}),
                         [](const ::testing::TestParamInfo<Case>& info) {
                             return std::string("dpi") + info.param.dpi +
                                    (info.param.override ? "_scale1" : "");
                         });
