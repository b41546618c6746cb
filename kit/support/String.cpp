/*
 * The length-limited and searching parts of BString. Lengths and positions count bytes, so a cut
 * can fall inside a multi-byte character.
 */
#include "support/String.h"

#include <cstring>

BString::BString(const char* s, int32 maxLength) {
    SetTo(s, maxLength);
}

BString& BString::SetTo(const char* s, int32 maxLength) {
    fText.clear();
    if (!s || maxLength <= 0) return *this;
    // strnlen stops at maxLength, so s needs no terminator within that many bytes.
    fText.assign(s, strnlen(s, size_t(maxLength)));
    return *this;
}

BString& BString::Truncate(int32 newLength) {
    // Only ever shortens; a negative or larger length is ignored.
    if (newLength >= 0 && newLength < Length()) fText.resize(size_t(newLength));
    return *this;
}

int32 BString::FindFirst(const char* s) const {
    // A null or empty search text is found at 0.
    size_t at = fText.find(s ? s : "");
    return at == std::string::npos ? -1 : int32(at);
}

int32 BString::FindLast(char c) const {
    size_t at = fText.rfind(c);
    return at == std::string::npos ? -1 : int32(at);
}
