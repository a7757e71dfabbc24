"""Recomputes block processing from the board frames with numpy: the
averaging, the FIR filters on their interleaved delay lines and the rotation
with gain, centring and shift, and compares them with the three recording
files that blockprocessing_tool wrote. The board scenarios run Start, ticks
and Stop on the simulated board; with its ramp signal the board frames are
recomputed here from their sample indices too, so nothing of the program's
reading is taken on trust. The synthetic scenarios run once more with
each filter kernel of the build, whose files must be the same."""
import os
import subprocess
import sys
import tempfile

import numpy as np

BIN = os.environ.get("VZ_BIN_DIR", ".")


def params(path):
    out = {}
    for line in open(path):
        parts = line.split()
        out[parts[0]] = [int(v) for v in parts[1:]] if len(parts) > 2 else int(parts[1])
    return out


def fir_interleaved(series, h, d):
    """Line f mod d filters frame f; a line starts with its first sample as history."""
    out = np.zeros(len(series))
    taps = len(h)
    for r in range(d):
        sub = series[r::d].astype(np.float64)
        if len(sub) == 0:
            continue
        padded = np.concatenate([np.full(taps - 1, sub[0]), sub])
        out[r::d] = np.convolve(padded, h, mode="valid")
    return np.clip(np.trunc(out), -32768, 32767)


def compare(name, got, want, failures, tolerance=1):
    diff = np.abs(got.astype(np.int64) - want.astype(np.int64))
    worst = int(diff.max()) if diff.size else 0
    exact = float((diff == 0).mean()) if diff.size else 1.0
    print(f"  {name}: {diff.size} values, {exact * 100:.3f}% exact, largest difference {worst}")
    if worst > tolerance or exact < 0.999:
        failures.append(name)


def rotate(x, y, phi_deg, g):
    phi = np.deg2rad(phi_deg)
    return (x * np.cos(phi) + y * np.sin(phi)) * g, (-x * np.sin(phi) + y * np.cos(phi)) * g


def check_board_run(scenario, p, board, failures):
    """The frames read from the simulated board: all it wrote from Start to
    Stop, and with the ramp signal exactly the low 16 bits of each sample's
    index since the stream began."""
    nch = p["boardSamples"]
    if p["samplesWritten"] % nch or len(board) != p["samplesWritten"] // nch:
        failures.append(f"{scenario}: {len(board)} frames read of {p['samplesWritten'] / nch} written")
        return False
    print(f"{scenario}: {p['ticks']} ticks, {len(board)} board frames from sample {p['firstSample']}")
    if scenario == "board-ramp":
        index = p["firstSample"] + np.arange(board.size, dtype=np.int64)
        want = (index & 0xFFFF).astype(np.uint16).view(np.int16).reshape(board.shape)
        if not np.array_equal(board, want):
            bad = np.argwhere(board != want)[0]
            failures.append(f"{scenario}: board frame {bad[0]} sample {bad[1]} is {board[tuple(bad)]}, "
                            f"the ramp gives {want[tuple(bad)]}")
            return False
    return True


