"""Colour-scheme files against an independent reading of the format: 28
bytes of seven little-endian 32-bit values (background, start, end, flag,
quantisation, method, peg count), then per peg its colour and its position
as a 32-bit float."""
import os
import struct
import subprocess
import sys
import tempfile

TOOL = os.path.join(os.environ.get("VZ_BIN_DIR", "."), "colorscheme_tool")
RED, YELLOW, BLUE = 0x0000FF, 0x00FFFF, 0xFF0000


def scheme_bytes(background, start, end, flag, quant, method, pegs):
    out = struct.pack("<IIIIiIi", background, start, end, flag, quant, method, len(pegs))
    for colour, pos in pegs:
        out += struct.pack("<If", colour, pos)
    return out


def position(shown):
    if shown == 0:
        return 0.5
    shown = max(-20.0, min(20.0, shown))
    return (20.0 - shown) / 20.0 / 2.0


def threshold_pegs(y1mv, y2mv):
    y1, y2 = y1mv * 4 / 1000.0, y2mv * 4 / 1000.0
    pegs = [(RED if y2 > 0 else YELLOW, 0.0)]
    if y2 > 0:
        pegs.append((YELLOW, position(y2)))
    if y1 > 0:
        pegs.append((BLUE, position(y1)))
        pegs.append((YELLOW, position(-y1)))
    if y2 > 0:
        pegs.append((RED, position(-y2)))
    pegs.append((RED, 1.0))
    return pegs


def run(*args):
    return subprocess.run([TOOL, *args], capture_output=True, text=True)


def main():
    failures = []
    with tempfile.TemporaryDirectory() as tmp:
        # Byte-exact writing.
        cases = [
            ("new scheme", ["new"], scheme_bytes(0, 0, 0xFFFFFF, 0, -1, 1, [])),
            ("default thresholds 125/250", ["thresholds", "125", "250"],
             scheme_bytes(0, 0, 0, 0, -1, 1, threshold_pegs(125, 250))),
            ("threshold 2 off", ["thresholds", "125", "0"],
             scheme_bytes(0, 0, 0, 0, -1, 1, threshold_pegs(125, 0))),
            ("both off", ["thresholds", "0", "0"],
             scheme_bytes(0, 0, 0, 0, -1, 1, threshold_pegs(0, 0))),
        ]
        for name, args, expected in cases:
            path = os.path.join(tmp, "w.cip")
            r = run(args[0], path, *args[1:])
            if r.returncode != 0:
                failures.append(f"{name}: tool failed: {r.stderr}")
                continue
            with open(path, "rb") as f:
                got = f.read()
            if got != expected:
                failures.append(f"{name}: bytes differ\n  got      {got.hex()}\n  expected {expected.hex()}")
            # Read back by the program: the same values as this reading.
            head = struct.unpack_from("<IIIIiIi", expected)
            want = [f"background {head[0]}", f"start {head[1]}", f"end {head[2]}", f"flag {head[3]}",
                    f"quantisation {head[4]}", f"method {head[5]}", f"pegs {head[6]}"]
            for i in range(head[6]):
                colour, pos = struct.unpack_from("<If", expected, 28 + 8 * i)
                want.append(f"peg {colour} {pos:.9g}")
            r = run("read", path)
            if r.returncode != 0 or r.stdout.split("\n")[:len(want)] != want:
                failures.append(f"{name}: read back {r.stdout!r}, expected {want!r}")
        # The default thresholds' pegs are those the thresholds page promises.
        positions = [round(p, 4) for _, p in threshold_pegs(125, 250)]
        if positions != [0.0, 0.475, 0.4875, 0.5125, 0.525, 1.0]:
            failures.append(f"independent peg positions wrong: {positions}")
        # Reading a file written here.
        path = os.path.join(tmp, "r.cip")
        with open(path, "wb") as f:
            f.write(scheme_bytes(0x123456, 0x10, 0x20, 1, 4, 7, [(0xABCDEF, 0.5)]))
        r = run("read", path)
        want = ["background 1193046", "start 16", "end 32", "flag 1", "quantisation 4",
                "method 7", "pegs 1", "peg 11259375 0.5"]
        if r.returncode != 0 or r.stdout.split("\n")[:8] != want:
            failures.append(f"read: got {r.stdout!r}")
        # Refusals: a count that does not fit the size.
        for name, data in [
            ("short", b"\0" * 27),
            ("count 2 but one peg", scheme_bytes(0, 0, 0, 0, -1, 1, [(1, 0.5)])[:24] +
             struct.pack("<i", 2) + struct.pack("<If", 1, 0.5)),
            ("negative count", scheme_bytes(0, 0, 0, 0, -1, 1, [])[:24] + struct.pack("<i", -1)),
            ("trailing bytes", scheme_bytes(0, 0, 0, 0, -1, 1, []) + b"\0\0\0\0"),
        ]:
            with open(path, "wb") as f:
                f.write(data)
            r = run("read", path)
            if r.returncode == 0 or "refused" not in r.stdout:
                failures.append(f"refusal '{name}' not refused: {r.stdout!r}")
    for f in failures:
        print(f)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
