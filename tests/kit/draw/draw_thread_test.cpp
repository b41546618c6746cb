// The glyph cache is shared by every window thread, and a bitmap's lock by whoever draws.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "canvas.h"
#include "interface/Bitmap.h"
#include "interface/Font.h"
#include "interface/Painter.h"
#include "interface/View.h"

namespace {

TEST(DrawThreads, TextFromManyThreadsMatchesTextFromOne) {
    const char* text = "Ready \xc3\xa9 0.125";
    Canvas reference(120, 24);
    BFont font;
    font.SetSize(11);
    BPrivate::Painter(reference.Buffer()).DrawString(text, BPoint(2, 16), font);
    float width = font.StringWidth(text);

    std::atomic<int32> wrong{0};
    std::vector<std::thread> threads;
    for (int32 t = 0; t < 4; t++)
        threads.emplace_back([&, t] {
            for (int32 round = 0; round < 20; round++) {
                BFont f;
                f.SetSize(float(9 + (t + round) % 6)); // new sizes fill the cache meanwhile
                f.StringWidth("Transposition");
                Canvas c(120, 24);
                BPrivate::Painter p(c.Buffer());
                p.DrawString(text, BPoint(2, 16), font);
                if (font.StringWidth(text) != width || c.bits != reference.bits) wrong++;
            }
        });
    for (std::thread& t : threads)
        t.join();
    EXPECT_EQ(wrong.load(), 0);
}

TEST(DrawThreads, BitmapLockIsReentrantAndOwnedByItsThread) {
    BBitmap b(BRect(0, 0, 3, 3), B_RGB32);
    EXPECT_FALSE(b.IsLocked());
    EXPECT_TRUE(b.Lock());
    EXPECT_TRUE(b.Lock());
    bool otherSees = true;
    std::thread([&] {
        otherSees = b.IsLocked();
        b.Unlock(); // not its lock: ignored
    }).join();
    EXPECT_FALSE(otherSees);
    b.Unlock();
    EXPECT_TRUE(b.IsLocked());
    b.Unlock();
    EXPECT_FALSE(b.IsLocked());
    b.Unlock(); // one too many: ignored

    // Two threads drawing into the bitmap under its lock.
    std::vector<std::thread> threads;
    for (int32 t = 0; t < 2; t++)
        threads.emplace_back([&, t] {
            for (int32 i = 0; i < 200; i++) {
                b.Lock();
                BPrivate::Painter p(b.Buffer());
                p.SetHighColor(make_color(uint8(t * 255), 0, 0));
                p.FillRect(BRect(0, 0, 3, 3));
                b.Unlock();
            }
        });
    for (std::thread& t : threads)
        t.join();
    EXPECT_FALSE(b.IsLocked());
}

// A picture drawn into another with both locked: declared inner, it nests; two pictures of
// no declared order stop the program in a checked build.
TEST(DrawThreads, APictureDrawnIntoAnotherNestsOnceDeclaredInner) {
    BBitmap canvas(BRect(0, 0, 7, 7), B_RGB32, true);
    auto* view = new BView(canvas.Bounds(), "canvas", B_FOLLOW_ALL, 0);
    canvas.AddChild(view);
    BBitmap picture(BRect(0, 0, 1, 1), B_RGB32);
    {
        BPrivate::Painter p(picture.Buffer());
        p.SetHighColor(make_color(250, 20, 10));
        p.FillRect(picture.Bounds());
    }
#ifdef POUDRELLE_LOCK_ORDER
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    auto nest = [&] {
        canvas.Lock();
        picture.Lock();
    };
    EXPECT_DEATH(nest(), "taking bitmap .* while holding bitmap");
#endif
    picture.SetLockRank(B_LOCK_RANK_INNER_BITMAP);
    canvas.Lock();
    picture.Lock();
    view->DrawBitmap(&picture, BPoint(3, 3));
    picture.Unlock();
    canvas.Unlock();
    EXPECT_EQ(canvas.PixelAt(4, 4).red, 250);
    EXPECT_EQ(canvas.PixelAt(5, 5).red, 0);
}

} // namespace
