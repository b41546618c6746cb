/*
 * Turns grains into tab-separated text and back, and moves that text between a table and files.
 * Writing copies the grains out under the table's lock, formats them once it is released and hands
 * the text to an AtomicFile. Reading goes the other way: the whole file into memory, the header
 * check, then line by line into a local list, which replaces the table's grains in one Splice only
 * when the last line has parsed. Both directions reach a grain's floats through the same index, so
 * the column order is fixed in one place for each.
 */
#include "synthesis/patternText.h"

#include <sys/stat.h>

#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <new>

#include "storage/AtomicFile.h"
#include "storage/File.h"
#include "synthesis/patternFile.h"
#include "synthesis/table.h"

namespace {

// Used to name the column in error messages. The order must match kHeader and Field: entry i names
// the float that Field(g, i) returns, and windowed comes last because it is a byte and is parsed
// apart.
const char* const kColumns[] = {"destStart", "srcStart", "destEnd", "srcEnd",  "volume",
                                "pan",       "duration", "ratio",   "windowed"};
const int kFields = 9;
const int kReadBack = 6; // the fields a render reads: they must be finite
// The header up to the version: what a pattern text is known by.
const char kHeader[] =
    "# destStart\tsrcStart\tdestEnd\tsrcEnd\tvolume\tpan\tduration\tratio\twindowed";
const char kBom[] = "\xEF\xBB\xBF";

// i runs from 0 to kFields - 2; windowed, index 8, has no entry here. The pointer leads into g
// itself, so it is good only as long as g is.
float* Field(grainNode& g, int i) {
    float* fields[] = {&g.destStart, &g.srcStart, &g.destEnd,  &g.srcEnd,
                       &g.volume,    &g.pan,      &g.duration, &g.ratio};
    return fields[i];
}

// The shortest form of a float, such as -1.17549435e-38, takes 15 characters, so 32 cannot run out
// and the result needs no check. to_chars writes no NUL, hence the append up to result.ptr.
void AppendFloat(std::string* out, float v) {
    char buffer[32];
    auto result = std::to_chars(buffer, buffer + sizeof buffer, v);
    out->append(buffer, result.ptr);
}

// One field: spaces around it are allowed, a leading '+' too.
std::string_view Trim(std::string_view s) {
    // Tabs are not stripped, since they separate fields: a line of tabs alone is not blank but a
    // grain line with empty values. Stripping '\r' is what lets CR LF text through.
    while (!s.empty() && (s.front() == ' ' || s.front() == '\r'))
        s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\r'))
        s.remove_suffix(1);
    return s;
}

bool ParseFloat(std::string_view s, float* out) {
    // from_chars takes no leading '+', so one is removed here; a second one, as in "++1", is
    // refused below.
    if (!s.empty() && s.front() == '+') s.remove_prefix(1);
    if (s.empty() || s.front() == '+' || s.front() == ' ') return false;
    auto result = std::from_chars(s.data(), s.data() + s.size(), *out);
    // A text says only "nan" or "-nan": one value each, whatever payload was asked for.
    if (std::isnan(*out)) *out = std::copysign(std::numeric_limits<float>::quiet_NaN(), *out);
    // Both tests are needed: "1e39" fails on ec as out of range, while "1.5x" parses as 1.5 and
    // fails only because ptr stops before the x.
    return result.ec == std::errc() && result.ptr == s.data() + s.size();
}

bool ParseByte(std::string_view s, uint8* out) {
    if (!s.empty() && s.front() == '+') s.remove_prefix(1);
    unsigned value = 0;
    auto result = std::from_chars(s.data(), s.data() + s.size(), value);
    // "256" parses and is caught by the limit of 255; "-1" already fails in from_chars, which
    // takes no minus sign for an unsigned type.
    if (s.empty() || result.ec != std::errc() || result.ptr != s.data() + s.size() || value > 255)
        return false;
    *out = uint8(value);
    return true;
}

// Keeps an error message short: a value of 41 bytes shows its first 40 and then "...".
std::string Quoted(std::string_view s) {
    const size_t most = 40;
    std::string text(s.substr(0, most));
    return "\"" + text + (s.size() > most ? "...\"" : "\"");
}

// One grain line; false with *what saying why.
bool ParseLine(std::string_view line, grainNode* g, std::string* what) {
    std::string_view fields[kFields];
    int n = 0;
    for (size_t start = 0;;) {
        size_t tab = line.find('\t', start);
        std::string_view field =
            Trim(line.substr(start, tab == std::string_view::npos ? line.npos : tab - start));
        // Counting goes on past the ninth field without storing, so the message can give the true
        // number of values. A tab at the end of a line counts as one more, empty value.
        if (n < kFields) fields[n] = field;
        ++n;
        if (tab == std::string_view::npos) break;
        start = tab + 1;
    }
    if (n != kFields) {
        *what = std::to_string(n) + (n == 1 ? " value" : " values") + " where " +
                std::to_string(kFields) + " are expected, separated by tabs";
        return false;
    }
    *g = grainNode{};
    for (int i = 0; i < kFields - 1; ++i) {
        if (!ParseFloat(fields[i], Field(*g, i))) {
            *what = std::string(kColumns[i]) +
                    " is not a number that fits a 32-bit float: " + Quoted(fields[i]);
            return false;
        }
        // Only the first six fields must be finite. duration and ratio may be inf or nan, so that
        // what GrainsToText writes for such a grain can be read again.
        if (i < kReadBack && !std::isfinite(*Field(*g, i))) {
            *what = std::string(kColumns[i]) + " must be a finite number: " + Quoted(fields[i]);
            return false;
        }
    }
    if (!ParseByte(fields[kFields - 1], &g->windowed)) {
        *what = "windowed must be a whole number from 0 to 255: " + Quoted(fields[kFields - 1]);
        return false;
    }
    return true;
}

} // namespace

