// A grain's read and window positions follow the chain v <- v + step in double, one frame
// at a time. Between two powers of two a double counts in one unit of the last place, so
// adding the same step there moves it by a constant whole number of units: the chain's
// values, and their integer parts, come out of integer progressions with the same bits and
// no dependent floating-point additions. Where the step splits a unit exactly in half the
// sum rounds to an even count of units, which is again constant once the count is even.
#pragma once

#include "support/SupportDefs.h"

// Positions v_j = units_j x unit for j = 0 .. count, units_j = units + j x inc, whose
// integer parts are trunc(v_j) = units_j >> shift; all equal to the chain's.
struct PositionRun {
    uint64 units;
    int64 inc;
    unsigned shift;
    double unit; // a power of two
    int64 count; // steps the run takes; at least 1
};

// The run starting at v for this step, or false where the next step has to be taken in
// double: v not above zero, a half-unit step from an odd count, or a step at a power of two.
// A caller that takes at most limit steps may say so: the count is then held to it, which
// spares a division for a run that reaches that far.
bool PlanRun(double v, double step, PositionRun* run, int64 limit = INT64_MAX);

// The chain's value after n steps from v, equal to n additions of step in double.
double Advance(double v, double step, int64 n);
