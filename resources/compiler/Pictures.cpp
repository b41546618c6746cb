// Cursors, button pictures, label glyphs and icons, compiled from text art.
#include <cstring>
#include <set>

#include "ArtFile.h"
#include "Resource.h"
#include "app/Message.h"
#include "support/GraphicsDefs.h"
#include "support/Rect.h"
#include "support/TypeConstants.h"

namespace {

constexpr uint32_t kArchiveWhat = 'ARCV'; // an archived object
// Size of a flattened button archive and the offset of its pixels, both verified in buttons()
// against what BMessage produces. The pixels end at 146 + 256 = 402, one byte before the end.
constexpr int kArchiveSize = 403;
constexpr int kArchivePixels = 146;

// Picture headers of the fixed-size kinds: "KEYWORD ID".
ArtFile::SizeOf fixedSize(int width, int height, long low, long high) {
    // Captures by value because the closure runs later, inside ArtFile::Read, when these
    // parameters are gone.
    return [=](const std::vector<std::string>& args, int* w, int* h, std::string* error) {
        long id;
        if (args.size() != 1 || !parse_int(args[0], low, high, &id)) {
            *error = "expected one id from " + std::to_string(low) + " to " + std::to_string(high);
            return false;
        }
        *w = width;
        *h = height;
        return true;
    };
}

int pictureId(const ArtPicture& pic) {
    // atoi needs no error check here: the SizeOf function has already passed the same word through
    // parse_int. "007" and "7" count as the same id.
    return std::atoi(pic.args[0].c_str());
}

// Every id of [low, high] exactly once.
bool checkIds(ArtFile& art, long low, long high) {
    // A duplicate is reported at its own header line; a missing picture has no line, so it is
    // reported for the file as a whole.
    std::set<int> seen;
    for (const ArtPicture& pic : art.Pictures())
        if (!seen.insert(pictureId(pic)).second)
            return art.Fail(pic.line, "id " + std::to_string(pictureId(pic)) + " given twice");
    for (long id = low; id <= high; ++id)
        if (!seen.count(int(id)))
            return art.Fail(0, "picture " + std::to_string(id) + " is missing");
    return true;
}

// A legend of colour map indices: "legend C INDEX description...".
bool indexLegend(ArtFile& art, std::map<char, uint8_t>& out) {
    for (const auto& [c, entry] : art.Legend()) {
        long v;
        // words[0] exists because ArtFile::Read refuses a legend entry without a value. Words
        // after the index are free description.
        if (!parse_int(entry.words[0], 0, 255, &v))
            return art.Fail(entry.line, "expected a colour map index from 0 to 255");
        out[c] = uint8_t(v);
    }
    return true;
}

// Builds one 68-byte record per cursor: 4 header bytes, a 32-byte colour plane at offset 4 and a
// 32-byte mask plane at offset 36. Each plane has 16 rows of two bytes, leftmost pixel in the
// highest bit.
bool cursors(ArtFile& art, std::vector<Resource>& out) {
    // Each character: drawn or not, black or white, hot spot or not.
    struct Ink {
        bool drawn, black, hot;
    };
    std::map<char, Ink> inks;
    for (const auto& [c, entry] : art.Legend()) {
        const std::vector<std::string>& w = entry.words;
        bool hot = w.size() == 2 && w[1] == "hotspot";
        if (w.size() > 2 || (w.size() == 2 && !hot) ||
            (w[0] != "transparent" && w[0] != "black" && w[0] != "white") ||
            (hot && w[0] == "transparent"))
            return art.Fail(entry.line,
                            "expected transparent, black or white, then optionally hotspot");
        // Black sets both the colour and the mask bit, white the mask bit alone and transparent
        // neither. The check above ensures that a hot spot is a drawn pixel.
        inks[c] = {w[0] != "transparent", w[0] == "black", hot};
    }
    if (!checkIds(art, 0, 8)) return false;
    std::map<int, std::vector<unsigned char>> byId;
    for (const ArtPicture& pic : art.Pictures()) {
        // Size, depth, hot spot row and column, then the colour and mask planes.
        std::vector<unsigned char> data(68, 0);
        data[0] = 16;
        data[1] = 1;
        int hots = 0;
        for (int y = 0; y < 16; ++y) {
            for (int x = 0; x < 16; ++x) {
                const Ink& ink = inks[pic.rows[size_t(y)][size_t(x)]];
                // For x = 10, y = 3 the bit is 0x80 >> 2 = 0x20 and the byte is 3 * 2 + 1 = 7, so
                // the mask is set in data[43] and the colour in data[11].
                unsigned char bit = (unsigned char)(0x80 >> (x % 8));
                size_t byte = size_t(y * 2 + x / 8);
                if (ink.drawn) data[36 + byte] |= bit;
                if (ink.black) data[4 + byte] |= bit;
                if (ink.hot) {
                    data[2] = (unsigned char)y;
                    data[3] = (unsigned char)x;
                    ++hots;
                }
            }
        }
        // The header has room for one hot spot and a later one would overwrite an earlier one,
        // hence the count. The characters differ only in the legend, so the art itself can easily
        // hold none or several.
        if (hots != 1)
            return art.Fail(pic.line, "a cursor needs exactly one hot-spot pixel, this one has " +
                                          std::to_string(hots));
        byId[pictureId(pic)] = data;
        out.push_back({'CURS', pictureId(pic), "", data});
    }
    // Select and line share one cursor; the program relies on it.
    if (byId[0] != byId[2]) return art.Fail(0, "cursors 0 and 2 must be identical");
    return true;
}

// Turns each picture into 256 colour map indices and wraps them in a flattened message that
// describes a bitmap. The fields' names, types and order shape the flattened bytes, so changing
// them can move the pixels away from the offset that readers use.
bool buttons(ArtFile& art, std::vector<Resource>& out) {
    std::map<char, uint8_t> index;
    if (!indexLegend(art, index) || !checkIds(art, 0, 8)) return false;
    for (const ArtPicture& pic : art.Pictures()) {
        unsigned char pixels[256];
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 16; ++x)
                pixels[y * 16 + x] = index[pic.rows[size_t(y)][size_t(x)]];
        if (pixels[0] != 24)
            return art.Fail(pic.line, "the background (top left pixel) must be index 24");
        // An archived 16 x 16 colour-mapped bitmap; readers take the pixels at a fixed offset.
        BMessage archive(kArchiveWhat);
        archive.AddString("class", "BBitmap");
        // BRect edges are inclusive, so 0 to 15 is 16 pixels.
        archive.AddRect("_frame", BRect(0, 0, 15, 15));
        archive.AddInt32("_cspace", int32(B_CMAP8));
        archive.AddInt32("_bmflags", 1);
        // One byte per pixel and no padding, which is why the 256-byte array can be added as it
        // is.
        archive.AddInt32("_rowbytes", 16);
        archive.AddData("_data", B_RAW_TYPE, pixels, 256);
        std::vector<char> flat = archive.Flatten();
        // The size is compared first, so memcmp does not read past the end of a shorter archive.
        if (flat.size() != size_t(kArchiveSize) ||
            memcmp(flat.data() + kArchivePixels, pixels, 256) != 0)
            return art.Fail(pic.line, "the archive is " + std::to_string(flat.size()) +
                                          " bytes, its pixels not at offset " +
                                          std::to_string(kArchivePixels) +
                                          ": the message format has changed");
        out.push_back({'BBMP', pictureId(pic), "", {flat.begin(), flat.end()}});
    }
    return true;
}

