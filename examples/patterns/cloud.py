#!/usr/bin/env python3
"""Writes cloud.pattern: 400 short windowed grains scattered over the plane, each reading a
little of the source at its own speed, panned across the stereo field. Same bytes every run."""
import random
import struct
import sys

SIGNATURE = b"PulverinthicorePattern\0"


def record(dest_start, src_start, dest_end, src_end, volume, pan, windowed=1):
    duration = dest_end - dest_start
    ratio = (src_end - src_start) / duration
    return struct.pack("<8fB3x4x", dest_start, src_start, dest_end, src_end, volume, pan,
                       duration, ratio, windowed)


def main(path):
    rng = random.Random(7)
    grains = []
    for _ in range(400):
        length = rng.uniform(0.01, 0.05)          # of the destination
        x = rng.uniform(0.0, 1.0 - length)
        y = rng.uniform(0.05, 0.9)
        speed = rng.choice([0.5, 1.0, 1.0, 2.0, -1.0])
        grains.append(record(x, y, x + length, min(max(y + speed * length, 0.0), 1.0),
                             rng.uniform(0.2, 0.5), rng.uniform(0.0, 1.0)))
    with open(path, "wb") as f:
        f.write(SIGNATURE + b"".join(grains))


if __name__ == "__main__":
    main(sys.argv[1] if len(sys.argv) > 1 else "cloud.pattern")
