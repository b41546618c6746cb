#include "synthesis/positionRuns.h"

#include <algorithm>
#include <bit>
#include <cmath>

namespace {

const uint64 kLow = uint64(1) << 52, kHigh = uint64(1) << 53;

} // namespace

bool PlanRun(double v, double step, PositionRun* run, int64 limit) {
    if (!(v > 0)) return false;
    const uint64 bits = std::bit_cast<uint64>(v);
    const int field = int(bits >> 52) & 0x7ff;
    // Subnormal and very small values, and values whose unit is a whole sample or more.
    if (field < 1023 - 900 || field > 1023 + 52) return false;
    const int exponent = field - 1023; // 2^exponent <= v < 2^(exponent + 1)
    const double unit = std::bit_cast<double>(uint64(field - 52) << 52);
    const uint64 units = (bits & (kLow - 1)) | kLow;
    // Exact: times the inverse power of two, which a division would give more slowly.
    const double q = step * std::bit_cast<double>(uint64(2098 - field) << 52);
    if (!(std::fabs(q) < 0x1p52)) return false;
    const double whole = std::floor(q), part = q - whole;
    int64 inc = int64(whole);
    if (part > 0.5) {
        ++inc;
    } else if (part == 0.5) {
        // A tie rounds to the even count of units: from an even count the step is the even
        // one of whole and whole + 1, and the count stays even.
        if (units & 1) return false;
        if (inc & 1) ++inc;
    }
    // Every value of the run strictly inside the binade, so each sum rounds on its grid.
    int64 count = limit;
    if (inc != 0) {
        // Units left before the binade's end; none going down from its first value.
        const int64 room = inc > 0 ? int64(kHigh - 1 - units) : int64(units - kLow) - 1;
        if (room < 0) return false;
        const uint64 m = uint64(inc > 0 ? inc : -inc);
        if (limit < 1 || (unsigned __int128)uint64(limit) * m > uint64(room))
            count = int64(uint64(room) / m);
    }
    count = std::min(count, limit);
    if (count < 1) return false;
    run->units = units;
    run->inc = inc;
    run->shift = unsigned(std::min(52 - exponent, 63));
    run->unit = unit;
    run->count = count;
    return true;
}

double Advance(double v, double step, int64 n) {
    while (n > 0) {
        PositionRun run;
        if (!PlanRun(v, step, &run, n)) {
            v += step;
            --n;
            continue;
        }
        const int64 t = std::min(n, run.count);
        v = double(run.units + uint64(t * run.inc)) * run.unit;
        n -= t;
    }
    return v;
}
