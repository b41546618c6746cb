// The lock order of the kit and of the program built on it, and its checker.
//
// A thread may take a lock only when it ranks below (a larger number than) every lock the
// thread already holds; taking again a lock it holds is allowed unless the lock says it is
// not re-entrant. The kit's own ranks, outermost first:
//
//   the application's looper                 B_LOCK_RANK_APPLICATION
//   → one window's lock                      B_LOCK_RANK_WINDOW
//   → the kit's own short-lived windows      B_LOCK_RANK_KIT_WINDOW (menus, file panels)
//   → an alert                               B_LOCK_RANK_ALERT_WINDOW
//   → that window's own off-screen bitmap    B_LOCK_RANK_BITMAP
//   → a picture drawn into that bitmap       B_LOCK_RANK_INNER_BITMAP (BBitmap::SetLockRank)
//   → the program's own locks                B_LOCK_RANK_PROGRAM_FIRST … B_LOCK_RANK_PROGRAM_LAST
//   → the kit's inner caches (glyphs)        B_LOCK_RANK_GLYPH_CACHE
//
// A program declares its locks as lock_class values in its own range, beside the class that
// owns each lock, with the name its rank has in messages and how it may be used (flags). So a
// view may lock its picture and then a program lock, and draw text inside either.
//
// Windows never wait for each other: two locks of the same rank are never held together, so
// a thread that holds a window's lock may lock no other window of the program (only the
// kit's own short-lived ones it opens). Everything one window asks of another is posted to
// it (BLooper::PostRequest, PostRequestToToken) and runs on that window's thread. The
// application's thread may lock a window while it holds its own lock (it shows, hides and
// sets up the windows), so the application ranks outside every window, and no window's
// thread may lock the application.
//
// Checking the order: in builds without NDEBUG each thread keeps the locks it holds, with
// where each was taken. A lock taken out of order stops the program with a message naming
// both locks and both places (file:line). Release builds compile the checker away. The window
// lock and the program's semaphores are built on condition variables that ThreadSanitizer's
// deadlock detector cannot see; this checker is what sees them.
//
// Checking the use: a window must stay live, and the order cannot see a window that waits
// for a lock held by a thread that keeps it for long work (a render holding a sound for a
// second: every rank respected, the window frozen). So, in the same builds, a window's
// thread (a looper's thread other than the application's) may wait only briefly
//   - for another looper's lock (another window's, a kit window's, the application's), and
//   - for a lock of class B_LOCK_HELD_FOR_LONG_WORK while it holds its own window's lock.
// Such a wait that lasts longer than the bound stops the program naming the lock waited for
// and where this thread asked for it, where this thread took the lock it holds, and where
// the holder took the lock (lock_holder keeps that for locks without an owner), with the
// waiting thread's stack. A timed attempt whose limit is longer than the bound is such a wait
// too (a wave view's redraw gives up on a held sound after 10 ms). The bound is 500 ms. A
// legitimate wait is a short copy (a wave view drawing while a sound is briefly held):
// milliseconds, tens of them under ThreadSanitizer on a loaded two-core machine, so half a second
// leaves a wide margin; a window waiting out a render (a second for 100 000 grains on one core,
// longer in these slower builds) is caught, and a user sees half a second's freeze already.
// POUDRELLE_LOCK_WAIT_MS overrides it for a whole run; the application's thread and threads that
// are no looper's are never bounded.
//
// A lock class calls lock_order_acquire before it may block (the check, then the record),
// lock_order_release when it gives a level up, and lock_order_forget when the lock goes away
// or is given up whole. Timed and non-blocking attempts record what they took without the
// order check (they cannot wait forever). A lock that may keep a window waiting asks
// lock_wait_bound how long the calling thread may wait for it and calls lock_waited_too_long
// when that passes. All of it is per thread: any thread, no lock needed.
#pragma once

#include "support/SupportDefs.h"

#include <atomic>

enum lock_rank : int32 {
    B_LOCK_RANK_NONE = 0, // not checked
    B_LOCK_RANK_APPLICATION = 100,
    B_LOCK_RANK_WINDOW = 200,
    B_LOCK_RANK_KIT_WINDOW = 220,
    B_LOCK_RANK_ALERT_WINDOW = 230,
    B_LOCK_RANK_BITMAP = 300,
    B_LOCK_RANK_INNER_BITMAP = 310,
    B_LOCK_RANK_PROGRAM_FIRST = 400, // the program's own locks, declared where they live
    B_LOCK_RANK_PROGRAM_LAST = 599,
    B_LOCK_RANK_GLYPH_CACHE = 600,
};

