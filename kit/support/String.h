// A growable text, always NUL-terminated.
#pragma once

#include <string>

#include "support/SupportDefs.h"

// A thin wrapper around std::string that accepts null C strings: they read as empty text when
// setting or comparing, and add nothing when appending. The changing methods return the string
// itself so that calls can be chained.
class BString {
public:
    BString() = default;
    BString(const char* s) : fText(s ? s : "") {}
    BString(const char* s, int32 maxLength);
    BString(const std::string& s) : fText(s) {}

    // The pointer is good only until the text is next changed or the object destroyed.
    const char* String() const { return fText.c_str(); }
    // Counts bytes, not characters.
    int32 Length() const { return int32(fText.size()); }
    bool IsEmpty() const { return fText.empty(); }

    BString& SetTo(const char* s) {
        fText = s ? s : "";
        return *this;
    }
    BString& SetTo(const char* s, int32 maxLength);
    BString& Append(const char* s) {
        if (s) fText += s;
        return *this;
    }
    BString& Append(const BString& s) {
        fText += s.fText;
        return *this;
    }
    BString& Truncate(int32 newLength);
    void MakeEmpty() { fText.clear(); }

    BString& operator=(const char* s) { return SetTo(s); }
    BString& operator+=(const char* s) { return Append(s); }
    BString& operator+=(const BString& s) { return Append(s); }
    BString& operator+=(char c) {
        fText += c;
        return *this;
    }
    BString& operator<<(const char* s) { return Append(s); }
    BString& operator<<(const BString& s) { return Append(s); }
    // Writes the number in decimal, whereas the char overload adds the character itself: 65
    // appends "65" and 'A' appends "A".
    BString& operator<<(int32 v) {
        fText += std::to_string(v);
        return *this;
    }
    BString& operator<<(char c) {
        fText += c;
        return *this;
    }

    // Orders by byte value, with no regard to case or language; only the sign of the result has a
    // meaning.
    int Compare(const char* s) const { return fText.compare(s ? s : ""); }
    bool operator==(const char* s) const { return Compare(s) == 0; }
    bool operator==(const BString& s) const { return fText == s.fText; }
    bool operator!=(const char* s) const { return !(*this == s); }
    bool operator<(const BString& s) const { return fText < s.fText; }
    // Zero for an index out of range, so a loop may read up to the end without testing the length.
    char ByteAt(int32 i) const { return i >= 0 && i < Length() ? fText[size_t(i)] : 0; }
    int32 FindFirst(const char* s) const;
    int32 FindLast(char c) const;

    const std::string& Std() const { return fText; }

private:
    std::string fText;
};
