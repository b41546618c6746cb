/*
 * Holds a picture's pixels in one zero-filled block and converts between 32-bit and palette pixels
 * on the way in and out. The constructor either sets up bits, bounds and row length together or
 * leaves the bitmap empty, and the other methods rely on that to refuse an invalid one. Drawing
 * goes through Buffer(), which lends out the block itself. The lock is a recursive mutex with a
 * separately guarded owner and count, so a thread can ask whether it holds it.
 */
#include "interface/Bitmap.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

#include "interface/View.h"

using BPrivate::bytes_per_pixel;

namespace {

// Larger requests are refused rather than attempted: a bitmap never needs a gigabyte.
constexpr int64 kMaxSide = 1 << 15, kMaxBytes = int64(1) << 30;

bool same_layout(color_space a, color_space b) {
    return bytes_per_pixel(a) == bytes_per_pixel(b) && bytes_per_pixel(a) != 0;
}

} // namespace

BBitmap::BBitmap(BRect bounds, color_space space, bool acceptsViews, bool /*needsContiguous*/,
                 int32 scale)
    : fSpace(space), fScale(std::clamp(scale, 1, 4)), fAcceptsViews(acceptsViews) {
    int64 w = 0, h = 0;
    // Infinite or NaN edges have no integer value; they leave w and h at 0, which is refused
    // below.
    if (std::isfinite(bounds.left) && std::isfinite(bounds.right) && std::isfinite(bounds.top) &&
        std::isfinite(bounds.bottom)) {
        w = int64(BPrivate::pixel_of(bounds.right)) - BPrivate::pixel_of(bounds.left) + 1;
        h = int64(BPrivate::pixel_of(bounds.bottom)) - BPrivate::pixel_of(bounds.top) + 1;
    }
    int32 bpp = bytes_per_pixel(space);
    // Each early return leaves fBits empty, which InitCheck() reports as B_NO_MEMORY. The limits
    // apply to scaled pixels.
    if (bpp == 0 || w <= 0 || h <= 0 || w * fScale > kMaxSide || h * fScale > kMaxSide) return;
    // Rounded up to a multiple of 4: 5 one-byte pixels at scale 2 need 10 bytes and get 12. The
    // sums are 64-bit because sizes within kMaxSide can still exceed an int32.
    int64 bpr = (w * fScale * bpp + 3) / 4 * 4;
    if (bpr * h * fScale > kMaxBytes) return;
    try {
        fBits.assign(size_t(bpr * h * fScale), 0);
    } catch (const std::bad_alloc&) {
        return;
    }
    fBounds = BRect(0, 0, float(w - 1), float(h - 1));
    fBytesPerRow = int32(bpr);
}

BBitmap::BBitmap(BRect bounds, uint32 flags, color_space space)
    : BBitmap(bounds, space, (flags & B_BITMAP_ACCEPTS_VIEWS) != 0,
              (flags & B_BITMAP_IS_CONTIGUOUS) != 0) {}

// Like a window, a bitmap owns the views added to it.
BBitmap::~BBitmap() {
    while (!fViews.empty()) {
        BView* view = fViews.back();
        // Detached first, so that the list no longer holds the view when it is deleted.
        RemoveChild(view);
        delete view;
    }
    BPrivate::lock_order_forget(this);
}

void BBitmap::SetBits(const void* data, int32 length, int32 offset, color_space space) {
    // An invalid bitmap has length 0, so every offset is refused here and the division by
    // fBytesPerRow below cannot be by zero.
    if (!data || length <= 0 || offset < 0 || offset >= BitsLength()) return;
    const uint8* src = static_cast<const uint8*>(data);
    if (same_layout(space, fSpace)) {
        std::memcpy(fBits.data() + offset, src, size_t(std::min(length, BitsLength() - offset)));
        return;
    }
    int32 sbpp = bytes_per_pixel(space), dbpp = bytes_per_pixel(fSpace);
    if (sbpp == 0) return;
    int64 width = (int64(fBounds.right) + 1) * fScale,
          height = (int64(fBounds.bottom) + 1) * fScale;
    // offset counts bytes of this bitmap, not of data: with rows of 8 bytes and one-byte pixels,
    // 10 means row 1, column 2. An offset in the padding moves on to the next row.
    int64 row = offset / fBytesPerRow, column = offset % fBytesPerRow / dbpp;
    BPrivate::PixelBuffer buffer = Buffer();
    // An incomplete pixel at the end of data is dropped.
    for (int64 at = 0; at + sbpp <= length; at += sbpp, src += sbpp) {
        if (column >= width) {
            column = 0;
            if (++row >= height) break;
        }
        rgb_color c =
            sbpp == 1 ? BPrivate::color_for_index(*src) : rgb_color{src[2], src[1], src[0], src[3]};
        uint8* p = buffer.bits + row * fBytesPerRow + column * dbpp;
        if (dbpp == 1)
            *p = BPrivate::index_for_color(c);
        else
            p[0] = c.blue, p[1] = c.green, p[2] = c.red, p[3] = c.alpha;
        column++;
    }
}

BPrivate::PixelBuffer BBitmap::Buffer() {
    if (!IsValid()) return BPrivate::PixelBuffer{nullptr, 0, 0, 0, fSpace};
    // Sizes are in pixels, not units: a right edge of 9 at scale 2 gives 20. The buffer borrows
    // fBits and must not outlive the bitmap.
    return BPrivate::PixelBuffer{fBits.data(), (int32(fBounds.right) + 1) * fScale,
                                 (int32(fBounds.bottom) + 1) * fScale, fBytesPerRow, fSpace};
}

rgb_color BBitmap::PixelAt(int32 x, int32 y) const {
    if (!IsValid() || x < 0 || y < 0 || x >= (int32(fBounds.right) + 1) * fScale ||
        y >= (int32(fBounds.bottom) + 1) * fScale)
        return {0, 0, 0, 0};
    const uint8* p = fBits.data() + int64(y) * fBytesPerRow + int64(x) * bytes_per_pixel(fSpace);
    if (fSpace == B_CMAP8) return BPrivate::color_for_index(*p);
    return {p[2], p[1], p[0], p[3]};
}

bool BBitmap::Lock(BPrivate::lock_site where) {
    BPrivate::lock_order_acquire(this, fLockRank.load(std::memory_order_relaxed), "bitmap", where);
    fLock.lock();
    // IsLocked() may read the owner from a thread without fLock, so these fields need their own
    // mutex.
    std::lock_guard<std::mutex> guard(fOwnerLock);
    fOwner = std::this_thread::get_id();
    fLockCount++;
    return true;
}

void BBitmap::Unlock() {
    {
        std::lock_guard<std::mutex> guard(fOwnerLock);
        // Unlocking a recursive mutex the thread does not hold is undefined, so such calls stop
        // here.
        if (fLockCount == 0 || fOwner != std::this_thread::get_id()) return;
        // The owner is cleared while fLock is still held; later, it could wipe out the next
        // holder's id. Nested locks keep it until the last Unlock().
        if (--fLockCount == 0) fOwner = std::thread::id();
    }
    BPrivate::lock_order_release(this);
    fLock.unlock();
}

bool BBitmap::IsLocked() const {
    // Takes only the short-lived owner mutex, so asking never waits for a thread that is drawing.
    std::lock_guard<std::mutex> guard(fOwnerLock);
    return fLockCount > 0 && fOwner == std::this_thread::get_id();
}
