// A mouse cursor: 16 × 16 pixels, black, white or transparent, with a hot spot. Made from
// the 68-byte cursor format: size (16), bits per pixel (1), hot spot row, hot spot column,
// 32 bytes of colour plane (a set bit is black), 32 bytes of mask plane (a set bit is
// opaque), rows top to bottom, most significant bit leftmost.
// A cursor is immutable once made; any thread may use it.
#pragma once

#include "backends/Display.h"
#include "support/SupportDefs.h"

enum BCursorID { B_CURSOR_ID_SYSTEM_DEFAULT = 1 };

class BCursor {
public:
    // Data that is not in the format above gives a cursor with InitCheck() B_BAD_VALUE,
    // which shows as the system default.
    explicit BCursor(const void* data);
    explicit BCursor(BCursorID id);
    BCursor(const BCursor& other) = default;
    BCursor& operator=(const BCursor& other) = default;

    status_t InitCheck() const { return fStatus; }
    bool IsSystemDefault() const { return fSystemDefault; }
    BPoint HotSpot() const { return BPoint(float(fImage.hotX), float(fImage.hotY)); }
    // The pixels, or nullptr for the system default.
    const BPrivate::CursorImage* Image() const { return fSystemDefault ? nullptr : &fImage; }

private:
    BPrivate::CursorImage fImage{};
    bool fSystemDefault = true;
    status_t fStatus = B_OK;
};

extern const BCursor* B_CURSOR_SYSTEM_DEFAULT;
