// The editor as a user meets it, on an X server of the test's own with the real display and
// sound backends: only the mouse and the keyboard drive it, from the splash to Ctrl+Q. The
// user opens a sample, draws a line grain, stamps one, sprays, turns a grain's volume down,
// renders, plays the render, saves the pattern and the render; the command-line renderer
// then makes the same samples from the same files, and the sound card (SDL's disk driver)
// has played the render in a loop. A 24-bit sample is refused with an alert and changes
// nothing. Each step saves a screenshot; a failure names its step and its screenshot.
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>
#include <sndfile.h>
#include <sys/stat.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <memory>
#include <set>
#include <sstream>
#include <utility>

#include "editor_driver.h"
#include "x_screen.h"

using driver::coloured;
using driver::Picture;
using driver::wait_for;

namespace {

// Where the windows stand and what lies in them, on a 1280 × 1024 screen.
constexpr int kScreenW = 1280, kScreenH = 1024;
struct Frame {
    int x, y, width, height;
};
constexpr Frame kSplash{371, 332, 537, 359}; // centred
constexpr Frame kMain{170, 100, 581, 451};
constexpr Frame kPalette{20, 100, 132, 59};
constexpr Frame kProperties{20, 200, 132, 361};
// Inside the main window.
constexpr Frame kStatusBar{0, 437, 116, 13};
constexpr Frame kSourceView{0, 111, 116, 325};
constexpr Frame kDestinationView{117, 21, 449, 89};
constexpr int kPatternX = 117, kPatternY = 111, kPlaneW = 449, kPlaneH = 325;
// The palette's buttons, top left corners, tool by tool.
constexpr int kButtonX[9] = {4, 32, 56, 80, 104, 4, 28, 56, 80};
constexpr int kButtonY[9] = {4, 4, 4, 4, 4, 32, 32, 32, 32};
constexpr uint32_t kPressedEdge = 0x404040;
// The Properties window's volume slider, in the window: its frame's left and top, and the
// thumb's centre at both ends of the bar.
constexpr int kVolumeLeft = 10, kVolumeTop = 170, kThumbAtMin = 6, kThumbAtMax = 104;
constexpr uint32_t kWarningYellow = 0xffcb00;
// Somewhere no window of the editor covers, so that no hover changes what we read.
constexpr int kParkX = 1200, kParkY = 1000;

constexpr int kRate = 44100;

std::string slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

off_t file_size(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0 ? st.st_size : -1;
}

struct Sound {
    SF_INFO info{};
    std::vector<short> samples; // interleaved
};

bool read_sound(const std::string& path, Sound* sound) {
    SNDFILE* file = sf_open(path.c_str(), SFM_READ, &sound->info);
    if (!file) return false;
    sound->samples.resize(size_t(sound->info.frames * sound->info.channels));
    sf_count_t got = sf_readf_short(file, sound->samples.data(), sound->info.frames);
    sf_close(file);
    return got == sound->info.frames;
}

// A grain as a pattern file holds it (a signature, then one 40-byte record per grain).
struct Grain {
    float destStart, srcStart, destEnd, srcEnd, volume, pan;
    bool windowed;
};

std::vector<Grain> read_pattern(const std::string& path, bool* signed_) {
    static const char kSignature[] = "PulverinthicorePattern"; // with its NUL: 23 bytes
    std::string bytes = slurp(path);
    *signed_ = bytes.compare(0, sizeof kSignature, kSignature, sizeof kSignature) == 0;
    std::vector<Grain> grains;
    for (size_t at = sizeof kSignature; at + 40 <= bytes.size(); at += 40) {
        float f[6];
        memcpy(f, bytes.data() + at, sizeof f); // little-endian, as this machine
        grains.push_back({f[0], f[1], f[2], f[3], f[4], f[5], bytes[at + 32] != 0});
    }
    return grains;
}

// The place of the WAV entry in the "Save rendered sample" submenu: the editor lists the
// WAV and AIFF formats in the order the codec library gives its formats.
int wav_menu_index() {
    int count = 0, index = 0;
    sf_command(nullptr, SFC_GET_FORMAT_MAJOR_COUNT, &count, sizeof count);
    for (int i = 0; i < count; ++i) {
        SF_FORMAT_INFO info{};
        info.format = i;
        if (sf_command(nullptr, SFC_GET_FORMAT_MAJOR, &info, sizeof info) != 0) continue;
        int major = info.format & SF_FORMAT_TYPEMASK;
        if (major == SF_FORMAT_WAV) return index;
        if (major == SF_FORMAT_AIFF) index++;
    }
    return index;
}

// Whether what the sound card played holds the whole of sound, from its first frame, and
// then its beginning again: a loop of exactly that sound. The card played silence before
// playback began, so the sound is found by its first frame that is not silent.
bool played_in_a_loop(const std::vector<float>& played, const std::vector<short>& sound) {
    size_t frames = sound.size() / 2, playedFrames = played.size() / 2, again = frames / 10;
    auto same = [&](size_t p, size_t s) {
        return played[2 * p] == float(sound[2 * s]) / 32768.0f &&
               played[2 * p + 1] == float(sound[2 * s + 1]) / 32768.0f;
    };
    size_t first = 0;
    while (first < frames && sound[2 * first] == 0 && sound[2 * first + 1] == 0)
        first++;
    if (first == frames) return false; // nothing to recognise
    for (size_t p = first; p + frames - first + again <= playedFrames; ++p) {
        if (!same(p, first)) continue;
        size_t start = p - first, k = 0;
        while (k < frames && same(start + k, k))
            k++;
        if (k < frames) continue;
        while (k < frames + again && same(start + k, k - frames))
            k++;
        if (k == frames + again) return true;
    }
    return false;
}

std::vector<float> read_floats(const std::string& path) {
    std::string bytes = slurp(path);
    std::vector<float> values(bytes.size() / sizeof(float) / 2 * 2);
    memcpy(values.data(), bytes.data(), values.size() * sizeof(float));
    return values;
}

class UserStory : public ::testing::Test {
protected:
    void SetUp() override {
        if (!driver::run("command -v Xvfb xdotool sox import >/dev/null 2>&1"))
            GTEST_SKIP() << "Xvfb, xdotool, sox or imagemagick is missing";
        editor = Env("POUDRELLE_EDITOR");
        renderer = Env("POUDRELLE_RENDER");
        ASSERT_FALSE(editor.empty() || renderer.empty()) << "the programs are not named";
        artifacts = Env("POUDRELLE_ARTIFACTS");
        if (artifacts.empty()) artifacts = "artifacts/user-story";
        // Screenshots of an earlier run would pass for this one's.
        ASSERT_TRUE(driver::run("mkdir -p " + driver::quoted(artifacts) + " && rm -f " +
                                driver::quoted(artifacts) + "/*.png " + driver::quoted(artifacts) +
                                "/editor.log"));

        char folder[] = "/tmp/poudrelle-story-XXXXXX";
        ASSERT_NE(mkdtemp(folder), nullptr);
        work = folder;
        // The file panels open in the home folder, where the user saves; the samples lie
        // elsewhere and are opened by their paths.
        home = work + "/home";
        samples = work + "/samples";
        ASSERT_EQ(mkdir(home.c_str(), 0700), 0);
        ASSERT_EQ(mkdir(samples.c_str(), 0700), 0);
        // A sweep, so that every part of the source differs from the others.
        ASSERT_TRUE(driver::run("sox -n -r 44100 -b 16 -c 1 " + samples +
                                "/tone.wav synth 2 sine 200-2000 vol 0.8"));
        ASSERT_TRUE(
            driver::run("sox -n -r 44100 -b 24 -c 1 " + samples + "/bad24.wav synth 0.5 sine 330"));

        ASSERT_TRUE(x.Start(kScreenW, kScreenH)) << "no private X server";
        setenv("DISPLAY", x.Name().c_str(), 1); // for xdotool and Xlib
        screen = std::make_unique<XScreen>();
        reader = std::make_unique<driver::ScreenReader>(x.Name());
        ASSERT_TRUE(screen->IsOpen() && reader->IsOpen());
        ASSERT_EQ(screen->Width(), kScreenW);

        started = std::chrono::steady_clock::now();
        ASSERT_TRUE(program.Start({editor},
                                  driver::environment_with({
                                      "DISPLAY=" + x.Name(),
                                      "HOME=" + home,
                                      "XDG_CACHE_HOME=" + work + "/cache",
                                      "SDL_AUDIODRIVER=disk",
                                      "SDL_DISKAUDIOFILE=" + work + "/played.raw",
                                  }),
                                  work + "/editor.log"));
    }

