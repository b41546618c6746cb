// The file panel's listing: what is listed, in which order, what the filter sees, moving
// through folders, the home folder and which names a save accepts.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <utility>

#include "storage/RefFilter.h"
#include "tests/support/TempDir.h"
#include "tracker/DirectoryModel.h"
#include "tracker/FilePanel.h"

using BPrivate::DirectoryModel;
namespace fs = std::filesystem;

namespace {

// Works on a temporary folder with names relative to it. The base class is built before the
// member, so Path() can already be called when path is initialised.
class Folder : public TempDir {
public:
    const std::string path = Path();
    void File(const std::string& name, const std::string& content = "x") {
        // The stream is a temporary, closed at the end of the statement, so the content is on disk
        // before a test lists the folder. It makes no parent folders: "sub/x.wav" needs
        // Dir("sub/inner") or Dir("sub") first.
        std::ofstream(path + "/" + name) << content;
    }
    void Dir(const std::string& name) { fs::create_directories(path + "/" + name); }
};

// Turns the listing into one list of strings, so a single comparison checks content, order and
// kind. The "/" put before a folder cannot be mistaken for part of a name, as no entry name can
// hold one.
std::vector<std::string> Names(const DirectoryModel& m) {
    std::vector<std::string> names;
    for (const auto& item : m.Items())
        names.push_back((item.isDirectory ? "/" : "") + item.ref.name);
    return names;
}

// Lists folders and files whose name ends in ".wav"; records what it was asked.
class WavFilter : public BRefFilter {
public:
    // Records the name before any return, so refused entries count in seen too. An entry whose
    // node or stat data is missing is refused.
    bool Filter(const entry_ref* ref, BNode* node, struct stat* st, const char*) override {
        seen.push_back(ref->name);
        if (node->InitCheck() != B_OK || !st) return false;
        if (S_ISDIR(st->st_mode)) return true;
        // The test for more than four characters comes first: it keeps substr in range and refuses
        // a file called just ".wav".
        return ref->name.size() > 4 && ref->name.substr(ref->name.size() - 4) == ".wav";
    }
    std::vector<std::string> seen;
};

} // namespace

TEST(DirectoryModel, ListsFoldersFirstByNameWithoutHiddenOrSpecialEntries) {
    Folder t;
    t.File("b.txt");
    t.File("A.wav");
    t.File(".hidden");
    t.Dir("zeta");
    t.Dir("Alpha");
    t.Dir(".git");
    // A pipe is neither a file nor a folder, so it must not show up in the rows below.
    mkfifo((t.path + "/pipe").c_str(), 0600);
    // A link whose target does not exist has nothing to list.
    symlink("/nonexistent/target", (t.path + "/dangling").c_str());
    // A link to a folder counts as a folder, but sorts by its own name, between "Alpha" and
    // "zeta".
    symlink((t.path + "/zeta").c_str(), (t.path + "/link-to-zeta").c_str());

    DirectoryModel m(B_FILE_NODE, nullptr);
    ASSERT_EQ(m.SetDirectory(t.path), B_OK);
    EXPECT_EQ(Names(m),
              (std::vector<std::string>{"/Alpha", "/link-to-zeta", "/zeta", "A.wav", "b.txt"}));
    // Indexes count folders and files together: three folders take 0 to 2, "A.wav" is 3 and
    // "b.txt" 4.
    EXPECT_EQ(m.IndexOf("b.txt"), 4);
    EXPECT_EQ(m.IndexOf(".hidden"), -1);
}

TEST(DirectoryModel, TheFilterDecidesWhatIsListed) {
    Folder t;
    t.File("song.wav");
    t.File("notes.txt");
    t.Dir("sub");
    WavFilter filter;
    DirectoryModel m(B_FILE_NODE, &filter);
    ASSERT_EQ(m.SetDirectory(t.path), B_OK);
    EXPECT_EQ(Names(m), (std::vector<std::string>{"/sub", "song.wav"}));
    // Three calls: "song.wav", "sub" and also "notes.txt", which was asked about and then refused.
    EXPECT_EQ(filter.seen.size(), 3u) << "asked about every visible entry";
}

