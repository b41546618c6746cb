/*
 * Checks the tab-separated text form of a pattern against its binary form. Tables are written as
 * text, read back and compared through EncodePattern, so a lost bit in any encoded field shows as
 * a byte difference. Hand-written text then probes what the reader accepts, and what it refuses
 * with a line number and a message. A refused import must leave the target table as it was, which
 * is why those tests start from a table that already holds a grain.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <limits>
#include <string>

#include "grains.h"
#include "storage/Entry.h"
#include "synthesis/patternFile.h"
#include "synthesis/patternText.h"
#include "synthesis/table.h"
#include "tests/support/TempDir.h"

namespace {

// The text after the ninth column differs from what the encoder writes, and the reader takes it
// all the same: the program name and version do not decide whether a text is accepted.
const char kHeader[] =
    "# destStart\tsrcStart\tdestEnd\tsrcEnd\tvolume\tpan\tduration\tratio\twindowed\tPoudrelle x\n";

// A pattern whose values need all of a float's digits, with the fields a file carries but a
// reader of files drops: duration, ratio, a windowed byte other than 0 or 1, a degenerate grain.
void Awkward(table& t) {
    Fill(t, {{0.1f, 0.2f, 0.3f, 0.4f, 1.0f, 0.5f, 1},
             {1.0f / 3.0f, std::nextafter(1.0f, 0.0f), 2.5e-8f, -0.75f, 0.123456789f, 0.0f, 7},
             {0.2f, 0.5f, 0.2f, 0.9f, 3.4e38f, 1.0f, 255},
             {-0.0f, 1e-45f, 1.5f, 0.5f, 0.1f, 0.9f, 0}});
    table::Locker lock(t);
    // One row per grain, in list order, as duration and ratio. They are set on the nodes because
    // Seg has no such fields. The loop indexes this array by grain, so a grain added above needs a
    // row here too.
    float derived[][2] = {{0.2f, 1.0f},
                          {-0.3f, std::numeric_limits<float>::infinity()},
                          {0, 0},
                          {1.5f, -1.0f / 3.0f}};
    int i = 0;
    for (grainNode* g = t.Root(); g; g = g->next, ++i) {
        g->duration = derived[i][0];
        g->ratio = derived[i][1];
    }
}

TEST(PatternText, ExportedAndImportedAgainSavesTheSameBytes) {
    table written;
    Awkward(written);
    const std::vector<uint8> file = EncodePattern(written);

    // From the pattern in memory, and from the file's bytes as the command line does.
    std::string fromTable = EncodePatternText(written), fromFile;
    // With windowed bytes of 7 and 255 in the pattern, the two texts can match just when the
    // conversion takes the stored bytes as they are, without reducing them to 0 or 1.
    ASSERT_EQ(PatternFileToText(file.data(), file.size(), &fromFile), B_OK);
    EXPECT_EQ(fromFile, fromTable);
    EXPECT_TRUE(IsPatternText(fromTable.data(), fromTable.size()));

    table back;
    Fill(back, {{0, 0, 1, 1}}); // replaced whole
    patternTextError error;
    ASSERT_EQ(DecodePatternText(fromTable.data(), fromTable.size(), back, &error), B_OK)
        << error.Text();
    // Bytes are compared, not floats, because -0.0 == 0.0 would hide a lost sign.
    EXPECT_EQ(EncodePattern(back), file);
    EXPECT_EQ(EncodePatternText(back), fromTable);
    table::Locker lock(back);
    EXPECT_EQ(back.Selection(), nullptr);
}

TEST(PatternText, IsOneGrainALineWithAHeaderNamingTheColumnsAndTheVersion) {
    table t;
    Fill(t, {{0.25f, 0.5f, 0.75f, 1.0f, 0.5f, 0.1f, 1}});
    std::string text = EncodePatternText(t);
    // Numbers are written in a short form that still reads back to the same float: 0.1f gives 0.1,
    // not 0.100000001. Duration and ratio are 0 because Fill leaves them unset.
    EXPECT_EQ(text, "# destStart\tsrcStart\tdestEnd\tsrcEnd\tvolume\tpan\tduration\tratio\twindowed"
                    "\tPoudrelle " POUDRELLE_VERSION "\n"
                    "0.25\t0.5\t0.75\t1\t0.5\t0.1\t0\t0\t1\n");
    table empty;
    const std::string none = EncodePatternText(empty);
    EXPECT_EQ(std::count(none.begin(), none.end(), '\n'), 1);
}

TEST(PatternText, ReadsWhatPeopleAndSpreadsheetsWrite) {
    // Gathers a UTF-8 byte order mark, CRLF and bare LF line ends, blank and comment lines, spaces
    // around a number, a plus sign and an exponent. Duration and ratio may be inf or nan, unlike
    // volume and pan.
    const std::string text = std::string("\xEF\xBB\xBF") + kHeader +
                             "\r\n"
                             "# a comment\r\n"
                             " 0.5 \t+0.25\t1e-1\t1\t1\t0.5\t-0\tinf\t0\r\n"
                             "\n"
                             "0\t0\t1\t1\t0.5\t0\tnan\t1\t1"; // no line end at the end
    table t;
    patternTextError error;
    ASSERT_EQ(DecodePatternText(text.data(), text.size(), t, &error), B_OK) << error.Text();
    std::vector<Seg> got = Grains(t);
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[0].x0, 0.5f);
    EXPECT_EQ(got[0].y0, 0.25f);
    EXPECT_EQ(got[0].x1, 0.1f);
    EXPECT_EQ(got[1].windowed, 1);
    table::Locker lock(t);
    EXPECT_TRUE(std::isinf(t.Root()->ratio));
    EXPECT_TRUE(std::isnan(t.Root()->next->duration));
}

TEST(PatternText, ABadLineIsNamedByItsNumberAndNothingIsImported) {
    const std::string good = "0.1\t0.2\t0.3\t0.4\t1\t0.5\t0.2\t1\t0\n";
    // Line numbers start at 1 with the header, so the good line is 2 and the added text begins at
    // 3. Blank and comment lines count too: in the last case they are 3 and 4, a good line is 5
    // and the bad one 6.
    const struct {
        const char* text; // after the header and one good line
        size_t line;
        const char* says;
    } cases[] = {
        {"0.1\t0.2\t0.3\t0.4\t1\t0.5\t0.2\t1\n", 3, "8 values where 9"},
        {"0.1\t0.2\t0.3\t0.4\t1\t0.5\t0.2\t1\t0\t0\n", 3, "10 values"},
        {"0.1 0.2 0.3 0.4 1 0.5 0.2 1 0\n", 3, "1 value where 9"},
        {"0,1\t0.2\t0.3\t0.4\t1\t0.5\t0.2\t1\t0\n", 3, "destStart is not a number"},
        {"0.1\tx\t0.3\t0.4\t1\t0.5\t0.2\t1\t0\n", 3,
         "srcStart is not a number that fits a 32-bit float: \"x\""},
        {"0.1\t0.2\t\t0.4\t1\t0.5\t0.2\t1\t0\n", 3, "destEnd is not a number"},
        {"0.1\t0.2\t0.3\t1e39\t1\t0.5\t0.2\t1\t0\n", 3, "srcEnd is not a number that fits"},
        {"0.1\t0.2\t0.3\t0.4\tnan\t0.5\t0.2\t1\t0\n", 3, "volume must be a finite number"},
        {"0.1\t0.2\t0.3\t0.4\t1\t-inf\t0.2\t1\t0\n", 3, "pan must be a finite number"},
        {"0.1\t0.2\t0.3\t0.4\t1\t0.5\t0.2e\t1\t0\n", 3, "duration is not a number"},
        {"0.1\t0.2\t0.3\t0.4\t1\t0.5\t0.2\t1\t256\n", 3, "windowed must be a whole number"},
        {"0.1\t0.2\t0.3\t0.4\t1\t0.5\t0.2\t1\t0.5\n", 3, "windowed must be a whole number"},
        {"0.1\t0.2\t0.3\t0.4\t1\t0.5\t0.2\t1\t-1\n", 3, "windowed must be a whole number"},
        {"\n# fine\n0.1\t0.2\t0.3\t0.4\t1\t0.5\t0.2\t1\t0\n++1\t0\t0\t0\t0\t0\t0\t0\t0", 6,
         "destStart is not a number"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const std::string text = kHeader + good + c.text;
        table t;
        Fill(t, {{0, 0, 1, 1}});
        // The good line comes before the bad one, so a reader that added grains as it went would
        // already have changed this table.
        const std::vector<uint8> before = EncodePattern(t);
        patternTextError error;
        EXPECT_EQ(DecodePatternText(text.data(), text.size(), t, &error), B_BAD_DATA);
        EXPECT_EQ(error.line, c.line);
        EXPECT_NE(error.Text().find(c.says), std::string::npos) << error.Text();
        EXPECT_EQ(error.Text().rfind("line " + std::to_string(c.line) + ": ", 0), 0u);
        EXPECT_EQ(EncodePattern(t), before);
    }
}

TEST(PatternText, IsKnownByItsHeaderOnly) {
    // The header may end after the ninth column name, with or without a line end, but a longer
    // name such as windowedX is refused. A header alone decodes to an empty pattern. The last case
    // gives its length so that the zero byte is kept.
    const struct {
        std::string bytes;
        bool text;
    } cases[] = {
        {kHeader, true},
        {"# destStart\tsrcStart\tdestEnd\tsrcEnd\tvolume\tpan\tduration\tratio\twindowed", true},
        {"# destStart\tsrcStart\tdestEnd\tsrcEnd\tvolume\tpan\tduration\tratio\twindowedX\n",
         false},
        {"destStart\tsrcStart\tdestEnd\tsrcEnd\tvolume\tpan\tduration\tratio\twindowed\n", false},
        {"", false},
        {std::string("PulverinthicorePattern\0", 23), false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(IsPatternText(c.bytes.data(), c.bytes.size()), c.text) << c.bytes;
        table t;
        patternTextError error;
        EXPECT_EQ(DecodePatternText(c.bytes.data(), c.bytes.size(), t, &error),
                  c.text ? B_OK : B_BAD_DATA);
        if (!c.text) {
            EXPECT_EQ(error.line, 1u);
        }
    }
    // A file that is not a pattern file cannot become text either.
    std::string text;
    EXPECT_EQ(PatternFileToText("abc", 3, &text), B_BAD_DATA);
}

TEST(PatternText, FileSavedAtomicallyAndLoaded) {
    TempDir folder;
    const std::string dir = folder.Path();
    table t;
    Awkward(t);
    // The target already exists, so the save has to replace its contents, not add to them.
    entry_ref ref(dir.c_str(), "p.txt");
    { std::ofstream(dir + "/p.txt") << "precious"; }
    ASSERT_EQ(SavePatternTextFile(t, ref), B_OK);
    table back;
    patternTextError error;
    ASSERT_EQ(LoadPatternTextFile(back, ref, &error), B_OK) << error.Text();
    EXPECT_EQ(EncodePattern(back), EncodePattern(t));

    // A save that cannot be made says so.
    EXPECT_NE(SavePatternTextFile(back, entry_ref((dir + "/gone").c_str(), "q.txt")), B_OK);
    // A file that cannot be found is told by the status alone; the error text is for faults in the
    // lines and stays empty.
    EXPECT_EQ(LoadPatternTextFile(back, entry_ref(dir.c_str(), "missing.txt"), &error),
              B_ENTRY_NOT_FOUND);
    EXPECT_TRUE(error.what.empty());
}

} // namespace
