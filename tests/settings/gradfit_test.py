"""The editor's fit of a graduation curve against scipy.optimize.curve_fit.

The editor fits depth = D + F / (phase - P) to the measurements of a control
sample.  Which points it fits is decided by its rule (equal depths merged,
the deepest run of equal or passed phases made one hole point, the phase
order deciding the reverse flag); this check applies that rule on its own,
then compares the editor's sum of squared misses over the points the rule
keeps with the best that scipy finds for the same model from many starting
points.  The editor must come within 1 % of it, or within 0,01 (tenths of a
millimetre)^2 per point.  Sets the rule leaves with two points must be met
exactly; a degenerate set must end finite.
"""
import math
import os
import subprocess
import sys
import warnings

import numpy as np
from scipy.optimize import OptimizeWarning, curve_fit

RELATIVE = 0.01
PER_POINT = 0.01

# (depth in tenths, phase in degrees) pairs, in table order.
SETS = {
    # phases falling with the depth (the reverse flag 0), no hole point
    "falling 2": [(10, 100), (30, 50)],
    "falling 3": [(5, 95), (15, 80), (30, 60)],
    "falling 3 wide": [(5, 120), (12, 70), (30, 55)],
    "falling 4": [(5, 98), (10, 90), (20, 75), (30, 65)],
    "falling 5": [(4, 100), (8, 92), (12, 86), (18, 78), (25, 70)],
    "falling 6": [(3, 99), (6, 95), (9, 90), (14, 84), (20, 77), (27, 70)],
    "falling 7": [(5, 96), (10, 88), (15, 82), (20, 77), (25, 73), (30, 70), (35, 67)],
    "falling 8": [(2, 100), (5, 96), (8, 92), (12, 88), (16, 84), (20, 80), (25, 76), (30, 72)],
    "falling 9": [(3, 97), (6, 93), (9, 89), (12, 86), (15, 83), (19, 80), (23, 77), (28, 74), (33, 71)],
    "falling 10": [(2, 99), (4, 96), (7, 93), (10, 90), (13, 87), (16, 84), (20, 81), (24, 78), (28, 75), (33, 72)],
    "falling scattered 7": [(5, 92), (8, 90), (12, 80), (15, 83), (20, 70), (26, 71), (30, 60)],
    "falling scattered 10": [(2, 140), (4, 118), (6, 121), (9, 101), (12, 96), (15, 99), (19, 83), (23, 86),
                             (28, 74), (34, 77)],
    "falling equal depths": [(10, 100), (10, 97), (20, 80), (20, 76), (30, 65), (0, 80)],
    "falling near 0": [(5, 30), (10, 15), (20, 6), (30, 2)],
    "falling to 0": [(4, 12), (8, 6), (16, 3), (24, 1), (32, 0)],
    "falling near 180": [(5, 180), (10, 176), (20, 168), (30, 160)],
    # the reverse flag 0 with a hole point
    "falling hole 2": [(10, 90), (20, 80), (30, 80)],
    "falling hole 4": [(5, 100), (10, 90), (20, 75), (25, 70), (30, 70)],
    "falling hole passed": [(3, 120), (8, 100), (15, 85), (22, 80), (28, 82)],
    "falling hole 10": [(2, 110), (4, 104), (7, 97), (10, 91), (13, 86), (16, 82), (20, 78), (24, 75), (28, 73),
                        (33, 74)],
    "falling hole near 0": [(5, 20), (10, 9), (20, 3), (30, 3)],
    # phases rising with the depth (the reverse flag 1), no hole point
    "rising 2": [(10, 50), (30, 100)],
    "reverse 3": [(5, 150), (15, 170), (30, 179)],
    "rising 4": [(5, 60), (10, 75), (20, 95), (30, 110)],
    "rising near 180": [(2, 160), (6, 170), (10, 175), (20, 178), (30, 180)],
    "rising near 0": [(5, 0), (10, 2), (20, 8), (30, 20)],
    "rising scattered 8": [(3, 60), (6, 66), (9, 64), (13, 75), (17, 73), (22, 86), (27, 84), (32, 97)],
    # the reverse flag 1 with a hole point
    "reverse hole 2": [(10, 100), (20, 130), (30, 125)],
    "reverse hole 4": [(5, 100), (10, 120), (20, 140), (25, 150), (30, 148)],
    "reverse hole 9": [(2, 80), (5, 95), (8, 106), (11, 115), (14, 122), (18, 129), (22, 134), (26, 140),
                       (31, 138)],
    "reverse hole near 180": [(5, 150), (10, 165), (20, 176), (25, 180), (30, 180)],
}
DEGENERATE = [[(5, 80), (10, 80), (20, 80)], [(10, 90), (10, 90), (20, 60), (20, 61)]]


