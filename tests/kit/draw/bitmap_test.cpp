// Bitmap storage: sizes from float bounds, row padding, bits copied or converted without
// ever writing past the end, the views it owns.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "interface/Bitmap.h"
#include "interface/View.h"

namespace {

struct SizeCase {
    BRect bounds;
    color_space space;
    int32 width, height, bytesPerRow; // width 0: refused
};

TEST(Bitmap, SizeFollowsTheRoundedBoundsAndRowsArePadded) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Each side is the rounded extent plus one: 153.6 gives 154 + 1 = 155. Rows are padded to a
    // multiple of 4 bytes, so 155 one-byte pixels take 156 and 5 take 8. The refused cases are an
    // empty width, a NaN, a size far too large and a colour space that is not supported.
    const SizeCase cases[] = {
        {BRect(0, 0, 819.2f, 614.4f), B_RGB32, 820, 615, 3280},
        {BRect(0, 0, 153.6f, 819.2f), B_CMAP8, 155, 820, 156},
        {BRect(0, 0, 15, 15), B_CMAP8, 16, 16, 16},
        {BRect(0, 0, 4, 6), B_CMAP8, 5, 7, 8},
        {BRect(10, 20, 14, 26), B_RGBA32, 5, 7, 20},
        {BRect(0, 0, 0, 0), B_RGB32, 1, 1, 4},
        {BRect(0, 0, -1, 5), B_RGB32, 0, 0, 0},
        {BRect(0, 0, nan, 5), B_RGB32, 0, 0, 0},
        {BRect(0, 0, 1e6f, 1e6f), B_RGB32, 0, 0, 0},
        {BRect(0, 0, 9, 9), B_RGB24, 0, 0, 0},
    };
    for (const SizeCase& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.bounds.right << " × " << c.bounds.bottom);
        BBitmap b(c.bounds, c.space);
        if (c.width == 0) {
            EXPECT_FALSE(b.IsValid());
            EXPECT_EQ(b.Buffer().bits, nullptr);
            continue;
        }
        ASSERT_TRUE(b.IsValid());
        // Bounds are moved to the origin: the case from (10, 20) to (14, 26) reports (0, 0) to (4,
        // 6).
        EXPECT_EQ(b.Bounds(), BRect(0, 0, float(c.width - 1), float(c.height - 1)));
        EXPECT_EQ(b.BytesPerRow(), c.bytesPerRow);
        EXPECT_EQ(b.BitsLength(), c.bytesPerRow * c.height);
        EXPECT_EQ(b.Buffer().width, c.width);
        const uint8* bits = static_cast<const uint8*>(b.Bits());
        for (int32 i = 0; i < b.BitsLength(); i++)
            ASSERT_EQ(bits[i], 0);
    }
}

TEST(Bitmap, SetBitsCopiesTheSameSpaceAndStopsAtTheEnd) {
    BBitmap icon(BRect(0, 0, 15, 15), B_CMAP8);
    uint8 data[300];
    for (int32 i = 0; i < 300; i++)
        data[i] = uint8(i);
    icon.SetBits(data, 300, 0, B_CMAP8); // longer than the bitmap
    // Row 2 starts at byte 32, so x = 3 is byte 35, and data holds its own index there.
    EXPECT_EQ(icon.PixelAt(3, 2), BPrivate::color_for_index(35));
    EXPECT_EQ(icon.PixelAt(15, 15), BPrivate::color_for_index(255));
    // 252 is 15 * 16 + 12, so data[0] lands on (12, 15), replacing the 252 copied before.
    icon.SetBits(data, 4, 252, B_CMAP8);
    EXPECT_EQ(icon.PixelAt(12, 15), BPrivate::color_for_index(0));
    // Offsets outside the bitmap and null data change nothing. Had the first call merely skipped
    // its leading byte, pixel 0 would now be 1.
    icon.SetBits(data, 4, -1, B_CMAP8);
    icon.SetBits(data, 4, 256, B_CMAP8);
    icon.SetBits(nullptr, 4, 0, B_CMAP8);
    EXPECT_EQ(icon.PixelAt(0, 0), BPrivate::color_for_index(0));
    EXPECT_EQ(icon.PixelAt(16, 0), rgb_color({0, 0, 0, 0}));
    EXPECT_EQ(icon.PixelAt(0, -1), rgb_color({0, 0, 0, 0}));
}

