"""Filter designs of the program against scipy.signal.remez (an independent
implementation of the same equiripple method): the default low-pass, the
additional-channel low-pass, a high-pass, a band-pass and a design that runs
on every D-th frame (D above 1)."""
import math
import os
import subprocess
import sys
import unittest

import numpy as np
from scipy import signal

BIN = os.environ.get("VZ_BIN_DIR", ".")
TOOL = os.path.join(BIN, "filterdesign_tool")

# A design: switches, cut-offs in Hz, and the live inputs
# (channels of a processed frame, total rate in kHz, averaging length).
CASES = [
    # name,                         hp_on, hp_hz, lp_on, lp_hz, ch, khz, avg
    ("default low-pass",             0, 10.0, 1, 180.0, 16, 150, 3),
    ("additional-channel low-pass",  0, 15.0, 1, 15.0, 16, 150, 3),
    ("high-pass",                    1, 10.0, 0, 180.0, 16, 150, 3),
    ("band-pass",                    1, 20.0, 1, 300.0, 16, 150, 3),
    ("high-pass at D above 1",       1, 2.0, 0, 180.0, 16, 150, 3),
    ("low-pass at D above 1",        0, 10.0, 1, 5.0, 16, 150, 3),
    ("band-pass at D above 1",       1, 1.0, 1, 30.0, 16, 150, 3),
    # Low-passes that stalled while the grid ended on the Nyquist point
    # (both at averaging length 1).
    ("low-pass 500 Hz, averaging 1", 0, 10.0, 1, 500.0, 16, 150, 1),
    ("additional low-pass 200 Hz, averaging 1", 0, 15.0, 1, 200.0, 16, 150, 1),
]


def expected_design(hp_on, hp_hz, lp_on, lp_hz, ch, khz, avg):
    """The bands of a design worked out from the cut-offs, then scipy's remez.
    Returns (taps, D, coefficients)."""
    scale = avg * 2.0 * ch / (khz * 1000.0)
    fh, fl = hp_hz * scale, lp_hz * scale
    d = 1
    if hp_on and fh < 0.01:
        d = math.trunc(0.01 / fh)
    if lp_on:
        if d * fl < 0.015:
            d = math.trunc(0.015 / fl)
        if d * fl > 0.5:
            d = math.trunc(0.5 / fl)
    d = max(d, 1)
    fh, fl = d * fh, d * fl
    if hp_on and lp_on:
        taps, kind = 476, "hilbert"
        bands = [0, fh, fh + 0.005, fl - 0.005, fl, 0.5]
        desired, weight = [0, 1, 0], [1, 10, 1]
    elif hp_on:
        taps, kind = 448, "hilbert"
        bands, desired, weight = [0, fh, fh + 0.005, 0.5], [0, 1], [1, 1]
    else:
        taps, kind = 448, "bandpass"
        bands, desired, weight = [0, fl - 0.005, fl, 0.5], [1, 0], [1, 1]
    h = signal.remez(taps, bands, desired, weight=weight, type=kind,
                     maxiter=100, grid_density=16, fs=1.0)
    # scipy's antisymmetric responses carry the opposite sign.
    if kind == "hilbert":
        h = -h
    return taps, d, h, bands


def run_tool(hp_on, hp_hz, lp_on, lp_hz, ch, khz, avg):
    out = subprocess.run(
        [TOOL, str(hp_on), repr(hp_hz), str(lp_on), repr(lp_hz), str(ch), str(khz), str(avg)],
        capture_output=True, text=True, check=False)
    lines = out.stdout.split()
    taps, d = int(lines[0]), int(lines[1])
    return out.returncode, out.stderr, taps, d, np.array([float(v) for v in lines[2:]])


def stopband_peaks(h, lo, hi):
    """Local maxima of |H| on a fine grid of the stop band [lo, hi]."""
    w = np.linspace(lo, hi, 20000)
    n = np.arange(len(h))
    mag = np.abs(np.exp(-2j * np.pi * np.outer(w, n)) @ h)
    inner = (mag[1:-1] >= mag[:-2]) & (mag[1:-1] >= mag[2:])
    return mag[1:-1][inner]


class FilterDesignAgainstScipy(unittest.TestCase):
    def test_designs_agree_with_scipy(self):
        for case in CASES:
            name, args = case[0], case[1:]
            with self.subTest(name):
                rc, err, taps, d, h = run_tool(*args)
                self.assertEqual(rc, 0, f"{name}: the design raised a message: {err}")
                etaps, ed, eh, _ = expected_design(*args)
                self.assertEqual((taps, d), (etaps, ed))
                self.assertEqual(len(h), taps)
                tol = 1e-5 * np.max(np.abs(eh))
                worst = np.max(np.abs(h - eh))
                self.assertLessEqual(worst, tol, f"{name}: differs by {worst:g}")

    def test_interleave_cases_really_interleave(self):
        # The table above must keep covering designs with D above 1.
        ds = [expected_design(*c[1:])[1] for c in CASES]
        self.assertTrue(any(d > 1 for d in ds))

    def test_formerly_stuck_low_passes_are_equiripple(self):
        for case in CASES[-2:]:
            name, args = case[0], case[1:]
            with self.subTest(name):
                rc, err, taps, d, h = run_tool(*args)
                self.assertEqual(rc, 0, err)
                _, _, _, bands = expected_design(*args)
                peaks = stopband_peaks(h, bands[2], 0.5)
                # A stop band that leaks (about 0.18 before) is no design.
                self.assertLess(peaks.max(), 0.01)
                # Equiripple: the ripple peaks are of one height (to within what a
                # grid of density 16 resolves between its points).
                self.assertLess((peaks.max() - peaks.min()) / peaks.max(), 0.03)


if __name__ == "__main__":
    if not os.path.exists(TOOL):
        sys.exit(f"missing {TOOL}")
    unittest.main()
