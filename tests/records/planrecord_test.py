"""The plan record against an independent reading of its layout: every
field of a plan file and of a recording's header is found at its offset,
with the marker the program was given for it, in code page 1251 and
zero-terminated; the two integers are little-endian."""
import os
import struct
import subprocess
import sys
import tempfile

TOOL = os.path.join(os.environ.get("VZ_BIN_DIR", "."), "planrecord_tool")

# name, offset, width
TEXTS = [
    ("Predpr", 0, 100), ("Uchastok", 100, 100), ("Obekt", 200, 100), ("Element", 300, 100),
    ("Ind1", 400, 100), ("Ind2", 500, 100), ("Ind3", 600, 100), ("Ind4", 700, 100),
    ("OborObozn", 832, 100), ("OborNum", 932, 100), ("ObrazObozn", 1032, 100),
    ("ObrazNum", 1132, 100), ("ATip", 1232, 100), ("AObozn", 1332, 100), ("AZavNum", 1432, 100),
    ("BTip", 1532, 100), ("BObozn", 1632, 100), ("BZavNum", 1732, 100),
    ("OborSkorost", 1832, 100), ("OborPartia", 1936, 100), ("OborPlavka", 2036, 100),
    ("OborNomProkata", 2136, 100), ("OborNomKontrola", 2236, 100), ("Speed", 2340, 100),
    ("Operator", 2440, 100), ("Primemchan", 2540, 1000),
]
PREFS = [(800, "П1"), (803, "Т2"), (806, "Н3")]


def expected_text(name):
    if name == "Predpr":
        text = "".join("Предпри%dят" % (i % 10) for i in range(15))
        assert len(text) == 150
        return text[:99]
    return name + ":знач"


def check_record(rec, label, stamped, failures):
    def fail(msg):
        failures.append("%s: %s" % (label, msg))

    if len(rec) != 3540:
        fail("record is %d bytes" % len(rec))
        return
    for name, off, width in TEXTS:
        field = rec[off:off + width]
        if b"\0" not in field:
            fail("%s has no terminator" % name)
            continue
        text = field[:field.index(b"\0")].decode("cp1251")
        if name in stamped:
            continue  # the header writer stamps these
        if text != expected_text(name):
            fail("%s at %d holds %r" % (name, off, text))
        if label == "pln" and any(field[len(text.encode("cp1251")):]):
            fail("%s: bytes after the terminator are not zero" % name)
    if len(expected_text("Predpr").encode("cp1251")) != 99:
        fail("the cut enterprise is not 99 bytes")
    for off, text in PREFS:
        if rec[off:off + 3] != text.encode("cp1251") + b"\0":
            fail("Pref at %d holds %r" % (off, rec[off:off + 3]))
    if any(rec[809:830]):
        fail("the unset Pref entries are not empty")
    if rec[830:832] != b"\0\0":
        fail("reserved bytes are not zero")
    if rec[1932:1936] != bytes([0xF1, 0xFB, 0x09, 0x00]):
        fail("tube number bytes %r" % rec[1932:1936])
    if struct.unpack_from("<i", rec, 1932)[0] != 654321:
        fail("tube number")
    if rec[2336:2340] != bytes([1, 0, 0, 0]):
        fail("speed-check bytes %r" % rec[2336:2340])


def main():
    failures = []
    with tempfile.TemporaryDirectory() as tmp:
        env = dict(os.environ, VERLUNRZ_HOME=tmp)
        pln = os.path.join(tmp, "plan.pln")
        r = subprocess.run([TOOL, "pln", pln], env=env)
        if r.returncode != 0:
            print("tool failed writing the plan file")
            return 1
        data = open(pln, "rb").read()
        if len(data) != 3540:
            failures.append("plan file is %d bytes" % len(data))
        check_record(data, "pln", set(), failures)

        r = subprocess.run([TOOL, "vrn"], env=env)
        if r.returncode != 0:
            print("tool failed writing the recording header")
            return 1
        vrn = open(os.path.join(tmp, "drives", "c", "verluntemp.tmp"), "rb").read()
        if len(vrn) != 53584:
            failures.append("recording header is %d bytes" % len(vrn))
        rec = vrn[16:16 + 3540]
        check_record(rec, "vrn", {"ATip", "BTip"}, failures)
        date = rec[1232:1332].split(b"\0")[0].decode()
        time = rec[1532:1632].split(b"\0")[0].decode()
        if not (len(date) == 10 and date[2] == "." and date[5] == "."):
            failures.append("vrn: date %r" % date)
        if not (len(time) == 8 and time[2] == ":" and time[5] == ":"):
            failures.append("vrn: time %r" % time)

        # Plan files of another size are refused.
        for size in (3539, 3541, 0):
            bad = os.path.join(tmp, "bad%d.pln" % size)
            with open(bad, "wb") as f:
                f.write((data * 2)[:size])
            out = subprocess.run([TOOL, "read", bad], env=env, capture_output=True, text=True)
            if out.stdout.strip() != "refused":
                failures.append("a plan file of %d bytes was not refused" % size)
        out = subprocess.run([TOOL, "read", pln], env=env, capture_output=True, text=True)
        if out.stdout.strip() != "ok":
            failures.append("the written plan file was not read back")
    for f in failures:
        print(f)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