std::string patternTextError::Text() const {
    return line ? "line " + std::to_string(line) + ": " + what : what;
}

bool IsPatternText(const void* data, size_t size) {
    std::string_view text(static_cast<const char*>(data), size);
    if (text.starts_with(kBom)) text.remove_prefix(sizeof kBom - 1);
    // The match is exact, byte for byte: other spacing or another column order is not recognised.
    if (!text.starts_with(kHeader)) return false;
    // The names end at the line's end or before the version.
    char after = text.size() > sizeof kHeader - 1 ? text[sizeof kHeader - 1] : '\n';
    // Refuses a longer last name, such as "windowedX". A text that ends right after the names
    // counts as ending its line.
    return after == '\n' || after == '\r' || after == '\t';
}

std::string GrainsToText(const grainNode* grains, size_t count) {
    std::string out = kHeader;
    out += "\tPoudrelle " POUDRELLE_VERSION "\n";
    // An estimate that saves reallocations, not a limit: the string still grows if the lines are
    // longer.
    out.reserve(out.size() + count * 100);
    for (size_t i = 0; i < count; ++i) {
        // A copy, because Field needs a grain it could modify and the input is const.
        grainNode g = grains[i];
        for (int f = 0; f < kFields - 1; ++f) {
            AppendFloat(&out, *Field(g, f));
            out += '\t';
        }
        out += std::to_string(unsigned(g.windowed));
        out += '\n';
    }
    return out;
}

std::string EncodePatternText(table& pattern) {
    std::vector<grainNode> grains;
    {
        // Held only for the copy; the slower formatting runs after the lock is released.
        table::Locker lock(pattern);
        for (const grainNode* g = pattern.Root(); g; g = g->next)
            grains.push_back(*g);
    }
    return GrainsToText(grains.data(), grains.size());
}

status_t PatternFileToText(const void* data, size_t size, std::string* text) {
    std::vector<grainNode> records;
    if (status_t status = ReadPatternGrains(data, size, &records); status != B_OK) return status;
    try {
        *text = GrainsToText(records.data(), records.size());
    } catch (const std::bad_alloc&) {
        return B_NO_MEMORY;
    }
    return B_OK;
}