// BMP fields are stored lowest byte first, in put16 and put32 alike.
void put16(std::vector<unsigned char>& v, unsigned x) {
    v.push_back((unsigned char)(x & 0xff));
    v.push_back((unsigned char)((x >> 8) & 0xff));
}

void put32(std::vector<unsigned char>& v, uint32_t x) {
    for (int i = 0; i < 4; ++i)
        v.push_back((unsigned char)((x >> (8 * i)) & 0xff));
}

// A complete uncompressed 32-bit BMP file: rows bottom first, pixels B, G, R and an opaque A.
std::vector<unsigned char> bmpFile(int width, int height, const std::vector<uint32_t>& rgb) {
    // Four bytes per pixel make every row a multiple of four, as BMP requires, so rows need no
    // padding. A 5 x 7 glyph has 140 pixel bytes and a file of 194.
    uint32_t pixelBytes = uint32_t(width * height * 4);
    std::vector<unsigned char> f = {'B', 'M'};
    // The headers take 54 bytes: 14 for the file header and 40 for the info header.
    put32(f, 54 + pixelBytes);
    put32(f, 0);
    put32(f, 54); // where the pixels begin
    put32(f, 40); // info header size
    put32(f, uint32_t(width));
    // A positive height tells readers that the rows are stored bottom first, which the loop below
    // must match.
    put32(f, uint32_t(height));
    // One colour plane, then the bits per pixel.
    put16(f, 1);
    put16(f, 32);
    put32(f, 0); // no compression
    put32(f, pixelBytes);
    put32(f, 2835); // 72 dpi
    put32(f, 2835);
    put32(f, 0);
    put32(f, 0);
    // rgb has its top row first, so the rows are walked backwards.
    for (int y = height - 1; y >= 0; --y) {
        for (int x = 0; x < width; ++x) {
            uint32_t c = rgb[size_t(y * width + x)];
            f.push_back((unsigned char)(c & 0xff));
            f.push_back((unsigned char)((c >> 8) & 0xff));
            f.push_back((unsigned char)((c >> 16) & 0xff));
            f.push_back(255);
        }
    }
    return f;
}

