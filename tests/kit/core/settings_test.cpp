// The settings file and the desktop's recently used list, read back with GLib itself as
// other programs read them.
#include <gtest/gtest.h>

#include <glib.h>
#include <sys/stat.h>

#include <cstdlib>
#include <fstream>
#include <string>

#include "storage/RecentList.h"
#include "storage/SettingsFile.h"
#include "tests/support/TempDir.h"

using BPrivate::RecentList;
using BPrivate::SettingsFile;

namespace {

std::string slurp(const std::string& path) {
    std::ifstream in(path);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Sets an environment variable for a scope.
class ScopedEnv {
public:
    // Keeps the name as a pointer, so it must outlive this object; the tests pass literals. The
    // old value is copied before setenv, which may invalidate what getenv returned.
    ScopedEnv(const char* name, const std::string& value) : fName(name) {
        if (const char* old = getenv(name)) fOld = old, fHad = true;
        setenv(name, value.c_str(), 1);
    }
    ~ScopedEnv() {
        if (fHad)
            setenv(fName, fOld.c_str(), 1);
        else
            unsetenv(fName);
    }

private:
    const char* fName;
    std::string fOld;
    // Tells a variable that was unset from one that was set to an empty value: the first is
    // removed again at the end of the scope, the second is put back.
    bool fHad = false;
};

} // namespace

TEST(SettingsFile, ValuesGoRoundTheFileInAFolderItMakes) {
    TempDir dir;
    // Neither folder above the file exists yet, so Save has to make both.
    const std::string path = dir / "deep/poudrelle/settings";
    SettingsFile out;
    out.SetBool("menus", "Render as you draw", false);
    out.SetInt32("windows", "count", -7);
    // The value holds spaces, an equals sign and a letter outside ASCII, and must come back
    // unchanged.
    out.SetString("panels", "open-sample", "/home/me/Sounds = ü");
    out.SetInt32List("windows", "main-frame", {170, 100, 580, 450});
    ASSERT_EQ(out.Save(path, nullptr), B_OK);

    // GLib reads what was written.
    GKeyFile* glib = g_key_file_new();
    ASSERT_TRUE(g_key_file_load_from_file(glib, path.c_str(), G_KEY_FILE_NONE, nullptr));
    EXPECT_FALSE(g_key_file_get_boolean(glib, "menus", "Render as you draw", nullptr));
    g_key_file_free(glib);

    SettingsFile in;
    ASSERT_EQ(in.Load(path, nullptr), B_OK);
    // The fallback is the opposite of the stored value, so false can only come from the file.
    EXPECT_FALSE(in.GetBool("menus", "Render as you draw", true));
    EXPECT_EQ(in.GetInt32("windows", "count", 0), -7);
    EXPECT_EQ(in.GetString("panels", "open-sample", ""), "/home/me/Sounds = ü");
    EXPECT_EQ(in.GetInt32List("windows", "main-frame"), (std::vector<int32>{170, 100, 580, 450}));
    // Missing keys and values of another kind give the fallback.
    EXPECT_TRUE(in.GetBool("menus", "missing", true));
    // The stored text is a path and not a number, so the caller's 42 comes back; a list has no
    // fallback argument and comes back empty.
    EXPECT_EQ(in.GetInt32("panels", "open-sample", 42), 42);
    EXPECT_TRUE(in.GetInt32List("panels", "open-sample").empty());
    EXPECT_FALSE(in.Has("menus", "missing"));
}

TEST(SettingsFile, AMissingDamagedOrUnreadableFileLoadsAsEmptyAndSaysWhy) {
    TempDir dir;
    std::ofstream(dir / "damaged") << "this is [not a key file\n\x01\x02";
    // The length is given because a string built from the literal alone would end at the zero
    // byte, after two bytes. Ten bytes take in the three leading ones and the seven of the group
    // header, without the newline.
    std::ofstream(dir / "binary") << std::string("\xff\xfe\x00[menus]\n", 10);
    std::filesystem::create_directories(dir / "folder");
    struct Case {
        std::string path;
        bool missing; // else damaged or unreadable: an error
    } cases[] = {
        {dir / "missing", true},
        {dir / "damaged", false},
        {dir / "binary", false},
        {dir / "folder", false},
    };
    for (const Case& c : cases) {
        SettingsFile f;
        // Set before loading, to show that a failed Load also empties the object and does not
        // leave the earlier values in place.
        f.SetBool("menus", "kept", true);
        std::string why;
        status_t status = f.Load(c.path, &why);
        if (c.missing)
            EXPECT_EQ(status, B_ENTRY_NOT_FOUND);
        else
            EXPECT_TRUE(status != B_OK && status != B_ENTRY_NOT_FOUND) << c.path;
        EXPECT_FALSE(why.empty()) << c.path;
        EXPECT_FALSE(f.Has("menus", "kept")) << "nothing of before stays: " << c.path;
    }
    // Written over, the damaged file becomes a good one.
    SettingsFile f;
    f.SetBool("menus", "ok", true);
    // Save does not need the old content to be readable: the same path that failed to load above
    // now loads.
    ASSERT_EQ(f.Save(dir / "damaged", nullptr), B_OK);
    EXPECT_EQ(f.Load(dir / "damaged", nullptr), B_OK);
    std::string why;
    EXPECT_NE(f.Save(dir / "folder", &why), B_OK) << "a folder is not replaced";
    EXPECT_TRUE(std::filesystem::is_directory(dir / "folder"));
}

TEST(SettingsFile, TheXdgFoldersComeFromTheEnvironmentElseTheHome) {
    {
        // These two last only for the inner block; their destructors put the earlier values back
        // before the second half sets its own. Both halves run in one process, so the folders must
        // follow the environment as it is at each call.
        ScopedEnv config("XDG_CONFIG_HOME", "/tmp/config-here");
        ScopedEnv data("XDG_DATA_HOME", "/tmp/data-here");
        EXPECT_EQ(BPrivate::UserConfigFolder(), "/tmp/config-here");
        EXPECT_EQ(BPrivate::UserDataFolder(), "/tmp/data-here");
        EXPECT_EQ(RecentList::DefaultPath(), "/tmp/data-here/recently-used.xbel");
    }
    // With neither XDG variable giving a usable folder, the paths are built from this one.
    ScopedEnv home("HOME", "/tmp/someone");
    ScopedEnv relative("XDG_CONFIG_HOME", "not/absolute"); // ignored, as the standard says
    ScopedEnv empty("XDG_DATA_HOME", "");
    EXPECT_EQ(BPrivate::UserConfigFolder(), "/tmp/someone/.config");
    EXPECT_EQ(BPrivate::UserDataFolder(), "/tmp/someone/.local/share");
}

TEST(RecentList, FilesComeNewestFirstPerGroupAndClearingKeepsOtherProgramsEntries) {
    TempDir dir;
    const std::string path = dir / "recently-used.xbel";
    // Another program's entry, and one file both use.
    {
        // Written with GLib directly, as another program would. The shared file is registered to
        // Player here and later added to the samples as well, so its single entry carries two
        // applications.
        GBookmarkFile* other = g_bookmark_file_new();
        g_bookmark_file_add_application(other, "file:///tmp/letter.txt", "Editor", "editor %u");
        g_bookmark_file_add_application(other, "file:///tmp/shared.wav", "Player", "player %u");
        ASSERT_TRUE(g_bookmark_file_to_file(other, path.c_str(), nullptr));
        g_bookmark_file_free(other);
    }
    // Both lists use the same file and application name and differ only in the last argument, the
    // group, which is what keeps their entries apart.
    RecentList patterns(path, "Poudrelle", "poudrelle %u", "Poudrelle patterns");
    RecentList samples(path, "Poudrelle", "poudrelle %u", "Poudrelle samples");
    for (int i = 0; i < 12; i++)
        ASSERT_EQ(patterns.Add("/tmp/p" + std::to_string(i) + ".pattern",
                               "application/x-poudrelle-pattern"),
                  B_OK);
    ASSERT_EQ(samples.Add("/tmp/shared.wav", "audio/x-wav"), B_OK);
    // Already in the list from the loop: adding it again moves it to the front and makes no second
    // entry, so the count stays at 12.
    ASSERT_EQ(patterns.Add("/tmp/p3.pattern", "application/x-poudrelle-pattern"), B_OK);

    std::vector<std::string> ten = patterns.Files(10);
    ASSERT_EQ(ten.size(), 10u);
    EXPECT_EQ(ten[0], "/tmp/p3.pattern") << "opened again: first";
    EXPECT_EQ(ten[1], "/tmp/p11.pattern");
    // The order is p3, then p11 down to p4, then p2, since p3 has left its old place. That makes
    // ten, and p1 and p0 fall outside the limit.
    EXPECT_EQ(ten[9], "/tmp/p2.pattern");
    EXPECT_EQ(samples.Files(10), std::vector<std::string>{"/tmp/shared.wav"});

    // As another program reads the list: our files with their type and our command.
    GBookmarkFile* read = g_bookmark_file_new();
    ASSERT_TRUE(g_bookmark_file_load_from_file(read, path.c_str(), nullptr));
    gchar* type = g_bookmark_file_get_mime_type(read, "file:///tmp/p3.pattern", nullptr);
    EXPECT_STREQ(type, "application/x-poudrelle-pattern");
    g_free(type);
    gchar* exec = nullptr;
    // GLib hands back the command with its %u replaced by the file's address, in a string the
    // caller must free.
    EXPECT_TRUE(g_bookmark_file_get_application_info(read, "file:///tmp/p3.pattern", "Poudrelle",
                                                     &exec, nullptr, nullptr, nullptr));
    EXPECT_STREQ(exec, "poudrelle file:///tmp/p3.pattern") << "our command, given the file";
    g_free(exec);
    g_bookmark_file_free(read);

    // Clearing one group must leave the other alone, although both are registered under the same
    // application name.
    ASSERT_EQ(samples.Clear(), B_OK);
    EXPECT_TRUE(samples.Files(10).empty());
    EXPECT_EQ(patterns.Files(20).size(), 12u) << "the other list stays";
    ASSERT_EQ(patterns.Clear(), B_OK);
    // Read afresh, because the file has changed since the first reading. Three cases follow: an
    // entry that was never ours stays, a shared one loses only our application, and one that was
    // ours alone disappears.
    read = g_bookmark_file_new();
    ASSERT_TRUE(g_bookmark_file_load_from_file(read, path.c_str(), nullptr));
    EXPECT_TRUE(g_bookmark_file_has_item(read, "file:///tmp/letter.txt"));
    EXPECT_TRUE(g_bookmark_file_has_application(read, "file:///tmp/shared.wav", "Player", nullptr))
        << "a file another program keeps stays, without our mark";
    EXPECT_FALSE(
        g_bookmark_file_has_application(read, "file:///tmp/shared.wav", "Poudrelle", nullptr));
    EXPECT_FALSE(g_bookmark_file_has_item(read, "file:///tmp/p3.pattern"));
    g_bookmark_file_free(read);
}

TEST(RecentList, ADamagedListReadsAsEmptyAndIsWrittenAnew) {
    TempDir dir;
    const std::string path = dir / "recently-used.xbel";
    // Cut off in the middle of a tag, so it cannot be parsed as a bookmark file. Files then gives
    // an empty list, and Add still succeeds by starting a new one.
    std::ofstream(path) << "<xbel version=\"1.0\"><bookmark";
    RecentList list(path, "Poudrelle", "poudrelle %u", "Poudrelle samples");
    EXPECT_TRUE(list.Files(10).empty());
    ASSERT_EQ(list.Add("/tmp/a.wav", "audio/x-wav"), B_OK);
    EXPECT_EQ(list.Files(10), std::vector<std::string>{"/tmp/a.wav"});
    // Looks at the text on disk, so the entry is known to have been written and not just
    // remembered by the list object.
    EXPECT_NE(slurp(path).find("file:///tmp/a.wav"), std::string::npos);
}
