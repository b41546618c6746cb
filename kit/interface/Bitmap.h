// An off-screen picture in B_RGB32 or B_CMAP8; a new bitmap's bytes are all zero. A bitmap
// has its own re-entrant lock: hold it around drawing through its child views (any thread).
// Threads: any thread may create, read or write a bitmap; whoever reads or writes the bits
// while another thread may draw into them holds the bitmap's lock (B_LOCK_RANK_BITMAP in
// support/LockOrder.h). Rows of B_CMAP8 bitmaps are padded to a multiple of 4 bytes, like
// B_RGB32 rows always are.
#pragma once

#include <atomic>
#include <mutex>
#include <thread>
#include <vector>

#include "interface/Painter.h"
#include "support/GraphicsDefs.h"
#include "support/LockOrder.h"
#include "support/Rect.h"

class BView;

enum { B_BITMAP_ACCEPTS_VIEWS = 0x00000002, B_BITMAP_IS_CONTIGUOUS = 0x00000008 };

class BBitmap {
public:
    // bounds (0, 0, w − 1, h − 1) in pixels, rounded like every coordinate of the kit. A
    // picture made at a screen's resolution has scale (1–4) pixels each way to a unit of its
    // bounds: its views draw finely into them (Painter.h), and drawn into a window of that
    // scale it is copied pixel for pixel. Bits, rows and PixelAt are in its pixels.
    BBitmap(BRect bounds, color_space space, bool acceptsViews = false,
            bool needsContiguous = false, int32 scale = 1);
    BBitmap(BRect bounds, uint32 flags, color_space space);
    virtual ~BBitmap();
    BBitmap(const BBitmap&) = delete;
    BBitmap& operator=(const BBitmap&) = delete;

    status_t InitCheck() const { return fBits.empty() ? B_NO_MEMORY : B_OK; }
    bool IsValid() const { return InitCheck() == B_OK; }
    BRect Bounds() const { return fBounds; }
    color_space ColorSpace() const { return fSpace; }
    void* Bits() { return fBits.data(); }
    const void* Bits() const { return fBits.data(); }
    int32 BitsLength() const { return int32(fBits.size()); }
    int32 BytesPerRow() const { return fBytesPerRow; }
    int32 Scale() const { return fScale; }
    // Copies length bytes from data into the bits at offset; for B_CMAP8 data into a CMAP8
    // bitmap and B_RGB32 into B_RGB32 the bytes are copied as they are. Data in the other
    // space is converted pixel by pixel: packed pixels, filling the bitmap's rows in order
    // from the pixel that offset falls in. Nothing is written past the bits.
    void SetBits(const void* data, int32 length, int32 offset, color_space space);

    // The pixels as a painter target.
    BPrivate::PixelBuffer Buffer();
    rgb_color PixelAt(int32 x, int32 y) const; // converted to a colour; (0, 0, 0, 0) outside

    // Views drawing into the bitmap (implemented with the view machinery).
    void AddChild(BView* view);
    bool RemoveChild(BView* view);
    int32 CountChildren() const;
    BView* ChildAt(int32 index) const;
    BView* FindView(const char* name) const;

    bool Lock(BPrivate::lock_site where = BPrivate::lock_site::current());
    void Unlock();         // ignored unless the calling thread holds the lock
    bool IsLocked() const; // whether the calling thread holds the lock
    // Where the lock stands in the lock order: B_LOCK_RANK_BITMAP, or
    // B_LOCK_RANK_INNER_BITMAP for a picture that is drawn into another bitmap with both
    // locked. Set before other threads use the bitmap.
    void SetLockRank(lock_rank rank) { fLockRank.store(rank, std::memory_order_relaxed); }

private:
    friend class BView;
    BRect fBounds;
    color_space fSpace;
    int32 fBytesPerRow = 0;
    int32 fScale = 1;
    std::vector<uint8> fBits;
    bool fAcceptsViews;
    std::vector<BView*> fViews;
    mutable std::recursive_mutex fLock;
    mutable std::mutex fOwnerLock; // guards fOwner and fLockCount
    std::thread::id fOwner;
    int32 fLockCount = 0;
    std::atomic<lock_rank> fLockRank{B_LOCK_RANK_BITMAP};
};
