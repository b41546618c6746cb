/*
 * Turns edits of a grain list into reversible steps by comparing the list with a private copy,
 * fShown, and splicing the differing run back on request. Commit and Note reach Record through
 * Close, while Begin, Undo, Redo and MarkSaved first call Absorb, which records any edit still
 * unaccounted for. Record pushes a Change on fDone; Move has Apply alter table and copy alike,
 * then shifts the Change between fDone and fUndone. Public methods hold the table's lock while
 * helpers and table methods run, so that lock has to nest.
 */
#include "synthesis/history.h"

#include <cstddef>
#include <cstring>
#include <new>

namespace {

// Bit for bit, so that a restored pattern saves to the same bytes (-0 is not 0, a NaN
// equals itself): the eight floats, then the windowed byte.
static_assert(offsetof(grainNode, destStart) == 0 && offsetof(grainNode, windowed) == 32,
              "the floats of a grain lie in its first 32 bytes");
bool Same(const grainNode& a, const grainNode& b) {
    return std::memcmp(&a, &b, 32) == 0 && a.windowed == b.windowed;
}

// Table grains may be deleted while a copy lives on, so no copy keeps a link to them.
grainNode Unlinked(const grainNode& g) {
    grainNode copy = g;
    copy.next = nullptr;
    return copy;
}

} // namespace

patternHistory::patternHistory(table& pattern, size_t limitBytes)
    : fPattern(pattern), fLimit(limitBytes) {
    table::Locker lock(fPattern);
    try {
        Read(&fShown);
    } catch (const std::bad_alloc&) {
        // The next Absorb takes the copy instead; until then Modified answers true.
        fShownValid = false;
    }
}

void patternHistory::Read(State* into) {
    into->grains.clear();
    into->selection = kNone;
    const grainNode* selected = fPattern.Selection();
    for (const grainNode* g = fPattern.Root(); g; g = g->next) {
        if (g == selected) into->selection = into->grains.size();
        into->grains.push_back(Unlinked(*g));
    }
    into->model = Unlinked(*fPattern.Modele());
}

bool patternHistory::Differs(const State& s, size_t* selection) {
    const grainNode* selected = fPattern.Selection();
    *selection = kNone;
    bool differs = !Same(*fPattern.Modele(), s.model);
    size_t i = 0;
    for (const grainNode* g = fPattern.Root(); g; g = g->next, ++i) {
        if (g == selected) *selection = i;
        if (!differs && (i >= s.grains.size() || !Same(*g, s.grains[i]))) {
            differs = true;
            // Both answers are known here; i stops short of the count, but differs already decides
            // the result.
            if (*selection != kNone) break;
        }
    }
    // Catches a table that is merely shorter: with five grains copied and the first three left,
    // each comparison passes but i is 3.
    return differs || i != s.grains.size();
}

void patternHistory::Record(const std::string& name) {
    Read(&fNow);
    const std::vector<grainNode>& was = fShown.grains;
    const std::vector<grainNode>& is = fNow.grains;
    size_t first = 0;
    while (first < was.size() && first < is.size() && Same(was[first], is[first]))
        ++first;
    // The tail may not reach into the head. From A A to A A A, first is 2 and tail stays 0, so
    // before is empty and after holds one A; from A B C D to A X C D, first is 1, tail 2, and the
    // runs are B and X.
    size_t tail = 0;
    while (first + tail < was.size() && first + tail < is.size() &&
           Same(was[was.size() - 1 - tail], is[is.size() - 1 - tail]))
        ++tail;
    bool grainsSame = first + tail == was.size() && first + tail == is.size();
    if (!grainsSame || !Same(fShown.model, fNow.model)) {
        Change c;
        c.name = name;
        c.first = first;
        c.before.assign(was.begin() + long(first), was.end() - long(tail));
        c.after.assign(is.begin() + long(first), is.end() - long(tail));
        c.selectionBefore = fShown.selection;
        c.selectionAfter = fNow.selection;
        c.modelBefore = fShown.model;
        c.modelAfter = fNow.model;
        c.idBefore = fId;
        // Ids are not reused: after saving state 2, undoing to 1 and editing, the new state is 3
        // and cannot pass for the saved one.
        c.idAfter = fNextId++;
        c.bytes = sizeof(Change) + c.name.capacity() +
                  (c.before.capacity() + c.after.capacity()) * sizeof(grainNode);
        fDone.push_back(std::move(c));
        fBytes += fDone.back().bytes;
        fId = fDone.back().idAfter;
        // Undone steps start from a state this edit has replaced, so their positions no longer
        // fit.
        while (!fUndone.empty()) {
            fBytes -= fUndone.back().bytes;
            fUndone.pop_back();
        }
        // A step larger than the whole limit is itself dropped here.
        Trim();
    }
    // Runs even when nothing was recorded, so a changed selection reaches the copy. Swapping
    // cannot run out of memory and leaves the old buffers for the next Read.
    std::swap(fShown, fNow);
}

bool patternHistory::Absorb() {
    try {
        if (!fShownValid) {
            // The copy was lost with every step; start again from the pattern as it is.
            Read(&fShown);
            fShownValid = true;
            // A fresh id makes the pattern count as modified until MarkSaved, since its relation
            // to the saved state is lost.
            fId = fNextId++;
        } else if (size_t selection; Differs(fShown, &selection)) {
            Record(historyStep::kChange);
        } else {
            fShown.selection = selection;
        }
        return true;
    } catch (const std::bad_alloc&) {
        Lose();
        return false;
    }
}

void patternHistory::Begin(const char* what) {
    table::Locker lock(fPattern);
    if (fDepth++ > 0) return;
    fOpenName = what ? what : historyStep::kChange;
    Absorb();
}