TEST(DirectoryModel, MovesIntoFoldersAndBackUp) {
    Folder t;
    t.Dir("sub/inner");
    t.File("sub/x.wav");
    DirectoryModel m(0, nullptr);
    ASSERT_EQ(m.SetDirectory(t.path), B_OK);
    ASSERT_EQ(m.Enter(m.IndexOf("sub")), B_OK);
    // The model reports a resolved path, so the expected one goes through canonical() too; the
    // temporary folder itself may be reached through a link.
    EXPECT_EQ(m.Path(), fs::canonical(t.path).string() + "/sub");
    EXPECT_EQ(Names(m), (std::vector<std::string>{"/inner", "x.wav"}));
    EXPECT_EQ(m.Enter(m.IndexOf("x.wav")), B_BAD_VALUE) << "a file is no folder";
    // The ref of the listed folder is split into its parent's path and its own last name.
    entry_ref ref = m.DirectoryRef();
    EXPECT_EQ(ref.name, "sub");
    EXPECT_EQ(ref.directory, fs::canonical(t.path).string());
    ASSERT_EQ(m.GoToParent(), B_OK);
    EXPECT_EQ(m.Path(), fs::canonical(t.path).string());

    // A folder that cannot be listed leaves the listing as it was.
    EXPECT_NE(m.SetDirectory(t.path + "/missing"), B_OK);
    EXPECT_NE(m.SetDirectory(t.path + "/sub/x.wav"), B_OK);
    EXPECT_EQ(m.Path(), fs::canonical(t.path).string());
    // One row, "sub": the two failed calls left neither an empty list nor the content of another
    // folder.
    EXPECT_EQ(m.CountItems(), 1);

    DirectoryModel root(0, nullptr);
    ASSERT_EQ(root.SetDirectory("/"), B_OK);
    // "/" has nothing above it, so going up reports an error and the path stays.
    EXPECT_NE(root.GoToParent(), B_OK);
    EXPECT_EQ(root.Path(), "/");
}

TEST(DirectoryModel, KnowsWhenItsFolderChanged) {
    Folder t;
    t.File("a.wav");
    DirectoryModel m(0, nullptr);
    EXPECT_TRUE(m.Changed()) << "nothing listed yet";
    ASSERT_EQ(m.SetDirectory(t.path), B_OK);
    EXPECT_FALSE(m.Changed());
    // The steps build on each other and must run in this order: "b.wav" appears, becomes "c.wav",
    // then "a.wav" goes, which leaves only "c.wav" for the last check.
    for (auto change : std::vector<std::function<void()>>{
             [&] { t.File("b.wav"); },
             [&] { fs::rename(t.path + "/b.wav", t.path + "/c.wav"); },
             [&] { fs::remove(t.path + "/a.wav"); },
         }) {
        change();
        EXPECT_TRUE(m.Changed());
        // Reloading sets a new point of comparison; without it the next step could not show that
        // its own change was noticed.
        ASSERT_EQ(m.Reload(), B_OK);
        EXPECT_FALSE(m.Changed());
    }
    EXPECT_EQ(Names(m), std::vector<std::string>{"c.wav"});
}

TEST(DirectoryModel, HomeIsHomeElseThePasswordDatabaseElseRoot) {
    const char* saved = getenv("HOME");
    // Copied at once, because the pointer from getenv() may no longer hold after setenv() or
    // unsetenv().
    std::string keep = saved ? saved : "";
    Folder t;
    setenv("HOME", t.path.c_str(), 1);
    EXPECT_EQ(DirectoryModel::HomeDirectory(), t.path);
    unsetenv("HOME");
    std::string fallback = DirectoryModel::HomeDirectory();
    // Without HOME the answer depends on the account running the test, so it is only checked to
    // exist, then kept to compare with the next case.
    EXPECT_FALSE(fallback.empty());
    struct stat st;
    EXPECT_EQ(stat(fallback.c_str(), &st), 0);
    setenv("HOME", "/nonexistent/home", 1);
    EXPECT_EQ(DirectoryModel::HomeDirectory(), fallback)
        << "a HOME that is not a folder is skipped";
    // The environment belongs to the whole process, so later tests would see the change. An unset
    // HOME is put back as unset, not as an empty string.
    if (saved)
        setenv("HOME", keep.c_str(), 1);
    else
        unsetenv("HOME");
}

