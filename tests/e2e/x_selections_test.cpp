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
#include "x_clipboard.h"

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
        EXPECT_TRUE(xclip_read(kPattern, &ok) == bytes);
        EXPECT_TRUE(ok);
    }
    std::string targets = xclip_read("TARGETS");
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
        std::string got = xclip_read(c.target, &ok);
        EXPECT_EQ(ok, !c.expected.empty()) << c.target;
        EXPECT_EQ(got, c.expected) << c.target;
    }
    // Broken UTF-8 as Latin-1: a '?' for each broken byte, the character after it kept.
    a->Set(false,
           {{"text/plain", "a\xc3"
                           "b\xc0\x80"
                           "c"}},
           12);
    status_t status;
    uint64 serial = 0;
    Read(*a, &status, &serial); // the offer is made
    EXPECT_EQ(xclip_read("STRING"), "a?b??c");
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
    EXPECT_EQ(xclip_read("UTF8_STRING"), "again");
}

TEST_F(XSelectionsTest, AnOwnerThatHangsOrGoesIsGivenUpOn) {
    for (bool vanish : {false, true}) {
        SCOPED_TRACE(vanish ? "gone" : "hung");
        XOwner owner({{kPattern, "grains"}}, vanish ? XOwner::kVanishes : XOwner::kHangs);
        ASSERT_TRUE(owner.Owns());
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
        xclip_read(kPattern);
    for (std::thread& t : threads)
        t.join();
    EXPECT_EQ(torn.load(), 0);
    EXPECT_EQ(failed.load(), 0);
    EXPECT_GT(whole.load(), 30);
}

} // namespace
