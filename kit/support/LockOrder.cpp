#include "support/LockOrder.h"

#ifdef POUDRELLE_LOCK_ORDER

#include <execinfo.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <vector>

namespace BPrivate {

namespace {

struct Held {
    const void* lock;
    lock_rank rank;
    const char* name;
    const char* file;
    uint32 line;
    int32 levels;
};

// Few locks are ever held at once; a vector searched from the end is enough.
thread_local std::vector<Held> tHeld;

Held* find_held(const void* lock) {
    for (auto it = tHeld.rbegin(); it != tHeld.rend(); ++it)
        if (it->lock == lock) return &*it;
    return nullptr;
}

// Two undeclared sounds may nest either way; every other pair must strictly descend.
bool may_follow(lock_rank held, lock_rank taken) {
    if (held == B_LOCK_RANK_SOUND && taken == B_LOCK_RANK_SOUND) return true;
    return taken > held;
}

// The sounds' semaphores have no owner: a thread that takes one again waits for itself.
bool recursive(lock_rank rank) {
    return rank < B_LOCK_RANK_DESTINATION_SOUND || rank > B_LOCK_RANK_SOURCE_SOUND;
}

[[noreturn]] void report(const Held& held, const void* lock, lock_rank rank, const char* name,
                         const BPrivate::lock_site& where) {
    std::fprintf(stderr,
                 "lock order violated: taking %s \"%s\" (%p) at %s:%u while holding %s \"%s\" "
                 "(%p) taken at %s:%u\n",
                 lock_rank_name(rank), name ? name : "", lock, where.file_name(),
                 unsigned(where.line()), lock_rank_name(held.rank), held.name ? held.name : "",
                 held.lock, held.file, unsigned(held.line));
    std::fflush(stderr);
    std::abort();
}

} // namespace

void lock_order_acquire(const void* lock, lock_rank rank, const char* name,
                        const BPrivate::lock_site& where, bool check) {
    if (rank == B_LOCK_RANK_NONE) return;
    if (Held* again = find_held(lock)) {
        if (check && !recursive(rank)) report(*again, lock, rank, name, where);
        ++again->levels;
        return;
    }
    if (check)
        for (const Held& h : tHeld)
            if (!may_follow(h.rank, rank)) report(h, lock, rank, name, where);
    tHeld.push_back({lock, rank, name, where.file_name(), where.line(), 1});
}

void lock_order_release(const void* lock) {
    for (auto it = tHeld.rbegin(); it != tHeld.rend(); ++it) {
        if (it->lock != lock) continue;
        if (--it->levels == 0) tHeld.erase(std::next(it).base());
        return;
    }
}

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
    case B_LOCK_RANK_DESTINATION_SOUND:
        return "destination sound";
    case B_LOCK_RANK_SOUND:
        return "sound";
    case B_LOCK_RANK_SOURCE_SOUND:
        return "source sound";
    case B_LOCK_RANK_GRAIN_TABLE:
        return "grain table";
    case B_LOCK_RANK_GLYPH_CACHE:
        return "glyph cache";
    }
    return "lock";
}

} // namespace BPrivate

#endif
