#!/usr/bin/python3
"""Times the program's filter design against scipy.signal.remez on the same
designs, in one run: the default pair (main low-pass 180 Hz, additional-
channel low-pass 15 Hz), a high-pass and a band-pass at 150 kHz, 16 channels
and averaging 3, and every design of the filtering page's ranges in steps of
49 Hz (the ends included) at 1, 150 and 400 kHz and averaging 1, 3, 10 and
100. Medians of several repetitions; the exit code is 1 when a design of the
program is slower than the reference.

    bench/filterdesign_vs_scipy.py [BIN_DIR]    (default build/normal/bin)
"""
import json
import os
import statistics
import subprocess
import sys
import tempfile
import time

from scipy import signal

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "tests", "processing"))
import filterdesign_test as designs  # noqa: E402  (the bands as the program works them out)

REPETITIONS = 7

# benchmark name -> setting (as the benchmarks of bench/filterdesign.cpp design them)
NAMED = {
    "BM_DefaultLowPass": (0, 10.0, 1, 180.0, 16, 150, 3),
    "BM_AdditionalLowPass": (0, 15.0, 1, 15.0, 16, 150, 3),
    "BM_HighPass": (1, 10.0, 0, 180.0, 16, 150, 3),
    "BM_BandPass": (1, 10.0, 1, 180.0, 16, 150, 3),
}


def scipy_design(p):
    taps, _, bands, desired, weight, kind = p
    return signal.remez(taps, bands, desired, weight=weight, type=kind,
                        maxiter=100, grid_density=16, fs=1.0)


def scipy_median_ms(plans, repetitions=REPETITIONS):
    times = []
    for _ in range(repetitions):
        start = time.perf_counter()
        for p in plans:
            scipy_design(p)
        times.append(time.perf_counter() - start)
    return statistics.median(times) * 1e3


def ours_median_ms(bin_dir, listed_file):
    env = dict(os.environ, VZ_FILTER_DESIGNS=listed_file)
    out = subprocess.run(
        [os.path.join(bin_dir, "bench_filterdesign"), "--benchmark_format=json",
         f"--benchmark_repetitions={REPETITIONS}", "--benchmark_report_aggregates_only=true",
         "--benchmark_filter=BM_(DefaultLowPass|AdditionalLowPass|HighPass|BandPass|ListedDesigns)$"],
        capture_output=True, text=True, check=True, env=env)
    result = {}
    for b in json.loads(out.stdout)["benchmarks"]:
        if b.get("aggregate_name") == "median":
            assert b["time_unit"] == "ms"
            result[b["run_name"]] = b["real_time"]
    return result


def main():
    bin_dir = sys.argv[1] if len(sys.argv) > 1 else os.path.join(HERE, "..", "build", "normal", "bin")
    sweep = [s for s in designs.sweep_settings(49) if designs.plan(*s)[0] != "refused"]
    with tempfile.NamedTemporaryFile("w", suffix=".txt", delete=False) as f:
        f.write("".join("%d %r %d %r %d %d %d\n" % s for s in sweep))
        listed_file = f.name
    try:
        ours = ours_median_ms(bin_dir, listed_file)
    finally:
        os.unlink(listed_file)
    rows = [(name, ours[name], scipy_median_ms([designs.plan(*s)])) for name, s in NAMED.items()]
    rows.append((f"page ranges, {len(sweep)} designs", ours["BM_ListedDesigns"],
                 scipy_median_ms([designs.plan(*s) for s in sweep], 3)))
    slower = False
    print(f"{'design':34} {'program ms':>11} {'scipy ms':>10} {'program/scipy':>14}")
    for name, o, r in rows:
        print(f"{name:34} {o:11.3f} {r:10.3f} {o / r:14.2f}")
        slower |= o > r
    return 1 if slower else 0


if __name__ == "__main__":
    sys.exit(main())
