/*
 * Finds, opens and renders the text faces and keeps the results in two maps, one of sizes and one
 * of glyphs. A glyph request goes through Metrics, which opens the face and makes the size, then
 * activates that size on the shared face and renders. The public class only forwards to Engine,
 * which takes no lock itself: the caller must hold the cache's lock, since each face has one
 * active size and one glyph slot.
 */
#include "backends/freetype/GlyphCache.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <string>
#include <unordered_map>

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_SIZES_H
#include FT_DRIVER_H
#include FT_MODULE_H

namespace BPrivate {

namespace {

constexpr size_t kMaxCachedGlyphs = 8192;
constexpr uint32 kReplacement = 0xfffd;

// Where Debian's fonts-dejavu-core puts the faces, should fontconfig find nothing.
const char* const kFallbackFiles[2] = {"/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",
                                       "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf"};

} // namespace

// Faces are opened on first use, one FT_Size per pixel size, glyphs rendered once and kept.
struct GlyphCache::Engine {
    struct Size {
        FT_Size size = nullptr;
        SizeMetrics metrics;
    };

    const Size* Metrics(bool bold, int32 size26) {
        auto key = std::make_pair(bold, size26);
        auto found = fSizes.find(key);
        if (found != fSizes.end()) return &found->second;
        FT_Face face = Face(bold);
        if (!face) return nullptr;
        Size m;
        if (FT_New_Size(face, &m.size) != 0) return nullptr;
        // A new size is not active by itself, and FT_Set_Char_Size changes whichever size is
        // active.
        FT_Activate_Size(m.size);
        // At 72 dpi a point is a pixel, so size26 is the pixel size times 64: 768 gives 12 pixels.
        if (FT_Set_Char_Size(face, 0, size26, 72, 72) != 0) {
            FT_Done_Size(m.size);
            return nullptr;
        }
        const FT_Size_Metrics& sm = face->size->metrics;
        SizeMetrics& out = m.metrics;
        // Ascent and descent round up so that no row is cut off: 705 is just over 11 pixels, and
        // (705 + 63) >> 6 gives 12. FreeType's descender is negative below the baseline, hence the
        // sign.
        out.ascent = int32((sm.ascender + 63) >> 6);
        out.descent = int32((-sm.descender + 63) >> 6);
        // The line height rounds to nearest while the other two round up, so the difference can
        // fall below zero: a height of 14 with ascent 12 and descent 3 gives -1, kept at 0.
        out.leading = std::max<int32>(0, int32((sm.height + 32) >> 6) - out.ascent - out.descent);
        return &fSizes.emplace(key, m).first->second;
    }

    const CachedGlyph* Glyph(bool bold, int32 size26, uint32 codepoint) {
        // Bit 63 is the weight, bits 32 to 62 the size and the low 32 bits the character, so
        // size26 must not be negative.
        uint64 key = uint64(bold) << 63 | uint64(size26) << 32 | codepoint;
        auto found = fGlyphs.find(key);
        if (found != fGlyphs.end()) return &found->second;
        const Size* m = Metrics(bold, size26);
        if (!m) return nullptr;
        // At the limit the whole map is emptied, which ends the life of every glyph returned
        // before.
        if (fGlyphs.size() >= kMaxCachedGlyphs) fGlyphs.clear();
        FT_Face face = Face(bold);
        // Another size of the same face may have been active since this one was made.
        FT_Activate_Size(m->size);
        CachedGlyph g;
        FT_UInt index = FT_Get_Char_Index(face, codepoint);
        // A character the face lacks is drawn as U+FFFD; if that is missing too, index 0 draws the
        // face's own missing-glyph shape.
        if (index == 0 && codepoint != kReplacement) index = FT_Get_Char_Index(face, kReplacement);
        // When loading or rendering fails, the empty glyph with advance 0 is still stored, so the
        // failure is not repeated on each request.
        if (FT_Load_Glyph(face, index, FT_LOAD_DEFAULT | FT_LOAD_TARGET_NORMAL) == 0 &&
            FT_Render_Glyph(face->glyph, FT_RENDER_MODE_NORMAL) == 0) {
            FT_GlyphSlot slot = face->glyph;
            const FT_Bitmap& bm = slot->bitmap;
            // Rounded to the nearest pixel: 467 becomes 7. It is set before the bitmap is looked
            // at, so a space keeps its width.
            g.advance = int32((slot->advance.x + 32) >> 6);
            if (bm.pixel_mode == FT_PIXEL_MODE_GRAY && bm.buffer) {
                g.left = slot->bitmap_left;
                g.top = slot->bitmap_top;
                g.width = int32(bm.width);
                g.height = int32(bm.rows);
                g.coverage.resize(size_t(g.width) * g.height);
                for (int32 y = 0; y < g.height; y++) {
                    // With a negative pitch the bottom row is stored first: of 3 rows, y = 0 reads
                    // stored row 2. Rows may be padded, so each is copied separately into the
                    // tightly packed coverage.
                    const uint8* row = bm.pitch >= 0 ? bm.buffer + y * bm.pitch
                                                     : bm.buffer + (g.height - 1 - y) * -bm.pitch;
                    std::memcpy(g.coverage.data() + size_t(y) * g.width, row, size_t(g.width));
                }
            }
        }
        return &fGlyphs.emplace(key, std::move(g)).first->second;
    }

