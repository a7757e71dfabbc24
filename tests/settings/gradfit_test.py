"""The editor's fit of a graduation curve against scipy.optimize.curve_fit.

The editor fits depth = D + F / (phase - P) to the measurements of a control
sample by gradient steps (at most 100 001 rounds).  For fixed sets of 3 to 10
measurements whose phases fall with the depth, its residual must come within
TOLERANCE of the least-squares optimum that scipy finds for the same model
on the same points; a degenerate set must end finite.
"""
import math
import os
import subprocess
import sys

import numpy as np
from scipy.optimize import curve_fit

# The editor's gradient steps stop short of the least-squares optimum: its
# sum of squared residuals may exceed scipy's by 2 tenths of a millimetre
# squared per measurement (a root mean square of at most 0,14 mm more).
TOLERANCE_PER_POINT = 2.0

SETS = [
    [(5, 95), (15, 80), (30, 60)],
    [(5, 98), (10, 90), (20, 75), (30, 65)],
    [(4, 100), (8, 92), (12, 86), (18, 78), (25, 70)],
    [(3, 99), (6, 95), (9, 90), (14, 84), (20, 77), (27, 70)],
    [(5, 96), (10, 88), (15, 82), (20, 77), (25, 73), (30, 70), (35, 67)],
    [(2, 100), (5, 96), (8, 92), (12, 88), (16, 84), (20, 80), (25, 76), (30, 72)],
    [(3, 97), (6, 93), (9, 89), (12, 86), (15, 83), (19, 80), (23, 77), (28, 74), (33, 71)],
    [(2, 99), (4, 96), (7, 93), (10, 90), (13, 87), (16, 84), (20, 81), (24, 78), (28, 75), (33, 72)],
]
DEGENERATE = [[(5, 80), (10, 80), (20, 80)], [(10, 90), (10, 90), (20, 60), (20, 61)]]


def model(b, d, f, p):
    return d + f / (b - p)


def main():
    tool = os.path.join(os.environ.get("VZ_BIN_DIR", "."), "gradfit_tool")
    lines = [" ".join(f"{a} {b}" for a, b in s) for s in SETS + DEGENERATE]
    out = subprocess.run([tool], input="\n".join(lines) + "\n", capture_output=True, text=True, check=True)
    results = [list(map(float, l.split())) for l in out.stdout.strip().splitlines()]
    failures = 0
    for points, r in zip(SETS, results):
        d, f, p = r[0], r[1], r[2]
        a = np.array([x[0] for x in points], float)
        b = np.array([x[1] for x in points], float)
        ours = float(np.sum((model(b, d, f, p) - a) ** 2))
        best = math.inf
        for start in ((d, f, p), (50.0, 100.0, -1.0), (0.0, 1000.0, 0.0), (-20.0, 3000.0, 10.0)):
            try:
                popt, _ = curve_fit(model, b, a, p0=start, maxfev=50000)
                best = min(best, float(np.sum((model(b, *popt) - a) ** 2)))
            except (RuntimeError, ValueError):
                pass
        if not math.isfinite(best):
            print(f"{len(points)} points: scipy found no fit")
            failures += 1
            continue
        limit = best + TOLERANCE_PER_POINT * len(points)
        status = "ok" if ours <= limit else "FAIL"
        print(f"{len(points)} points: editor {ours:.3f}, scipy {best:.3f}, limit {limit:.3f} {status}")
        failures += status != "ok"
    for points, r in zip(DEGENERATE, results[len(SETS):]):
        finite = all(math.isfinite(v) for v in r[:4]) and r[6] == 1
        print(f"degenerate {points}: {'finite' if finite else 'NOT FINITE'}")
        failures += not finite
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
