// The cases every display must pass, on the headless display.
#include "backends/headless/HeadlessDisplay.h"
#include "tests/support/DisplayCases.h"

namespace {

class HeadlessProbe : public DisplayProbe {
public:
    HeadlessProbe() : fDisplay(BPrivate::UseHeadlessDisplay()) {}
    // Walks from the front-most window back, so where windows overlap the one on top gives the
    // pixel. A window whose left edge is at 100 is asked for x 15 when the screen x is 115. Where
    // no window lies, the result is false and the colour is left untouched.
    bool ScreenPixel(int x, int y, rgb_color* colour) override {
        std::vector<std::string> titles = fDisplay->ShownTitles(); // front-most last
        for (auto it = titles.rbegin(); it != titles.rend(); ++it) {
            BWindow* w = fDisplay->ShownWindow(it->c_str());
            // A title that no longer finds a window gives the default BRect, which is invalid and
            // so is skipped below.
            BRect frame = w ? fDisplay->FrameOf(w) : BRect();
            if (!frame.IsValid() || !frame.Contains(BPoint(float(x), float(y)))) continue;
            *colour = fDisplay->PixelAt(w, x - int(frame.left), y - int(frame.top));
            return true;
        }
        return false;
    }
    void Drop(BWindow* window, BPoint where, const std::vector<std::string>& paths) override {
        fDisplay->DropFiles(window, where, paths);
    }
    void PointTo(BWindow* window, BPoint where) override { fDisplay->Move(window, where); }
    bool CursorShown(BWindow* window, int* hotX, int* hotY, std::vector<uint32>* pixels) override {
        fDisplay->WaitIdle();
        BPrivate::CursorImage cursor;
        if (!fDisplay->CursorOf(window, &cursor)) return false;
        *hotX = cursor.hotX;
        *hotY = cursor.hotY;
        pixels->clear();
        // The 256 pixels are packed as 0xAARRGGBB: bytes 10, 20, 30, FF in hex become 0xFF302010.
        // Widening to uint32 before the shift keeps an alpha of 128 or more out of the sign bit of
        // int.
        for (int i = 0; i < 256; ++i) {
            const uint8* p = cursor.pixels + i * 4; // B, G, R, A
            pixels->push_back(uint32(p[3]) << 24 | uint32(p[2]) << 16 | uint32(p[1]) << 8 | p[0]);
        }
        return true;
    }

private:
    BPrivate::HeadlessDisplay* fDisplay;
};

std::unique_ptr<DisplayProbe> headless() {
    return std::make_unique<HeadlessProbe>();
}

} // namespace

DISPLAY_CASES(HeadlessDisplayCases, headless)