    void TearDown() override {
        program.Kill();
        if (!work.empty())
            driver::run("cp " + driver::quoted(work + "/editor.log") + " " +
                        driver::quoted(artifacts) + "/ 2>/dev/null");
        if (!work.empty() && !HasFailure())
            driver::run("rm -rf " + driver::quoted(work));
        else if (!work.empty())
            printf("files of the story kept in %s\n", work.c_str());
    }

    static std::string Env(const char* name) {
        const char* value = getenv(name);
        return value ? value : "";
    }

    std::string Log() { return "\n--- editor log ---\n" + slurp(work + "/editor.log"); }

    std::string ShotPath(const std::string& name) const { return artifacts + "/" + name + ".png"; }
    void Shot(const std::string& name) {
        driver::run("import -display " + x.Name() + " -window root " +
                    driver::quoted(ShotPath(name)) + " 2>/dev/null");
    }

    // Runs one step of the story, then saves the screen under the step's name. False when
    // it failed; the story stops there, since every step builds on the ones before.
    bool Step(const std::string& name, const std::function<void()>& body) {
        char numbered[64];
        snprintf(numbered, sizeof numbered, "%02d-%s", ++steps, name.c_str());
        ::testing::TestPartResultArray results;
        {
            ::testing::ScopedFakeTestPartResultReporter intercept(
                ::testing::ScopedFakeTestPartResultReporter::INTERCEPT_ONLY_CURRENT_THREAD,
                &results);
            SCOPED_TRACE("step " + std::string(numbered) + ", screenshot " + ShotPath(numbered));
            body();
        }
        Shot(numbered);
        Report(results);
        return results.size() == 0;
    }

