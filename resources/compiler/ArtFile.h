// Text art: pictures written one character per pixel, with a legend that says what each
// character stands for. A file holds comment lines ('#' first, outside pictures), legend
// lines "legend C WORDS..." and pictures: a header line "KEYWORD ARGS..." followed by
// exactly as many rows as the picture is high. Used by the resource compiler only.
#pragma once

#include <functional>
#include <map>
#include <string>
#include <vector>

struct ArtLegend {
    int line = 0;
    std::vector<std::string> words; // what follows the character
};

struct ArtPicture {
    int line = 0; // of the header
    std::vector<std::string> args;
    int width = 0, height = 0;
    std::vector<std::string> rows;
};

class ArtFile {
public:
    // Gives a picture's size from its header arguments, or a message saying what is wrong.
    using SizeOf = std::function<bool(const std::vector<std::string>& args, int* width, int* height,
                                      std::string* error)>;

    // Reads every picture introduced by keyword; false with a "file:line: ..." message on
    // anything malformed (unknown lines, short or long rows, characters not in the legend).
    bool Read(const std::string& path, const std::string& keyword, const SizeOf& sizeOf);

    const std::string& Path() const { return fPath; }
    const std::map<char, ArtLegend>& Legend() const { return fLegend; }
    const std::vector<ArtPicture>& Pictures() const { return fPictures; }
    const std::string& Error() const { return fError; }

    // Records a "file:line: message" error and returns false, for checks made by callers.
    bool Fail(int line, const std::string& message);

private:
    std::string fPath;
    std::map<char, ArtLegend> fLegend;
    std::vector<ArtPicture> fPictures;
    std::string fError;
};

// Splits a line at runs of spaces and tabs.
std::vector<std::string> split_words(const std::string& line);
// "file:line: " in front of a message; line 0 stands for the file as a whole.
std::string error_place(const std::string& path, int line);
// Parses a whole decimal number within [low, high].
bool parse_int(const std::string& text, long low, long high, long* out);
