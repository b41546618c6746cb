// The resource compiler stops the build on malformed art with the file and line at fault,
// and leaves no output behind.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "tests/support/TempDir.h"

// POSIX leaves this declaration to the program; it is passed to posix_spawn so that the compiler
// runs with the test's own environment.
extern char** environ;

namespace {

// Binary mode keeps the bytes of the PNG as they are. A file that cannot be opened reads as an
// empty string, which is also what Run reports when there is no log.
std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void writeFile(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary);
    out << bytes;
}

struct Case {
    const char* name;
    const char* option; // the input that is spoilt
    // A plain function pointer is enough because the lambdas in the table capture nothing.
    std::string (*spoil)(std::string);
    std::string expected; // in the message, after "file:line: " when line > 0
    const char* lineOf;   // the line is the first one that contains this text ("": no line)
};

// Replaces the occurrence that follows the first skip ones: 0 changes the first, 1 the second.
// When there is no such occurrence the text comes back unchanged, the compiler then accepts it,
// and the case fails on its exit status.
std::string replaceFirst(std::string s, const std::string& from, const std::string& to,
                         int skip = 0) {
    size_t at = s.find(from);
    while (skip-- > 0 && at != std::string::npos)
        at = s.find(from, at + 1);
    if (at != std::string::npos) s.replace(at, from.size(), to);
    return s;
}

// The replacements match the art files literally, so editing a picture there can require editing
// its row here. A lineOf text must also be the first match in the spoilt file: after button 8 is
// renamed there are two "button 7" lines, and the picture rows that follow the name in that case
// select the second one.
const Case kCases[] = {
    {"short row", "--cursors",
     [](std::string s) { return replaceFirst(s, ".#######o#######\n", ".######o#######\n"); },
     "row of 15 characters, the picture is 16 wide", ".######o#######"},
    {"unknown character", "--cursors",
     [](std::string s) { return replaceFirst(s, ".......###......", ".......#Z#......"); },
     "character 'Z' is not in the legend", ".......#Z#......"},
    {"two hot spots", "--cursors",
     [](std::string s) { return replaceFirst(s, "X...............", "X..............X"); },
     "a cursor needs exactly one hot-spot pixel, this one has 2", "cursor 1"},
    {"select and line differ", "--cursors",
     [](std::string s) { return replaceFirst(s, ".......###......", "........#.......", 1); },
     "cursors 0 and 2 must be identical", ""},
    {"index out of the colour map", "--buttons",
     [](std::string s) { return replaceFirst(s, "legend # 0 ", "legend # 300 "); },
     "expected a colour map index from 0 to 255", "legend # 300"},
    {"picture given twice", "--buttons",
     [](std::string s) { return replaceFirst(s, "button 8", "button 7"); }, "id 7 given twice",
     "button 7\n................\n................\n................\n...####"},
    {"colour with two channels", "--glyphs",
     [](std::string s) { return replaceFirst(s, "200 200 201", "200 200"); },
     "expected a colour: red green blue", "legend # 200 200"},
    {"icon of another size", "--icons",
     [](std::string s) { return replaceFirst(s, "icon 101 32", "icon 101 24"); },
     "expected \"icon ID SIZE NAME\" with SIZE 32 or 16", "icon 101 24"},
    {"picture cut short", "--glyphs", [](std::string s) { return s.substr(0, s.rfind("..>..\n")); },
     "the picture has only 5 of its 7 rows", "glyph 110\n"},
    {"string given twice", "--strings", [](std::string s) { return s + "100 Again\n"; },
     "string 100 given twice", "100 Again"},
    {"truncated splash", "--splash", [](std::string s) { return s.substr(0, s.size() / 2); },
     "the PNG file is truncated", ""},
    {"splash of another size", "--splash",
     [](std::string s) {
         // A PNG starts with an 8-byte signature, then the header's length and type, 4 bytes each,
         // so the big-endian width fills bytes 16 to 19. Adding 1 turns 537 (0x0219) into 538. The
         // header's checksum is not updated, yet the message expected is the one about the size.
         s[19] = char(s[19] + 1); // the low byte of the width in the header
         return s;
     },
     "the splash must be 537 x 379, 8-bit palette, interlaced", ""},
    {"not a PNG", "--splash", [](std::string) { return std::string("GIF89a"); }, "not a PNG file",
     ""},
};

