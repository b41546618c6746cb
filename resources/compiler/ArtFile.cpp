/*
 * Reads a text-art file line by line into a legend and a list of pictures, and supplies the word
 * splitting, number parsing and error prefix that other resource readers use too. Read works as a
 * small state machine: after a header line, the next lines are taken verbatim as rows until the
 * picture's height is reached, and only then are comments, legend lines and headers recognised
 * again. Failures pass through Fail, which stores the message and returns false, so the caller can
 * return its result directly. A legend entry must stand before the rows that use it.
 */
#include "ArtFile.h"

#include <cerrno>
#include <cstdlib>
#include <fstream>

std::vector<std::string> split_words(const std::string& line) {
    std::vector<std::string> words;
    std::string word;
    for (char c : line) {
        if (c == ' ' || c == '\t') {
            if (!word.empty()) words.push_back(word);
            word.clear();
        } else {
            word.push_back(c);
        }
    }
    if (!word.empty()) words.push_back(word);
    return words;
}

bool parse_int(const std::string& text, long low, long high, long* out) {
    // Nine digits give at most 999999999, which fits a 32-bit long, so strtol cannot overflow. The
    // digit check also refuses signs and blanks.
    if (text.empty() || text.size() > 9) return false;
    for (char c : text)
        if (c < '0' || c > '9') return false;
    long v = std::strtol(text.c_str(), nullptr, 10);
    if (v < low || v > high) return false;
    *out = v;
    return true;
}

std::string error_place(const std::string& path, int line) {
    // Appended piece by piece: a literal added to a temporary string makes GCC 12 at -O3
    // warn of an overlapping copy that cannot happen.
    std::string place = path;
    if (line > 0) {
        place += ':';
        place += std::to_string(line);
    }
    place += ": ";
    return place;
}

bool ArtFile::Fail(int line, const std::string& message) {
    fError = error_place(fPath, line) + message;
    return false;
}

bool ArtFile::Read(const std::string& path, const std::string& keyword, const SizeOf& sizeOf) {
    fPath = path;
    fLegend.clear();
    fPictures.clear();
    std::ifstream in(path);
    if (!in) return Fail(0, "cannot read the file");

    std::string line;
    int lineNo = 0;
    ArtPicture* open = nullptr; // the picture whose rows are being read
    while (std::getline(in, line)) {
        ++lineNo;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        // Rows are handled before comments and blank lines, so '#' and space can be picture
        // characters.
        if (open) {
            if (int(line.size()) != open->width)
                return Fail(lineNo, "row of " + std::to_string(line.size()) +
                                        " characters, the picture is " +
                                        std::to_string(open->width) + " wide");
            for (char c : line)
                if (!fLegend.count(c))
                    return Fail(lineNo, std::string("character '") + c + "' is not in the legend");
            open->rows.push_back(line);
            // The height is compared after a row is stored, so sizeOf must give at least 1 for the
            // picture to close.
            if (int(open->rows.size()) == open->height) open = nullptr;
            continue;
        }
        std::vector<std::string> words = split_words(line);
        if (words.empty() || line[0] == '#') continue;
        if (words[0] == "legend") {
            // The character itself may be any printable one except space.
            if (line.size() < 8 || line.compare(0, 7, "legend ") != 0 || line[7] == ' ' ||
                (line.size() > 8 && line[8] != ' ' && line[8] != '\t'))
                return Fail(lineNo, "expected \"legend C VALUE...\" with a single character C");
            char c = line[7];
            if (fLegend.count(c))
                return Fail(lineNo, std::string("character '") + c + "' is already in the legend");
            // For "legend # 24 grey" the character is '#' and the words are "24" and "grey".
            ArtLegend entry{lineNo, split_words(line.substr(8))};
            if (entry.words.empty()) return Fail(lineNo, "legend entry without a value");
            fLegend[c] = entry;
        } else if (words[0] == keyword) {
            ArtPicture pic;
            pic.line = lineNo;
            pic.args.assign(words.begin() + 1, words.end());
            std::string error;
            if (!sizeOf(pic.args, &pic.width, &pic.height, &error)) return Fail(lineNo, error);
            fPictures.push_back(pic);
            // The pointer into the vector stays valid because no picture is added until this one
            // has all its rows.
            open = &fPictures.back();
        } else {
            return Fail(lineNo, "expected a comment, a legend line or \"" + keyword + " ...\"");
        }
    }
    if (open)
        return Fail(open->line, "the picture has only " + std::to_string(open->rows.size()) +
                                    " of its " + std::to_string(open->height) + " rows");
    return true;
}
