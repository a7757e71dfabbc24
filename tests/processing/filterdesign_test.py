"""Filter designs of the program against scipy.signal.remez (an independent
implementation of the same equiripple method): the default low-pass, the
additional-channel low-pass, a high-pass, a band-pass, designs that run on
every D-th frame (D above 1), and a sweep of the filtering page's cut-off
ranges at the board's lowest, default and highest rates and averaging 1, 3,
10 and 100.

Run by hand with --full for the whole sweep in steps of 5 Hz (it prints the
setting with the largest stop-band deviation from the reference)."""
import math
import os
import subprocess
import sys
import unittest
from concurrent.futures import ProcessPoolExecutor

import numpy as np
from scipy import signal

BIN = os.environ.get("VZ_BIN_DIR", ".")
TOOL = os.path.join(BIN, "filterdesign_tool")

CHANNELS = 16              # channels of a processed frame at the defaults
RATES_KHZ = (1, 150, 400)  # the board's lowest, default and highest rates
AVERAGING = (1, 3, 10, 100)
# The filtering page's ranges, whole hertz.
HIGH_RANGE = (1, 50)
LOW_RANGE = (51, 500)
ADDITIONAL_RANGE = (10, 200)

MSG_INTERLEAVE = "Слишком высокая частота дискретизации. Недопустимая частота среза"
MSG_HIGH = "Слишком высокая частота среза ФВЧ"
MSG_BAND_LOW = "Слишком высокая частота среза ФНЧ"
MSG_NARROW = "Слишком узкая полоса пропускания фильтра"
MSG_LOW = "Слишком высокая частота ФНЧ"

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
    # Band-passes whose exchange did not settle (a stop-band gain of 2335,
    # all-zero coefficients).
    ("band-pass 40/250 Hz, averaging 3", 1, 40.0, 1, 250.0, 16, 150, 3),
    ("band-pass 30/80 Hz, averaging 1", 1, 30.0, 1, 80.0, 16, 150, 1),
    ("band-pass 50/100 Hz, averaging 1", 1, 50.0, 1, 100.0, 16, 150, 1),
]


def plan(hp_on, hp_hz, lp_on, lp_hz, ch, khz, avg):
    """The bands of a design worked out from the cut-offs, as the program
    must: (taps, D, bands, desired, weight, kind) or ("refused", message)."""
    def norm(hz):
        return hz * avg * 2.0 * ch / (khz * 1000.0)
    fh, fl = norm(hp_hz), norm(lp_hz)
    d = 1.0
    if hp_on and fh < 0.01:
        d = math.trunc(0.01 / fh)
    if lp_on:
        if d * fl < 0.015:
            d = math.trunc(0.015 / fl)
        if d * fl > 0.5:
            d = math.trunc(0.5 / fl)
    if not d >= 1:
        d = 1
    if d > 200:
        return ("refused", MSG_INTERLEAVE)
    d = int(d)
    fh, fl = d * fh, d * fl
    if hp_on and lp_on:
        if not (0 <= fh < 0.495):
            return ("refused", MSG_HIGH)
        if not (0.005 <= fl < 0.5):
            return ("refused", MSG_BAND_LOW)
        if not abs(fh - fl) >= 0.01:
            return ("refused", MSG_NARROW)
        if not fh > 0:
            return ("refused", MSG_HIGH)
        if not fl - 0.005 > fh + 0.005:
            return ("refused", MSG_NARROW)
        return (476, d, [0, fh, fh + 0.005, fl - 0.005, fl, 0.5], [0, 1, 0], [1, 10, 1],
                "hilbert")
    if hp_on:
        if not (0 < fh < 0.495):
            return ("refused", MSG_HIGH)
        return (448, d, [0, fh, fh + 0.005, 0.5], [0, 1], [1, 1], "hilbert")
    if not (0.005 <= fl < 0.5) or not fl - 0.005 > 0:
        return ("refused", MSG_LOW)
    return (448, d, [0, fl - 0.005, fl, 0.5], [1, 0], [1, 1], "bandpass")


def reference(p):
    """scipy's design of a plan, in the program's sign convention; None when
    scipy does not converge either."""
    taps, _, bands, desired, weight, kind = p
    try:
        h = signal.remez(taps, bands, desired, weight=weight, type=kind,
                         maxiter=100, grid_density=16, fs=1.0)
    except ValueError:
        return None
    # scipy's antisymmetric responses carry the opposite sign.
    return -h if kind == "hilbert" else h


