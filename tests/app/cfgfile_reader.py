#!/usr/bin/python3
"""Reads a VerlunRZ settings file (*.cfg) on its own, from the file's layout
alone, and prints its fields one "name=value" a line, for the tests to
compare with the records the program had in force when it wrote the file.

The file: hardware record (16 bytes), plan record (3540), configuration block
(49424), display record (604), window layout (140); 53724 bytes, little-endian.
"""
import struct
import sys

HARDWARE, PLAN, CONFIG, DISPLAY, LAYOUT, SIZE = 0, 16, 3556, 52980, 53584, 53724


def main(path):
    data = open(path, "rb").read()
    out = [("size", len(data))]
    if len(data) != SIZE:
        print("\n".join(f"{k}={v}" for k, v in out))
        return 1

    def i32(offset):
        return struct.unpack_from("<i", data, offset)[0]

    def text(offset, width):
        return data[offset:offset + width].split(b"\0", 1)[0].decode("cp1251")

    configured, dopchan, adc, layout_byte, gain, dopgain, freq = struct.unpack_from("<iiBBBBi", data, HARDWARE)
    out += [("hw.Configured", configured), ("hw.DopChan", dopchan), ("hw.AdcChannels", adc),
            ("hw.LayoutByte", layout_byte), ("hw.GeneralUsil", gain), ("hw.DopChanUsil", dopgain),
            ("hw.AdcFreq", freq)]

    out += [("plan.Predpr", text(PLAN + 0, 100)), ("plan.ATip", text(PLAN + 1232, 100)),
            ("plan.BTip", text(PLAN + 1532, 100)), ("plan.OborNomTrubi", i32(PLAN + 1932)),
            ("plan.OborNomKontrola", text(PLAN + 2236, 100)), ("plan.Operator", text(PLAN + 2440, 100)),
            ("plan.Primemchan", text(PLAN + 2540, 1000))]

    # Centre points (16 x, y pairs), the first calibration entry (amplitude,
    # phase, gain, shift), acquisition compression, thresholds, additional
    # channel, outputs, the filter record's tap counts and switches.
    filt = CONFIG + 1344
    out += [("cfg.Centre0.x", i32(CONFIG + 0)), ("cfg.Centre0.y", i32(CONFIG + 4)),
            ("cfg.Calibration0.amp", i32(CONFIG + 128)), ("cfg.Calibration0.phase", i32(CONFIG + 132)),
            ("cfg.CompressV", i32(CONFIG + 992)), ("cfg.Porogi.FirstAngle", i32(CONFIG + 1132)),
            ("cfg.Porogi.PrPorogY", i32(CONFIG + 1160)), ("cfg.DopChan.DopKoef", i32(CONFIG + 1232)),
            ("cfg.DopChan.NomZazor", i32(CONFIG + 1252)), ("cfg.Vihod.Dlitelnost1", i32(CONFIG + 1316)),
            ("cfg.Filter.MainTaps", i32(filt)), ("cfg.Filter.DecimVkl", i32(filt + 24016)),
            ("cfg.Filter.HighPassVkl", i32(filt + 24020)), ("cfg.Filter.LowPassVkl", i32(filt + 24032))]

    for w in range(4):
        out.append((f"disp.Cex{w}.MainChannel", i32(DISPLAY + 84 * w + 64)))
    for k in range(2):
        out.append((f"disp.Trace{k}.X", i32(DISPLAY + 336 + 8 * k)))
        out.append((f"disp.Trace{k}.Y", i32(DISPLAY + 336 + 8 * k + 4)))
    out.append(("disp.TimeFragment.BackColor", struct.unpack_from("<I", data, DISPLAY + 464)[0]))
    out.append(("disp.ChanColor3", struct.unpack_from("<I", data, DISPLAY + 476 + 12)[0]))

    values = struct.unpack_from("<35i", data, LAYOUT)
    names = ["TimeSweep", "Cex1", "Fragment", "Settings", "BarChart", "Gap", "Reserved"]
    for n, name in enumerate(names):
        out.append((f"layout.{name}Rect", ",".join(str(v) for v in values[4 * n:4 * n + 4])))
    for n, name in enumerate(names):
        out.append((f"layout.{name}Show", values[28 + n]))

    print("\n".join(f"{k}={v}" for k, v in out))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1]))