    // The step's failures, reported as the step's own.
    void Report(const ::testing::TestPartResultArray& results) {
        if (results.size() == 0) return;
        for (int i = 0; i < results.size(); ++i) {
            const ::testing::TestPartResult& r = results.GetTestPartResult(i);
            if (r.skipped()) GTEST_SKIP() << r.message();
            ADD_FAILURE_AT(r.file_name() ? r.file_name() : __FILE__, r.line_number())
                << r.message();
        }
    }

    // --- what the user does
    void Xdo(const std::string& args) { ASSERT_TRUE(driver::run("xdotool " + args)) << args; }
    void Key(const std::string& keys) { Xdo("key --delay 60 " + keys); }
    void Type(const std::string& text) { Xdo("type --delay 40 " + driver::quoted(text)); }
    void Click(int x, int y) { Xdo(Move(x, y) + " sleep 0.05 click 1"); }
    void Park() { Xdo(Move(kParkX, kParkY)); }
    static std::string Move(int x, int y) {
        return "mousemove " + std::to_string(x) + " " + std::to_string(y);
    }
    // Press, move in steps (each held a moment, so the tracking loops see them), release.
    void Drag(const std::vector<std::pair<int, int>>& path, const char* hold = "0.04") {
        std::string args = Move(path[0].first, path[0].second) + " sleep 0.05 mousedown 1";
        for (size_t i = 1; i < path.size(); ++i)
            args += std::string(" sleep ") + hold + " " + Move(path[i].first, path[i].second);
        Xdo(args + " sleep 0.05 mouseup 1");
    }

