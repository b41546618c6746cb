/*
 * Checks the storage classes against real files: entry names, open modes, replacement on commit,
 * type detection, path clean-up and the mapping between errno values and statuses. The file tests
 * share a fixture that gets a fresh temporary folder for each test, so they can run in any order.
 * Results are confirmed mostly from outside the classes, by plain streams, lstat and the extended
 * attribute calls.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

#include "storage/AtomicFile.h"
#include "storage/Directory.h"
#include "storage/Entry.h"
#include "storage/File.h"
#include "storage/NodeInfo.h"
#include "storage/Path.h"
#include "tests/support/TempDir.h"

namespace {

class Storage : public ::testing::Test {
protected:
    TempDir folder;
    // Members initialise in declaration order, so folder has to stay above this line.
    const std::string dir = folder.Path();
    // A file that cannot be opened reads as an empty string, the same as an empty file.
    std::string read(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
};

} // namespace

TEST_F(Storage, EntryInsideAFolderRefusesNamesThatLeaveIt) {
    BDirectory folder(dir.c_str());
    ASSERT_EQ(folder.InitCheck(), B_OK);
    // An entry name must be one plain leaf: "" and "." would mean the folder itself, and a slash
    // would reach into another folder.
    for (const char* bad : {"", ".", "..", "a/b", "../escape"}) {
        BEntry e(&folder, bad, false);
        EXPECT_NE(e.InitCheck(), B_OK) << bad;
    }
    // A valid name gives a ref even though no such file exists yet.
    BEntry good(&folder, "pattern.pul", false);
    entry_ref ref;
    ASSERT_EQ(good.GetRef(&ref), B_OK);
    EXPECT_EQ(ref.directory, dir);
    EXPECT_EQ(ref.name, "pattern.pul");
    EXPECT_FALSE(good.Exists());
}

TEST_F(Storage, FileModesCreateEraseAndRead) {
    entry_ref ref(dir.c_str(), "f");
    {
        BFile f(&ref, B_WRITE_ONLY | B_CREATE_FILE | B_ERASE_FILE); // 0x601
        ASSERT_EQ(f.InitCheck(), B_OK);
        EXPECT_EQ(f.Write("hello world", 11), 11);
    }
    {
        BFile f(&ref, 0x601);
        EXPECT_EQ(f.Write("bye", 3), 3);
    }
    // "bye" is shorter than the first text; without the erase flag the file would hold "byelo
    // world".
    EXPECT_EQ(read(ref.Path()), "bye");
    BFile r(&ref, B_READ_ONLY);
    char buffer[16];
    EXPECT_EQ(r.Read(buffer, sizeof buffer), 3);
    BFile missing(entry_ref(dir.c_str(), "none").Path().c_str(), B_READ_ONLY);
    EXPECT_EQ(missing.InitCheck(), B_ENTRY_NOT_FOUND);
    // POSIX open accepts a folder read-only, so refusing one takes a check beyond the open itself.
    BFile folder(dir.c_str(), B_READ_ONLY);
    EXPECT_NE(folder.InitCheck(), B_OK);
}

TEST_F(Storage, AtomicFileReplacesOnlyOnCommit) {
    entry_ref ref(dir.c_str(), "target");
    std::ofstream(ref.Path()) << "old contents";
    {
        BPrivate::AtomicFile f(ref);
        ASSERT_EQ(f.InitCheck(), B_OK);
        // Write returns a status here, whereas BFile::Write above returns the byte count.
        ASSERT_EQ(f.Write("new", 3), B_OK);
        // Destroyed without Commit: the old file stays, the temporary one goes.
    }
    EXPECT_EQ(read(ref.Path()), "old contents");
    std::vector<entry_ref> entries;
    BDirectory(dir.c_str()).GetEntries(&entries);
    // A temporary file left in the folder would make this 2.
    EXPECT_EQ(entries.size(), 1u);
    {
        BPrivate::AtomicFile f(ref);
        ASSERT_EQ(f.Write("new", 3), B_OK);
        ASSERT_EQ(f.Commit(), B_OK);
    }
    EXPECT_EQ(read(ref.Path()), "new");
    // Through a link: the file it points to is replaced, the link stays a link.
    entry_ref link(dir.c_str(), "link");
    // The link text is relative, so it resolves from the link's own folder, not the working one.
    ASSERT_EQ(symlink("target", link.Path().c_str()), 0);
    {
        BPrivate::AtomicFile f(link);
        ASSERT_EQ(f.Write("linked", 6), B_OK);
        ASSERT_EQ(f.Commit(), B_OK);
    }
    struct stat st;
    // lstat describes the link itself; stat would follow it and report a regular file.
    ASSERT_EQ(lstat(link.Path().c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));
    EXPECT_EQ(read(ref.Path()), "linked");
    BPrivate::AtomicFile nowhere(entry_ref((dir + "/missing-folder").c_str(), "x"));
    EXPECT_NE(nowhere.InitCheck(), B_OK);
}

TEST_F(Storage, TypeComesFromTheAttributeElseFromTheContent) {
    std::string path = dir + "/sound";
    std::ofstream(path) << "plain words, not a sound";
    BNode node(path.c_str());
    BNodeInfo info(&node);
    char type[B_MIME_TYPE_LENGTH];
    ASSERT_EQ(info.GetType(type), B_OK);
    EXPECT_STREQ(type, "text/plain");
    // The same file rewritten in place is sniffed again, not answered from before.
    {
        std::ofstream rewrite(path, std::ios::binary | std::ios::trunc);
        // The length is explicit because the data holds zero bytes, at which a C string would end.
        rewrite.write("\x89PNG\r\n\x1a\n\0\0\0\rIHDR\0\0\0\x01\0\0\0\x01\x08\x02\0\0\0", 29);
    }
    ASSERT_EQ(info.GetType(type), B_OK);
    EXPECT_STREQ(type, "image/png");
    ASSERT_EQ(info.GetType(type), B_OK);
    EXPECT_STREQ(type, "image/png");
    // The attribute as any other program sees it, and one written by another program, win
    // over the contents (the file system may not keep attributes: then nothing to check).
    if (info.SetType("audio/x-wav") == B_OK) {
        char stored[64] = {};
        // getxattr adds no terminator; the last byte of the zeroed buffer is held back for it.
        ssize_t n = getxattr(path.c_str(), "user.mime_type", stored, sizeof stored - 1);
        ASSERT_GT(n, 0);
        EXPECT_STREQ(stored, "audio/x-wav");
        // 12 counts the letters only, so GetType has to cope with a value stored without a
        // terminator.
        ASSERT_EQ(setxattr(path.c_str(), "user.mime_type", "audio/x-aiff", 12, 0), 0);
        BNode again(path.c_str());
        BNodeInfo fresh(&again);
        ASSERT_EQ(fresh.GetType(type), B_OK);
        EXPECT_STREQ(type, "audio/x-aiff");
    }
}

TEST(Path, NormalisesDotsAndSlashes) {
    EXPECT_STREQ(BPath("/a/./b//c/../d/").Path(), "/a/b/d");
    EXPECT_STREQ(BPath("/a", "b").Path(), "/a/b");
    EXPECT_STREQ(BPath("/").Path(), "/");
    EXPECT_STREQ(BPath("/a/b").Leaf(), "b");
    entry_ref ref;
    EXPECT_EQ(get_ref_for_path("/tmp/x.wav", &ref), B_OK);
    EXPECT_EQ(ref.directory, "/tmp");
    EXPECT_EQ(ref.Path(), "/tmp/x.wav");
}

// A status made from any errno gives that errno back, so a cause is never read as another.
TEST(Errors, EveryErrnoComesBackWithTheSystemsText) {
    for (int err = 1; err < 134; ++err) {
        status_t status = status_from_errno(err);
        EXPECT_LT(status, 0) << err;
        EXPECT_EQ(errno_from_status(status), err);
        ASSERT_NE(system_error_text(status), nullptr) << err;
        // Copied before strerror runs, since strerror may reuse one static buffer between calls.
        const std::string text = system_error_text(status);
        EXPECT_EQ(text, strerror(err));
    }
    EXPECT_EQ(status_from_errno(0), B_OK);
    // Null marks a status that has no errno behind it, success included.
    EXPECT_EQ(system_error_text(B_MEDIA_BAD_FORMAT), nullptr);
    EXPECT_EQ(system_error_text(B_OK), nullptr);
}
