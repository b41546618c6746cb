/*
 * Edits a byte string through two offsets, caret and anchor, which coincide when nothing is
 * selected. Text enters through Insert, which checks it character by character. Backspace and
 * Delete first stretch the anchor over one character, then let DeleteSelection remove it. Offsets
 * given by callers pass through Snap, so both ends stay on character starts or the end of the
 * text, as inserting and erasing by byte count require.
 */
#include "interface/TextBuffer.h"

#include <algorithm>
#include <cstring>

namespace BPrivate {

namespace {

bool IsContinuation(unsigned char c) {
    return (c & 0xC0) == 0x80;
}

// Length of the valid UTF-8 character at s (n bytes available), or 0 when it is broken.
int32 CharLength(const unsigned char* s, size_t n) {
    // The high bits of the first byte give the length: 0xC3 starts with 110 and means 2, while a
    // stray continuation byte such as 0xA9 matches no pattern and gives 0.
    int32 len = s[0] < 0x80           ? 1
                : (s[0] >> 5) == 0x6  ? 2
                : (s[0] >> 4) == 0xE  ? 3
                : (s[0] >> 3) == 0x1E ? 4
                                      : 0;
    // Must come before the loop, which would otherwise read past the n bytes available.
    if (len == 0 || size_t(len) > n) return 0;
    for (int32 i = 1; i < len; i++)
        if (!IsContinuation(s[i])) return 0;
    // Overlong forms, UTF-16 surrogates and code points past U+10FFFF are no characters.
    if (len == 2 && s[0] < 0xC2) return 0;
    if (len == 3 && s[0] == 0xE0 && s[1] < 0xA0) return 0;
    if (len == 3 && s[0] == 0xED && s[1] >= 0xA0) return 0;
    if (len == 4 &&
        (s[0] > 0xF4 || (s[0] == 0xF0 && s[1] < 0x90) || (s[0] == 0xF4 && s[1] >= 0x90)))
        return 0;
    return len;
}

} // namespace

void TextBuffer::SetText(const char* text) {
    fText.clear();
    fCaret = fAnchor = 0;
    Insert(text ? text : "");
    fCaret = fAnchor = int32(fText.size());
}

void TextBuffer::Insert(const char* utf8) {
    if (!utf8) return;
    DeleteSelection();
    std::string add;
    auto s = reinterpret_cast<const unsigned char*>(utf8);
    size_t n = std::strlen(utf8);
    for (size_t i = 0; i < n;) {
        int32 len = CharLength(s + i, n - i);
        if (len == 0) {
            // Skipping a single byte lets the scan pick up again at the next valid character.
            i++;
            continue;
        }
        bool control = len == 1 && (s[i] < 0x20 || s[i] == 0x7F);
        if (!control) {
            // The first character that does not fit ends the insertion, so a shorter one after it
            // cannot slip in and leave a gap in the text.
            if (int32(fText.size() + add.size()) + len > fMax) break;
            add.append(utf8 + i, size_t(len));
        }
        i += size_t(len);
    }
    fText.insert(size_t(fCaret), add);
    fCaret += int32(add.size());
    fAnchor = fCaret;
}

void TextBuffer::DeleteSelection() {
    if (!HasSelection()) return;
    int32 from = SelectionStart(), to = SelectionEnd();
    fText.erase(size_t(from), size_t(to - from));
    fCaret = fAnchor = from;
}

void TextBuffer::Backspace() {
    if (HasSelection()) return DeleteSelection();
    if (fCaret == 0) return;
    fAnchor = PreviousBoundary(fCaret);
    DeleteSelection();
}

void TextBuffer::Delete() {
    if (HasSelection()) return DeleteSelection();
    if (fCaret >= int32(fText.size())) return;
    fAnchor = NextBoundary(fCaret);
    DeleteSelection();
}

void TextBuffer::Left(bool extend) {
    // With a selection, a plain arrow only collapses it to the near end; the caret does not also
    // step on.
    if (!extend && HasSelection()) return SetCaret(SelectionStart(), false);
    SetCaret(PreviousBoundary(fCaret), extend);
}

void TextBuffer::Right(bool extend) {
    if (!extend && HasSelection()) return SetCaret(SelectionEnd(), false);
    SetCaret(NextBoundary(fCaret), extend);
}

void TextBuffer::Home(bool extend) {
    SetCaret(0, extend);
}
void TextBuffer::End(bool extend) {
    SetCaret(int32(fText.size()), extend);
}

void TextBuffer::SelectAll() {
    fAnchor = 0;
    fCaret = int32(fText.size());
}

void TextBuffer::Select(int32 from, int32 to) {
    // The ends may come in reverse order, since SelectionStart and SelectionEnd sort them.
    fAnchor = Snap(from);
    fCaret = Snap(to);
}

void TextBuffer::SetCaret(int32 offset, bool extend) {
    fCaret = Snap(offset);
    if (!extend) fAnchor = fCaret;
}

int32 TextBuffer::Snap(int32 offset) const {
    // In "aéb" the é fills bytes 1 and 2, so offset 2 goes back to 1, and NextBoundary(1) gives 3.
    offset = std::clamp(offset, 0, int32(fText.size()));
    while (offset > 0 && offset < int32(fText.size()) &&
           IsContinuation(static_cast<unsigned char>(fText[size_t(offset)])))
        offset--;
    return offset;
}

int32 TextBuffer::PreviousBoundary(int32 offset) const {
    return offset <= 0 ? 0 : Snap(offset - 1);
}

int32 TextBuffer::NextBoundary(int32 offset) const {
    int32 size = int32(fText.size());
    if (offset >= size) return size;
    offset++;
    while (offset < size && IsContinuation(static_cast<unsigned char>(fText[size_t(offset)])))
        offset++;
    return offset;
}

} // namespace BPrivate
