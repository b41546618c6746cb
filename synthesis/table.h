// The grain pattern: an ordered list of grains on the unit square (x = destination time,
// y = source position), at most one selected grain, and the model grain whose attributes
// new grains take.
//
// Threads: any. The table has a re-entrant lock of its own (kGrainTableRank: inside windows,
// bitmaps and sounds, outside the kit's glyph cache). Every operation takes
// it itself for its own span. A caller that walks the list (Root, then next) or reads or
// writes fields of a grain holds it around that with Lock/Unlock or a table::Locker, and
// keeps the span short: pointers handed out are only valid while the lock is held, since
// another thread may remove the grain as soon as it is released.
//
// Changes: every operation that changes the list or a grain in it counts one change; a caller
// that writes fields of grains in the list itself calls Touched before it lets go of the lock,
// so a reader that keeps something derived from the pattern (the index of Covering, a live
// mix) never misses a change.
#pragma once

#include <atomic>
#include <mutex>
#include <vector>

#include "support/LockOrder.h"
#include "support/SupportDefs.h"

// The table's place in the lock order, in the range the kit keeps for the program: below
// every sound (audio/soundWave.h), since a render reads the grains while it holds both. Held
// for short spans only, so a window may wait for it.
inline constexpr BPrivate::lock_class kGrainTableRank{BPrivate::program_lock_rank(100),
                                                      "grain table", 0};

struct grainNode {
    float destStart; // x of the start point
    float srcStart;  // y of the start point
    float destEnd;   // x of the end point
    float srcEnd;    // y of the end point
    float volume;    // linear gain
    float pan;       // 0 = all into the left array, 1 = all into the right one
    float duration;  // derived: destEnd - destStart (table::Derive)
    float ratio;     // derived: the slope (table::Derive)
    uint8 windowed;  // any non-zero value means shaped by the Gaussian window; kept as read
    grainNode* next; // owned by the table; never linked or freed by callers
    // In the group selection (synthesis/grainGroup.h). Neither saved nor a change of the
    // pattern for its history; whatever drops the selection drops the group with it.
    uint8 picked = 0;
};

// Cuts one grain to the unit square as table::Clip does; false when Clip would remove it.
bool ClipGrain(grainNode* g);

class table {
public:
    table();
    ~table();
    table(const table&) = delete;
    table& operator=(const table&) = delete;

    grainNode* Root();      // first grain or nullptr
    grainNode* Selection(); // selected grain or nullptr
    grainNode* Modele();    // the model grain, never nullptr

    // Appends a grain (next = nullptr, every other field zero) and selects it. When memory
    // runs out nothing is appended, the selection becomes none and the result is false.
    bool AddNode();
    // Appends a copy of g (every field but next) and selects it; false as AddNode.
    bool AddGrain(const grainNode& g);
    // A grain made from the model grain at a point: it starts at (x, y) with the model's
    // volume and pan and runs length in time along the model's slope; unwindowed, its
    // derived fields zero. Not in the list: hand it to AddGrain. The caller holds the lock.
    grainNode ModelGrainAt(float x, float y, float length);
    void RemoveSelection();
    void Extermination(); // removes every grain; the model grain stays
    void DeSelect();      // and the group
    // Hit test: selects the grain nearest to (x, y) within 0.1 plane units of its line and
    // strictly inside its bounding box, or none; the group is dropped.
    void Select(float x, float y);
    // The grain the hit test would select, leaving the selection and the group alone.
    grainNode* Hit(float x, float y);
    // The part of the plane a view shows, zoomed by xFactor and yFactor (1 to 32).
    struct shownPart {
        float left, top; // the plane point at the view's top left corner
        float xFactor, yFactor;
    };
    // The hit test as a zoomed view sees it: the reach is 0.1 of what is shown on each axis,
    // and a grain is only reached where its nearest point to (x, y) is shown. At zoom 1 on
    // both axes exactly Select(x, y).
    void Select(float x, float y, const shownPart& shown);
    grainNode* Hit(float x, float y, const shownPart& shown);
    // For the group selection: removes every picked grain (the selection too when picked);
    // how many went.
    size_t RemovePicked();
    // Marks that a grain may be picked, so DeSelect knows to walk the list.
    void NotePicked() { fMayHavePicks = true; }
    bool MayHavePicks() const { return fMayHavePicks; } // false: no grain is picked
    // Unpicks every grain.
    void DropGroup();
    // Makes g, a grain of the list or nullptr, the selection.
    void SetSelection(grainNode* g);
    // Deselects, then removes every grain whose extent on either axis is below 0.0004.
    void CleanUp();
    // Cuts every grain to the unit square along its own line and removes those that
    // degenerate; nothing is selected afterwards.
    void Clip();

