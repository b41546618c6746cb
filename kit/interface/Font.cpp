#include "interface/Font.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "support/LockOrder.h"

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_SIZES_H
#include FT_DRIVER_H
#include FT_MODULE_H

namespace {

constexpr float kDefaultSize = 12, kMinSize = 1, kMaxSize = 512;
constexpr size_t kMaxCachedGlyphs = 8192;
constexpr uint32 kReplacement = 0xfffd;

// Where Debian's fonts-dejavu-core puts the faces, should fontconfig find nothing.
const char* const kFallbackFiles[2] = {"/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",
                                       "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf"};

struct CachedGlyph {
    int32 left = 0, top = 0, width = 0, height = 0, advance = 0;
    std::vector<uint8> coverage;
};

struct SizeMetrics {
    FT_Size size = nullptr;
    int32 ascent = 0, descent = 0, leading = 0;
};

// Decodes one UTF-8 sequence; a malformed one stands for U+FFFD and uses one byte.
uint32 next_codepoint(const uint8*& p, const uint8* end) {
    uint8 c = *p++;
    if (c < 0x80) return c;
    int32 extra = c >= 0xf0 && c < 0xf5 ? 3 : c >= 0xe0 ? 2 : c >= 0xc2 && c < 0xe0 ? 1 : -1;
    if (extra < 0 || end - p < extra) return kReplacement;
    uint32 cp = c & (0x3f >> extra);
    for (int32 i = 0; i < extra; i++) {
        if ((p[i] & 0xc0) != 0x80) return kReplacement;
        cp = cp << 6 | (p[i] & 0x3f);
    }
    static const uint32 kMinimum[4] = {0, 0x80, 0x800, 0x10000};
    if (cp < kMinimum[extra] || cp > 0x10ffff || (cp >= 0xd800 && cp < 0xe000)) return kReplacement;
    p += extra;
    return cp;
}

int32 size_key(float size) {
    if (!std::isfinite(size)) size = kDefaultSize;
    return int32(std::lround(std::clamp(size, kMinSize, kMaxSize) * 64));
}

// FreeType and fontconfig behind one lock: faces are opened on first use, one FT_Size per
// pixel size, glyphs rendered once and kept.
class FontEngine {
public:
    static FontEngine& Get() {
        static FontEngine engine;
        return engine;
    }

    std::mutex fLock;

    // Metrics of a size, or null when the face cannot be opened. Caller holds fLock.
    const SizeMetrics* Metrics(bool bold, int32 size26) {
        auto key = std::make_pair(bold, size26);
        auto found = fSizes.find(key);
        if (found != fSizes.end()) return &found->second;
        FT_Face face = Face(bold);
        if (!face) return nullptr;
        SizeMetrics m;
        if (FT_New_Size(face, &m.size) != 0) return nullptr;
        FT_Activate_Size(m.size);
        if (FT_Set_Char_Size(face, 0, size26, 72, 72) != 0) {
            FT_Done_Size(m.size);
            return nullptr;
        }
        const FT_Size_Metrics& sm = face->size->metrics;
        m.ascent = int32((sm.ascender + 63) >> 6);
        m.descent = int32((-sm.descender + 63) >> 6);
        m.leading = std::max<int32>(0, int32((sm.height + 32) >> 6) - m.ascent - m.descent);
        return &fSizes.emplace(key, m).first->second;
    }

    // A rendered glyph; null when the face cannot be opened. Caller holds fLock; the
    // reference stays valid until the next call.
    const CachedGlyph* Glyph(bool bold, int32 size26, uint32 codepoint) {
        uint64 key = uint64(bold) << 63 | uint64(size26) << 32 | codepoint;
        auto found = fGlyphs.find(key);
        if (found != fGlyphs.end()) return &found->second;
        const SizeMetrics* m = Metrics(bold, size26);
        if (!m) return nullptr;
        if (fGlyphs.size() >= kMaxCachedGlyphs) fGlyphs.clear();
        FT_Face face = Face(bold);
        FT_Activate_Size(m->size);
        CachedGlyph g;
        FT_UInt index = FT_Get_Char_Index(face, codepoint);
        if (index == 0 && codepoint != kReplacement) index = FT_Get_Char_Index(face, kReplacement);
        if (FT_Load_Glyph(face, index, FT_LOAD_DEFAULT | FT_LOAD_TARGET_NORMAL) == 0 &&
            FT_Render_Glyph(face->glyph, FT_RENDER_MODE_NORMAL) == 0) {
            FT_GlyphSlot slot = face->glyph;
            const FT_Bitmap& bm = slot->bitmap;
            g.advance = int32((slot->advance.x + 32) >> 6);
            if (bm.pixel_mode == FT_PIXEL_MODE_GRAY && bm.buffer) {
                g.left = slot->bitmap_left;
                g.top = slot->bitmap_top;
                g.width = int32(bm.width);
                g.height = int32(bm.rows);
                g.coverage.resize(size_t(g.width) * g.height);
                for (int32 y = 0; y < g.height; y++) {
                    const uint8* row = bm.pitch >= 0 ? bm.buffer + y * bm.pitch
                                                     : bm.buffer + (g.height - 1 - y) * -bm.pitch;
                    std::memcpy(g.coverage.data() + size_t(y) * g.width, row, size_t(g.width));
                }
            }
        }
        return &fGlyphs.emplace(key, std::move(g)).first->second;
    }

private:
    FontEngine() {
        fReady = FT_Init_FreeType(&fLibrary) == 0;
        // The faces' own hinting in both directions: stems land on whole pixels, so small
        // labels stay crisp as on a classic desktop.
        FT_UInt version = TT_INTERPRETER_VERSION_35;
        if (fReady) FT_Property_Set(fLibrary, "truetype", "interpreter-version", &version);
    }

