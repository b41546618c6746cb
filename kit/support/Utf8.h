// Decoding UTF-8 one character at a time. Plain functions, any thread.
#pragma once

#include "support/SupportDefs.h"

namespace BPrivate {

constexpr uint32 kReplacementCharacter = 0xfffd;

// Decodes the sequence at p (p < end) and moves p past it; a malformed one stands for
// U+FFFD and uses one byte, so what follows it is read as it is.
inline uint32 next_codepoint(const uint8*& p, const uint8* end) {
    uint8 c = *p++;
    if (c < 0x80) return c;
    int32 extra = c >= 0xf0 && c < 0xf5 ? 3 : c >= 0xe0 ? 2 : c >= 0xc2 && c < 0xe0 ? 1 : -1;
    if (extra < 0 || end - p < extra) return kReplacementCharacter;
    uint32 cp = c & (0x3f >> extra);
    for (int32 i = 0; i < extra; i++) {
        if ((p[i] & 0xc0) != 0x80) return kReplacementCharacter;
        cp = cp << 6 | (p[i] & 0x3f);
    }
    static constexpr uint32 kMinimum[4] = {0, 0x80, 0x800, 0x10000};
    if (cp < kMinimum[extra] || cp > 0x10ffff || (cp >= 0xd800 && cp < 0xe000))
        return kReplacementCharacter;
    p += extra;
    return cp;
}

} // namespace BPrivate
