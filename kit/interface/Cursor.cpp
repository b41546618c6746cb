#include "interface/Cursor.h"

#include <cstring>

namespace {
const BCursor gSystemDefault(B_CURSOR_ID_SYSTEM_DEFAULT);
}

const BCursor* B_CURSOR_SYSTEM_DEFAULT = &gSystemDefault;

BCursor::BCursor(BCursorID) {}

// Bytes: 16 (size), 1 (bits per pixel), hot spot row, hot spot column, then the colour
// plane and the mask plane, two bytes per row, most significant bit leftmost.
BCursor::BCursor(const void* data) {
    const auto* bytes = static_cast<const uint8*>(data);
    if (!bytes || bytes[0] != 16 || bytes[1] != 1 || bytes[2] > 15 || bytes[3] > 15) {
        fStatus = B_BAD_VALUE;
        return;
    }
    fImage.hotY = bytes[2];
    fImage.hotX = bytes[3];
    const uint8* colour = bytes + 4;
    const uint8* mask = bytes + 36;
    for (int y = 0; y < 16; ++y) {
        for (int x = 0; x < 16; ++x) {
            int byte = y * 2 + x / 8, bit = 7 - x % 8;
            bool black = colour[byte] >> bit & 1, opaque = mask[byte] >> bit & 1;
            uint8 value = black ? 0 : 255;
            uint8* p = fImage.pixels + (y * 16 + x) * 4;
            p[0] = p[1] = p[2] = value;
            p[3] = opaque ? 255 : 0;
        }
    }
    fSystemDefault = false;
}