    ~FontEngine() {
        for (auto& entry : fSizes)
            FT_Done_Size(entry.second.size);
        for (FT_Face face : fFaces)
            if (face) FT_Done_Face(face);
        if (fReady) FT_Done_FreeType(fLibrary);
    }

    FT_Face Face(bool bold) {
        int32 which = bold ? 1 : 0;
        if (fFaces[which] || fTried[which] || !fReady) return fFaces[which];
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
    std::map<std::pair<bool, int32>, SizeMetrics> fSizes;
    std::unordered_map<uint64, CachedGlyph> fGlyphs;
};

// The engine's lock, known to the lock-order checker.
class EngineLock {
public:
    explicit EngineLock(FontEngine& engine,
                        BPrivate::lock_site where = BPrivate::lock_site::current())
        : fEngine(engine) {
        BPrivate::lock_order_acquire(&engine, B_LOCK_RANK_GLYPH_CACHE, "glyph cache", where);
        fEngine.fLock.lock();
    }
    ~EngineLock() {
        fEngine.fLock.unlock();
        BPrivate::lock_order_release(&fEngine);
    }
    EngineLock(const EngineLock&) = delete;
    EngineLock& operator=(const EngineLock&) = delete;

private:
    FontEngine& fEngine;
};

// Walks the glyphs of at most length bytes of text under the engine's lock, calling
// each(glyph, pen); returns where the pen ends, which is the text's width.
template <class Each>
int32 lay_out(const BFont& font, const char* text, int32 length, Each&& each) {
    if (!text || length <= 0) return 0;
    FontEngine& engine = FontEngine::Get();
    EngineLock guard(engine);
    const uint8* p = reinterpret_cast<const uint8*>(text);
    const uint8* end = p + strnlen(text, size_t(length));
    int32 size26 = size_key(font.Size()), pen = 0;
    while (p < end) {
        const CachedGlyph* g = engine.Glyph(font.IsBold(), size26, next_codepoint(p, end));
        if (!g) return 0;
        each(*g, pen);
        pen += g->advance;
    }
    return pen;
}

const BFont kPlain;
const BFont kBold = [] {
    BFont f;
    f.SetBold(true);
    return f;
}();

} // namespace

const BFont* be_plain_font = &kPlain;
const BFont* be_bold_font = &kBold;

BFont::BFont() = default;

BFont::BFont(const BFont* font) {
    if (font) *this = *font;
}

void BFont::SetSize(float size) {
    if (std::isfinite(size)) fSize = std::clamp(size, kMinSize, kMaxSize);
}

float BFont::StringWidth(const char* text) const {
    return text ? StringWidth(text, int32(std::strlen(text))) : 0;
}

float BFont::StringWidth(const char* text, int32 length) const {
    return float(lay_out(*this, text, length, [](const CachedGlyph&, int32) {}));
}

void BFont::GetHeight(font_height* height) const {
    if (!height) return;
    FontEngine& engine = FontEngine::Get();
    EngineLock guard(engine);
    if (const SizeMetrics* m = engine.Metrics(fBold, size_key(fSize))) {
        *height = {float(m->ascent), float(m->descent), float(m->leading)};
    } else {
        // No face: the usual proportions, so that layouts still make room.
        *height = {std::ceil(fSize * 0.76f), std::ceil(fSize * 0.24f), 0};
    }
}

namespace BPrivate {

void render_text(const BFont& font, const char* text, int32 length,
                 const std::function<void(const GlyphImage&, int32 pen)>& draw) {
    lay_out(font, text, length, [&](const CachedGlyph& g, int32 pen) {
        if (g.width > 0 && g.height > 0)
            draw(GlyphImage{g.left, g.top, g.width, g.height, g.coverage.data()}, pen);
    });
}

} // namespace BPrivate