    // --- what the user sees
    bool Shown(const std::string& title) {
        XScreen::Shown w;
        return screen->Find(title, &w);
    }
    // The menus that are open.
    std::vector<XScreen::Shown> Menus() {
        std::vector<XScreen::Shown> found;
        for (const XScreen::Shown& w : screen->Windows())
            if (w.title == "menu") found.push_back(w);
        return found;
    }
    // Windows that are none of the editor's own: its alerts.
    // The main window's title names the pattern's file and marks unsaved work:
    // "Poudrelle", "• Poudrelle", "take.pattern — Poudrelle".
    static bool IsMainTitle(const std::string& title) {
        const std::string tail = " Poudrelle";
        return title == "Poudrelle" ||
               (title.size() > tail.size() &&
                title.compare(title.size() - tail.size(), tail.size(), tail) == 0);
    }
    std::vector<XScreen::Shown> Alerts() {
        static const std::set<std::string> known = {
            "Tools",       "Properties",   "menu",        "About Poudrelle...",
            "Open sample", "Open pattern", "Save sample", "Save pattern"};
        std::vector<XScreen::Shown> found;
        for (const XScreen::Shown& w : screen->Windows())
            if (!known.count(w.title) && !(IsMainTitle(w.title) && w.width == kMain.width))
                found.push_back(w);
        return found;
    }
    void ExpectFrame(const std::string& title, const Frame& f) {
        XScreen::Shown w{};
        ASSERT_TRUE(screen->Find(title, &w)) << title << " is not shown";
        EXPECT_EQ(w.x, f.x) << title;
        EXPECT_EQ(w.y, f.y) << title;
        EXPECT_EQ(w.width, f.width) << title;
        EXPECT_EQ(w.height, f.height) << title;
    }
    Picture InMain(const Frame& f) {
        return reader->Grab(kMain.x + f.x, kMain.y + f.y, f.width, f.height);
    }
    // Coloured pixels but the band that marks the selected grain's stretch (255, 140, 0).
    static int Waveform(const Picture& p) {
        return p.Count([](uint32_t c) { return coloured(c) && (c & 0xffffff) != 0xff8c00; });
    }
    bool Ready() { return InMain(kStatusBar) == ready; }
    // After a render: "Ready", or what clipped ("Rendered: ..."), whose first letters are
    // those of "Ready" (and not those of "Granular synthesis...").
    bool RenderEnded() {
        Picture now = InMain(kStatusBar);
        for (int y = 0; y < now.height; ++y)
            for (int x = 0; x < 14; ++x)
                if (now.At(x, y) != ready.At(x, y)) return false;
        return true;
    }
    // The screen point of a point of the pattern plane (no zoom).
    static std::pair<int, int> Plane(double x, double y) {
        return {kMain.x + kPatternX + int(std::lround(x * kPlaneW)),
                kMain.y + kPatternY + int(std::lround(y * kPlaneH))};
    }
    // A point inside the square that marks the selected grain's end at plane point (x, y),
    // off the grain's own line (the story's grains fall to the right).
    uint32_t EndMark(double x, double y) {
        auto [px, py] = Plane(x, y);
        return screen->Pixel(px + 3, py - 3);
    }
    bool ToolPressed(int tool) {
        return screen->Pixel(kPalette.x + kButtonX[tool] + 12, kPalette.y + kButtonY[tool]) ==
               kPressedEdge;
    }
    void ChooseWithPalette(int tool) {
        Click(kPalette.x + kButtonX[tool] + 12, kPalette.y + kButtonY[tool] + 12);
        EXPECT_TRUE(wait_for([&] { return ToolPressed(tool); }))
            << "the palette does not show tool " << tool << " chosen";
        Park();
    }
    void ChooseWithKey(int tool) {
        Key(std::to_string(tool + 1));
        EXPECT_TRUE(wait_for([&] { return ToolPressed(tool); }))
            << "key " << tool + 1 << " did not choose tool " << tool;
    }

