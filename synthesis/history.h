// Undo and redo of the grain pattern: the grain list, the selection and the model grain.
//
// One user gesture is one step: Begin when it starts (a press, a command), Commit when it
// ends (the tracking loop's end, the command's end), or a patternHistory::Step for a scope.
// Between the two the caller edits the table as it always does; the history looks at the
// table only at Begin, Commit, Undo and Redo, so a drag of any length costs the same.
//
// A step keeps only what changed: the run of grains between the longest unchanged head and
// tail of the list, before and after, and the selection and model grain of both sides.
// Steps are kept while their bytes stay within the limit (64 MB unless set), oldest dropped
// first; a new step forgets the steps that were undone. Sounds are not part of a step, so
// renders leave the history alone.
//
// The history keeps a copy of the pattern as the last step left it. An edit made without a
// step (a caller not yet wired) is found at the next Begin, Undo, Redo or MarkSaved and
// recorded as a step of its own ("change"), so the positions a step refers to always match
// the table.
//
// Threads: every operation may be called from any thread, with or without the table's lock
// held. Each takes the table's lock for its own span (the pattern is walked and copied under
// it, about a millisecond for 100 000 grains) and no other lock: the history has none of its
// own, its state is guarded by the table's. The table's lock being the innermost, a caller
// may hold a window's or a sound's lock. Steps opened on two threads at once nest into one
// step, recorded when the last of them commits: nothing waits for a gesture to end.
#pragma once

#include <deque>
#include <string>
#include <vector>

#include "synthesis/table.h"

// Names of the steps, shown as "Undo <name>" and "Redo <name>".
namespace historyStep {
inline constexpr const char kLine[] = "line";                    // line tool drag
inline constexpr const char kStamp[] = "stamp";                  // stamp tool click
inline constexpr const char kSpray[] = "spray";                  // one spray stroke
inline constexpr const char kErase[] = "erase";                  // one eraser stroke
inline constexpr const char kDrag[] = "drag";                    // select tool: end point drag
inline constexpr const char kDelete[] = "delete";                // "Delete selected grain"
inline constexpr const char kProperties[] = "properties change"; // one control release
inline constexpr const char kCleanUp[] = "clean-up";             // "Grains cleanup"
inline constexpr const char kNewPattern[] = "new pattern";
inline constexpr const char kOpenPattern[] = "open pattern";
inline constexpr const char kImportText[] = "import text";
inline constexpr const char kMove[] = "move";           // a group dragged or nudged
inline constexpr const char kDuplicate[] = "duplicate"; // the group copied in place
inline constexpr const char kCut[] = "cut";
inline constexpr const char kPaste[] = "paste";
inline constexpr const char kAlignStart[] = "align start";
inline constexpr const char kSpread[] = "spread in time";
inline constexpr const char kExtend[] = "extend";   // Properties "Extend"
inline constexpr const char kStretch[] = "stretch"; // Properties "Stretch"
inline constexpr const char kClip[] = "clip";       // the clipping before a render
inline constexpr const char kChange[] = "change";   // an edit made without a step
} // namespace historyStep

class patternHistory {
public:
    static constexpr size_t kDefaultLimit = 64u << 20;

    // The pattern must outlive the history. Its state now is the first state of the history,
    // and counts as saved.
    explicit patternHistory(table& pattern, size_t limitBytes = kDefaultLimit);
    patternHistory(const patternHistory&) = delete;
    patternHistory& operator=(const patternHistory&) = delete;

    // Opens a step named what (a historyStep name, kept as a copy). While a step is open,
    // further Begins nest into it and keep its name.
    void Begin(const char* what);
    // Closes the step Begin opened; when the last nested one closes, records what changed
    // since the outermost Begin. Nothing is recorded when nothing but the selection changed.
    // Without an open step it does nothing.
    void Commit();

    // Records what changed since the last step as a step named what, for an edit made by
    // code that cannot be framed by Begin and Commit (the clipping inside a render). While a
    // step is open the change becomes part of it instead.
    void Note(const char* what);

    // Begin at construction, Commit at destruction.
    class Step {
    public:
        Step(patternHistory& history, const char* what) : fHistory(history) {
            fHistory.Begin(what);
        }
        ~Step() { fHistory.Commit(); }
        Step(const Step&) = delete;
        Step& operator=(const Step&) = delete;

    private:
        patternHistory& fHistory;
    };

    // Bring back the pattern as it was before the last step, or after the last undone one.
    // False, changing nothing, when there is no such step, while a step is open, or when
    // memory runs out. Pointers to grains taken before are invalid afterwards.
    bool Undo();
    bool Redo();
    bool CanUndo();
    bool CanRedo();
    // "Undo line", "Redo spray"; just "Undo" or "Redo" when there is nothing to do.
    std::string UndoLabel();
    std::string RedoLabel();

    // Whether the pattern differs from its state at the last MarkSaved (or construction);
    // undoing back to that state makes it unchanged again.
    bool Modified();
    // The pattern as it is now is the one on disk: after a pattern was opened or saved.
    void MarkSaved();
    // Modified, and there are grains to lose: whether quitting asks to save first. A pattern
    // cleared by "New pattern" has none until more are drawn.
    bool NeedsSaving();

    void SetLimit(size_t bytes); // drops the oldest steps beyond it at once
    size_t Limit();
    size_t Bytes(); // what the kept steps take
    size_t Steps(); // undoable and redoable steps kept

private:
    // Everything a step restores.
    struct State {
        std::vector<grainNode> grains; // next is always nullptr
        size_t selection = kNone;      // position in grains, or kNone
        grainNode model = {};
    };
    struct Change {
        std::string name;
        size_t first = 0;              // grains before this position are the same
        std::vector<grainNode> before; // the run that differs, before and after
        std::vector<grainNode> after;
        size_t selectionBefore = kNone, selectionAfter = kNone;
        grainNode modelBefore = {}, modelAfter = {};
        uint64 idBefore = 0, idAfter = 0; // which saved-or-not state each side is
        size_t bytes = 0;                 // what the step takes, counted once
    };
    static constexpr size_t kNone = size_t(-1);

    // All of these run under the table's lock.
    void Read(State* into); // the table as it is now
    // Whether the table's grains or model differ from s's; *selection is where the table's
    // selection is when they do not.
    bool Differs(const State& s, size_t* selection);
    void Record(const std::string& name); // what changed since fShown becomes a step
    bool Absorb();                        // records an edit made without a step; false when lost
    bool Apply(const Change& c, bool undo);
    // Applies from's last step and moves it over to to: an undo or a redo.
    bool Move(std::deque<Change>& from, std::deque<Change>& to, bool undo);
    void Close();  // records the open step
    void Forget(); // drops every step
    void Lose();   // drops the steps and the copy: out of memory
    void Trim();

    table& fPattern;
    size_t fLimit;
    size_t fBytes = 0;
    std::deque<Change> fDone;   // oldest first
    std::deque<Change> fUndone; // the next to redo last
    State fShown;               // the pattern as the last step left it
    State fNow;                 // scratch: the pattern when a step closes
    bool fShownValid = true;    // false once memory ran out while copying the pattern
    std::string fOpenName;
    int fDepth = 0;
    uint64 fNextId = 1;
    uint64 fId = 0;    // the state the pattern is in
    uint64 fSaved = 0; // the state last saved
};