void patternHistory::Commit() {
    table::Locker lock(fPattern);
    if (fDepth == 0 || --fDepth > 0) return;
    Close();
}

void patternHistory::Close() {
    // Without a copy there is no earlier side to compare with, so the step goes unrecorded and
    // only a new copy is taken.
    if (!fShownValid) {
        Absorb();
        return;
    }
    try {
        Record(fOpenName);
    } catch (const std::bad_alloc&) {
        // What this step changed cannot be kept, and the steps before it no longer lead to
        // the pattern as it is.
        Lose();
        Absorb();
    }
}

void patternHistory::Lose() {
    Forget();
    fShownValid = false;
    // Assigning empty states lets go of the buffers, which clearing the vectors would keep.
    fShown = State();
    fNow = State();
}

void patternHistory::Note(const char* what) {
    table::Locker lock(fPattern);
    if (fDepth > 0) return;
    fOpenName = what ? what : historyStep::kChange;
    Close();
}

// Whatever can fail comes first: room in the copy, then Splice, which leaves the list alone on
// failure. A false result therefore means table and copy are both unchanged.
bool patternHistory::Apply(const Change& c, bool undo) {
    const std::vector<grainNode>& gone = undo ? c.after : c.before;
    const std::vector<grainNode>& back = undo ? c.before : c.after;
    std::vector<grainNode>& shown = fShown.grains;
    if (c.first + gone.size() > shown.size()) return false;
    try {
        shown.reserve(shown.size() - gone.size() + back.size());
    } catch (const std::bad_alloc&) {
        return false;
    }
    if (!fPattern.Splice(c.first, gone.size(), back.data(), back.size())) return false;
    // Within the reserved room, so nothing here can fail.
    auto at = shown.begin() + long(c.first);
    at = shown.erase(at, at + long(gone.size()));
    shown.insert(at, back.begin(), back.end());

    // Has to follow Splice, which clears the selection; the position counts in the restored list.
    size_t selection = undo ? c.selectionBefore : c.selectionAfter;
    if (selection == kNone)
        fPattern.DeSelect();
    else
        fPattern.SelectAt(selection);
    fShown.selection = selection;
    grainNode* model = fPattern.Modele();
    // Stored models carry a null next, so the table's own link is held across the assignment.
    grainNode* link = model->next;
    *model = undo ? c.modelBefore : c.modelAfter;
    model->next = link;
    fShown.model = Unlinked(*model);
    fId = undo ? c.idBefore : c.idAfter;
    return true;
}

bool patternHistory::Move(std::deque<Change>& from, std::deque<Change>& to, bool undo) {
    // Absorb comes before the empty test because it can change both queues: an unrecorded edit
    // becomes the step Undo takes back, and it empties fUndone, so Redo then finds nothing.
    if (fDepth > 0 || !Absorb() || from.empty()) return false;
    if (!Apply(from.back(), undo)) return false;
    try {
        // fBytes covers both queues, so a successful move leaves it as it is.
        to.push_back(std::move(from.back()));
    } catch (const std::bad_alloc&) {
        fBytes -= from.back().bytes; // cannot be taken back, but the move stands
    }
    from.pop_back();
    return true;
}

bool patternHistory::Undo() {
    table::Locker lock(fPattern);
    return Move(fDone, fUndone, true);
}

bool patternHistory::Redo() {
    table::Locker lock(fPattern);
    return Move(fUndone, fDone, false);
}

bool patternHistory::CanUndo() {
    table::Locker lock(fPattern);
    return fDepth == 0 && !fDone.empty();
}

bool patternHistory::CanRedo() {
    table::Locker lock(fPattern);
    return fDepth == 0 && !fUndone.empty();
}

std::string patternHistory::UndoLabel() {
    table::Locker lock(fPattern);
    return fDone.empty() ? "Undo" : "Undo " + fDone.back().name;
}

std::string patternHistory::RedoLabel() {
    table::Locker lock(fPattern);
    return fUndone.empty() ? "Redo" : "Redo " + fUndone.back().name;
}

bool patternHistory::Modified() {
    table::Locker lock(fPattern);
    size_t selection;
    return !fShownValid || fId != fSaved || Differs(fShown, &selection);
}

bool patternHistory::NeedsSaving() {
    table::Locker lock(fPattern);
    return fPattern.Root() && Modified();
}

void patternHistory::MarkSaved() {
    table::Locker lock(fPattern);
    // Absorbing first makes fId stand for the pattern as it is now, unrecorded edits included.
    if (Absorb()) fSaved = fId;
}

void patternHistory::Forget() {
    fDone.clear();
    fUndone.clear();
    fBytes = 0;
}

void patternHistory::Trim() {
    // Dropping from the front keeps the steps nearest the present state, which the remaining ones
    // must lead to in turn. A limit of 0 keeps none.
    while (fBytes > fLimit && (!fDone.empty() || !fUndone.empty())) {
        // The oldest step first; once none is left to undo, the furthest redo.
        std::deque<Change>& from = fDone.empty() ? fUndone : fDone;
        fBytes -= from.front().bytes;
        from.pop_front();
    }
}

void patternHistory::SetLimit(size_t bytes) {
    table::Locker lock(fPattern);
    fLimit = bytes;
    Trim();
}

size_t patternHistory::Limit() {
    table::Locker lock(fPattern);
    return fLimit;
}

size_t patternHistory::Bytes() {
    table::Locker lock(fPattern);
    return fBytes;
}

size_t patternHistory::Steps() {
    table::Locker lock(fPattern);
    return fDone.size() + fUndone.size();
}