def model(b, d, f, p):
    return d + f / (b - p)


def kept_points(points):
    """The pairs the editor's rule fits: the rule written out independently."""
    pairs = sorted([(float(a), float(b)) for a, b in points if a > 0], key=lambda x: x[0])
    merged = []
    i = 0
    while i < len(pairs):
        j = i
        total = 0.0
        while j < len(pairs) and pairs[j][0] == pairs[i][0]:
            total += pairs[j][1]
            j += 1
        merged.append((pairs[i][0], float(math.trunc(total / (j - i)))))
        i = j
    p = merged
    n = len(p)
    if n < 3:
        return p, n == 2 and p[0][1] != p[1][1]
    reverse = p[0][1] < p[-1][1]
    last = p[-1][1]
    if (not reverse and p[-2][1] <= last) or (reverse and p[-2][1] >= last):
        k = n
        total = 0.0
        while k > 0 and (p[k - 1][1] >= last if reverse else p[k - 1][1] <= last):
            k -= 1
            total += p[k][1]
        hole = (p[k][0], float(math.trunc(total / (n - k))))
        p = p[:k] + [hole]
    return p, len(p) >= 2


def best_by_scipy(a, b, ours):
    """The smallest sum of squared misses curve_fit reaches from many starts."""
    starts = [ours, (50.0, 100.0, -1.0), (50.0, -100.0, 181.0), (0.0, 1000.0, 0.0), (-20.0, 3000.0, 10.0)]
    phases = sorted(set(b))
    origins = [phases[0] - d for d in (0.5, 2, 10, 50, 300, 3000)]
    origins += [phases[-1] + d for d in (0.5, 2, 10, 50, 300, 3000)]
    for lo, hi in zip(phases, phases[1:]):
        origins += [lo + (hi - lo) * s for s in (0.1, 0.5, 0.9)]
    for origin in origins:
        # The offset and factor that fit best for this origin.
        t = 1.0 / (b - origin)
        f, d = np.polyfit(t, a, 1)
        starts.append((d, f, origin))
    best = math.inf
    with warnings.catch_warnings():
        warnings.simplefilter("ignore", OptimizeWarning)
        warnings.simplefilter("ignore", RuntimeWarning)
        for start in starts:
            try:
                popt, _ = curve_fit(model, b, a, p0=start, maxfev=2000)
            except (RuntimeError, ValueError, FloatingPointError):
                continue
            sse = float(np.sum((model(b, *popt) - a) ** 2))
            if math.isfinite(sse):
                best = min(best, sse)
    return best


def main():
    tool = os.path.join(os.environ.get("VZ_BIN_DIR", "."), "gradfit_tool")
    sets = list(SETS.values()) + DEGENERATE
    lines = [" ".join(f"{a} {b}" for a, b in s) for s in sets]
    out = subprocess.run([tool], input="\n".join(lines) + "\n", capture_output=True, text=True, check=True)
    results = [list(map(float, l.split())) for l in out.stdout.strip().splitlines()]
    if len(results) != len(sets):
        print(f"the tool gave {len(results)} curves for {len(sets)} sets")
        return 1
    failures = 0
    for (name, points), r in zip(SETS.items(), results):
        d, f, p = r[0], r[1], r[2]
        fitted, meaningful = kept_points(points)
        if not meaningful:
            print(f"{name}: the rule keeps {len(fitted)} points, nothing to fit")
            failures += 1
            continue
        a = np.array([x[0] for x in fitted], float)
        b = np.array([x[1] for x in fitted], float)
        ours = float(np.sum((model(b, d, f, p) - a) ** 2))
        if len(fitted) == 2:
            best = 0.0  # a curve of the model passes through any two points of distinct phases
        else:
            best = best_by_scipy(a, b, (d, f, p))
        if not math.isfinite(best):
            print(f"{name}: scipy found no fit")
            failures += 1
            continue
        limit = max(best * (1 + RELATIVE), best + PER_POINT * len(fitted))
        status = "ok" if ours <= limit and r[6] == 1 else "FAIL"
        print(f"{name} ({len(fitted)} points kept): editor {ours:.6f}, scipy {best:.6f}, limit {limit:.6f} {status}")
        failures += status != "ok"
    for points, r in zip(DEGENERATE, results[len(SETS):]):
        finite = all(math.isfinite(v) for v in r[:4]) and r[6] == 1
        print(f"degenerate {points}: {'finite' if finite else 'NOT FINITE'}")
        failures += not finite
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