def expected_design(*args):
    p = plan(*args)
    return p[0], p[1], reference(p), p[2]


def run_tool(hp_on, hp_hz, lp_on, lp_hz, ch, khz, avg):
    out = subprocess.run(
        [TOOL, str(hp_on), repr(hp_hz), str(lp_on), repr(lp_hz), str(ch), str(khz), str(avg)],
        capture_output=True, text=True, check=False)
    lines = out.stdout.split()
    taps, d = int(lines[0]), int(lines[1])
    return out.returncode, out.stderr, taps, d, np.array([float(v) for v in lines[2:]])


def run_batch(settings):
    """The program's designs of many settings in one run of the tool:
    [(taps, D, kept, messages, coefficients)]."""
    text = "".join("%d %r %d %r %d %d %d\n" % s for s in settings)
    out = subprocess.run([TOOL, "-"], input=text, capture_output=True, text=True, check=True)
    rows = []
    for line in out.stdout.splitlines():
        v = line.split()
        rows.append((int(v[0]), int(v[1]), int(v[2]), int(v[3]),
                     np.array([float(x) for x in v[4:]])))
    assert len(rows) == len(settings)
    return rows


def stop_bands(p):
    bands = p[2]
    if p[5] == "bandpass":
        return [(bands[2], bands[3])]
    if len(bands) == 6:
        return [(bands[0], bands[1]), (bands[4], bands[5])]
    return [(bands[0], bands[1])]


def magnitude(h, n=1 << 15):
    """|H| on n + 1 points from 0 to 0.5."""
    return np.abs(np.fft.rfft(h, 2 * n))


def stopband_peaks(h, lo, hi):
    """Local maxima of |H| on a fine grid of the stop band [lo, hi]."""
    w = np.linspace(lo, hi, 20000)
    n = np.arange(len(h))
    mag = np.abs(np.exp(-2j * np.pi * np.outer(w, n)) @ h)
    inner = (mag[1:-1] >= mag[:-2]) & (mag[1:-1] >= mag[2:])
    return mag[1:-1][inner]


def sweep_settings(step):
    """Every setting of a sweep: high-passes, low-passes (main and additional
    channel) and band-passes over the page's ranges in steps of `step` Hz
    (each range's ends included), at every rate and averaging length."""
    def cutoffs(lo, hi):
        return sorted({lo, hi} | {v for v in range(step, hi + 1, step) if v >= lo})
    high = cutoffs(*HIGH_RANGE)
    low = cutoffs(*LOW_RANGE)
    additional = cutoffs(*ADDITIONAL_RANGE)
    out = []
    for khz in RATES_KHZ:
        for avg in AVERAGING:
            for hp in high:
                out.append((1, float(hp), 0, 180.0, CHANNELS, khz, avg))
            for lp in sorted(set(low) | set(additional)):
                out.append((0, 10.0, 1, float(lp), CHANNELS, khz, avg))
            for hp in high:
                for lp in low:
                    out.append((1, float(hp), 1, float(lp), CHANNELS, khz, avg))
    return out


def check_settings(settings):
    """Compares the program with scipy on each setting. Returns a list of
    faults (text) and the statistics: counts by outcome and, among the
    designs, the largest coefficient difference and the largest stop-band
    deviation |(|H| - |H_ref|)| with its setting."""
    faults = []
    stats = {"designed": 0, "refused": 0, "neither converges": 0,
             "worst coefficient": (0.0, None), "worst stop band": (0.0, None, 0.0, 0.0)}
    rows = run_batch(settings)
    for s, (taps, d, kept, messages, h) in zip(settings, rows):
        p = plan(*s)
        if p[0] == "refused":
            stats["refused"] += 1
            if (taps, d, kept, messages) != (0, 1, 0, 1):
                faults.append(f"{s}: expected the refusal '{p[1]}', got taps {taps}, D {d}")
            continue
        ref = reference(p)
        if ref is None:
            stats["neither converges"] += 1
            if not kept:
                faults.append(f"{s}: scipy does not converge, the program put a design in force")
            continue
        if kept or messages:
            faults.append(f"{s}: the program did not converge (taps {taps}, D {d})")
            continue
        stats["designed"] += 1
        if (taps, d) != (p[0], p[1]):
            faults.append(f"{s}: taps/D {taps}/{d}, expected {p[0]}/{p[1]}")
            continue
        scale = np.max(np.abs(ref))
        diff = np.max(np.abs(h - ref)) / scale
        if diff > stats["worst coefficient"][0]:
            stats["worst coefficient"] = (diff, s)
        if diff > 1e-5:
            faults.append(f"{s}: differs from scipy by {diff:g} of the largest coefficient")
        mag, mref = magnitude(h), magnitude(ref)
        f = np.linspace(0, 0.5, len(mag))
        for lo, hi in stop_bands(p):
            sel = (f >= lo) & (f <= hi)
            dev = np.max(np.abs(mag[sel] - mref[sel]))
            if dev > stats["worst stop band"][0]:
                stats["worst stop band"] = (dev, s, np.max(mag[sel]), np.max(mref[sel]))
    return faults, stats