bool glyphs(ArtFile& art, std::vector<Resource>& out) {
    std::map<char, uint32_t> colour;
    for (const auto& [c, entry] : art.Legend()) {
        long r, g, b;
        // The count is tested first so that words 1 and 2 exist; further words are description.
        if (entry.words.size() < 3 || !parse_int(entry.words[0], 0, 255, &r) ||
            !parse_int(entry.words[1], 0, 255, &g) || !parse_int(entry.words[2], 0, 255, &b))
            return art.Fail(entry.line, "expected a colour: red green blue, each from 0 to 255");
        // Packed as 0xRRGGBB, the form bmpFile takes apart: 255 140 0 becomes 0xFF8C00.
        colour[c] = uint32_t(r << 16 | g << 8 | b);
    }
    if (!checkIds(art, 100, 110)) return false;
    for (const ArtPicture& pic : art.Pictures()) {
        std::vector<uint32_t> rgb;
        for (const std::string& row : pic.rows)
            for (char c : row)
                rgb.push_back(colour[c]);
        out.push_back({'BMP ', pictureId(pic), "", bmpFile(5, 7, rgb)});
    }
    return true;
}

// "icon ID SIZE NAME": 32 is the large icon, 16 the small one.
bool iconSize(const std::vector<std::string>& args, int* w, int* h, std::string* error) {
    long id, size;
    // parse_int alone would let 17 to 31 through, so the two allowed sizes are also tested by
    // name. NAME is one word, because the header is split at blanks.
    if (args.size() != 3 || !parse_int(args[0], 0, 65535, &id) ||
        !parse_int(args[1], 16, 32, &size) || (size != 16 && size != 32)) {
        *error = "expected \"icon ID SIZE NAME\" with SIZE 32 or 16";
        return false;
    }
    *w = *h = int(size);
    return true;
}

bool icons(ArtFile& art, std::vector<Resource>& out) {
    std::map<char, uint8_t> index;
    if (!indexLegend(art, index)) return false;
    // iconSize allows only widths 16 and 32, so two different sizes mean one icon of each. Ids are
    // not compared: the two icons get different resource types and may share an id, as the pair
    // that iconexport loads does.
    std::set<int> sizes;
    for (const ArtPicture& pic : art.Pictures()) {
        if (!sizes.insert(pic.width).second)
            return art.Fail(pic.line, "a second icon of size " + std::to_string(pic.width));
        std::vector<unsigned char> pixels;
        for (const std::string& row : pic.rows)
            for (char c : row)
                pixels.push_back(index[c]);
        out.push_back({pic.width == 32 ? uint32_t('ICON') : uint32_t('MICN'), pictureId(pic),
                       pic.args[2], pixels});
    }
    if (sizes.size() != 2) return art.Fail(0, "both icons, 32 and 16 pixels, are needed");
    return true;
}

// Reads the art, then compiles it; either step reports through the art file.
bool compile(const std::string& path, const std::string& keyword, const ArtFile::SizeOf& sizeOf,
             bool (*pictures)(ArtFile&, std::vector<Resource>&), std::vector<Resource>& out,
             std::string* error) {
    ArtFile art;
    // The pictures function runs only on art that was read completely. It appends as it goes, so
    // after a failure out may already hold some of the pictures.
    if (art.Read(path, keyword, sizeOf) && pictures(art, out)) return true;
    *error = art.Error();
    return false;
}

} // namespace

// The id range appears here and in cursors(): fixedSize refuses ids outside it, and checkIds
// demands all nine inside it. Change both together; the same holds for buttons and glyphs.
bool compile_cursors(const std::string& path, std::vector<Resource>& out, std::string* error) {
    return compile(path, "cursor", fixedSize(16, 16, 0, 8), cursors, out, error);
}

bool compile_buttons(const std::string& path, std::vector<Resource>& out, std::string* error) {
    return compile(path, "button", fixedSize(16, 16, 0, 8), buttons, out, error);
}

// The 5 x 7 size must agree with the one glyphs() passes to bmpFile, which indexes the pixels by
// it.
bool compile_glyphs(const std::string& path, std::vector<Resource>& out, std::string* error) {
    return compile(path, "glyph", fixedSize(5, 7, 100, 110), glyphs, out, error);
}

bool compile_icons(const std::string& path, std::vector<Resource>& out, std::string* error) {
    return compile(path, "icon", iconSize, icons, out, error);
}
