/*
 * Measures, truncates and renders text from glyphs held in one shared cache. Measuring and drawing
 * both go through lay_out, which walks the UTF-8 text under the engine's lock and adds up
 * whole-pixel advances. A BFont holds just a size and a bold flag; these pick the glyphs at each
 * call, so changing a font touches no cache state.
 */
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

#include "backends/freetype/GlyphCache.h"
#include "support/LockOrder.h"
#include "support/String.h"
#include "support/Utf8.h"

namespace {

constexpr float kDefaultSize = 12, kMinSize = 1, kMaxSize = 512;

using BPrivate::CachedGlyph;
using BPrivate::GlyphCache;
using BPrivate::next_codepoint;
using BPrivate::SizeMetrics;

// The cache's size key, in 64ths of a pixel: 12 gives 768, and the limits give 64 and 32768. The
// finite check comes first because clamp lets NaN through and lround has no defined result for it.
int32 size_key(float size) {
    if (!std::isfinite(size)) size = kDefaultSize;
    return int32(std::lround(std::clamp(size, kMinSize, kMaxSize) * 64));
}

// The engine's lock, known to the lock-order checker.
class EngineLock {
public:
    explicit EngineLock(GlyphCache& engine,
                        BPrivate::lock_site where = BPrivate::lock_site::current())
        : fEngine(engine) {
        // Announced before the mutex is taken, so the checker hears of the attempt even if the
        // next line blocks.
        BPrivate::lock_order_acquire(&engine, B_LOCK_RANK_GLYPH_CACHE, "glyph cache", where);
        fEngine.Lock().lock();
    }
    ~EngineLock() {
        fEngine.Lock().unlock();
        BPrivate::lock_order_release(&fEngine);
    }
    EngineLock(const EngineLock&) = delete;
    EngineLock& operator=(const EngineLock&) = delete;

private:
    GlyphCache& fEngine;
};

// Walks the glyphs of at most length bytes of text under the engine's lock, calling
// each(glyph, pen); returns where the pen ends, which is the text's width.
template <class Each>
int32 lay_out(const BFont& font, const char* text, int32 length, Each&& each) {
    if (!text || length <= 0) return 0;
    GlyphCache& engine = GlyphCache::Get();
    EngineLock guard(engine);
    const uint8* p = reinterpret_cast<const uint8*>(text);
    // A terminator before length ends the text early, so nothing past it is read.
    const uint8* end = p + strnlen(text, size_t(length));
    int32 size26 = size_key(font.Size()), pen = 0;
    while (p < end) {
        // next_codepoint moves p forward, which is what ends the loop. With advances 7 and 8, each
        // sees pens 0 and 7 and the result is 15.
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
    // A size that is not finite leaves the old one in place; others are clamped, so 0 becomes 1
    // and 1000 becomes 512.
    if (std::isfinite(size)) fSize = std::clamp(size, kMinSize, kMaxSize);
}

float BFont::StringWidth(const char* text) const {
    return text ? StringWidth(text, int32(std::strlen(text))) : 0;
}

// Tries candidates from the longest down and keeps the first that fits, measuring each one whole
// with its ellipsis. Any mode but B_TRUNCATE_BEGINNING cuts at the end.
void BFont::TruncateString(BString* inOut, uint32 mode, float width) const {
    if (!inOut || StringWidth(inOut->String()) <= width) return;
    const std::string text = inOut->String(), ellipsis = "\xE2\x80\xA6";
    auto continuation = [&](size_t i) {
        // UTF-8 continuation bytes look like 10xxxxxx. In "é" (C3 A9) index 1 is one, so no cut
        // falls there.
        return i < text.size() && (static_cast<unsigned char>(text[i]) & 0xC0) == 0x80;
    };
    // Characters are taken away one at a time (never half a UTF-8 sequence).
    std::string fitted = ellipsis;
    if (mode == B_TRUNCATE_BEGINNING) {
        for (size_t cut = 1; cut < text.size(); ++cut) {
            if (continuation(cut)) continue;
            std::string tried = ellipsis + text.substr(cut);
            if (StringWidth(tried.c_str()) <= width) {
                fitted = tried;
                break;
            }
        }
    } else {
        // The test precedes the decrement: for "abcd" keep runs 3, 2, 1, 0, from "abc…" down to
        // the bare ellipsis.
        for (size_t keep = text.size(); keep-- > 0;) {
            if (continuation(keep)) continue;
            std::string tried = text.substr(0, keep) + ellipsis;
            if (StringWidth(tried.c_str()) <= width) {
                fitted = tried;
                break;
            }
        }
    }
    inOut->SetTo(fitted.c_str());
}

float BFont::StringWidth(const char* text, int32 length) const {
    return float(lay_out(*this, text, length, [](const CachedGlyph&, int32) {}));
}

void BFont::GetHeight(font_height* height) const {
    if (!height) return;
    GlyphCache& engine = GlyphCache::Get();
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
        // Glyphs without pixels, such as a space, are not drawn, but lay_out still advances the
        // pen past them.
        if (g.width > 0 && g.height > 0)
            draw(GlyphImage{g.left, g.top, g.width, g.height, g.coverage.data()}, pen);
    });
}

} // namespace BPrivate