class Compiler : public testing::Test {
protected:
    // Runs rescomp; returns its exit status and what it wrote on its error output.
    int Run(const std::map<std::string, std::string>& inputs, std::string* messages) {
        // Every run uses the same two paths. The log is truncated each time, but an output left by
        // an earlier run would still be there and count as written.
        std::string output = Track("/resources_data.cpp"), log = Track("/stderr.txt");
        std::vector<std::string> args = {RESCOMP, output};
        for (const auto& [option, path] : inputs) {
            args.push_back(option);
            args.push_back(path);
        }
        args.push_back("--version");
        args.push_back("0.1.1");
        // These pointers refer to the strings in args, so they are collected only once args is
        // complete: a later push_back could move the strings and leave the pointers dangling.
        std::vector<char*> argv;
        for (std::string& a : args)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        // Descriptor 2 of the child goes to the log; its standard output stays that of the test.
        posix_spawn_file_actions_addopen(&actions, 2, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                         0644);
        pid_t pid;
        // With -1 kept as the status after a failed spawn, WIFEXITED is false and Run returns -1,
        // as it does for a compiler killed by a signal. Neither can pass for the exit status 1 of
        // a rejected input.
        int status = -1;
        if (posix_spawn(&pid, RESCOMP, &actions, nullptr, argv.data(), environ) == 0)
            waitpid(pid, &status, 0);
        posix_spawn_file_actions_destroy(&actions);
        *messages = readFile(log);
        struct stat st;
        fOutputWritten = stat(output.c_str(), &st) == 0;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    // A file of the temporary folder, which goes at the end with everything in it.
    std::string Track(const std::string& name) { return fFolder + name; }

    TempDir fTemp;
    // Initialised from fTemp, so it must stay declared after it.
    const std::string fFolder = fTemp.Path();
    bool fOutputWritten = false;
};

TEST_F(Compiler, MalformedInputNamesTheFileAndLine) {
    const std::string art = std::string(RESOURCES_DIR) + "/art/";
    const std::map<std::string, std::string> good = {
        {"--strings", std::string(RESOURCES_DIR) + "/strings.txt"},
        {"--cursors", art + "cursors.txt"},
        {"--buttons", art + "buttons.txt"},
        {"--glyphs", art + "glyphs.txt"},
        {"--icons", art + "icons.txt"},
        {"--splash", std::string(RESOURCES_DIR) + "/splash.png"},
    };
    std::string messages;
    // The untouched inputs must compile first; otherwise a failure below could not be put down to
    // the one spoilt file.
    ASSERT_EQ(Run(good, &messages), 0) << messages;
    ASSERT_TRUE(fOutputWritten);
    // Removes the good run's output, which would otherwise make fOutputWritten true for every case
    // below.
    unlink((fFolder + "/resources_data.cpp").c_str());

    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        std::map<std::string, std::string> inputs = good;
        std::string spoilt = c.spoil(readFile(good.at(c.option)));
        // Adding 2 skips the dashes: "--cursors" gives "/input-cursors". Cases with the same
        // option overwrite the same file.
        std::string path = Track(std::string("/input-") + (c.option + 2));
        writeFile(path, spoilt);
        // Only this option points at the spoilt copy; the other five keep the good files.
        inputs[c.option] = path;

        EXPECT_EQ(Run(inputs, &messages), 1);
        EXPECT_FALSE(fOutputWritten) << "a failed run must leave no output";
        std::string where = path;
        if (*c.lineOf) {
            size_t at = spoilt.find(c.lineOf);
            ASSERT_NE(at, std::string::npos);
            int line = 1;
            for (size_t i = 0; i < at; ++i)
                line += spoilt[i] == '\n';
            where += ":" + std::to_string(line);
        }
        // Searching for a part of the output allows other text around the message, but the path,
        // the line and the wording must follow one another exactly. Without a lineOf, the path is
        // directly followed by the colon.
        EXPECT_NE(messages.find(where + ": " + c.expected), std::string::npos) << messages;
    }
}

} // namespace