    // For the pattern's history. Splice replaces the count grains from position first by
    // copies of the n grains at with (every field but next and picked) and leaves nothing
    // selected, the group dropped;
    // when memory runs out or the run reaches past the list it returns false and changes
    // nothing. SelectAt selects the grain at that position, or none beyond the list.
    bool Splice(size_t first, size_t count, const grainNode* with, size_t n);
    void SelectAt(size_t index);

    // A grain's duration and ratio from its end points. A grain without extent in time has
    // no slope and keeps the ratio it had: false then. The caller holds the lock.
    static bool Derive(grainNode* g);
    // The model part of the selection notice: derives the selected grain, if any. Takes the
    // lock itself; false when the selected grain has no slope.
    bool DeriveSelection();

    // How many changes the pattern has had (see above); from any thread, without the lock.
    uint64 Changes() const { return fChanges.load(std::memory_order_acquire); }
    // The caller, holding the lock, wrote fields of grains in the list (not only picked).
    void Touched() { fChanges.fetch_add(1, std::memory_order_acq_rel); }

    // Appends to out a copy (next cleared) of every grain whose extent in time may meet
    // [from, to] (plane units): every grain whose end points' x both are numbers and whose
    // x range meets it. The grains are found through an index by time, built again on the
    // first call after a change, so a large pattern is not walked for a short span. Takes
    // the lock itself.
    void Covering(double from, double to, std::vector<grainNode>* out);

    void Lock(BPrivate::lock_site where = BPrivate::lock_site::current()) {
        BPrivate::lock_order_acquire(this, kGrainTableRank, "grain table", where);
        fLock.lock();
    }
    void Unlock() {
        BPrivate::lock_order_release(this);
        fLock.unlock();
    }

    // Holds the table's lock for a scope.
    class Locker {
    public:
        explicit Locker(table& t, BPrivate::lock_site where = BPrivate::lock_site::current())
            : fTable(t) {
            fTable.Lock(where);
        }
        explicit Locker(table* t, BPrivate::lock_site where = BPrivate::lock_site::current())
            : fTable(*t) {
            fTable.Lock(where);
        }
        ~Locker() { fTable.Unlock(); }
        Locker(const Locker&) = delete;
        Locker& operator=(const Locker&) = delete;

    private:
        table& fTable;
    };

private:
    template <typename F> size_t RemoveIf(F doomed);
    void BuildIndex();

    // Covering's index: the grains in buckets by the start of their x range (equal stretches
    // of the plane, about kPerBucket grains a bucket), bucket by bucket, with the largest x
    // range end of each bucket; valid while fIndexed == fChanges.
    struct indexEntry {
        float from, to;
        const grainNode* grain;
    };
    static constexpr size_t kPerBucket = 16, kMostBuckets = 1 << 16;
    std::vector<indexEntry> fIndex;
    std::vector<uint32> fBucketStart; // one more than the buckets
    std::vector<float> fBucketReach;
    uint64 fIndexed = ~uint64(0);
    std::atomic<uint64> fChanges{0};

    grainNode* fTail = nullptr;
    grainNode* fHead = nullptr;
    grainNode* fSelection = nullptr;
    grainNode* fModel = nullptr;
    bool fMayHavePicks = false; // false: no grain is picked, dropping the group costs nothing
    std::recursive_mutex fLock;
};