TEST(DirectoryModel, SaveNamesAreChecked) {
    struct Case {
        std::string name;
        bool ok;
    };
    // Only the whole names "." and ".." are reserved, so "..wav" passes. The length limit is
    // tested on both sides: 255 bytes are accepted, 256 refused.
    for (const Case& c : std::vector<Case>{{"take 1.wav", true},
                                           {"été.aiff", true},
                                           {"..wav", true},
                                           {"", false},
                                           {"a/b", false},
                                           {"/", false},
                                           {".", false},
                                           {"..", false},
                                           {std::string(255, 'n'), true},
                                           {std::string(256, 'n'), false}}) {
        std::string why;
        EXPECT_EQ(DirectoryModel::ValidateName(c.name.c_str(), &why), c.ok) << c.name;
        // A reason is given exactly when the name is refused; an accepted name leaves the string
        // empty.
        EXPECT_EQ(why.empty(), c.ok) << c.name << ": " << why;
    }
    std::string why;
    DirectoryModel::ValidateName("a/b", &why);
    EXPECT_NE(why.find("\"/\""), std::string::npos) << why;
}

TEST(DirectoryModel, NamesSortNaturallyAndHiddenEntriesShowWhenAsked) {
    Folder t;
    for (const char* name : {"sample_10.wav", "sample_2.wav", "Sample_3.wav", "sample_02b.wav",
                             "beta", ".hidden.wav", "alpha10", "alpha9"})
        t.File(name);
    t.Dir("take 10");
    t.Dir("take 9");
    t.Dir(".config");
    DirectoryModel m(B_FILE_NODE, nullptr);
    ASSERT_EQ(m.SetDirectory(t.path), B_OK);
    // Runs of digits compare as numbers and case is ignored: 9 comes before 10, and "Sample_3"
    // stands between 2 and 10. "sample_2.wav" and "sample_02b.wav" tie on the number 2, then "."
    // sorts before "b".
    EXPECT_EQ(Names(m), (std::vector<std::string>{"/take 9", "/take 10", "alpha9", "alpha10",
                                                  "beta", "sample_2.wav", "sample_02b.wav",
                                                  "Sample_3.wav", "sample_10.wav"}));
    m.SetShowHidden(true);
    ASSERT_EQ(m.Reload(), B_OK);
    // First because it is a folder and its name starts with a dot, which sorts before the "t" of
    // the two "take" folders.
    EXPECT_EQ(Names(m).front(), "/.config");
    EXPECT_GE(m.IndexOf(".hidden.wav"), 0);
    // Showing hidden names must not bring in the folder's entries for itself and its parent.
    EXPECT_EQ(m.IndexOf("."), -1);
    EXPECT_EQ(m.IndexOf(".."), -1);
    // Sizes and dates come with the listing.
    const auto& item = m.Items()[size_t(m.IndexOf("beta"))];
    // File() writes "x" unless told otherwise, so the size is one byte.
    EXPECT_EQ(item.size, 1);
    EXPECT_GT(item.modified, 0);
}

