// The X clipboard of the SDL display, on a private Xvfb: two connections standing for two
// editors, xclip standing for any other program, and a hand-made owner that hangs or goes
// away in the middle of a transfer.
#include <gtest/gtest.h>

#include <atomic>
#include <random>
#include <thread>

#include "backends/sdl/XSelections.h"
// Xlib last: its macros (None, Status) clash with names above.
#include "editor_driver.h"
#include <X11/Xatom.h>

using BPrivate::ClipboardItems;
using BPrivate::XSelections;

namespace {

const char kPattern[] = "application/x-poudrelle-pattern";

class XSelectionsTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        if (!driver::run("command -v Xvfb xclip >/dev/null 2>&1")) return;
        server = new driver::PrivateX;
        if (server->Start(320, 240)) setenv("DISPLAY", server->Name().c_str(), 1);
    }
    static void TearDownTestSuite() {
        delete server;
        server = nullptr;
    }
    void SetUp() override {
        if (!server || server->Name().empty()) GTEST_SKIP() << "Xvfb or xclip is missing";
        a = XSelections::Open();
        b = XSelections::Open();
        ASSERT_TRUE(a && b);
    }

    // What xclip reads of the clipboard under target (its exit status in *ok).
    static std::string Xclip(const std::string& target, bool* ok = nullptr) {
        std::string out;
        FILE* p = popen(
            ("xclip -o -selection clipboard -t " + driver::quoted(target) + " 2>/dev/null").c_str(),
            "r");
        char buffer[65536];
        size_t n;
        while (p && (n = fread(buffer, 1, sizeof buffer, p)) > 0)
            out.append(buffer, n);
        int status = p ? pclose(p) : -1;
        if (ok) *ok = status == 0;
        return out;
    }

    static ClipboardItems Read(XSelections& from, status_t* status, uint64* serial,
                               std::vector<std::string> types = {kPattern, "text/plain"}) {
        ClipboardItems items;
        *status = from.Read(false, types, &items, serial);
        return items;
    }

    static driver::PrivateX* server;
    std::unique_ptr<XSelections> a, b;
};

driver::PrivateX* XSelectionsTest::server = nullptr;

// Bytes no text survives: every byte value, NULs included, far larger than one request.
std::string binary(size_t size) {
    std::mt19937 random(7);
    std::string bytes(size, '\0');
    for (char& c : bytes)
        c = char(random());
    return bytes;
}

TEST_F(XSelectionsTest, AnotherConnectionAndXclipGetTheBytesAndTheText) {
    const std::string text = "0.1\t0.2 h\xc3\xa9 \xe2\x9c\x93\n";
    for (size_t size : {size_t(40), size_t(3) << 20}) {
        SCOPED_TRACE(size);
        const std::string bytes = binary(size);
        a->Set(false, {{kPattern, bytes}, {"text/plain", text}}, 11);
        status_t status;
        uint64 serial = 99;
        // The owner answers itself without the server: its own items, its serial. (Its
        // read also waits for the offer, which is made on its thread.)
        ClipboardItems got = Read(*a, &status, &serial);
        EXPECT_EQ(serial, 11u);
        ASSERT_EQ(got.size(), 2u);
        EXPECT_TRUE(got[0].bytes == bytes);
        got = Read(*b, &status, &serial);
        ASSERT_EQ(status, B_OK);
        EXPECT_EQ(serial, 0u) << "another connection's offer is not ours";
        ASSERT_EQ(got.size(), 2u);
        EXPECT_EQ(got[0].type, kPattern);
        EXPECT_TRUE(got[0].bytes == bytes) << "the pattern bytes changed on the way";
        EXPECT_EQ(got[1].bytes, text);
        bool ok = false;
        EXPECT_TRUE(Xclip(kPattern, &ok) == bytes);
        EXPECT_TRUE(ok);
    }
    std::string targets = Xclip("TARGETS");
    for (const char* t : {"TARGETS", "TIMESTAMP", "UTF8_STRING", "text/plain;charset=utf-8",
                          "STRING", "TEXT", kPattern})
        EXPECT_NE(targets.find(t), std::string::npos) << t << " not among\n" << targets;
    struct {
        const char* target;
        std::string expected; // empty: refused
    } cases[] = {
        {"UTF8_STRING", text},
        {"text/plain;charset=utf-8", text},
        {"TEXT", text},
        {"STRING", "0.1\t0.2 h\xe9 ?\n"}, // Latin-1: what it lacks is a question mark
        {"MULTIPLE", ""},
        {"image/png", ""},
    };
    for (const auto& c : cases) {
        bool ok = false;
        std::string got = Xclip(c.target, &ok);
        EXPECT_EQ(ok, !c.expected.empty()) << c.target;
        EXPECT_EQ(got, c.expected) << c.target;
    }
}

TEST_F(XSelectionsTest, AnotherProgramsTextEndsOurOffer) {
    a->Set(false, {{kPattern, "grains"}, {"text/plain", "grains as text"}}, 5);
    // Latin-1 from a program that offers STRING alone reads back as UTF-8.
    ASSERT_TRUE(driver::run("printf 'caf\\351' | xclip -i -selection clipboard -t STRING"));
    status_t status;
    uint64 serial = 99;
    ClipboardItems got;
    ASSERT_TRUE(wait_for([&] {
        got = Read(*a, &status, &serial);
        return serial == 0;
    })) << "the offer still held";
    ASSERT_EQ(status, B_OK);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].type, "text/plain");
    EXPECT_EQ(got[0].bytes, "caf\xc3\xa9");
    // Taking it back makes the offer ours again, and xclip (which serves in the
    // background until then) ends.
    a->Set(false, {{"text/plain", "again"}}, 6);
    got = Read(*a, &status, &serial);
    EXPECT_EQ(serial, 6u);
    EXPECT_EQ(Xclip("UTF8_STRING"), "again");
}

