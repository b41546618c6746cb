// The pattern file: the 23 bytes "PulverinthicorePattern" and NUL, then one 40-byte
// little-endian record per grain in list order, laid out like grainNode: six floats that
// are read back (destStart, srcStart, destEnd, srcEnd, volume, pan), duration and ratio as
// held (not read back), the windowed byte (copied as it is), three zero pad bytes and four
// zero bytes where the link was. No count: a trailing partial record is ignored.
//
// Any thread. Each operation takes the table's lock itself, only while it copies grains
// out of or into the table, never during file input or output; call without holding it.
#pragma once

#include <vector>

#include "storage/Entry.h"
#include "support/SupportDefs.h"

class table;
struct grainNode;

const size_t kPatternSignatureSize = 23;
const size_t kPatternRecordSize = 40;
// The file type a saved pattern carries, and the desktop knows the format by.
const char kPatternMimeType[] = "application/x-poudrelle-pattern";

// The file's bytes for the pattern as it is: no clipping, no clean-up, selection kept.
std::vector<uint8> EncodePattern(table& pattern);
// The file's bytes for these grains, in this order (next is not read).
std::vector<uint8> EncodeGrains(const grainNode* grains, size_t count);

// Every whole record of a pattern file's bytes, all nine fields as written, nothing dropped
// or cleaned (next is nullptr). B_BAD_DATA without the signature; B_NO_MEMORY.
status_t ReadPatternRecords(const void* data, size_t size, std::vector<grainNode>* out);
// The same without the records that DecodePattern drops: those holding a non-finite value in
// a field that is read back.
status_t ReadPatternGrains(const void* data, size_t size, std::vector<grainNode>* out);

// Reads a pattern file's bytes. Unless they start with the signature, returns B_BAD_DATA and
// leaves the pattern alone. Otherwise the pattern becomes the whole records that follow,
// without those holding a non-finite value in a field that is read back, and cleaned up
// (table::CleanUp: degenerate grains dropped, nothing selected); B_OK, or B_NO_MEMORY when
// memory ran out part way, the pattern then holding the grains made before.
status_t DecodePattern(const void* data, size_t size, table& pattern);

// Writes the pattern to target through a temporary file in the same folder, renamed over
// target only once complete: on failure the returned error says why and a file that was
// there is untouched. The saved file's type is kPatternMimeType where the file system keeps
// file types.
status_t SavePatternFile(table& pattern, const entry_ref& target);

// Replaces the pattern by the file's, as DecodePattern does. B_BAD_DATA for a file that is
// not a pattern file; the error of opening or reading the file when that fails. Those leave
// the pattern alone: it changes only once the whole file was read (B_OK, or B_NO_MEMORY as
// for DecodePattern).
status_t LoadPatternFile(table& pattern, const entry_ref& source);