def merge(results):
    faults, total = [], None
    for f, st in results:
        faults += f
        if total is None:
            total = st
            continue
        for k in ("designed", "refused", "neither converges"):
            total[k] += st[k]
        for k in ("worst coefficient", "worst stop band"):
            if st[k][0] > total[k][0]:
                total[k] = st[k]
    return faults, total


class FilterDesignAgainstScipy(unittest.TestCase):
    def test_designs_agree_with_scipy(self):
        for case in CASES:
            name, args = case[0], case[1:]
            with self.subTest(name):
                rc, err, taps, d, h = run_tool(*args)
                self.assertEqual(rc, 0, f"{name}: the design raised a message: {err}")
                etaps, ed, eh, _ = expected_design(*args)
                self.assertIsNotNone(eh, f"{name}: scipy does not converge")
                self.assertEqual((taps, d), (etaps, ed))
                self.assertEqual(len(h), taps)
                tol = 1e-5 * np.max(np.abs(eh))
                worst = np.max(np.abs(h - eh))
                self.assertLessEqual(worst, tol, f"{name}: differs by {worst:g}")

    def test_interleave_cases_really_interleave(self):
        # The table above must keep covering designs with D above 1.
        ds = [expected_design(*c[1:])[1] for c in CASES]
        self.assertTrue(any(d > 1 for d in ds))

    def test_formerly_stuck_designs_have_the_references_stop_band(self):
        for case in CASES[7:]:
            name, args = case[0], case[1:]
            with self.subTest(name):
                rc, err, taps, d, h = run_tool(*args)
                self.assertEqual(rc, 0, err)
                p = plan(*args)
                ref = reference(p)
                for lo, hi in stop_bands(p):
                    peaks = stopband_peaks(h, lo, hi)
                    ref_peaks = stopband_peaks(ref, lo, hi)
                    # A stop band that leaks (0.18 and 2335 before) is no design.
                    self.assertLess(peaks.max(), 0.02)
                    self.assertLess(peaks.max(), ref_peaks.max() * 1.001)
                    # Equiripple: as many ripple peaks as the reference's.
                    self.assertEqual(len(peaks), len(ref_peaks))

    def test_sweep_of_the_page_ranges_agrees_with_scipy(self):
        # Every kind of design at every rate and averaging length, the
        # cut-offs in steps of 49 Hz with the ranges' ends (the full sweep in
        # steps of 5 Hz takes minutes: run this file with --full).
        settings = sweep_settings(49)
        faults, stats = check_settings(settings)
        self.assertEqual(faults, [])
        # The sweep must keep reaching designs, not only refusals.
        self.assertGreater(stats["designed"], 100)
        self.assertGreater(stats["refused"], 10)


def full_sweep(step=5, workers=4):
    settings = sweep_settings(step)
    chunks = [settings[i::workers] for i in range(workers)]
    with ProcessPoolExecutor(workers) as pool:
        faults, stats = merge(pool.map(check_settings, chunks))
    print(f"settings: {len(settings)}; designed and compared: {stats['designed']}; "
          f"refused as expected: {stats['refused']}; neither converges: "
          f"{stats['neither converges']}")
    dev, s = stats["worst coefficient"]
    print(f"largest coefficient difference: {dev:.3g} of the largest coefficient at {s}")
    dev, s, ours, ref = stats["worst stop band"]
    print(f"largest stop-band deviation |H| - |H_ref|: {dev:.3g} at {s} "
          f"(stop-band peak {ours:.6g}, reference {ref:.6g})")
    for f in faults:
        print("FAULT:", f)
    return 1 if faults else 0


if __name__ == "__main__":
    if not os.path.exists(TOOL):
        sys.exit(f"missing {TOOL}")
    if "--full" in sys.argv:
        sys.exit(full_sweep())
    unittest.main()
