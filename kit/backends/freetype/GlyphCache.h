// The glyphs behind the kit's text: FreeType with DejaVu Sans found through fontconfig (or
// Debian's fonts-dejavu-core files when fontconfig finds nothing), rendered once per face,
// size and character and kept. No library type shows here.
//
// Threads: any, holding the cache's lock (Lock()) for the whole use of what the calls return:
// it is the innermost lock of the program (support/LockOrder.h, the glyph cache).
#pragma once

#include <memory>
#include <mutex>
#include <vector>

#include "support/SupportDefs.h"

namespace BPrivate {

struct CachedGlyph {
    int32 left = 0, top = 0, width = 0, height = 0, advance = 0;
    std::vector<uint8> coverage; // width × height, rows top to bottom
};

struct SizeMetrics {
    int32 ascent = 0, descent = 0, leading = 0;
};

class GlyphCache {
public:
    static GlyphCache& Get();

    std::mutex& Lock() { return fLock; }
    // size26: the pixel size in 26.6 fixed point. Null when no face can be opened. What they
    // return stays valid until the next call; the caller holds Lock().
    const SizeMetrics* Metrics(bool bold, int32 size26);
    const CachedGlyph* Glyph(bool bold, int32 size26, uint32 codepoint);

private:
    GlyphCache();
    ~GlyphCache();
    struct Engine;
    std::mutex fLock;
    std::unique_ptr<Engine> fEngine;
};

} // namespace BPrivate