    driver::PrivateX x;
    std::unique_ptr<XScreen> screen;
    std::unique_ptr<driver::ScreenReader> reader;
    driver::Process program;
    std::chrono::steady_clock::time_point started;
    std::string editor, renderer, artifacts, work, home, samples;
    int steps = 0;
    Picture ready; // the status bar reading "Ready"
};

} // namespace

TEST_F(UserStory, FromTheSplashToQuitThroughMouseAndKeys) {
    const std::string patternFile = home + "/story.pattern", wavFile = home + "/render.wav",
                      played = work + "/played.raw";
    Picture flatSource;

    const std::vector<std::pair<std::string, std::function<void()>>> story = {
        {"splash",
         [&] {
             ASSERT_TRUE(wait_for([&] { return Shown("About Poudrelle..."); }))
                 << "no splash" << Log();
             ExpectFrame("About Poudrelle...", kSplash);
             EXPECT_FALSE(Shown("Poudrelle")) << "the main window came with the splash";
         }},
        {"windows",
         [&] {
             ASSERT_TRUE(wait_for([&] {
                 return Shown("Poudrelle") && Shown("Tools") && Shown("Properties") &&
                        !Shown("About Poudrelle...");
             })) << "the three windows did not replace the splash"
                 << Log();
             // The start-up timer shows them two seconds after the program began, never
             // earlier (later only on a loaded machine).
             double after =
                 std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
             EXPECT_GE(after, 1.8) << "the windows came before their time";
             ExpectFrame("Poudrelle", kMain);
             ExpectFrame("Tools", kPalette);
             ExpectFrame("Properties", kProperties);
             Park();
             // The status bar reads "Ready" from the start: keep its look to know it later.
             ASSERT_TRUE(wait_for([&] {
                 Picture a = InMain(kStatusBar);
                 std::this_thread::sleep_for(std::chrono::milliseconds(150));
                 return a == InMain(kStatusBar) &&
                        a.Count([](uint32_t p) { return (p & 0xff) < 0x60; }) > 10;
             })) << "no text in the status bar";
             ready = InMain(kStatusBar);
             flatSource = InMain(kSourceView);
             EXPECT_LT(Waveform(flatSource), 20) << "the silent source is not flat";
             EXPECT_TRUE(ToolPressed(0)) << "the select tool is not the first one chosen";
         }},
        {"open-sample",
         [&] {
             Key("ctrl+r");
             ASSERT_TRUE(wait_for([&] { return Shown("Open sample"); })) << "no open panel";
             // Typing a path into the list begins a location field; Enter opens the file.
             Type(samples + "/tone.wav");
             Key("Return");
             ASSERT_TRUE(wait_for([&] { return !Shown("Open sample"); })) << "the panel stayed";
             EXPECT_TRUE(wait_for([&] { return Waveform(InMain(kSourceView)) > 500; }))
                 << "the source wave view does not show the sample";
             EXPECT_TRUE(wait_for([&] { return Ready(); }))
                 << "the status bar does not end at Ready";
         }},
        {"line-grain",
         [&] {
             ChooseWithPalette(2);
             std::vector<std::pair<int, int>> path;
             for (int i = 0; i <= 10; ++i)
                 path.push_back(Plane(0.1 + 0.05 * i, 0.2 + 0.05 * i));
             Drag(path);
             EXPECT_TRUE(wait_for([&] {
                 return coloured(EndMark(0.1, 0.2)) && coloured(EndMark(0.6, 0.7));
             })) << "no selected grain from (0.1, 0.2) to (0.6, 0.7)";
         }},
        {"stamp",
         [&] {
             ChooseWithKey(1);
             auto [px, py] = Plane(0.3, 0.1);
             Click(px, py);
             // The model grain is half the plane long, at a slope of 1.
             EXPECT_TRUE(wait_for([&] {
                 return coloured(EndMark(0.3, 0.1)) && coloured(EndMark(0.8, 0.6)) &&
                        !coloured(EndMark(0.1, 0.2));
             })) << "no stamped grain from (0.3, 0.1) to (0.8, 0.6) as the only selection";
         }},
        {"spray",
         [&] {
             ChooseWithKey(3);
             auto [left, top] = Plane(0.12, 0.76);
             auto [right, bottom] = Plane(0.36, 0.92);
             auto area = [&, left = left, top = top, right = right, bottom = bottom] {
                 return reader->Grab(left, top, right - left, bottom - top).Count(coloured);
             };
             int before = area();
             std::vector<std::pair<int, int>> path;
             for (int i = 0; i <= 12; ++i)
                 path.push_back(Plane(0.15 + 0.015 * i, 0.8));
             // Held longer at each step: the spray adds one grain a pass, and a loaded
             // machine (the sanitizer builds) makes few passes in a short stroke.
             Drag(path, "0.12");
             EXPECT_TRUE(wait_for([&] { return area() > before + 40; }))
                 << "the spray left no grains along its stroke";
             EXPECT_FALSE(coloured(EndMark(0.3, 0.1))) << "a grain stayed selected";
         }},
        {"volume",
         [&] {
             ChooseWithKey(0);
             auto [px, py] = Plane(0.55, 0.35);
             Click(px, py);
             ASSERT_TRUE(wait_for([&] { return coloured(EndMark(0.3, 0.1)); }))
                 << "a click on the stamped grain did not select it";
             uint32_t loud = EndMark(0.3, 0.1);
             // The bar's row: the first coloured pixel below the slider's label.
             int barX = kProperties.x + kVolumeLeft + 30, barTop = -1;
             for (int y = kProperties.y + kVolumeTop; y < kProperties.y + kVolumeTop + 40; ++y)
                 if (coloured(screen->Pixel(barX, y))) {
                     barTop = y;
                     break;
                 }
             ASSERT_GE(barTop, 0) << "no volume bar";
             int thumbY = barTop + 3, from = kProperties.x + kVolumeLeft + kThumbAtMax,
                 to = kProperties.x + kVolumeLeft + (kThumbAtMin + kThumbAtMax) / 2;
             std::vector<std::pair<int, int>> path;
             for (int i = 0; i <= 6; ++i)
                 path.push_back({from + (to - from) * i / 6, thumbY});
             // Half the volume: the grain is drawn paler, still in its colour. A press
             // lost on a machine that is very busy is tried again, as a user would.
             auto paler = [&] {
                 uint32_t now = EndMark(0.3, 0.1);
                 return now != loud && (now & 0xff00) > (loud & 0xff00);
             };
             int tries = 0;
             do {
                 Drag(path);
                 Park();
             } while (++tries < 3 && !wait_for(paler, 8));
             EXPECT_TRUE(wait_for(paler, 1)) << "the grain's colour did not follow the volume";
             if (tries > 1) printf("the volume slider moved at drag %d\n", tries);
         }},
        {"render",
         [&] {
             EXPECT_LT(Waveform(InMain(kDestinationView)), 20) << "the destination is not silent";
             Key("ctrl+g");
             EXPECT_TRUE(wait_for([&] { return Waveform(InMain(kDestinationView)) > 500; }))
                 << "the destination wave view shows no render";
             EXPECT_TRUE(wait_for([&] { return RenderEnded(); }))
                 << "the status bar says neither Ready nor what clipped";
         }},
        {"play",
         [&] {
             ChooseWithPalette(7);
             Click(kMain.x + kDestinationView.x + kDestinationView.width / 2,
                   kMain.y + kDestinationView.y + kDestinationView.height / 2);
             Park();
             EXPECT_TRUE(wait_for([&] {
                 std::vector<float> v = read_floats(played);
                 return std::any_of(v.begin(), v.end(), [](float f) { return f != 0; });
             })) << "the sound card played nothing";
         }},
        {"save-pattern",
         [&] {
             Key("ctrl+s");
             ASSERT_TRUE(wait_for([&] { return Shown("Save pattern"); })) << "no save panel";
             Type("story.pattern");
             Key("Return");
             EXPECT_TRUE(wait_for([&] {
                 off_t size = file_size(patternFile);
                 return !Shown("Save pattern") && size > 23 && (size - 23) % 40 == 0;
             })) << "no pattern saved";
             // The grains are what the mouse drew: the line, the stamp with its volume
             // turned down to about 0.55, then the sprayed grains along their stroke.
             bool signed_ = false;
             std::vector<Grain> grains = read_pattern(patternFile, &signed_);
             EXPECT_TRUE(signed_) << "no pattern signature";
             ASSERT_GE(grains.size(), 4u) << "not a line, a stamp and a spray stroke";
             auto near = [](float value, double wanted, double by = 0.01) {
                 return std::fabs(value - wanted) <= by;
             };
             const Grain& line = grains[0];
             EXPECT_TRUE(near(line.destStart, 0.1) && near(line.srcStart, 0.2) &&
                         near(line.destEnd, 0.6) && near(line.srcEnd, 0.7) && line.volume == 1 &&
                         !line.windowed)
                 << "the line grain runs from (" << line.destStart << ", " << line.srcStart
                 << ") to (" << line.destEnd << ", " << line.srcEnd << ")";
             const Grain& stamp = grains[1];
             EXPECT_TRUE(near(stamp.destStart, 0.3) && near(stamp.srcStart, 0.1) &&
                         near(stamp.destEnd, 0.8) && near(stamp.srcEnd, 0.6) && !stamp.windowed)
                 << "the stamped grain runs from (" << stamp.destStart << ", " << stamp.srcStart
                 << ") to (" << stamp.destEnd << ", " << stamp.srcEnd << ")";
             EXPECT_TRUE(near(stamp.volume, 0.55, 0.03)) << "stamp volume " << stamp.volume;
             for (size_t i = 2; i < grains.size(); ++i)
                 EXPECT_TRUE(grains[i].windowed && near(grains[i].srcStart, 0.8) &&
                             grains[i].destStart > 0.14 && grains[i].destStart < 0.34)
                     << "grain " << i << " is not a sprayed grain of the stroke";
         }},
        {"save-wav",
         [&] {
             // The menus by the keyboard: F10 opens the first, Right the next. The Samples
             // menu is the one whose second item opens a submenu (Open recent), the export
             // formats the item after it; on an item without one, Right goes on to the next
             // menu.
             Park();
             auto walk = [&] {
                 Key("F10");
                 if (!wait_for([&] { return Menus().size() == 1; }, 10)) return false;
                 for (int menu = 0; menu < 8 && Menus().size() == 1; ++menu) {
                     int left = Menus()[0].x;
                     Key("Down Right");
                     wait_for([&] {
                         std::vector<XScreen::Shown> open = Menus();
                         return open.size() != 1 || open[0].x != left;
                     });
                 }
                 if (Menus().size() != 2) return false;
                 // That second item is "Open recent"; the formats are the next item's.
                 auto submenuTop = [&] {
                     std::vector<XScreen::Shown> open = Menus();
                     if (open.size() != 2) return -1;
                     return open[0].x > open[1].x ? open[0].y : open[1].y;
                 };
                 const int recentTop = submenuTop();
                 Key("Left Down Right");
                 if (!wait_for([&] { return submenuTop() > recentTop; }, 10)) return false;
                 for (int i = 0; i < wav_menu_index(); ++i)
                     Key("Down");
                 Key("Return");
                 return wait_for([&] { return Shown("Save sample"); }, 10);
             };
             // Menus that close by themselves, or stop following the keys, on a very busy
             // machine are walked again.
             int tries = 0;
             while (++tries <= 3 && !walk()) {
                 printf("walk %d through the menus did not reach the formats (%zu menus open)\n",
                        tries, Menus().size());
                 Shot("save-wav-menus-walk-" + std::to_string(tries));
                 for (int i = 0; i < 5 && !Menus().empty(); ++i) {
                     Key("Escape");
                     wait_for([&] { return Menus().empty(); }, 1);
                 }
             }
             ASSERT_TRUE(Shown("Save sample")) << "no save panel from the formats' submenu";
             EXPECT_TRUE(wait_for([&] { return Menus().empty(); })) << "a menu stayed open";
             Type("render.wav");
             Key("Return");
             ASSERT_TRUE(wait_for([&] { return !Shown("Save sample") && file_size(wavFile) > 44; }))
                 << "no sample saved";
             Sound saved;
             ASSERT_TRUE(read_sound(wavFile, &saved)) << sf_strerror(nullptr);
             EXPECT_EQ(saved.info.format & SF_FORMAT_TYPEMASK, SF_FORMAT_WAV);
             EXPECT_EQ(saved.info.format & SF_FORMAT_SUBMASK, SF_FORMAT_PCM_16);
             EXPECT_EQ(saved.info.channels, 2);
             EXPECT_EQ(saved.info.samplerate, kRate);
             EXPECT_EQ(saved.info.frames, kRate) << "not the one second of the destination";
         }},
        {"same-as-command-line",
         [&] {
             std::string out = work + "/cli.wav";
             ASSERT_TRUE(driver::run(driver::quoted(renderer) + " --quiet --length 1 " + samples +
                                     "/tone.wav " + patternFile + " " + out));
             Sound editorSound, cliSound;
             ASSERT_TRUE(read_sound(wavFile, &editorSound));
             ASSERT_TRUE(read_sound(out, &cliSound));
             EXPECT_EQ(cliSound.info.channels, editorSound.info.channels);
             EXPECT_EQ(cliSound.info.frames, editorSound.info.frames);
             EXPECT_TRUE(cliSound.samples == editorSound.samples)
                 << "the command line renders other samples than the editor";
             int loud = int(std::count_if(editorSound.samples.begin(), editorSound.samples.end(),
                                          [](short s) { return std::abs(s) > 1000; }));
             EXPECT_GT(loud, 1000) << "the render is all but silent";
         }},
        {"played-in-a-loop",
         [&] {
             Sound saved;
             ASSERT_TRUE(read_sound(wavFile, &saved));
             EXPECT_TRUE(
                 wait_for([&] { return played_in_a_loop(read_floats(played), saved.samples); }, 30))
                 << "the sound card did not play the render from its start and again";
             ChooseWithPalette(8); // stop
         }},
        {"bad-sample",
         [&] {
             Picture source = InMain(kSourceView);
             Key("ctrl+r");
             ASSERT_TRUE(wait_for([&] { return Shown("Open sample"); })) << "no open panel";
             Type(samples + "/bad24.wav");
             Key("Return");
             std::vector<XScreen::Shown> alerts;
             ASSERT_TRUE(wait_for([&] {
                 alerts = Alerts();
                 return alerts.size() == 1;
             })) << "no alert for a 24-bit sample";
             EXPECT_TRUE(wait_for([&] {
                 return screen->Pixel(alerts[0].x + 18, alerts[0].y + 36) == kWarningYellow;
             })) << "the alert does not look like a warning";
             Shot("bad-sample-alert");
             Key("Return");
             ASSERT_TRUE(wait_for([&] { return Alerts().empty(); })) << "Enter left the alert";
             EXPECT_TRUE(wait_for([&] { return Ready(); }))
                 << "the status bar does not end at Ready";
             EXPECT_TRUE(InMain(kSourceView) == source) << "the refused sample changed the source";
         }},
        {"quit",
         [&] {
             Key("ctrl+q");
             int status = program.ExitStatus(30);
             ASSERT_NE(status, -1) << "Ctrl+Q did not end the program" << Log();
             EXPECT_EQ(status, 0) << Log();
             EXPECT_TRUE(wait_for([&] { return program.GroupGone(); }, 5))
                 << "the program left a process behind";
             EXPECT_TRUE(wait_for([&] { return screen->Windows().empty(); }, 5))
                 << "a window outlived the program";
             std::string log = slurp(work + "/editor.log");
             for (const char* report : {"Sanitizer", "runtime error", "SUMMARY:"})
                 EXPECT_EQ(log.find(report), std::string::npos) << Log();
         }},
    };
    for (const auto& [name, body] : story)
        if (!Step(name, body)) break;
}
