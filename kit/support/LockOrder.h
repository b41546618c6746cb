// The lock order of the whole program, outermost first, and its checker.
//
// A thread may take a lock only when it ranks below (a larger number than) every lock the
// thread already holds; taking again a lock it holds is always allowed. So, on any thread:
//
//   the application's looper                 B_LOCK_RANK_APPLICATION
//   → one window's lock                      B_LOCK_RANK_WINDOW
//   → the kit's own short-lived windows      B_LOCK_RANK_KIT_WINDOW (menus, file panels)
//   → an alert                               B_LOCK_RANK_ALERT_WINDOW
//   → that window's own off-screen bitmap    B_LOCK_RANK_BITMAP
//   → a picture drawn into that bitmap       B_LOCK_RANK_INNER_BITMAP (BBitmap::SetLockRank)
//   → a sound's buffer lock                  B_LOCK_RANK_DESTINATION_SOUND, then
//                                            B_LOCK_RANK_SOUND, then B_LOCK_RANK_SOURCE_SOUND
//   → the grain table's lock                 B_LOCK_RANK_GRAIN_TABLE
//   → the kit's inner caches (glyphs)        B_LOCK_RANK_GLYPH_CACHE
//
// Windows never wait for each other: two locks of the same rank are never held together, so
// a thread that holds a window's lock may lock no other window of the program (only the
// kit's own short-lived ones it opens). Everything one window asks of another is posted to
// it (BLooper::PostRequest, PostRequestToToken) and runs on that window's thread. The
// application's thread may lock a window while it holds its own lock (it shows, hides and
// sets up the windows), so the application ranks outside every window, and no window's
// thread may lock the application.
//
// Sounds: the renderer locks the destination, then the source. A sound that has not declared
// its role (soundWave::SetLockRank) ranks B_LOCK_RANK_SOUND, between the two, and two
// undeclared sounds may be held together in either order.
//
// Checking: in builds without NDEBUG each thread keeps the locks it holds, with where each
// was taken. A lock taken out of order stops the program with a message naming both locks
// and both places (file:line). Release builds compile the checker away. The window lock and
// the sound semaphore are built on condition variables that ThreadSanitizer's deadlock
// detector cannot see; this checker is what sees them.
//
// A lock class calls lock_order_acquire before it may block (the check, then the record),
// lock_order_release when it gives a level up, and lock_order_forget when the lock goes away
// or is given up whole. Timed and non-blocking attempts record what they took without the
// check (they cannot wait forever). All of it is per thread: any thread, no lock needed.
#pragma once

#include "support/SupportDefs.h"

enum lock_rank : int32 {
    B_LOCK_RANK_NONE = 0, // not checked
    B_LOCK_RANK_APPLICATION = 100,
    B_LOCK_RANK_WINDOW = 200,
    B_LOCK_RANK_KIT_WINDOW = 220,
    B_LOCK_RANK_ALERT_WINDOW = 230,
    B_LOCK_RANK_BITMAP = 300,
    B_LOCK_RANK_INNER_BITMAP = 310,
    B_LOCK_RANK_DESTINATION_SOUND = 400,
    B_LOCK_RANK_SOUND = 410,
    B_LOCK_RANK_SOURCE_SOUND = 420,
    B_LOCK_RANK_GRAIN_TABLE = 500,
    B_LOCK_RANK_GLYPH_CACHE = 600,
};

namespace BPrivate {

// Where a lock is taken: a default argument lock_site::current() names the caller's file and
// line (std::source_location is missing from some compilers we build with).
struct lock_site {
    const char* fFile;
    unsigned fLine;
    static constexpr lock_site current(const char* file = __builtin_FILE(),
                                       unsigned line = __builtin_LINE()) {
        return {file, line};
    }
    constexpr const char* file_name() const { return fFile; }
    constexpr unsigned line() const { return fLine; }
};

#ifndef NDEBUG
#define POUDRELLE_LOCK_ORDER 1
// lock identifies the lock (its address); name is shown in the message and must live as
// long as the lock is held.
void lock_order_acquire(const void* lock, lock_rank rank, const char* name,
                        const BPrivate::lock_site& where, bool check = true);
void lock_order_release(const void* lock);
void lock_order_forget(const void* lock);
// How many levels of lock the calling thread holds (0 when none); for tests.
int32 lock_order_held(const void* lock);
// The name of a rank, for messages ("window", "bitmap", ...).
const char* lock_rank_name(lock_rank rank);
// Stops the program with the message and the calling thread's stack: a call made without
// the lock it needs.
[[noreturn]] void lock_missing(const char* message);
#else
inline void lock_order_acquire(const void*, lock_rank, const char*, const BPrivate::lock_site&,
                               bool = true) {}
inline void lock_order_release(const void*) {}
inline void lock_order_forget(const void*) {}
inline int32 lock_order_held(const void*) {
    return 0;
}
inline const char* lock_rank_name(lock_rank) {
    return "";
}
#endif

} // namespace BPrivate