status_t ParsePatternText(const void* data, size_t size, std::vector<grainNode>* out,
                          patternTextError* error) {
    if (!IsPatternText(data, size)) {
        *error = {1, "not a grain pattern text: the first line must name the columns, as in \"" +
                         std::string(kHeader).substr(0, 28) + "...\""};
        return B_BAD_DATA;
    }
    std::string_view text(static_cast<const char*>(data), size);
    try {
        std::vector<grainNode> grains;
        size_t number = 0;
        for (size_t start = 0; start < text.size();) {
            size_t end = text.find('\n', start);
            if (end == text.npos) end = text.size();
            std::string_view line = text.substr(start, end - start);
            // Without a final newline, end is the text's size and this steps past it, which ends
            // the loop; with one, no extra empty line is counted.
            start = end + 1;
            ++number;
            if (number == 1 || Trim(line).empty() || line.front() == '#') continue;
            grainNode g;
            std::string what;
            if (!ParseLine(line, &g, &what)) {
                *error = {number, what};
                return B_BAD_DATA;
            }
            grains.push_back(g);
        }
        *out = std::move(grains);
    } catch (const std::bad_alloc&) {
        *error = {0, "out of memory"};
        return B_NO_MEMORY;
    }
    return B_OK;
}

status_t DecodePatternText(const void* data, size_t size, table& pattern, patternTextError* error) {
    std::vector<grainNode> grains;
    if (status_t status = ParsePatternText(data, size, &grains, error); status != B_OK)
        return status;
    // Taken only after parsing has succeeded. Counting and Splice share this one lock, so count
    // still covers the whole list when it is replaced.
    table::Locker lock(pattern);
    size_t count = 0;
    for (const grainNode* g = pattern.Root(); g; g = g->next)
        ++count;
    if (!pattern.Splice(0, count, grains.data(), grains.size())) {
        *error = {0, "out of memory"};
        return B_NO_MEMORY;
    }
    return B_OK;
}

status_t SavePatternTextFile(table& pattern, const entry_ref& target) {
    std::string text;
    try {
        text = EncodePatternText(pattern);
    } catch (const std::bad_alloc&) {
        return B_NO_MEMORY;
    }
    BPrivate::AtomicFile file(target);
    if (file.InitCheck() != B_OK) return file.InitCheck();
    // Returning before Commit leaves the target as it was.
    if (status_t status = file.Write(text.data(), text.size()); status != B_OK) return status;
    return file.Commit();
}

status_t ReadWholeFile(const entry_ref& source, std::vector<uint8>* out) {
    BFile file(&source, B_READ_ONLY);
    if (file.InitCheck() != B_OK) return file.InitCheck();
    // A pipe or a device could keep the reader waiting for ever: only a file is read.
    struct stat st;
    if (file.GetStat(&st) != B_OK || !S_ISREG(st.st_mode)) return B_NOT_A_FILE;
    try {
        std::vector<uint8> bytes;
        uint8 block[65536];
        for (;;) {
            ssize_t n = file.Read(block, sizeof block);
            if (n < 0) return status_t(n);
            if (n == 0) break;
            // Collected in a local vector, so *out changes only once the end of the file is
            // reached.
            bytes.insert(bytes.end(), block, block + n);
        }
        *out = std::move(bytes);
    } catch (const std::bad_alloc&) {
        return B_NO_MEMORY;
    }
    return B_OK;
}

status_t LoadPatternTextFile(table& pattern, const entry_ref& source, patternTextError* error) {
    *error = {};
    std::vector<uint8> bytes;
    // The error was cleared first, so a failed read cannot leave an earlier message behind; the
    // status alone tells the reason.
    if (status_t status = ReadWholeFile(source, &bytes); status != B_OK) return status;
    return DecodePatternText(bytes.data(), bytes.size(), pattern, error);
}
