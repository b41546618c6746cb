// Every resource of the catalogue is compiled in with its type, id, name and size, and the
// identity records say what the program is.
#include <gtest/gtest.h>

#include <cstring>

#include "app/Application.h"
#include "app/utils.h"
#include "storage/Resources.h"

namespace {

// One row covers a run of ids that share type, name and size. Both ends are included, so 0 to 8
// stands for nine resources.
struct Entry {
    type_code type;
    int32 firstId, lastId;
    const char* name; // nullptr when the resource has no name
    size_t size;      // 0: any size
};

const Entry kCatalogue[] = {
    {'CURS', 0, 8, nullptr, 68},
    {'BBMP', 0, 8, nullptr, 403},
    {'BMP ', 100, 110, nullptr, 194},
    {'PNG ', 1, 1, nullptr, 0},
    {'ICON', 101, 101, "BEOS:L:STD_ICON", 1024},
    {'MICN', 101, 101, "BEOS:M:STD_ICON", 256},
    {'MIMS', 2, 2, "BEOS:TYPE", 35},
    {'APPV', 1, 1, "BEOS:APP_VERSION", 680},
    {'APPF', 1, 1, "BEOS:APP_FLAGS", 4},
};

TEST(Catalogue, EveryEntryIsPresentWithItsSizeAndName) {
    BResources* res = BApplication::AppResources();
    for (const Entry& e : kCatalogue) {
        for (int32 id = e.firstId; id <= e.lastId; ++id) {
            // The length of 4 is passed because the bytes of a type code have no terminating nul.
            SCOPED_TRACE(testing::Message()
                         << "type " << std::string((const char*)&e.type, 4) << " id " << id);
            ASSERT_TRUE(res->HasResource(e.type, id));
            size_t size = 0;
            const void* data = res->LoadResource(e.type, id, &size);
            ASSERT_NE(data, nullptr);
            if (e.size)
                EXPECT_EQ(size, e.size);
            else
                EXPECT_GT(size, 0u);
            if (e.name) {
                size_t byName = 0;
                // Compares addresses, not contents: looking up by name must hand back the very
                // same data as looking up by id. Rows with a name hold a single id, so the name
                // can mean only one resource.
                EXPECT_EQ(res->LoadResource(e.type, e.name, &byName), data);
                EXPECT_EQ(byName, size);
            }
        }
        // The id just past the range must be absent, for example 'CURS' 9, so a resource added at
        // the end of a run fails here until its row's lastId is raised.
        EXPECT_FALSE(res->HasResource(e.type, e.lastId + 1));
    }
}

TEST(Catalogue, StringsAreTheirTextWithATerminatingNul) {
    BResources* res = BResources::Application();
    const int32 ids[] = {100, 101, 102, 103, 104, 105, 200, 201, 202, 203, 204, 1000};
    for (int32 id : ids) {
        size_t size = 0;
        const char* text = static_cast<const char*>(res->LoadResource('CSTR', id, &size));
        ASSERT_NE(text, nullptr) << id;
        // Must stop the test on zero, since size - 1 below would wrap round and read far outside
        // the text.
        ASSERT_GT(size, 0u);
        EXPECT_EQ(text[size - 1], '\0') << id;
        // Also rules out a nul inside the text: the five bytes "ab\0c\0" end in a nul, but strlen
        // gives 2, and 3 is not 5.
        EXPECT_EQ(strlen(text) + 1, size) << id;
    }
    EXPECT_STREQ(static_cast<const char*>(res->LoadResource('CSTR', kReady, nullptr)), "Ready");
}

TEST(Catalogue, AMissingResourceGivesNothing) {
    // Starts at a nonzero value so that the 0 expected below proves the failed load wrote it.
    size_t size = 99;
    EXPECT_EQ(BResources::Application()->LoadResource('CURS', 9, &size), nullptr);
    EXPECT_EQ(size, 0u);
    EXPECT_FALSE(BResources::Application()->HasResource('PNG ', 2));
    EXPECT_EQ(BResources::Application()->LoadResource('ICON', "no such name", &size), nullptr);
}

// Builds the value from single bytes, lowest first, so the result depends on neither the host's
// byte order nor the alignment of p. Bytes 1, 2, 0, 0 give 1 + 2 * 256 = 513.
uint32 le32(const unsigned char* p) {
    return uint32(p[0]) | uint32(p[1]) << 8 | uint32(p[2]) << 16 | uint32(p[3]) << 24;
}

TEST(Identity, VersionTypeAndFlags) {
    BResources* res = BResources::Application();
    const unsigned char* v =
        static_cast<const unsigned char*>(res->LoadResource('APPV', 1, nullptr));
    ASSERT_NE(v, nullptr);
    // Application record: 0.1.1, development variety, internal 0, empty texts.
    EXPECT_EQ(le32(v), 0u);
    EXPECT_EQ(le32(v + 4), 1u);
    EXPECT_EQ(le32(v + 8), 1u);
    EXPECT_EQ(le32(v + 12), 0u);
    EXPECT_EQ(le32(v + 16), 0u);
    // Starts after the five 4-byte fields read above and runs to the 680 bytes that kCatalogue
    // gives for 'APPV'.
    for (size_t i = 20; i < 680; ++i)
        ASSERT_EQ(v[i], 0) << "byte " << i;

    EXPECT_STREQ(static_cast<const char*>(res->LoadResource('MIMS', 2, nullptr)),
                 "application/x-vnd.Be-elfexecutable");
    EXPECT_EQ(le32(static_cast<const unsigned char*>(res->LoadResource('APPF', 1, nullptr))), 0u);
}

} // namespace
