// Patterns as text, for people, spreadsheets and scripts: a header line, then one grain a
// line with all nine fields of the pattern file's record, tab-separated, in record order:
//
//   #
//   destStart<TAB>srcStart<TAB>destEnd<TAB>srcEnd<TAB>volume<TAB>pan<TAB>duration<TAB>ratio<TAB>windowed<TAB>Poudrelle
//   0.1.1 0.100000001<TAB>0.2<TAB>...<TAB>0
//
// Floats are written in their shortest form that reads back to the same 32-bit value, with
// '.' whatever the locale; windowed is the record's byte, 0 to 255. The header's "#" lets
// plotting and number tools skip it; the program's version after the names is for people.
// Reading also takes CR LF line ends, a UTF-8 byte order mark, blank lines and further
// lines starting with '#'. The grains are kept as written (no clean-up, so a text and the
// pattern file made from it say the same); a line the reader cannot take fails the whole
// text, named by its number, and changes nothing.
//
// Any thread. Operations on a table take its lock only while they copy grains out of or
// into it, never during file input or output; call without holding it.
#pragma once

#include <string>
#include <vector>

#include "storage/Entry.h"
#include "support/SupportDefs.h"

class table;
struct grainNode;

// Where a text was refused: line is 1-based (0 when the text could not be read at all).
struct patternTextError {
    size_t line = 0;
    std::string what;
    std::string Text() const; // "line 4: ..." or what alone
};

// Whether these bytes start like a pattern text (its header line).
bool IsPatternText(const void* data, size_t size);

std::string GrainsToText(const grainNode* grains, size_t count);
// The pattern as text, in list order; the selection is left as it is.
std::string EncodePatternText(table& pattern);
// A pattern file's bytes as text, every whole record with all its fields, except those that
// the pattern file's reader drops for a non-finite coordinate, volume or pan. B_BAD_DATA when
// the bytes are not a pattern file.
status_t PatternFileToText(const void* data, size_t size, std::string* text);

// The grains of a pattern text. B_BAD_DATA with *error set when it is not one or a line is
// bad (out is then unchanged); B_NO_MEMORY.
status_t ParsePatternText(const void* data, size_t size, std::vector<grainNode>* out,
                          patternTextError* error);
// Replaces the pattern by the text's grains, nothing selected; on any failure the pattern
// is left alone.
status_t DecodePatternText(const void* data, size_t size, table& pattern, patternTextError* error);

// Writes the pattern as text through a temporary file renamed over target once complete,
// as the pattern file is saved.
status_t SavePatternTextFile(table& pattern, const entry_ref& target);
// Reads a pattern text file into the pattern as DecodePatternText does; the error of
// opening or reading the file when that fails (error->what then empty).
status_t LoadPatternTextFile(table& pattern, const entry_ref& source, patternTextError* error);

// All of a file's bytes. The error of opening or reading it; B_NO_MEMORY.
status_t ReadWholeFile(const entry_ref& source, std::vector<uint8>* out);
