// The group selection: any number of picked grains (grainNode::picked) beside the table's
// one selected grain. While the group is not empty the selection is one of its grains, the
// last one clicked, which is the grain the Properties window shows; with one grain picked
// everything behaves as with a plain selection.
//
// Every operation takes the table's lock for its own span and leaves the history to the
// caller: one gesture is framed as one step (patternHistory::Begin/Commit, or a Gesture).
//
// Moves keep the group's shape: every grain moves by the same amount, limited so that the
// group's bounding box does not leave the unit square (a group already beyond an edge may
// move back towards it but no further out).
#pragma once

#include <vector>

#include "synthesis/table.h"

namespace grainGroup {

struct Box {
    float left, top, right, bottom; // x from left to right, y from top to bottom (plane units)
};

size_t Count(table& t);
// Count, but stopping at most: whether there is a group at all, or more than so many, without
// walking a long pattern to its end.
size_t CountUpTo(table& t, size_t most);

// Picks every grain with an end point inside the box (edges included); unless add, the
// group is only those. The selection becomes the last picked grain of the list, or none
// when nothing is picked. Returns the size of the group.
size_t PickInBox(table& t, Box box, bool add);
// Shift+click: the grain joins the group or leaves it (a plain selection joins it first).
// A joining grain becomes the selection; a leaving selected grain hands that over to the
// last picked grain of the list.
void Toggle(table& t, grainNode* g);
void PickAll(table& t);
void PickNone(table& t); // the selection too

// How far the group may move by (dx, dy) inside the unit square, see above.
void LimitMove(table& t, float* dx, float* dy);
// Moves the group by (dx, dy) after LimitMove; whether anything moved.
bool Move(table& t, float dx, float dy);
// The same, leaving in *dx and *dy how far it moved.
bool Move(table& t, float* dx, float* dy);
// Appends copies of the group moved by (dx, dy) (limited the same way); the copies become the
// group, the copy of the selection the selection. How many were made; 0 when memory ran out,
// leaving the table as it was.
size_t Duplicate(table& t, float dx, float dy);
// Removes the group; how many grains went.
size_t Delete(table& t);

// The group's grains in list order (next and picked cleared), for the clipboard.
std::vector<grainNode> Copy(table& t);
// Appends the grains moved in time so that the earliest start lies at x, keeping their
// shape; they become the group and the last of them the selection. False when memory ran
// out (nothing appended).
bool Paste(table& t, const std::vector<grainNode>& grains, float x);

// Relative edits from the Properties window, for every grain of the group.
void AddVolume(table& t, float delta); // clamped to 0.1 .. 1
void AddPan(table& t, float delta);    // clamped to 0 .. 1
// Each grain's length on the time axis by factor, from its start point, keeping its slope.
void ScaleDuration(table& t, float factor);
// Each grain's slope (its speed) by factor, from its start point, keeping its length.
void ScaleSpeed(table& t, float factor);
// Each grain reads its stretch of the source the other way: its two source ends swap.
void Reverse(table& t);
// Every grain moves in time so that it starts where the earliest one does.
void AlignStart(table& t);
// The starts are spread evenly between the earliest and the latest one, in the order they
// start in (list order among equal starts); each grain keeps its shape.
void SpreadInTime(table& t);

} // namespace grainGroup