// A hand-made owner of the clipboard that lists the pattern type, then answers it with the
// start of a transfer in parts and sends no part: it hangs, or destroys its window.
class BadOwner {
public:
    explicit BadOwner(bool vanish) : fVanish(vanish), fDisplay(XOpenDisplay(nullptr)) {
        fWindow = XCreateSimpleWindow(fDisplay, DefaultRootWindow(fDisplay), 0, 0, 1, 1, 0, 0, 0);
        XSetSelectionOwner(fDisplay, XInternAtom(fDisplay, "CLIPBOARD", False), fWindow,
                           CurrentTime);
        XSync(fDisplay, False);
        fThread = std::thread([this] { Serve(); });
    }
    ~BadOwner() {
        fStop = true;
        fThread.join();
        XCloseDisplay(fDisplay);
    }

private:
    void Serve() {
        const Atom targets = XInternAtom(fDisplay, "TARGETS", False);
        const Atom incr = XInternAtom(fDisplay, "INCR", False);
        const Atom pattern = XInternAtom(fDisplay, kPattern, False);
        while (!fStop) {
            if (!XPending(fDisplay)) {
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
                continue;
            }
            XEvent e;
            XNextEvent(fDisplay, &e);
            if (e.type != SelectionRequest || fWindow == 0) continue;
            XSelectionRequestEvent& r = e.xselectionrequest;
            XSelectionEvent answer{SelectionNotify, 0,        True,       fDisplay, r.requestor,
                                   r.selection,     r.target, r.property, r.time};
            if (r.target == targets) {
                long list[] = {long(targets), long(pattern)};
                XChangeProperty(fDisplay, r.requestor, r.property, XA_ATOM, 32, PropModeReplace,
                                reinterpret_cast<unsigned char*>(list), 2);
            } else {
                long size = 1 << 20;
                XChangeProperty(fDisplay, r.requestor, r.property, incr, 32, PropModeReplace,
                                reinterpret_cast<unsigned char*>(&size), 1);
            }
            XSendEvent(fDisplay, r.requestor, False, 0, reinterpret_cast<XEvent*>(&answer));
            if (r.target != targets && fVanish) {
                XDestroyWindow(fDisplay, fWindow);
                fWindow = 0;
            }
            XFlush(fDisplay);
        }
    }

    bool fVanish;
    ::Display* fDisplay;
    Window fWindow = 0;
    std::atomic<bool> fStop{false};
    std::thread fThread;
};

TEST_F(XSelectionsTest, AnOwnerThatHangsOrGoesIsGivenUpOn) {
    for (bool vanish : {false, true}) {
        SCOPED_TRACE(vanish ? "gone" : "hung");
        BadOwner owner(vanish);
        status_t status;
        uint64 serial = 99;
        auto started = std::chrono::steady_clock::now();
        ClipboardItems got = Read(*b, &status, &serial);
        auto waited = std::chrono::steady_clock::now() - started;
        EXPECT_EQ(status, vanish ? B_INTERRUPTED : B_TIMED_OUT);
        EXPECT_TRUE(got.empty());
        EXPECT_EQ(serial, 0u);
        EXPECT_LT(waited, std::chrono::seconds(10)) << "the read hung";
        // Our own offers still work after it.
        a->Set(false, {{"text/plain", "after"}}, 8);
        Read(*a, &status, &serial);
        got = Read(*b, &status, &serial, {"text/plain"});
        EXPECT_EQ(status, B_OK);
        ASSERT_EQ(got.size(), 1u);
        EXPECT_EQ(got[0].bytes, "after");
    }
}

// Offers and reads from several threads at once, with another connection and xclip
// reading meanwhile: a read may miss a form when a new offer comes in the middle of it,
// but never gives parts of two offers.
TEST_F(XSelectionsTest, OffersAndReadsFromManyThreads) {
    a->Set(false, {{kPattern, "1000p"}, {"text/plain", "1000"}}, 1000);
    status_t status;
    uint64 serial = 0;
    Read(*a, &status, &serial);
    std::vector<std::thread> threads;
    std::atomic<int> torn{0}, whole{0}, failed{0};
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&, t] {
            for (int i = 0; i < 15; ++i) {
                uint64 serial = uint64(t * 100 + i + 1);
                const std::string text = std::to_string(serial);
                if (t % 2 == 0)
                    a->Set(false, {{kPattern, text + "p"}, {"text/plain", text}}, serial);
                XSelections& reader = t % 2 == 0 ? *a : *b;
                status_t status;
                uint64 got = 0;
                ClipboardItems items = Read(reader, &status, &got);
                failed += status != B_OK;
                if (items.size() == 2) ++(items[0].bytes == items[1].bytes + "p" ? whole : torn);
            }
        });
    }
    for (int i = 0; i < 5; ++i)
        Xclip(kPattern);
    for (std::thread& t : threads)
        t.join();
    EXPECT_EQ(torn.load(), 0);
    EXPECT_EQ(failed.load(), 0);
    EXPECT_GT(whole.load(), 30);
}

} // namespace
