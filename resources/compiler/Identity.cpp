// Texts, the splash picture and the identity data (file type, version, launch flags).
#include <algorithm>
#include <fstream>
#include <iterator>
#include <set>

#include "ArtFile.h"
#include "Resource.h"

namespace {

// Lowest byte first: 0x01020304 is appended as 04 03 02 01.
void put32(std::vector<unsigned char>& v, uint32_t x) {
    for (int i = 0; i < 4; ++i)
        v.push_back((unsigned char)((x >> (8 * i)) & 0xff));
}

// PNG stores its numbers highest byte first. The caller must make sure that at + 3 lies inside b.
uint32_t big32(const std::vector<unsigned char>& b, size_t at) {
    return uint32_t(b[at]) << 24 | uint32_t(b[at + 1]) << 16 | uint32_t(b[at + 2]) << 8 |
           uint32_t(b[at + 3]);
}

} // namespace

std::string type_name(uint32_t type) {
    std::string s = "'";
    for (int i = 3; i >= 0; --i)
        s.push_back(char((type >> (8 * i)) & 0xff));
    return s + "'";
}

bool compile_strings(const std::string& path, std::vector<Resource>& out, std::string* error) {
    std::ifstream in(path);
    if (!in) {
        *error = error_place(path, 0) + "cannot read the file";
        return false;
    }
    std::set<long> seen;
    std::string line;
    int lineNo = 0;
    while (std::getline(in, line)) {
        ++lineNo;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.empty() || line[0] == '#') continue;
        // The first space ends the id and the rest is kept as it stands: "5 a  b" gives id 5 and
        // the text "a  b", and "5 " gives an empty text.
        size_t space = line.find(' ');
        long id;
        if (space == std::string::npos || !parse_int(line.substr(0, space), 0, 999999, &id)) {
            *error = error_place(path, lineNo) + "expected \"id text\"";
            return false;
        }
        if (!seen.insert(id).second) {
            *error = error_place(path, lineNo) + "string " + std::to_string(id) + " given twice";
            return false;
        }
        std::string text = line.substr(space + 1);
        Resource r{'CSTR', int(id), "", {text.begin(), text.end()}};
        // The terminating zero is part of the resource, so its bytes can be used directly as a C
        // string.
        r.bytes.push_back(0);
        out.push_back(std::move(r));
    }
    return true;
}

bool compile_splash(const std::string& path, std::vector<Resource>& out, std::string* error) {
    std::ifstream in(path, std::ios::binary);
    std::vector<unsigned char> png{std::istreambuf_iterator<char>(in),
                                   std::istreambuf_iterator<char>()};
    // Catches a file that could not be opened. The iterators read the stream buffer itself and
    // leave the stream's flags alone, so an empty file passes here and is refused by the size
    // check below.
    if (!in.eof() && !in) {
        *error = error_place(path, 0) + "cannot read the file";
        return false;
    }
    static const unsigned char kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    // 33 bytes are the 8-byte signature plus a whole IHDR chunk (length 4, type 4, data 13,
    // checksum 4), so every fixed offset read up to png[28] is in range.
    if (png.size() < 33 || !std::equal(kSignature, kSignature + 8, png.begin()) ||
        big32(png, 8) != 13 || big32(png, 12) != uint32_t('IHDR')) {
        *error = error_place(path, 0) + "not a PNG file";
        return false;
    }
    // The splash window shows it 1:1 and relies on this size and form.
    if (big32(png, 16) != 537 || big32(png, 20) != 379 || png[24] != 8 || png[25] != 3 ||
        png[28] != 1) {
        *error = error_place(path, 0) + "the splash must be 537 x 379, 8-bit palette, interlaced";
        return false;
    }
    // Walk the chunks so a truncated file is caught here, not by the program.
    size_t at = 8;
    uint32_t last = 0;
    while (at + 12 <= png.size()) {
        uint32_t length = big32(png, at);
        last = big32(png, at + 4);
        // The loop condition keeps this subtraction from going below zero, and comparing this way
        // round avoids adding a huge length to at.
        if (length > png.size() - at - 12) break;
        at += 12 + length;
    }
    // A chunk that runs past the end leaves at short of the file size, so truncation and trailing
    // bytes both fail here.
    if (at != png.size() || last != uint32_t('IEND')) {
        *error = error_place(path, 0) + "the PNG file is truncated or has data after its end";
        return false;
    }
    out.push_back({'PNG ', 1, "", png});
    return true;
}

bool compile_identity(const std::string& version, std::vector<Resource>& out, std::string* error) {
    std::vector<std::string> parts;
    std::string part;
    // The added dot closes the last part: "1.2.3" gives three parts, while "1.2." gives "1", "2"
    // and an empty part that parse_int refuses. All checks come before the first push, so a bad
    // version leaves out untouched.
    for (char c : version + ".") {
        if (c == '.') {
            parts.push_back(part);
            part.clear();
        } else {
            part.push_back(c);
        }
    }
    long number[3];
    if (parts.size() != 3 || !parse_int(parts[0], 0, 65535, &number[0]) ||
        !parse_int(parts[1], 0, 65535, &number[1]) || !parse_int(parts[2], 0, 65535, &number[2])) {
        *error = "rescomp: version \"" + version + "\" is not MAJOR.MIDDLE.MINOR";
        return false;
    }

    std::string type = "application/x-vnd.Be-elfexecutable";
    Resource mime{'MIMS', 2, "BEOS:TYPE", {type.begin(), type.end()}};
    mime.bytes.push_back(0);
    out.push_back(mime);

    // Two version records, the application's then the system's: major, middle, minor,
    // variety (0 = development), internal, a 64-byte short and a 256-byte long text.
    Resource appVersion{'APPV', 1, "BEOS:APP_VERSION", {}};
    for (long n : number)
        put32(appVersion.bytes, uint32_t(n));
    put32(appVersion.bytes, 0);
    put32(appVersion.bytes, 0);
    // One record is 5 * 4 + 64 + 256 = 340 bytes. Only the first record's 20 bytes of numbers are
    // written so far; the resize fills its texts and the whole second record with zeros.
    appVersion.bytes.resize(340 + 340, 0);
    out.push_back(appVersion);

    Resource flags{'APPF', 1, "BEOS:APP_FLAGS", {}};
    put32(flags.bytes, 0); // single launch, not a background or argument-only application
    out.push_back(flags);
    return true;
}
