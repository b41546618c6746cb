// The cursors, button archives and label glyphs have the formats their readers rely on and
// the shapes the tools are known by.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "app/Message.h"
#include "storage/Resources.h"
#include "support/GraphicsDefs.h"
#include "support/TypeConstants.h"

namespace {

// Checks the raw bytes of the cursor, button, glyph and icon resources against the layouts their
// readers index into. Every test fetches its data through load; the cursor tests pick single
// pixels with bitAt, and the glyph tests work on the colours that glyph decodes, which label also
// joins into text rows. Besides the formats, the tests pin down the drawings: hot spots, outlines,
// stroke widths and backgrounds. A redrawn picture can therefore fail here although its format is
// right.
const unsigned char* load(type_code type, int32 id, size_t* size = nullptr) {
    return static_cast<const unsigned char*>(
        BResources::Application()->LoadResource(type, id, size));
}

// Takes one plane, not the whole cursor: callers pass c + 4 for the colour bits or c + 36 for the
// mask. For (13, 13) it reads byte 27 and tests 0x04.
bool bitAt(const unsigned char* plane, int x, int y) {
    return plane[y * 2 + x / 8] & (0x80 >> (x % 8));
}

TEST(Cursors, HeaderAndHotSpots) {
    struct {
        int32 id;
        int x, y;
    } const kHotSpots[] = {{0, 8, 8}, {1, 0, 15}, {2, 8, 8},  {3, 13, 13}, {4, 5, 12},
                           {5, 6, 6}, {6, 6, 6},  {7, 10, 8}, {8, 8, 7}};
    for (const auto& h : kHotSpots) {
        const unsigned char* c = load('CURS', h.id);
        ASSERT_NE(c, nullptr);
        EXPECT_EQ(c[0], 16) << h.id;
        EXPECT_EQ(c[1], 1) << h.id;
        // The data stores the row before the column, while the table above lists x first: cursor 1
        // is {0, 15} there and has 15 in c[2] and 0 in c[3].
        EXPECT_EQ(c[2], h.y) << "hot spot row of cursor " << h.id;
        EXPECT_EQ(c[3], h.x) << "hot spot column of cursor " << h.id;
        // The tool acts where something is drawn.
        EXPECT_TRUE(bitAt(c + 36, h.x, h.y)) << "hot spot of cursor " << h.id << " is not drawn";
    }
}

TEST(Cursors, StampActsAtThePencilTipInTheBottomLeftPixel) {
    const unsigned char* c = load('CURS', 1);
    EXPECT_EQ(c[2], 15);
    EXPECT_EQ(c[3], 0);
    EXPECT_TRUE(bitAt(c + 4, 0, 15)); // the tip is black
    // Nothing else on the bottom row and the left column: the tip is the corner.
    for (int i = 1; i < 16; ++i) {
        // Starting at 1 leaves out the corner itself: this covers columns 1 to 15 of the bottom
        // row, and the next line rows 14 up to 0 of the left column.
        EXPECT_FALSE(bitAt(c + 36, i, 15)) << i;
        EXPECT_FALSE(bitAt(c + 36, 0, 15 - i)) << i;
    }
}

TEST(Cursors, ColourBitsLieInsideTheMask) {
    for (int32 id = 0; id <= 8; ++id) {
        const unsigned char* c = load('CURS', id);
        for (int i = 0; i < 32; ++i)
            EXPECT_EQ(c[4 + i] & ~c[36 + i], 0) << "cursor " << id << " byte " << i;
        // A black outline with a white inside: both colours are used.
        int black = 0, white = 0;
        for (int i = 0; i < 32; ++i)
            for (int b = 0; b < 8; ++b) {
                // A set colour bit is black. White is a mask bit without a colour bit, so the
                // colour has to be tested first.
                if (c[4 + i] & (1 << b))
                    ++black;
                else if (c[36 + i] & (1 << b))
                    ++white;
            }
        EXPECT_GT(black, 0) << id;
        EXPECT_GT(white, 0) << id;
    }
}

TEST(Cursors, SelectAndLineShareOneCursor) {
    // 68 bytes are the whole cursor: a header of 4 and two planes of 32.
    EXPECT_EQ(memcmp(load('CURS', 0), load('CURS', 2), 68), 0);
    EXPECT_NE(memcmp(load('CURS', 0), load('CURS', 1), 68), 0);
}

TEST(Cursors, TheCrossHasHollowArmsThreePixelsWide) {
    const unsigned char* c = load('CURS', 0);
    // Across the vertical arm, row 4: black, white, black; nothing beside it.
    EXPECT_FALSE(bitAt(c + 36, 6, 4));
    EXPECT_TRUE(bitAt(c + 4, 7, 4));
    // A clear colour bit alone could also mean transparent; only with the mask bit checked next
    // does it prove white.
    EXPECT_FALSE(bitAt(c + 4, 8, 4));
    EXPECT_TRUE(bitAt(c + 36, 8, 4));
    EXPECT_TRUE(bitAt(c + 4, 9, 4));
    EXPECT_FALSE(bitAt(c + 36, 10, 4));
    // The same across the horizontal arm, column 4.
    EXPECT_TRUE(bitAt(c + 4, 4, 7));
    EXPECT_FALSE(bitAt(c + 4, 4, 8));
    EXPECT_TRUE(bitAt(c + 36, 4, 8));
    EXPECT_TRUE(bitAt(c + 4, 4, 9));
}

TEST(Buttons, ArchivesUnflattenToABitmapWithPixelsAtOffset146) {
    for (int32 id = 0; id <= 8; ++id) {
        SCOPED_TRACE(id);
        size_t size = 0;
        const unsigned char* data = load('BBMP', id, &size);
        // The 256 pixel bytes from offset 146 end at 402, so one more byte follows them.
        ASSERT_EQ(size, 403u);
        BMessage archive;
        ASSERT_EQ(archive.Unflatten(reinterpret_cast<const char*>(data), ssize_t(size)), B_OK);
        EXPECT_STREQ(archive.GetString("class", ""), "BBitmap");
        BRect frame;
        ASSERT_EQ(archive.FindRect("_frame", &frame), B_OK);
        // Both edges of a BRect are inclusive, so 0 to 15 is 16 pixels.
        EXPECT_EQ(frame, BRect(0, 0, 15, 15));
        EXPECT_EQ(archive.GetInt32("_cspace", 0), int32(B_CMAP8));
        EXPECT_EQ(archive.GetInt32("_bmflags", 0), 1);
        EXPECT_EQ(archive.GetInt32("_rowbytes", 0), 16);
        const void* pixels = nullptr;
        ssize_t length = 0;
        ASSERT_EQ(archive.FindData("_data", B_RAW_TYPE, &pixels, &length), B_OK);
        ASSERT_EQ(length, 256);
        // Ties the fixed offset to what the archive itself returns. Code that adds 146 without
        // unflattening, as the next test does, depends on this.
        EXPECT_EQ(memcmp(pixels, data + 146, 256), 0);
    }
}

TEST(Buttons, PicturesStandOnTheFaceColour) {
    for (int32 id = 0; id <= 8; ++id) {
        const unsigned char* pixels = load('BBMP', id) + 146;
        // The top left pixel must be background, index 24, which is also the value counted below.
        EXPECT_EQ(pixels[0], 24) << id;
        int face = 0;
        for (int i = 0; i < 256; ++i)
            face += pixels[i] == 24;
        // Mostly background, but a picture on it.
        EXPECT_GT(face, 100) << id;
        EXPECT_LT(face, 240) << id;
        for (int i = 0; i < 256; ++i)
            ASSERT_NE(pixels[i], 255) << "transparent pixel in " << id;
    }
}

// A 'BMP ' glyph decoded to rows of 0xRRGGBB, top row first.
std::vector<uint32> glyph(int32 id) {
    size_t size = 0;
    const unsigned char* b = load('BMP ', id, &size);
    // Reads a little-endian number byte by byte, whatever the alignment: 194, 0, 0, 0 gives 194.
    auto u32 = [&](size_t at) {
        return uint32(b[at]) | uint32(b[at + 1]) << 8 | uint32(b[at + 2]) << 16 |
               uint32(b[at + 3]) << 24;
    };
    // 54 bytes of headers and 35 pixels of 4 bytes make 194. These checks are EXPECT because
    // gtest's fatal assertions need a function returning void; decoding goes on after a mismatch.
    EXPECT_EQ(size, 194u);
    EXPECT_EQ(b[0], 'B');
    EXPECT_EQ(b[1], 'M');
    EXPECT_EQ(u32(2), 194u);
    EXPECT_EQ(u32(10), 54u);
    EXPECT_EQ(u32(14), 40u);
    EXPECT_EQ(u32(18), 5u);
    EXPECT_EQ(u32(22), 7u); // positive: bottom row first
    // At 32 bits a pixel a row is 20 bytes, already a multiple of 4, so the rows carry no padding.
    EXPECT_EQ(b[28] | b[29] << 8, 32);
    EXPECT_EQ(u32(30), 0u);
    std::vector<uint32> rgb(35);
    for (int row = 0; row < 7; ++row)
        for (int x = 0; x < 5; ++x) {
            const unsigned char* p = b + 54 + (row * 5 + x) * 4;
            // File row 0 goes to the last five entries, 30 to 34. The bytes c9 c8 c8 become
            // 0xc8c8c9.
            rgb[size_t((6 - row) * 5 + x)] = uint32(p[2]) << 16 | uint32(p[1]) << 8 | p[0];
        }
    return rgb;
}

constexpr uint32 kWhite = 0xffffff, kGrey = 0xc8c8c9, kOrange = 0xff8c00;

// A label as the pattern view draws it: one glyph per character, 6 pixels apart.
std::vector<std::string> label(const char* text) {
    std::vector<std::string> rows(7);
    for (const char* c = text; *c; ++c) {
        // '5' picks glyph 105. Any character that is not a digit picks the mark, 110, so the point
        // in "0.500" becomes the arrow.
        std::vector<uint32> g = glyph(*c >= '0' && *c <= '9' ? 100 + (*c - '0') : 110);
        for (int y = 0; y < 7; ++y) {
            for (int x = 0; x < 5; ++x) {
                uint32 v = g[size_t(y * 5 + x)];
                // An unexpected colour turns into '?', which makes the comparison with the drawn
                // rows fail.
                rows[size_t(y)] += v == kWhite ? '.' : v == kGrey ? '#' : v == kOrange ? '>' : '?';
            }
            // The blank sixth column gives the step of 6 and leaves a space at the end of every
            // row.
            rows[size_t(y)] += ' ';
        }
    }
    return rows;
}

TEST(Glyphs, TheLabel0500) {
    const std::vector<std::string> expected = {
        ".###. ..... ##### .###. .###. ", "##.## ..>.. ##... ##.## ##.## ",
        "##.## ..>>. ####. ##.## ##.## ", "##.## >>>>> ...## ##.## ##.## ",
        "##.## ..>>. ...## ##.## ##.## ", "##.## ..>.. ##.## ##.## ##.## ",
        ".###. ..... .###. .###. .###. ",
    };
    EXPECT_EQ(label("0.500"), expected);
}

TEST(Glyphs, DigitsAreGreyStrokesTwoPixelsWideOnWhite) {
    for (int32 id = 100; id <= 109; ++id) {
        std::vector<uint32> g = glyph(id);
        int ink = 0;
        for (int y = 0; y < 7; ++y) {
            // Every run of ink along a row is at least two pixels: no hairlines.
            int run = 0;
            // Column 5 is an imagined white one past the edge. It closes a run that reaches the
            // right side; without it a single grey pixel in column 4 would go unnoticed.
            for (int x = 0; x <= 5; ++x) {
                uint32 v = x < 5 ? g[size_t(y * 5 + x)] : kWhite;
                ASSERT_TRUE(v == kWhite || v == kGrey) << "glyph " << id << " at " << x << "," << y;
                if (v == kGrey) {
                    ++run;
                    ++ink;
                } else {
                    EXPECT_NE(run, 1) << "glyph " << id << " row " << y;
                    run = 0;
                }
            }
        }
        EXPECT_GT(ink, 10) << id;
    }
    // Ten different digits.
    for (int32 a = 100; a <= 109; ++a)
        for (int32 b = a + 1; b <= 109; ++b)
            EXPECT_NE(glyph(a), glyph(b)) << a << " " << b;
}

TEST(Glyphs, TheMarkIsAnOrangeArrowPointingRight) {
    std::vector<uint32> g = glyph(110);
    std::vector<int> column(5, 0);
    for (int y = 0; y < 7; ++y)
        for (int x = 0; x < 5; ++x) {
            uint32 v = g[size_t(y * 5 + x)];
            ASSERT_TRUE(v == kWhite || v == kOrange);
            column[size_t(x)] += v == kOrange;
        }
    // The head is tallest in its back and narrows to a single point at the right.
    EXPECT_EQ(column[4], 1);
    // Row 3 is the middle of seven, so the tip sits at half height in the last column.
    EXPECT_EQ(g[3 * 5 + 4], kOrange);
    EXPECT_GT(column[2], column[3]);
    EXPECT_GT(column[3], column[4]);
}

TEST(Icons, IndexedPicturesOnATransparentGround) {
    struct {
        type_code type;
        int size;
    } const kIcons[] = {{'ICON', 32}, {'MICN', 16}};
    for (const auto& icon : kIcons) {
        const unsigned char* p = load(icon.type, 101);
        int n = icon.size;
        EXPECT_EQ(p[0], 255);
        EXPECT_EQ(p[n * n - 1], 255);
        // Index 255 is the transparent one: first and last pixel must have it, the centre must
        // not.
        EXPECT_NE(p[(n / 2) * n + n / 2], 255);
        int opaque = 0;
        for (int i = 0; i < n * n; ++i)
            opaque += p[i] != 255;
        // More than half must be drawn: over 512 of 1024 pixels, or over 128 of 256.
        EXPECT_GT(opaque, n * n / 2);
    }
}

} // namespace