def check(scenario, failures):
    with tempfile.TemporaryDirectory() as out, tempfile.TemporaryDirectory() as home:
        env = dict(os.environ, VERLUNRZ_HOME=home)
        subprocess.run([os.path.join(BIN, "blockprocessing_tool"), scenario, out], check=True, env=env)
        p = params(os.path.join(out, "params.txt"))
        nch, C, M, N = p["boardSamples"], p["channels"], p["main"], p["N"]
        board = np.fromfile(os.path.join(out, "board.bin"), dtype=np.int16).reshape(-1, nch)
        if scenario.startswith("board-") and not check_board_run(scenario, p, board, failures):
            return
        h_main = np.fromfile(os.path.join(out, "main.coef"), dtype=np.float64)
        h_dop = np.fromfile(os.path.join(out, "dop.coef"), dtype=np.float64)
        files = {k: np.fromfile(os.path.join(out, k + ".bin"), dtype=np.int16).reshape(-1, C, 3)
                 for k in ("raw", "temp", "auto")}
        print(f"{scenario}: {len(board)} board frames, N {N}, taps {p['mainTaps']}/{p['dopTaps']}, "
              f"D {p['mainD']}/{p['dopD']}")

        frames = len(files["raw"])
        if scenario.startswith("board-"):
            # The last tick handed everything over: each complete average of
            # the frames the board wrote is one recorded frame.
            written = p["samplesWritten"] // nch
            if frames != written // N:
                failures.append(f"{scenario}: {frames} recorded frames for {written} board frames, N {N}")
            for k in ("temp", "raw", "auto"):
                if p[k + "Length"] != p["headerBytes"] + frames * C * 6:
                    failures.append(f"{scenario}: {k} file of {p[k + 'Length']} bytes for {frames} frames")
        # Every frame is processed apart from those still waiting at the end (at most 2 x N + one tick).
        elif not (len(board) - 2 * N - 10) // N <= frames <= len(board) // N:
            failures.append(f"{scenario}: {frames} recorded frames for {len(board)} board frames")
        for k in ("temp", "auto"):
            if len(files[k]) != frames:
                failures.append(f"{scenario}: {k} holds {len(files[k])} frames, raw {frames}")

        # Averaging, truncated toward zero.
        pairs = board[: frames * N].astype(np.int64).reshape(frames, N, nch).sum(axis=1)
        sums = np.stack([pairs[:, 0::2][:, :C], pairs[:, 1::2][:, :C]], axis=2)  # frames, pair, xy
        avg = np.sign(sums) * (np.abs(sums) // N)
        want_raw = np.zeros((frames, C, 2), dtype=np.int64)
        want_raw[:, :M] = avg[:, :M]
        want_raw[:, C - 1] = avg[:, M]
        compare(f"{scenario} averaging", files["raw"][:, :, :2], want_raw, failures, tolerance=0)

        # FIR filters on interleaved delay lines.
        want_temp = np.zeros_like(want_raw, dtype=np.float64)
        for c in list(range(M)) + [C - 1]:
            h, d = (h_dop, p["dopD"]) if c == C - 1 else (h_main, p["mainD"])
            for k in range(2):
                want_temp[:, c, k] = fir_interleaved(want_raw[:, c, k], h, d)
        compare(f"{scenario} filtering", files["temp"][:, :, :2], want_temp, failures)

        # Centring, gain, rotation and shift, from the recorded filtered values.
        filt = files["temp"].astype(np.float64)
        want_auto = np.zeros((frames, C, 2))
        for c in range(M):
            cx, cy = p[f"centre{c}"]
            sx, sy = p[f"smesh{c}"]
            g = np.clip(p["commonKoef"] / 1000 * p[f"koef{c}"] / 1000, 0.01, 30)
            x = np.trunc(filt[:, c, 0] + cx * 6.5536)
            y = np.trunc(filt[:, c, 1] - cy * 6.5536)
            X, Y = rotate(x, y, p["commonSdvig"] + p[f"sdvig{c}"], g)
            want_auto[:, c, 0] = np.clip(np.trunc(X + sx * 6.5536), -32768, 32767)
            want_auto[:, c, 1] = np.clip(np.trunc(Y - sy * 6.5536), -32768, 32767)
        dcx, dcy = p["dopCentre"]
        x = np.trunc(filt[:, C - 1, 0] + dcx / 1000 * 6553.6)
        y = np.trunc(filt[:, C - 1, 1] - dcy / 1000 * 6553.6)
        X, Y = rotate(x, y, p["dopSdvig"], p["dopKoef"] / 1000)
        want_auto[:, C - 1, 0] = np.clip(np.trunc(X), -32768, 32767)
        want_auto[:, C - 1, 1] = np.clip(np.trunc(Y), -32768, 32767)
        compare(f"{scenario} rotation", files["auto"][:, :, :2], want_auto, failures)

        # One time stamp per frame, the same in every channel and every file.
        stamps = files["raw"][:, :, 2]
        if not (stamps == stamps[:, :1]).all() or not (files["temp"][:, :, 2] == stamps).all():
            failures.append(f"{scenario}: time stamps differ within a frame")


def kernels_agree(scenario, failures):
    """Every filter kernel of the build writes the same recording files."""
    written = {}
    for kernel in ("eight_lanes", "four_lanes", "plain"):
        with tempfile.TemporaryDirectory() as out, tempfile.TemporaryDirectory() as home:
            env = dict(os.environ, VERLUNRZ_HOME=home, VZ_FIR_KERNEL=kernel)
            run = subprocess.run([os.path.join(BIN, "blockprocessing_tool"), scenario, out], env=env)
            if run.returncode == 77:
                print(f"{scenario}: the processor does not run the {kernel} kernel")
                continue
            if run.returncode != 0:
                failures.append(f"{scenario}: the tool failed with the {kernel} kernel")
                continue
            written[kernel] = {k: open(os.path.join(out, k + ".bin"), "rb").read() for k in ("raw", "temp", "auto")}
    kernels = list(written)
    for kernel in kernels[1:]:
        for k in ("raw", "temp", "auto"):
            if written[kernel][k] != written[kernels[0]][k]:
                failures.append(f"{scenario}: the {k} file of the {kernel} kernel differs from {kernels[0]}'s")
    print(f"{scenario}: kernels {', '.join(kernels)} compared")


def main():
    failures = []
    for scenario in ("default", "interleave", "bandpass", "board-ramp", "board-eddy"):
        check(scenario, failures)
    for scenario in ("default", "interleave", "bandpass"):
        kernels_agree(scenario, failures)
    if failures:
        print("FAILED:", "; ".join(failures))
        return 1
    print("all recomputations agree")
    return 0


if __name__ == "__main__":
    sys.exit(main())