TEST(Bitmap, SetBitsConvertsOtherSpacesRowByRow) {
    // Three packed B_RGB32 pixels into a 2 × 2 CMAP8 bitmap whose rows are padded to 4.
    BBitmap cmap(BRect(0, 0, 1, 1), B_CMAP8);
    // Four bytes a pixel in the order blue, green, red, alpha, with one byte left over. The third
    // pixel starts the second row, at byte 4 rather than 2, because the source is packed and the
    // destination is padded.
    const uint8 rgb[] = {192, 192, 192, 255, 0, 0, 255, 255, 0, 204, 255, 255, 1};
    cmap.SetBits(rgb, sizeof rgb, 0, B_RGB32);
    const uint8* bits = static_cast<const uint8*>(cmap.Bits());
    EXPECT_EQ(bits[0], 24);
    EXPECT_EQ(bits[1], 32 + 36 * 5);         // red
    EXPECT_EQ(bits[4], 32 + 36 * 5 + 6 * 4); // (255, 204, 0)
    EXPECT_EQ(bits[5], 0);                   // the thirteenth byte is no whole pixel

    BBitmap rgb32(BRect(0, 0, 2, 0), B_RGB32);
    const uint8 indices[] = {24, 31, 255, 7};
    // The offset counts bytes of the destination, where 4 is pixel 1, though the source has one
    // byte a pixel. Only 24 and 31 fit, as greys 192 and 248.
    rgb32.SetBits(indices, sizeof indices, 4, B_CMAP8); // from pixel 1: the rest is dropped
    EXPECT_EQ(rgb32.PixelAt(0, 0), rgb_color({0, 0, 0, 0}));
    EXPECT_EQ(rgb32.PixelAt(1, 0), make_color(192, 192, 192));
    EXPECT_EQ(rgb32.PixelAt(2, 0), make_color(248, 248, 248));
}

TEST(Bitmap, DrawingThroughItsBufferShowsInItsPixels) {
    BBitmap b(BRect(0, 0, 9, 9), B_CMAP8);
    BPrivate::Painter p(b.Buffer());
    // 240 is 8 * 30, an exact entry of the grey ramp, so the colour survives being stored as an
    // index.
    p.SetHighColor(make_color(240, 240, 240));
    p.StrokeLine(BPoint(0, 9), BPoint(9, 0));
    EXPECT_EQ(b.PixelAt(9, 0), make_color(240, 240, 240));
    EXPECT_EQ(b.PixelAt(0, 0), make_color(0, 0, 0));
}

// Counts deletions in a variable of the test, which must outlive the view.
class CountedView : public BView {
public:
    explicit CountedView(int32* deleted) : BView(BRect(0, 0, 3, 3), "", 0, 0), fDeleted(deleted) {}
    ~CountedView() override { (*fDeleted)++; }

private:
    int32* fDeleted;
};

TEST(Bitmap, OwnsTheViewsAddedToIt) {
    int32 deleted = 0;
    auto* bitmap = new BBitmap(BRect(0, 0, 3, 3), B_RGB32, true);
    auto* kept = new CountedView(&deleted);
    bitmap->AddChild(new CountedView(&deleted));
    bitmap->AddChild(kept);
    EXPECT_EQ(bitmap->CountChildren(), 2);
    // Removing a view hands it back to the caller, so deleting the bitmap destroys just the other
    // one and kept needs its own delete.
    EXPECT_TRUE(bitmap->RemoveChild(kept));
    delete bitmap;
    EXPECT_EQ(deleted, 1);
    delete kept;
    EXPECT_EQ(deleted, 2);
}

} // namespace
