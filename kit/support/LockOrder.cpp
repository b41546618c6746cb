/*
 * Records which locks each thread holds and aborts the program when one is taken out of rank order
 * or a window's thread waits too long. lock_order_acquire checks a new lock against the thread's
 * records and then adds it; lock_order_release and lock_order_forget take records away. The same
 * records let lock_wait_bound decide whether a wait is limited and let lock_waited_too_long say
 * what the waiter held. The records are thread-local and need no lock, while the wait limit is one
 * atomic shared by all threads.
 */
#include "support/LockOrder.h"

#ifdef POUDRELLE_LOCK_ORDER

#include <execinfo.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <vector>

#include "kernel/OS.h"

namespace BPrivate {

namespace {

// One lock held by this thread. Taking it again raises levels instead of adding a record, so file
// and line keep naming the first taking.
struct Held {
    const void* lock;
    lock_class kind;
    const char* name;
    const char* file;
    uint32 line;
    int32 levels;
};

// Few locks are ever held at once; a vector searched from the end is enough.
thread_local std::vector<Held> tHeld;
// The looper this thread runs, if any, and its rank.
thread_local const void* tLooper = nullptr;
thread_local lock_rank tLooperRank = B_LOCK_RANK_NONE;

// In microseconds: 500 ms.
constexpr bigtime_t kDefaultWaitLimit = 500000;

bigtime_t limit_from_environment() {
    const char* text = std::getenv("POUDRELLE_LOCK_WAIT_MS");
    if (!text || !*text) return kDefaultWaitLimit;
    char* end = nullptr;
    long long ms = std::strtoll(text, &end, 10);
    // The whole text must be a positive number: "250" gives 250000 µs, while "250ms" stops at the
    // m and gives the default. The upper bound keeps the multiplication by 1000 from overflowing.
    if (*end != '\0' || ms <= 0 || ms > INT64_MAX / 1000) {
        std::fprintf(stderr, "POUDRELLE_LOCK_WAIT_MS=%s is not a number of milliseconds; %lld ms\n",
                     text, static_cast<long long>(kDefaultWaitLimit / 1000));
        return kDefaultWaitLimit;
    }
    return bigtime_t(ms) * 1000;
}

std::atomic<bigtime_t>& wait_limit() {
    // The environment is read once, at the first use; later changes come only through
    // lock_wait_limit.
    static std::atomic<bigtime_t> limit{limit_from_environment()};
    return limit;
}

// The pointer is good only until tHeld next changes.
Held* find_held(const void* lock) {
    for (auto it = tHeld.rbegin(); it != tHeld.rend(); ++it)
        if (it->lock == lock) return &*it;
    return nullptr;
}

// Ranks must strictly rise: with a window (200) held, a bitmap (300) may follow, but another
// window may not. Equal ranks pass only when both classes carry the peers flag.
bool may_follow(const lock_class& held, const lock_class& taken) {
    if (held.rank == taken.rank && (held.flags & taken.flags & B_LOCK_PEERS_IN_ANY_ORDER))
        return true;
    return taken.rank > held.rank;
}

const char* or_empty(const char* text) {
    return text ? text : "";
}

[[noreturn]] void report(const Held& held, const void* lock, const lock_class& kind,
                         const char* name, const BPrivate::lock_site& where) {
    std::fprintf(stderr,
                 "lock order violated: taking %s \"%s\" (%p) at %s:%u while holding %s \"%s\" "
                 "(%p) taken at %s:%u\n",
                 kind.name, or_empty(name), lock, where.file_name(), unsigned(where.line()),
                 held.kind.name, or_empty(held.name), held.lock, held.file, unsigned(held.line));
    std::fflush(stderr);
    std::abort();
}

} // namespace

void lock_order_acquire(const void* lock, const lock_class& kind, const char* name,
                        const BPrivate::lock_site& where, bool check) {
    // Unranked locks leave no record either, so lock_order_held gives 0 for them.
    if (kind.rank == B_LOCK_RANK_NONE) return;
    // Taking a held lock again skips the rank test, so a window's lock may be retaken under its
    // bitmap's.
    if (Held* again = find_held(lock)) {
        if (check && (kind.flags & B_LOCK_NOT_REENTRANT)) report(*again, lock, kind, name, where);
        ++again->levels;
        return;
    }
    // Every record is compared, not just the last, because unchecked attempts may have left
    // records out of rank order.
    if (check)
        for (const Held& h : tHeld)
            if (!may_follow(h.kind, kind)) report(h, lock, kind, name, where);
    // The name and file pointers are stored, not copied, so their text must outlive the record.
    tHeld.push_back({lock, kind, name, where.file_name(), where.line(), 1});
}

void lock_order_acquire(const void* lock, lock_rank rank, const char* name,
                        const BPrivate::lock_site& where, bool check) {
    // No flags: a lock taken by rank alone may be retaken, but has no peers of equal rank.
    lock_order_acquire(lock, lock_class{rank, lock_rank_name(rank), 0}, name, where, check);
}

void lock_order_release(const void* lock) {
    for (auto it = tHeld.rbegin(); it != tHeld.rend(); ++it) {
        if (it->lock != lock) continue;
        // std::next(it).base() is the forward iterator to the same element that it refers to. The
        // erase invalidates it, so the function returns at once.
        if (--it->levels == 0) tHeld.erase(std::next(it).base());
        return;
    }
}

// Drops the record whatever its level count, unlike lock_order_release, which gives up one level.
void lock_order_forget(const void* lock) {
    for (auto it = tHeld.begin(); it != tHeld.end();) {
        if (it->lock == lock)
            it = tHeld.erase(it);
        else
            ++it;
    }
}

int32 lock_order_held(const void* lock) {
    Held* h = find_held(lock);
    return h ? h->levels : 0;
}

void lock_missing(const char* message) {
    std::fprintf(stderr, "%s\n", message);
    std::fflush(stderr);
    void* frames[48];
    // The frames go straight to the descriptor, so the flush above keeps the message ahead of
    // them.
    backtrace_symbols_fd(frames, backtrace(frames, 48), STDERR_FILENO);
    std::abort();
}

const char* lock_rank_name(lock_rank rank) {
    switch (rank) {
    case B_LOCK_RANK_NONE:
        return "unranked lock";
    case B_LOCK_RANK_APPLICATION:
        return "application";
    case B_LOCK_RANK_WINDOW:
        return "window";
    case B_LOCK_RANK_KIT_WINDOW:
        return "kit window";
    case B_LOCK_RANK_ALERT_WINDOW:
        return "alert";
    case B_LOCK_RANK_BITMAP:
        return "bitmap";
    case B_LOCK_RANK_INNER_BITMAP:
        return "inner bitmap";
    case B_LOCK_RANK_GLYPH_CACHE:
        return "glyph cache";
    default:
        break;
    }
    // Program ranks, 400 to 599, share one name here; their own names come with their lock_class.
    if (rank >= B_LOCK_RANK_PROGRAM_FIRST && rank <= B_LOCK_RANK_PROGRAM_LAST)
        return "program lock";
    return "lock";
}

void lock_order_thread_of(const void* looper, lock_rank rank) {
    tLooper = looper;
    tLooperRank = rank;
}

bigtime_t lock_wait_bound(const void* lock, const lock_class& kind) {
    // Only a window's thread is bounded; waiting for its own lock is waiting for whoever set
    // it up or shows it, on the application's thread.
    if (!tLooper || tLooperRank <= B_LOCK_RANK_APPLICATION || lock == tLooper)
        return B_INFINITE_TIMEOUT;
    // find_held works here only if the looper's lock is recorded under the same pointer that was
    // given to lock_order_thread_of. A window's thread that does not hold its own lock may wait
    // without limit for a long-work lock, since its window is not locked meanwhile.
    if ((kind.flags & B_LOCK_OF_A_LOOPER) ||
        ((kind.flags & B_LOCK_HELD_FOR_LONG_WORK) && find_held(tLooper)))
        return wait_limit().load(std::memory_order_relaxed);
    return B_INFINITE_TIMEOUT;
}

void lock_waited_too_long(const void* lock, const lock_class& kind, const char* name,
                          const BPrivate::lock_site& where, int32 holder,
                          const BPrivate::lock_site& holderSite) {
    // The lock to name on this side: the window's own, else the innermost one held.
    const Held* mine = find_held(tLooper);
    // Runs only when the looper's own lock is not held, and goes from the newest record back.
    for (auto it = tHeld.rbegin(); !mine && it != tHeld.rend(); ++it)
        if (it->lock != lock) mine = &*it; // the waited-for lock is recorded already
    char holding[512] = "holding no lock";
    if (mine)
        std::snprintf(holding, sizeof holding, "holding %s \"%s\" (%p) taken at %s:%u",
                      mine->kind.name, or_empty(mine->name), mine->lock, mine->file,
                      unsigned(mine->line));
    char by[64] = "by a thread no longer known";
    // lock_holder gives -1 once the lock is given back, which leaves the default text.
    if (holder >= 0) std::snprintf(by, sizeof by, "by thread %d", int(holder));
    std::fprintf(stderr,
                 "lock held too long for a window: thread %d waited more than %lld ms for %s "
                 "\"%s\" (%p) at %s:%u while %s; it is held %s, taken at %s:%u\n",
                 int(find_thread(nullptr)),
                 static_cast<long long>(wait_limit().load(std::memory_order_relaxed) / 1000),
                 kind.name, or_empty(name), lock, where.file_name(), unsigned(where.line()),
                 holding, by, or_empty(holderSite.file_name()), unsigned(holderSite.line()));
    std::fflush(stderr);
    void* frames[48];
    backtrace_symbols_fd(frames, backtrace(frames, 48), STDERR_FILENO);
    std::abort();
}

// Changes the limit for all threads; the returned value lets a test restore it.
bigtime_t lock_wait_limit(bigtime_t limit) {
    return wait_limit().exchange(limit, std::memory_order_relaxed);
}

// gave resets only the thread, so the file and line go on naming the last taking.
void lock_holder::took(const BPrivate::lock_site& where) {
    fFile.store(where.file_name(), std::memory_order_relaxed);
    fLine.store(where.line(), std::memory_order_relaxed);
    fThread.store(find_thread(nullptr), std::memory_order_relaxed);
}

} // namespace BPrivate

#endif