TEST(DirectoryModel, TypedPathsAreCutIntoAFolderAndAName) {
    std::string home = DirectoryModel::HomeDirectory();
    struct Case {
        const char* typed;
        std::string folder, name;
    };
    // The cut is at the last slash, and what stands before it is joined to the base unless it
    // starts with "/" or "~". No slash leaves the base itself, a trailing slash leaves an empty
    // name, and ".." stays in the folder as typed.
    const Case cases[] = {
        {"x.wav", "/base/dir", "x.wav"}, {"sub/x.wav", "/base/dir/sub", "x.wav"},
        {"/abs/x.wav", "/abs", "x.wav"}, {"/x.wav", "/", "x.wav"},
        {"~/x.wav", home, "x.wav"},      {"~", home, ""},
        {"sub/", "/base/dir/sub", ""},   {"../up.wav", "/base/dir/..", "up.wav"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        DirectoryModel::TypedPath split = DirectoryModel::SplitTypedPath(c.typed, "/base/dir");
        EXPECT_EQ(split.folder, c.folder);
        EXPECT_EQ(split.name, c.name);
    }
}

TEST(DirectoryModel, SortsBySizeOrDateEitherWayWithFoldersFirst) {
    Folder t;
    t.File("big.wav", std::string(300, 'x'));
    t.File("small.wav", "x");
    t.File("mid.wav", std::string(20, 'x'));
    t.File("mid2.wav", std::string(20, 'x')); // a tie goes by name
    t.Dir("b");
    t.Dir("a");
    const time_t base = time(nullptr) - 1000;
    // A larger number here means a later date, as it is added to the base: "small.wav" is the
    // oldest and "mid2.wav" the newest. All four lie in the past, since the base is 1000 seconds
    // ago.
    for (auto [name, age] :
         {std::pair{"big.wav", 30}, {"small.wav", 10}, {"mid.wav", 20}, {"mid2.wav", 40}}) {
        struct timespec times[2] = {{base + age, 0}, {base + age, 0}};
        ASSERT_EQ(utimensat(AT_FDCWD, (t.path + "/" + name).c_str(), times, 0), 0);
    }
    DirectoryModel m(B_FILE_NODE, nullptr);
    ASSERT_EQ(m.SetDirectory(t.path), B_OK);
    struct Case {
        DirectoryModel::SortKey key;
        bool reversed;
        std::vector<std::string> rows;
    };
    // Folders stay on top in both directions and go by name whatever the key. Reversing turns ties
    // round as well: the two 20-byte files give "mid.wav", "mid2.wav" one way and "mid2.wav",
    // "mid.wav" the other.
    const Case cases[] = {
        {DirectoryModel::kBySize,
         false,
         {"/a", "/b", "small.wav", "mid.wav", "mid2.wav", "big.wav"}},
        {DirectoryModel::kBySize,
         true,
         {"/b", "/a", "big.wav", "mid2.wav", "mid.wav", "small.wav"}},
        {DirectoryModel::kByModified,
         false,
         {"/a", "/b", "small.wav", "mid.wav", "big.wav", "mid2.wav"}},
        {DirectoryModel::kByName,
         true,
         {"/b", "/a", "small.wav", "mid2.wav", "mid.wav", "big.wav"}},
        {DirectoryModel::kByName,
         false,
         {"/a", "/b", "big.wav", "mid.wav", "mid2.wav", "small.wav"}},
    };
    // One model takes all the cases without a reload, so SetSort() has to reorder the rows already
    // listed.
    for (const Case& c : cases) {
        m.SetSort(c.key, c.reversed);
        EXPECT_EQ(Names(m), c.rows) << c.key << " " << c.reversed;
    }
    m.SetSort(DirectoryModel::kBySize, true);
    ASSERT_EQ(m.Reload(), B_OK);
    // Rows 0 and 1 are the folders, so row 2 is the first file, the largest one.
    EXPECT_EQ(Names(m)[2], "big.wav") << "the order survives a new listing";
}

TEST(DirectoryModel, TabCompletesATypedPathToTheLongestCommonPrefix) {
    Folder t;
    t.File("take_one.wav");
    t.File("take_two.wav");
    t.File("solo.wav");
    t.File(".secret.wav");
    t.File("\xC3\xA9t\xC3\xA9.wav"); // "été.wav"
    t.File("\xC3\xA9t\xC3\xA0.wav"); // "étà.wav": shares "ét" and half of the next character
    t.Dir("loops");
    t.File("loops/a.wav");
    struct Case {
        std::string typed, completed;
    };
    // The two accented names share the bytes C3 A9 74 C3, but the last one only begins a
    // character, so the completion stops after three bytes. A completed text keeps the form it was
    // typed in: relative, absolute or with "~".
    const Case cases[] = {
        {"ta", "take_"},            // two match: their common part
        {"take_t", "take_two.wav"}, // one file: its whole name
        {"lo", "loops/"},           // one folder: with its slash
        {"loops/", "loops/a.wav"},  // inside a folder, relative
        {"so", "solo.wav"},
        {"nothing", "nothing"},               // no match: unchanged
        {".s", ".secret.wav"},                // a dot asks for hidden names
        {"\xC3\xA9", "\xC3\xA9t"},            // never half a character
        {t.path + "/tak", t.path + "/take_"}, // absolute
        {"~", "~/"},
    };
    for (const Case& c : cases) {
        const std::string& expected = c.completed;
        EXPECT_EQ(DirectoryModel::CompleteTypedPath(c.typed, t.path, false), expected) << c.typed;
    }
    // Nothing typed completes to nothing, unlike "loops/" above, where the empty part after the
    // slash does match the one file inside.
    EXPECT_EQ(DirectoryModel::CompleteTypedPath("", t.path, false), "") << "nothing typed";
    // A folder that does not exist gives the text back unchanged.
    EXPECT_EQ(DirectoryModel::CompleteTypedPath("gone/x", t.path, false), "gone/x");
}