    Engine() {
        fReady = FT_Init_FreeType(&fLibrary) == 0;
        // The faces' own hinting in both directions: stems land on whole pixels, so small
        // labels stay crisp as on a classic desktop.
        FT_UInt version = TT_INTERPRETER_VERSION_35;
        if (fReady) FT_Property_Set(fLibrary, "truetype", "interpreter-version", &version);
    }

    ~Engine() {
        // Sizes go before their faces, and faces before the library, because FreeType frees a
        // face's sizes along with the face.
        for (auto& entry : fSizes)
            FT_Done_Size(entry.second.size);
        for (FT_Face face : fFaces)
            if (face) FT_Done_Face(face);
        if (fReady) FT_Done_FreeType(fLibrary);
    }

    FT_Face Face(bool bold) {
        int32 which = bold ? 1 : 0;
        if (fFaces[which] || fTried[which] || !fReady) return fFaces[which];
        // Set before the attempt, so a face that cannot be opened is searched for once and then
        // stays null.
        fTried[which] = true;
        std::string file;
        int index = 0;
        if (FcInit()) {
            FcPattern* pattern = FcNameParse(reinterpret_cast<const FcChar8*>("DejaVu Sans"));
            FcPatternAddInteger(pattern, FC_WEIGHT, bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
            FcPatternAddBool(pattern, FC_SCALABLE, FcTrue);
            FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
            FcDefaultSubstitute(pattern);
            FcResult result;
            FcPattern* match = FcFontMatch(nullptr, pattern, &result);
            FcChar8* path = nullptr;
            if (match && FcPatternGetString(match, FC_FILE, 0, &path) == FcResultMatch) {
                // The path belongs to match, so it is copied before the pattern is destroyed.
                file = reinterpret_cast<const char*>(path);
                FcPatternGetInteger(match, FC_INDEX, 0, &index);
            }
            if (match) FcPatternDestroy(match);
            FcPatternDestroy(pattern);
        }
        if (file.empty() || FT_New_Face(fLibrary, file.c_str(), index, &fFaces[which]) != 0) {
            fFaces[which] = nullptr;
            if (FT_New_Face(fLibrary, kFallbackFiles[which], 0, &fFaces[which]) != 0)
                fFaces[which] = nullptr;
        }
        return fFaces[which];
    }

    FT_Library fLibrary = nullptr;
    bool fReady = false;
    FT_Face fFaces[2] = {nullptr, nullptr};
    bool fTried[2] = {false, false};
    std::map<std::pair<bool, int32>, Size> fSizes;
    std::unordered_map<uint64, CachedGlyph> fGlyphs;
};

GlyphCache& GlyphCache::Get() {
    static GlyphCache cache;
    return cache;
}

GlyphCache::GlyphCache() : fEngine(std::make_unique<Engine>()) {}
// Defined here, where Engine is a complete type that unique_ptr can delete.
GlyphCache::~GlyphCache() = default;

const SizeMetrics* GlyphCache::Metrics(bool bold, int32 size26) {
    const Engine::Size* size = fEngine->Metrics(bold, size26);
    return size ? &size->metrics : nullptr;
}

const CachedGlyph* GlyphCache::Glyph(bool bold, int32 size26, uint32 codepoint) {
    return fEngine->Glyph(bold, size26, codepoint);
}

} // namespace BPrivate