namespace BPrivate {

enum : uint32 {
    // A thread that takes it again waits for itself (a semaphore has no owner).
    B_LOCK_NOT_REENTRANT = 1u << 0,
    // Two locks of this class and rank may be held together in either order.
    B_LOCK_PEERS_IN_ANY_ORDER = 1u << 1,
    // Its holders may keep it for long work: a window's thread that holds its own lock may
    // wait for it only briefly.
    B_LOCK_HELD_FOR_LONG_WORK = 1u << 2,
    // A looper's lock: another looper's thread may wait for it only briefly.
    B_LOCK_OF_A_LOOPER = 1u << 3,
};

// A kind of lock: where it stands, the name of that rank in messages, and how it may be used.
struct lock_class {
    lock_rank rank;
    const char* name;
    uint32 flags;
};

// A rank of the program's own, offset within the range the kit keeps for programs.
constexpr lock_rank program_lock_rank(int32 offset) {
    return offset >= 0 && B_LOCK_RANK_PROGRAM_FIRST + offset <= B_LOCK_RANK_PROGRAM_LAST
               ? lock_rank(B_LOCK_RANK_PROGRAM_FIRST + offset)
               : throw "a program's lock rank is out of its range";
}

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
// long as the lock is held. The rank form is for the kit's own locks.
void lock_order_acquire(const void* lock, const lock_class& kind, const char* name,
                        const BPrivate::lock_site& where, bool check = true);
void lock_order_acquire(const void* lock, lock_rank rank, const char* name,
                        const BPrivate::lock_site& where, bool check = true);
void lock_order_release(const void* lock);
void lock_order_forget(const void* lock);
// How many levels of lock the calling thread holds (0 when none); for tests.
int32 lock_order_held(const void* lock);
// The name of one of the kit's ranks, for messages ("window", "bitmap", ...).
const char* lock_rank_name(lock_rank rank);
// Stops the program with the message and the calling thread's stack: a call made without
// the lock it needs.
[[noreturn]] void lock_missing(const char* message);

// The looper whose thread this is, and its rank; called by the looper's loop as it starts.
void lock_order_thread_of(const void* looper, lock_rank rank);
// How long the calling thread may wait for this lock (microseconds), B_INFINITE_TIMEOUT when
// it is not bounded. Call before waiting.
bigtime_t lock_wait_bound(const void* lock, const lock_class& kind);
// Stops the program: the calling thread waited longer than the bound for lock, which holder
// (a thread id, -1 when unknown) took at holderSite.
[[noreturn]] void lock_waited_too_long(const void* lock, const lock_class& kind, const char* name,
                                       const BPrivate::lock_site& where, int32 holder,
                                       const BPrivate::lock_site& holderSite);
// Sets the bound for the rest of the run (microseconds) and returns the previous one; for
// tests that force a fault.
bigtime_t lock_wait_limit(bigtime_t limit);

// Who holds a lock that has no owner of its own (a semaphore), for lock_waited_too_long.
// The holder calls took once it has the lock and gave before it gives it back. Any thread.
class lock_holder {
public:
    void took(const BPrivate::lock_site& where);
    void gave() { fThread.store(-1, std::memory_order_relaxed); }
    int32 thread() const { return fThread.load(std::memory_order_relaxed); }
    BPrivate::lock_site site() const {
        return {fFile.load(std::memory_order_relaxed), fLine.load(std::memory_order_relaxed)};
    }

private:
    std::atomic<const char*> fFile{""};
    std::atomic<unsigned> fLine{0};
    std::atomic<int32> fThread{-1};
};
#else
inline void lock_order_acquire(const void*, const lock_class&, const char*,
                               const BPrivate::lock_site&, bool = true) {}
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
inline void lock_order_thread_of(const void*, lock_rank) {}
struct lock_holder {
    void took(const BPrivate::lock_site&) {}
    void gave() {}
};
#endif

} // namespace BPrivate
