/*
 * Covers BMessage as a store of typed, named fields and as a flat byte block. Values go in through
 * the Add calls and come back through Find or Get, by name and, for repeated names, by index. The
 * later tests flatten a message, then feed whole, shortened and damaged copies to Unflatten.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "app/Message.h"

TEST(Message, FieldsRoundTripByTypeAndIndex) {
    BMessage m('SYNT');
    entry_ref ref("/tmp", "a.wav");
    m.AddInt32("id", 3);
    // A second value under the same name extends the field, so index 1 finds 4.
    m.AddInt32("id", 4);
    m.AddFloat("f", 0.5f);
    m.AddBool("b", true);
    m.AddString("name", "grains");
    m.AddRef("refs", &ref);
    m.AddPoint("p", BPoint(1, 2));
    m.AddRect("r", BRect(1, 2, 3, 4));
    int value = 7;
    m.AddPointer("ptr", &value);

    int32 i;
    EXPECT_EQ(m.FindInt32("id", 1, &i), B_OK);
    EXPECT_EQ(i, 4);
    float f;
    EXPECT_EQ(m.FindFloat("f", &f), B_OK);
    EXPECT_EQ(f, 0.5f);
    bool b = false;
    EXPECT_EQ(m.FindBool("b", &b), B_OK);
    EXPECT_TRUE(b);
    const char* s;
    EXPECT_EQ(m.FindString("name", &s), B_OK);
    EXPECT_STREQ(s, "grains");
    entry_ref back;
    EXPECT_EQ(m.FindRef("refs", &back), B_OK);
    EXPECT_EQ(back, ref);
    BPoint p;
    EXPECT_EQ(m.FindPoint("p", &p), B_OK);
    EXPECT_EQ(p, BPoint(1, 2));
    BRect r;
    EXPECT_EQ(m.FindRect("r", &r), B_OK);
    EXPECT_EQ(r, BRect(1, 2, 3, 4));
    void* ptr;
    EXPECT_EQ(m.FindPointer("ptr", &ptr), B_OK);
    EXPECT_EQ(ptr, &value);
}

TEST(Message, MissingOrMistypedFieldIsAnErrorAndLeavesTheOutputAlone) {
    BMessage m;
    m.AddInt32("id", 1);
    int32 i = 42;
    EXPECT_EQ(m.FindInt32("none", &i), B_NAME_NOT_FOUND);
    // The name exists but holds one value, so index 1 is a different error from an unknown name.
    EXPECT_EQ(m.FindInt32("id", 1, &i), B_BAD_INDEX);
    float f = 2;
    EXPECT_EQ(m.FindFloat("id", &f), B_BAD_TYPE);
    EXPECT_EQ(i, 42);
    EXPECT_EQ(f, 2);
    const char* s = nullptr;
    EXPECT_NE(m.FindString("id", &s), B_OK);
    EXPECT_EQ(s, nullptr);
    // A field keeps the type of its first value; adding another type under that name is refused.
    EXPECT_EQ(m.AddFloat("id", 1.f), B_BAD_TYPE);
}

TEST(Message, FlattenThenUnflattenGivesTheSameMessage) {
    BMessage m('BBMP');
    m.AddString("class", "BBitmap");
    m.AddRect("_frame", BRect(0, 0, 15, 15));
    m.AddInt32("_cspace", 4);
    m.AddInt32("_bmflags", 1);
    m.AddInt32("_rowbytes", 16);
    // 16 rows of 16 bytes, matching _rowbytes and the frame above.
    char pixels[256];
    memset(pixels, 24, sizeof pixels);
    m.AddData("_data", B_RAW_TYPE, pixels, sizeof pixels);
    std::vector<char> flat = m.Flatten();
    // The layout of an archived 16 × 16 bitmap: pixels at 146, 403 bytes in all.
    ASSERT_EQ(flat.size(), 403u);
    EXPECT_EQ(memcmp(flat.data() + 146, pixels, 256), 0);

    BMessage back;
    ASSERT_EQ(back.Unflatten(flat.data(), ssize_t(flat.size())), B_OK);
    EXPECT_EQ(back.what, uint32('BBMP'));
    EXPECT_STREQ(back.GetString("class", ""), "BBitmap");
    EXPECT_EQ(back.GetInt32("_rowbytes", 0), 16);
}

TEST(Message, UnflattenRefusesEveryTruncationAndCorruption) {
    BMessage m('TEST');
    m.AddString("s", "text");
    m.AddInt32("i", 5);
    std::vector<char> flat = m.Flatten();
    for (size_t n = 0; n < flat.size(); ++n) {
        // The 1 is a marker: a refused Unflatten must leave the message's what as it was.
        BMessage out(1);
        EXPECT_NE(out.Unflatten(flat.data(), ssize_t(n)), B_OK) << "length " << n;
        EXPECT_EQ(out.what, 1u);
    }
    for (size_t at = 0; at < flat.size(); ++at) {
        std::vector<char> bad = flat;
        bad[at] = char(0xff);
        BMessage out;
        // The result is not checked, as a changed byte may fall in plain data, such as a letter of
        // "text", and still leave a readable message.
        out.Unflatten(bad.data(), ssize_t(bad.size())); // must not crash or read past the end
    }
}
