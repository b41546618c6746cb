// Pictures decoded from files made by another encoder (ImageMagick, in data/), from the
// program's own resources, and from hostile bytes; PNGs written and read back.
#include <gtest/gtest.h>

#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "canvas.h"
#include "interface/Bitmap.h"
#include "storage/Resources.h"
#include "tests/support/TempDir.h"
#include "translation/PngCodec.h"
#include "translation/TranslationUtils.h"

using Bytes = std::vector<uint8>;

namespace {

// The fixtures' 9 × 7 picture: colour (x + 2y) mod 6 of this palette; the alpha variants
// have alpha 32·x (at most 255).
const rgb_color kPalette[6] = {{255, 0, 0, 255},     {0, 128, 0, 255}, {0, 0, 255, 255},
                               {255, 255, 255, 255}, {0, 0, 0, 255},   {255, 140, 0, 255}};

// For example, (4, 3) gives (4 + 6) mod 6 = 4, black, with alpha 128 in the alpha variant. At x =
// 8 the product is 256, which would wrap to 0 in a byte without the limit of 255.
rgb_color fixture_pixel(int32 x, int32 y, bool alpha) {
    rgb_color c = kPalette[(x + 2 * y) % 6];
    if (alpha) c.alpha = uint8(std::min(255, 32 * x));
    return c;
}

// Without the environment variable the path is relative, so the tests then depend on the directory
// they are started from.
std::string data_path(const char* name) {
    const char* dir = getenv("POUDRELLE_TEST_DATA");
    return std::string(dir ? dir : "data") + "/" + name;
}

// A file that cannot be opened yields an empty vector and no error, so callers that index into the
// bytes have to check for that first.
Bytes read_fixture(const char* name) {
    std::ifstream in(data_path(name), std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The decoder hands over a bitmap that the caller owns, or null when it refuses the bytes; the
// unique_ptr covers both.
std::unique_ptr<BBitmap> decode(const Bytes& b) {
    return std::unique_ptr<BBitmap>(BPrivate::decode_picture(b.data(), b.size()));
}

void expect_fixture(const BBitmap* bitmap, bool alpha) {
    // A failed ASSERT leaves this helper alone and the calling test goes on. It must precede the
    // other checks, which dereference the pointer.
    ASSERT_NE(bitmap, nullptr);
    ASSERT_EQ(bitmap->ColorSpace(), B_RGB32);
    // Bounds are inclusive, so 0 to 8 and 0 to 6 mean 9 × 7 pixels.
    ASSERT_EQ(bitmap->Bounds(), BRect(0, 0, 8, 6));
    for (int32 y = 0; y < 7; y++)
        for (int32 x = 0; x < 9; x++) {
            rgb_color got = bitmap->PixelAt(x, y), want = fixture_pixel(x, y, alpha);
            // 16-bit samples narrowed to 8 bits may land one step off.
            EXPECT_NEAR(got.red, want.red, 1) << x << ", " << y;
            EXPECT_NEAR(got.green, want.green, 1) << x << ", " << y;
            EXPECT_NEAR(got.blue, want.blue, 1) << x << ", " << y;
            EXPECT_NEAR(got.alpha, want.alpha, 1) << x << ", " << y;
        }
}

// Reads the little-endian order of BMP headers. The casts come before the shifts because a byte is
// promoted to a signed int, which a shift by 24 could overflow. The caller guarantees that four
// bytes exist at the offset.
uint32 get32(const Bytes& b, size_t at) {
    return uint32(b[at]) | uint32(b[at + 1]) << 8 | uint32(b[at + 2]) << 16 |
           uint32(b[at + 3]) << 24;
}
void put32(Bytes& b, size_t at, uint32 v) {
    for (int32 i = 0; i < 4; i++)
        b[at + i] = uint8(v >> (8 * i));
}

// The same BMP with its rows stored top-down (negative height).
Bytes top_down(const Bytes& bmp) {
    // The rows are read from the input and written to the copy, so swapping them needs no
    // temporary row. The input must have a positive height, that is, be stored bottom-up.
    Bytes out = bmp;
    int32 w = int32(get32(bmp, 18)), h = int32(get32(bmp, 22));
    uint32 bpp = bmp[28] | bmp[29] << 8, offset = get32(bmp, 10);
    // BMP rows are padded to four bytes: nine pixels of 24 bits are 216 bits, (216 + 31) / 32 = 7
    // words, so 28 bytes. At 32 bits the row is 36 bytes and has no padding.
    size_t stride = (size_t(w) * bpp + 31) / 32 * 4;
    put32(out, 22, uint32(-h));
    for (int32 y = 0; y < h; y++)
        std::memcpy(&out[offset + y * stride], &bmp[offset + (h - 1 - y) * stride], stride);
    return out;
}

// A plain 32-bit BMP (40-byte header, no masks) of the fixture's picture.
Bytes plain_bmp32(bool topDown, bool withAlpha) {
    // The pixels start after 14 bytes of file header and 40 of picture header. With 9 · 7 · 4 =
    // 252 bytes of pixels the file has 306.
    Bytes f(54 + 9 * 7 * 4, 0);
    f[0] = 'B', f[1] = 'M';
    put32(f, 2, uint32(f.size()));
    put32(f, 10, 54);
    put32(f, 14, 40);
    put32(f, 18, 9);
    put32(f, 22, topDown ? uint32(-7) : 7);
    f[26] = 1, f[28] = 32;
    for (int32 y = 0; y < 7; y++)
        for (int32 x = 0; x < 9; x++) {
            rgb_color c = fixture_pixel(x, y, withAlpha);
            // In the bottom-up form the picture's row 0 is stored last, at position 6. The bytes
            // of a pixel are in the order blue, green, red, alpha.
            size_t at = 54 + (size_t(topDown ? y : 6 - y) * 9 + x) * 4;
            f[at] = c.blue, f[at + 1] = c.green, f[at + 2] = c.red,
            f[at + 3] = withAlpha ? c.alpha : 0;
        }
    return f;
}

TEST(Translation, DecodesPngOfEveryKind) {
    expect_fixture(decode(read_fixture("palette_interlaced.png")).get(), false);
    expect_fixture(decode(read_fixture("rgba16.png")).get(), true);
}

TEST(Translation, DecodesBmpOf24And32BitsInBothRowOrders) {
    Bytes rgb24 = read_fixture("rgb24.bmp"), rgba32 = read_fixture("rgba32.bmp");
    // Stops here when the fixture is missing, since top_down reads header fields at fixed offsets.
    ASSERT_FALSE(rgb24.empty());
    expect_fixture(decode(rgb24).get(), false);
    expect_fixture(decode(top_down(rgb24)).get(), false);
    expect_fixture(decode(rgba32).get(), true); // bit-field masks in a version 5 header
    expect_fixture(decode(top_down(rgba32)).get(), true);
    expect_fixture(decode(plain_bmp32(false, false)).get(), false); // reserved byte 0: opaque
    expect_fixture(decode(plain_bmp32(true, false)).get(), false);
    // Column 0 has alpha 0 here and must stay transparent, while the files above have 0 in that
    // byte throughout and must come out opaque. One pixel cannot tell these cases apart; it takes
    // the whole picture.
    expect_fixture(decode(plain_bmp32(false, true)).get(), true);
}

TEST(Translation, DecodesTheProgramsPictures) {
    BResources* res = BResources::Application();
    // Checked before decoding, so that a build without the resource skips the test instead of
    // failing it.
    if (!res->HasResource('PNG ', 1)) GTEST_SKIP() << "no compiled-in splash picture";
    std::unique_ptr<BBitmap> splash(BTranslationUtils::GetBitmap('PNG ', 1));
    ASSERT_NE(splash, nullptr);
    EXPECT_EQ(splash->Bounds(), BRect(0, 0, 536, 378));
    for (int32 id = 100; id <= 110; id++) {
        std::unique_ptr<BBitmap> glyph(BTranslationUtils::GetBitmap('BMP ', id));
        ASSERT_NE(glyph, nullptr) << id;
        EXPECT_EQ(glyph->Bounds(), BRect(0, 0, 4, 6));
        // A glyph has 5 × 7 = 35 pixels. Asking for some white but not all of it rules out a blank
        // and a solid result without fixing the shapes.
        int32 white = 0;
        for (int32 y = 0; y < 7; y++)
            for (int32 x = 0; x < 5; x++)
                white += glyph->PixelAt(x, y) == Canvas::kWhite;
        EXPECT_GT(white, 0) << id;
        EXPECT_LT(white, 35) << id;
    }
    EXPECT_EQ(BTranslationUtils::GetBitmap('BMP ', 99), nullptr);
    EXPECT_EQ(BTranslationUtils::GetBitmap('CSTR', 100), nullptr); // not a picture
}

// PNG chunk checksums, so that a forged header gets past libpng's check.
uint32 crc32_of(const uint8* p, size_t n) {
    // The register starts with all bits set and is inverted at the end. The bits are handled
    // lowest first; 0 - (c & 1) is all ones when the low bit is set and 0 otherwise, so the
    // constant is mixed in without a branch.
    uint32 c = 0xffffffff;
    for (size_t i = 0; i < n; i++) {
        c ^= p[i];
        for (int32 k = 0; k < 8; k++)
            c = (c >> 1) ^ (0xedb88320 & (0 - (c & 1)));
    }
    return ~c;
}

// Works on its own copy of the file. PNG numbers are big-endian: width at 16, height at 20,
// checksum at 29. The checksum covers the four bytes of the chunk type at 12 and the 13 data bytes
// after it, 17 in all, so it has to be computed after both sizes are written.
Bytes png_with_size(Bytes png, uint32 w, uint32 h) {
    auto be = [&](size_t at, uint32 v) {
        for (int32 i = 0; i < 4; i++)
            png[at + i] = uint8(v >> (24 - 8 * i));
    };
    be(16, w), be(20, h);
    uint32 crc = crc32_of(&png[12], 17);
    be(29, crc);
    return png;
}

struct Hostile {
    const char* what;
    Bytes bytes;
};

TEST(Translation, RefusesHostileAndTruncatedPictures) {
    Bytes png = read_fixture("palette_interlaced.png"), bmp = read_fixture("rgb24.bmp"),
          bmp32 = read_fixture("rgba32.bmp");
    // This helper and the next take the file by value, so the good originals stay intact for the
    // cases that follow.
    auto edit = [](Bytes b, size_t at, uint32 v) {
        put32(b, at, v);
        return b;
    };
    auto cut = [](Bytes b, size_t n) {
        b.resize(n);
        return b;
    };
    Bytes flipped = png;
    // Building the string from iterators keeps the zero bytes; from a plain pointer it would end
    // at the first one, before the image data.
    std::string text(png.begin(), png.end());
    size_t idat = text.find("IDAT");
    ASSERT_NE(idat, std::string::npos);
    flipped[idat + 6] ^= 0x40; // inside the image data: its checksum no longer matches
    // The cases change one thing in a good file, so that a refusal can be traced to it. In the BMP
    // header, 10 is the pixel offset, 14 the header size, 18 the width and 22 the height. INT_MIN
    // is there because it has no positive counterpart, so negating it overflows. The missing last
    // row is the 28-byte stride of the 24-bit file. The entry without planes writes 24 in its
    // upper half to keep the depth as it was.
    const Hostile cases[] = {
        {"empty", {}},
        {"png signature only", cut(png, 8)},
        {"png of 100000 × 100000", png_with_size(png, 100000, 100000)},
        {"png of 5000 × 5000 from a few bytes", png_with_size(png, 5000, 5000)},
        {"png of width 0", png_with_size(png, 0, 7)},
        {"png with a corrupt chunk", flipped},
        {"bmp header only", cut(bmp, 54)},
        {"bmp missing its last row", cut(bmp, bmp.size() - 28)},
        {"bmp width 2^20", edit(bmp, 18, 1u << 20)},
        {"bmp negative width", edit(bmp, 18, uint32(-9))},
        {"bmp height INT_MIN", edit(bmp, 22, 0x80000000u)},
        {"bmp height 0", edit(bmp, 22, 0)},
        {"bmp pixels beyond the end", edit(bmp, 10, uint32(bmp.size()))},
        {"bmp pixel offset 2^32 - 1", edit(bmp, 10, 0xffffffffu)},
        {"bmp header size 41", edit(bmp, 14, 41)},
        {"bmp header size 2^31", edit(bmp, 14, 0x80000000u)},
        {"bmp 16 bits", edit(bmp, 28, 16 | 1 << 16)},
        {"bmp 8 bits", edit(bmp, 28, 8 | 1 << 16)},
        {"bmp no planes", edit(bmp, 26, 24 << 16)},
        {"bmp run-length", edit(bmp, 30, 1)},
        {"bmp 24 bits with masks", edit(bmp, 30, 3)},
        {"bmp split red mask", edit(bmp32, 54, 0x00ff00ff)},
        {"not a picture", Bytes{'G', 'I', 'F', '8', '9', 'a', 0, 0}},
    };
    for (const Hostile& c : cases)
        EXPECT_EQ(decode(c.bytes), nullptr) << c.what;

    // Every truncation of a good file is refused or yields the whole picture.
    for (const Bytes* file : {&png, &bmp, &bmp32})
        for (size_t n = 0; n < file->size(); n++) {
            // A cut in the bytes after the pixel data may still decode, so both outcomes are
            // allowed; a picture of a smaller size is not.
            std::unique_ptr<BBitmap> b = decode(cut(*file, n));
            if (b) {
                EXPECT_EQ(b->Bounds(), BRect(0, 0, 8, 6)) << "cut at " << n;
            }
        }
}

TEST(Translation, SurvivesRandomCorruption) {
    // The generator's raw output is fixed by the C++ standard, so the same seed corrupts the same
    // bytes everywhere.
    std::mt19937 random(11);
    for (const char* name : {"palette_interlaced.png", "rgba16.png", "rgb24.bmp", "rgba32.bmp"}) {
        Bytes good = read_fixture(name);
        // An empty file would make the remainder by b.size() below a division by zero.
        ASSERT_FALSE(good.empty()) << name;
        for (int32 round = 0; round < 1500; round++) {
            Bytes b = good;
            for (int32 k = 0; k < 1 + round % 4; k++)
                b[random() % b.size()] = uint8(random());
            // No refusal is demanded: the one to four new bytes may hit harmless places or equal
            // the old ones. What counts is that decoding returns, and that a bitmap it does return
            // is valid.
            std::unique_ptr<BBitmap> bitmap = decode(b);
            if (bitmap) {
                EXPECT_TRUE(bitmap->IsValid());
            }
        }
    }
}

TEST(Translation, WrittenPngsReadBack) {
    TempDir dir;
    // The alpha values run from 255 down to 243, so a writer that dropped alpha would be noticed
    // in the first file.
    Canvas rgb(13, 5), cmap(6, 3, B_CMAP8);
    for (int32 y = 0; y < 5; y++)
        for (int32 x = 0; x < 13; x++)
            rgb.Set(x, y, {uint8(20 * x), uint8(50 * y), 7, uint8(255 - x)});
    // The indices reach 17 · 13 = 221, which fits a byte and stays below the transparent 255.
    for (int32 i = 0; i < 18; i++)
        cmap.bits[(i / 6) * cmap.buffer.bytesPerRow + i % 6] = uint8(i * 13);

    // The third argument asks for alpha to be kept; the next call leaves it out and its file reads
    // back opaque.
    ASSERT_EQ(BPrivate::WritePNG(rgb.buffer, (dir / "rgb.png").c_str(), true), B_OK);
    ASSERT_EQ(BPrivate::WritePNG(cmap.buffer, (dir / "cmap.png").c_str()), B_OK);
    std::unique_ptr<BBitmap> a(BTranslationUtils::GetBitmapFile((dir / "rgb.png").c_str()));
    std::unique_ptr<BBitmap> b(BTranslationUtils::GetBitmapFile((dir / "cmap.png").c_str()));
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    for (int32 y = 0; y < 5; y++)
        for (int32 x = 0; x < 13; x++)
            EXPECT_EQ(a->PixelAt(x, y), rgb.At(x, y));
    for (int32 y = 0; y < 3; y++)
        for (int32 x = 0; x < 6; x++) {
            rgb_color want = cmap.At(x, y);
            want.alpha = 255; // saved opaque
            EXPECT_EQ(b->PixelAt(x, y), want);
        }

    // A save that cannot be made leaves the old file as it was.
    EXPECT_NE(BPrivate::WritePNG(rgb.buffer, (dir / "missing/x.png").c_str()), B_OK);
    // A buffer without pixels is aimed at the good file written above. The failure has to come
    // before that file is replaced, which reading it again confirms by its 13 × 5 size.
    BPrivate::PixelBuffer empty{};
    EXPECT_NE(BPrivate::WritePNG(empty, (dir / "rgb.png").c_str()), B_OK);
    std::unique_ptr<BBitmap> again(BTranslationUtils::GetBitmapFile((dir / "rgb.png").c_str()));
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->Bounds(), BRect(0, 0, 12, 4));

    // A missing file, a folder and a null path all give null, so a caller needs one check for
    // every kind of failure.
    EXPECT_EQ(BTranslationUtils::GetBitmapFile((dir / "none.png").c_str()), nullptr);
    EXPECT_EQ(BTranslationUtils::GetBitmapFile((dir / "").c_str()), nullptr); // a folder
    EXPECT_EQ(BTranslationUtils::GetBitmapFile(nullptr), nullptr);
}

} // namespace
