/*
 * Checks the bytes that saving a pattern writes and how loading treats whole, damaged and unusable
 * files. Expected contents are put together here from the signature and Record, not by the writer
 * under test, so the writer is held to a fixed layout and the reader can be fed bytes the writer
 * would not produce. Loads mostly go into a table that already holds grains: success must replace
 * them all, and an error must leave them as they were. Each test works in a temporary folder of
 * its own.
 */
#include <gtest/gtest.h>

#include <dirent.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <bit>
#include <cmath>
#include <cstring>
#include <fstream>
#include <limits>
#include <string>

#include "grains.h"
#include "storage/Entry.h"
#include "synthesis/patternFile.h"
#include "synthesis/table.h"
#include "tests/support/TempDir.h"

namespace {

// The length is given because the text ends in a NUL that belongs to the signature: 22 letters and
// the NUL make 23 bytes.
const std::string kSignature("PulverinthicorePattern\0", 23);

class PatternFile : public ::testing::Test {
protected:
    TempDir folder;
    // Must stay below folder: members are initialised in the order of their declaration, and this
    // copies the path.
    const std::string dir = folder.Path();
    // One test makes the folder read-only. Write permission has to be back before TempDir's
    // destructor runs, or the files inside could not be removed.
    void TearDown() override { chmod(dir.c_str(), 0700); }
    entry_ref Ref(const char* name) const { return entry_ref(dir.c_str(), name); }
    std::string Read(const char* name) const {
        std::ifstream in(dir + "/" + name, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    void Write(const char* name, const std::string& bytes) const {
        std::ofstream(dir + "/" + name, std::ios::binary) << bytes;
    }
    // Names come in the order readdir gives them, unsorted, so the tests compare only lists of no
    // name or one.
    std::vector<std::string> Entries() const {
        std::vector<std::string> names;
        if (DIR* d = opendir(dir.c_str())) {
            while (dirent* e = readdir(d))
                if (std::strcmp(e->d_name, ".") && std::strcmp(e->d_name, ".."))
                    names.push_back(e->d_name);
            closedir(d);
        }
        return names;
    }
};

// Low byte first whatever the machine's own order: 1.0f has the bits 0x3f800000 and becomes 00 00
// 80 3f.
std::string Le32(uint32 v) {
    std::string s(4, '\0');
    for (int i = 0; i < 4; ++i)
        s[size_t(i)] = char(v >> (8 * i));
    return s;
}

// A record as the format lays it out, with chosen bytes in the places readers ignore.
std::string Record(const Seg& g, float duration = 0, float ratio = 0, char filler = 0) {
    // Eight floats take 32 bytes, the windowed byte 1 and the filler 7, which makes 40 bytes a
    // record.
    std::string r;
    for (float v : {g.x0, g.y0, g.x1, g.y1, g.volume, g.pan, duration, ratio})
        r += Le32(std::bit_cast<uint32>(v));
    r += char(g.windowed);
    r += std::string(7, filler);
    return r;
}

const std::vector<Seg> kThree = {
    {0.1f, 0.2f, 0.3f, 0.4f, 0.5f, 0.25f, 1},
    {0.5f, 0.9f, 0.7f, 0.1f, 2.0f, 1.0f, 0},
    {-0.5f, 0.0f, 1.5f, 1.0f, 0.75f, 0.0f, 1}, // outside the square: stored as held
};

// The size is asserted first so that the loop stays within both lists. Floats are compared
// exactly, since a file must give back the same bits' value without rounding.
void ExpectGrains(table& t, const std::vector<Seg>& want) {
    std::vector<Seg> got = Grains(t);
    ASSERT_EQ(got.size(), want.size());
    for (size_t i = 0; i < got.size(); ++i) {
        EXPECT_EQ(got[i].x0, want[i].x0) << i;
        EXPECT_EQ(got[i].y0, want[i].y0) << i;
        EXPECT_EQ(got[i].x1, want[i].x1) << i;
        EXPECT_EQ(got[i].y1, want[i].y1) << i;
        EXPECT_EQ(got[i].volume, want[i].volume) << i;
        EXPECT_EQ(got[i].pan, want[i].pan) << i;
        EXPECT_EQ(got[i].windowed, want[i].windowed) << i;
    }
}

} // namespace

TEST_F(PatternFile, EmptyPatternIsTheSignatureAlone) {
    table t;
    ASSERT_EQ(SavePatternFile(t, Ref("empty")), B_OK);
    EXPECT_EQ(Read("empty"), kSignature);
    table back;
    // Filled beforehand, so that the load has to empty the table and not merely add nothing.
    Fill(back, kThree);
    ASSERT_EQ(LoadPatternFile(back, Ref("empty")), B_OK);
    EXPECT_EQ(back.Root(), nullptr);
}

TEST_F(PatternFile, ThreeGrainsRoundTripInOrder) {
    table t;
    Fill(t, kThree);
    {
        table::Locker lock(t);
        grainNode* g = t.Root();
        // Not zero, so that the check at the end can tell a field that was skipped from one that
        // was read.
        g->duration = 0.2f;
        g->ratio = 1.0f;
    }
    ASSERT_EQ(SavePatternFile(t, Ref("three")), B_OK);
    ASSERT_NE(t.Selection(), nullptr); // saving changes nothing
    EXPECT_EQ(Grains(t).size(), 3u);
    const std::string bytes = Read("three");
    // 23 bytes of signature and three records of 40.
    ASSERT_EQ(bytes.size(), 143u);
    EXPECT_EQ(bytes,
              kSignature + Record(kThree[0], 0.2f, 1.0f) + Record(kThree[1]) + Record(kThree[2]));
    table back;
    ASSERT_EQ(LoadPatternFile(back, Ref("three")), B_OK);
    ExpectGrains(back, kThree);
    EXPECT_EQ(back.Selection(), nullptr);
    EXPECT_EQ(back.Root()->duration, 0.0f); // not read back
}

TEST_F(PatternFile, WhatIsReadFromRecords) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    // Placed beside the records that must be dropped, to show that reading goes on past them.
    const Seg good{0.1f, 0.1f, 0.9f, 0.9f, 1.0f, 0.5f, 0};
    struct Case {
        const char* name;
        // What follows the signature. In the first case 80 + 17 = 97 bytes hold two whole records,
        // and the 17 left over are ignored.
        std::string records;
        std::vector<Seg> want;
    } cases[] = {
        {"two records and a partial one",
         Record(kThree[0]) + Record(kThree[1]) + std::string(17, 'x'),
         {kThree[0], kThree[1]}},
        {"ignored bytes may hold anything", Record(good, 7, 8, char(0xee)), {good}},
        {"windowed byte copied as it is",
         Record({0.1f, 0.1f, 0.9f, 0.9f, 1, 0.5f, 200}),
         {{0.1f, 0.1f, 0.9f, 0.9f, 1, 0.5f, 200}}},
        {"zero horizontal extent dropped", Record({0.5f, 0.1f, 0.5f, 0.9f}) + Record(good), {good}},
        {"zero vertical extent dropped", Record(good) + Record({0.1f, 0.3f, 0.9f, 0.3f}), {good}},
        {"non-finite fields dropped",
         Record({nan, 0, 1, 1}) + Record({0, 0, 1, inf}) + Record({0, 0, 1, 1, inf, 0.5f}) +
             Record({0, 0, 1, 1, 1, nan}) + Record(good),
         {good}},
        {"non-finite duration and ratio are not read", Record(good, nan, inf), {good}},
        {"nothing after the signature", "", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string bytes = kSignature + c.records;
        table t;
        // The old grains must be gone after decoding, even where no record follows the signature.
        Fill(t, kThree);
        ASSERT_EQ(DecodePattern(bytes.data(), bytes.size(), t), B_OK) << c.name;
        ExpectGrains(t, c.want);
        EXPECT_EQ(t.Selection(), nullptr) << c.name;
        // The same through a file.
        Write("f", bytes);
        table f;
        ASSERT_EQ(LoadPatternFile(f, Ref("f")), B_OK) << c.name;
        ExpectGrains(f, c.want);
    }
}

TEST_F(PatternFile, NotAPatternFileLeavesThePattern) {
    std::string nul22 = kSignature;
    // Index 22 is the signature's closing NUL; the 22 letters before it stay right.
    nul22[22] = ' ';
    std::string first = kSignature, last = kSignature, lower = kSignature;
    first[0] = 'Q';
    last[21] = 'X';
    lower[0] = 'p';
    struct Case {
        const char* name;
        std::string bytes;
    } cases[] = {
        {"empty file", ""},
        {"shorter than the signature", kSignature.substr(0, 22)},
        {"byte 22 not NUL", nul22 + Record(kThree[0])},
        {"first byte differs", first},
        {"last letter differs", last + Record(kThree[0])},
        {"case differs", lower},
        {"an audio file", std::string("RIFF\x24\0\0\0WAVEfmt \x10\0\0\0\x01\0\x01\0", 24)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        table t;
        Fill(t, kThree);
        // Kept as a pointer, so the check below shows that the very same node is still selected.
        grainNode* selected = t.Selection();
        // The audio bytes number 24, one more than the signature, so they are refused for their
        // content and not for their length.
        EXPECT_EQ(DecodePattern(c.bytes.data(), c.bytes.size(), t), B_BAD_DATA) << c.name;
        Write("f", c.bytes);
        EXPECT_EQ(LoadPatternFile(t, Ref("f")), B_BAD_DATA) << c.name;
        ExpectGrains(t, kThree);
        EXPECT_EQ(t.Selection(), selected) << c.name;
    }
}

TEST_F(PatternFile, OpenErrorsLeaveThePattern) {
    mkdir((dir + "/folder").c_str(), 0755);
    for (const char* name : {"missing", "folder"}) {
        table t;
        Fill(t, kThree);
        status_t status = LoadPatternFile(t, Ref(name));
        EXPECT_NE(status, B_OK) << name;
        // B_BAD_DATA is for contents that are no pattern; a file that cannot be opened or read
        // must give another error.
        EXPECT_NE(status, B_BAD_DATA) << name;
        ExpectGrains(t, kThree);
    }
}

TEST_F(PatternFile, LargePatternRoundTrips) {
    // More records than one read block, and a partial record at the very end.
    std::vector<Seg> many;
    for (int i = 0; i < 10000; ++i) {
        float x = float(i % 1000) / 1000.0f;
        // The volume carries the grain's number, which a float holds exactly at this size, so a
        // lost or swapped record shows even though the x values repeat every 1000 grains.
        many.push_back({x, 0.0f, x + 0.01f, 1.0f, float(i), 0.5f, uint8(i % 2)});
    }
    table t;
    Fill(t, many);
    ASSERT_EQ(SavePatternFile(t, Ref("many")), B_OK);
    // Four bytes are too few for a record and must be ignored.
    Write("many", Read("many") + "tail");
    table back;
    ASSERT_EQ(LoadPatternFile(back, Ref("many")), B_OK);
    ExpectGrains(back, many);
}

TEST_F(PatternFile, SavingOverAFileReplacesAllOfIt) {
    // Far longer than the 63 bytes saved over it, so a leftover of the old contents would show.
    Write("p", std::string(5000, 'z'));
    chmod((dir + "/p").c_str(), 0640);
    table t;
    Fill(t, {kThree[0]});
    ASSERT_EQ(SavePatternFile(t, Ref("p")), B_OK);
    EXPECT_EQ(Read("p"), kSignature + Record(kThree[0]));
    struct stat st;
    ASSERT_EQ(stat((dir + "/p").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u);                 // the file keeps its permissions
    EXPECT_EQ(Entries(), std::vector<std::string>{"p"}); // no temporary file left
}

// The desktop's file type, new or over a file of another type; the sample files carry theirs
// the same way.
TEST_F(PatternFile, SavedFileIsTypedAsAPattern) {
    Write("old", "RIFF");
    // Also tests whether the file system keeps such attributes at all. The 12 bytes are the eleven
    // characters and their NUL.
    if (setxattr((dir + "/old").c_str(), "user.mime_type", "audio/x-wav", 12, 0) != 0)
        GTEST_SKIP() << "this file system keeps no extended attributes";
    table t;
    Fill(t, kThree);
    for (const char* name : {"new", "old"}) {
        ASSERT_EQ(SavePatternFile(t, Ref(name)), B_OK);
        char type[256] = "";
        // Reads one byte less than the array holds, so the zeroed last byte ends the string even
        // if the stored value has no NUL.
        ssize_t n = getxattr((dir + "/" + name).c_str(), "user.mime_type", type, sizeof type - 1);
        ASSERT_GT(n, 0) << name;
        EXPECT_STREQ(type, kPatternMimeType) << name;
    }
}

TEST_F(PatternFile, BadNamesWriteNothing) {
    table t;
    Fill(t, kThree);
    EXPECT_NE(SavePatternFile(t, Ref("")), B_OK);
    EXPECT_NE(SavePatternFile(t, Ref("sub/p")), B_OK);
    EXPECT_TRUE(Entries().empty());
}

// A folder that cannot be written: the save fails and the old file stays byte for byte. As
// root, permission bits do not stop writes, so the save runs in a child process that has
// given up root.
TEST_F(PatternFile, FailedSaveLeavesTheOldFile) {
    const std::string old = kSignature + Record(kThree[1]);
    Write("p", old);
    // Takes away writing but leaves reading and entering to all users, so the child below can
    // still reach the file after giving up root.
    ASSERT_EQ(chmod(dir.c_str(), 0555), 0);
    table t;
    Fill(t, kThree);
    status_t status;
    if (geteuid() != 0) {
        status = SavePatternFile(t, Ref("p"));
    } else {
        pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            // The group goes first, because a process that is no longer root may not change it. 77
            // is kept apart from the results 0 and 1, so the parent can tell a skip from a failed
            // save.
            if (setgid(65534) != 0 || setuid(65534) != 0) _exit(77);
            // _exit ends the child without running destructors or exit handlers, so it neither
            // removes the shared folder nor reports test results a second time.
            _exit(SavePatternFile(t, Ref("p")) == B_OK ? 0 : 1);
        }
        int wstatus = 0;
        ASSERT_EQ(waitpid(child, &wstatus, 0), child);
        ASSERT_TRUE(WIFEXITED(wstatus));
        if (WEXITSTATUS(wstatus) == 77)
            GTEST_SKIP() << "running as root and cannot give it up, so no folder is read-only";
        // The child hands back only success or failure, so this error stands for whichever one it
        // met.
        status = WEXITSTATUS(wstatus) == 0 ? B_OK : B_PERMISSION_DENIED;
    }
    EXPECT_NE(status, B_OK);
    EXPECT_EQ(Read("p"), old);
    EXPECT_EQ(Entries(), std::vector<std::string>{"p"});
}
