// Writes the fuzz targets' seeds with the program's own writers, and the
// inputs that once found a fault (each writer's output with one stored
// value spoiled), into tests/fuzz/corpus/<target> and
// tests/fuzz/regressions/<target>. Run it after a writer's format changes:
//   makeseeds_tool <source dir>/tests/fuzz
#include <climits>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "acquisition/vxdtest.h"
#include "app/recordingopen.h"
#include "app/windowlayout.h"
#include "records/identification.h"
#include "records/planrecord.h"
#include "displays/colorscheme.h"
#include "platform/cp1251.h"
#include "settings/gradfit.h"
#include "tests/acquisition/fakehost.h"
#include "tests/fuzz/fuzz_support.h"

namespace fs = std::filesystem;

namespace {

// Set once by main from its argument, before the first Put; each output path is built below it.
fs::path g_root;

// Joins root, kind, target and name, so ("corpus", "clp", "defaults.clp") lands in
// <root>/corpus/clp/defaults.clp. Missing folders are created and an existing file is replaced
// whole, but files that a later run no longer produces stay where they are.
void Put(const std::string& kind, const std::string& target, const std::string& name,
         const std::vector<uint8_t>& bytes) {
  const fs::path dir = g_root / kind / target;
  fs::create_directories(dir);
  std::ofstream out(dir / name, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// Binary mode keeps line ends and zero bytes as stored. A path that cannot be opened gives an
// empty vector, not an error.
std::vector<uint8_t> FileBytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

std::vector<uint8_t> TextBytes(const std::string& text) { return {text.begin(), text.end()}; }

// Copies the object's memory as it stands, padding and host byte order included, so T must be a
// plain record without pointers or strings.
template <class T>
std::vector<uint8_t> RecordBytes(const T& r) {
  const auto* p = reinterpret_cast<const uint8_t*>(&r);
  return {p, p + sizeof r};
}

// One valid set of values from which the seeds start. main keeps it const and spoils copies, so no
// seed inherits another's damage.
struct Defaults {
  SysConfiguration block{};
  HardwareRecord hardware{};
  UnwDisplayConfig display{};
  std::string profileText;
};

// The program's defaults, as a profile without its sections gives them.
Defaults MakeDefaults() {
  Defaults d;
  const fs::path path = vz::fuzz::Scratch("defaults.ini");
  // A file left from before would supply stored values; without it each read below falls back to
  // its default.
  fs::remove(path);
  vz::ProfileFile profile(path);
  CentrePageData centre;
  KalibrovkaPageData kalibrovka;
  CompressPageData compress;
  PorogiPageData porogi;
  DopChanPageData dopChan;
  VihodPageData vihod;
  GraduirovkaPageData graduirovka;
  const SheetPages pages{&centre, &kalibrovka, &compress, &porogi, &dopChan, &vihod, &graduirovka};
  LoadSheetFromProfile(pages, profile, nullptr);
  // The pages are only a stopover: the profile fills them, and gathering turns them into the
  // binary block that the file writers take.
  GatherSysConfig(pages, d.block);
  ChannelsPageData channels;
  BistrodeystviePageData speed;
  AutoSavePageData autoSave;
  const HardwarePages hw{&channels, &speed, &autoSave};
  ReadHardwareProfile(hw, profile);
  AutoSaveSettings settings;
  BuildHardwareRecord(hw, d.hardware, settings);
  vz::UnwPageValues display{};
  vz::LoadDisplayRecordFromProfile(profile, display);
  vz::GatherDisplayRecord(display, d.display);
  {
    // The inner scope ends the batch before the file is read back below, so the text includes
    // everything saved within it.
    vz::ProfileBatch batch(profile);
    SaveSheetToProfile(pages, profile);
    WriteHardwareProfile(hw, profile);
    vz::SaveDisplayRecordToProfile(d.display, profile);
    profile.WriteString("MainFrame", "Rectangle", vz::FormatProfileRect(vz::Rect{10, 20, 800, 600}));
  }
  const std::vector<uint8_t> text = FileBytes(path);
  d.profileText.assign(text.begin(), text.end());
  return d;
}

// Lets CAcquisition write the header itself, from a fake host that holds the defaults. The spoil
// callback runs after the defaults are copied in and before the header is written, so its change
// ends up in the stored bytes.
std::vector<uint8_t> VrnFile(const Defaults& d, const std::function<void(FakeHost&)>& spoil) {
  FakeHost host;
  host.hardware = d.hardware;
  host.config = d.block;
  host.display = d.display;
  spoil(host);
  CAcquisition acq(&host);
  acq.OpenAutoDataFile();
  acq.WriteVrnHeader(1, acq.m_pAutoDataFile.get());
  // Eight frames of 16 data channels behind the header.
  std::vector<int16_t> frames(8 * 48);
  // A ramp that wraps around the 16-bit range: it starts at -30000, reaches 32557 at i = 121 and
  // continues at -32462 at i = 122, so the samples take both signs and large values.
  for (size_t i = 0; i < frames.size(); ++i) frames[i] = static_cast<int16_t>(i * 517 - 30000);
  acq.m_pAutoDataFile->Write(frames.data(), frames.size() * 2);
  // The path has to be taken before the reset, which destroys the file object; the bytes are read
  // only after that, when the object no longer holds any of them back.
  const fs::path path = acq.m_pAutoDataFile->Path();
  acq.m_pAutoDataFile.reset();
  return FileBytes(path);
}

// Takes the hardware record and the block separately, so a caller can spoil one and leave the
// other at its defaults.
std::vector<uint8_t> CvrnFile(const Defaults& d, HardwareRecord hw, const SysConfiguration& cfg) {
  const CvrnHeader h = MakeCvrnHeader(hw, cfg, PlanRecord{}, 10, 1, 1);
  std::vector<uint8_t> out = RecordBytes(h);
  (void)d;
  // Six point records for 15 main channels, each channel an X and a Y of two bytes: 4 * 15 * 6 =
  // 360 bytes. As 37 is odd, the pattern runs through all 256 byte values before it repeats.
  for (int i = 0; i < 4 * 15 * 6; ++i) out.push_back(static_cast<uint8_t>(i * 37));
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: makeseeds_tool <tests/fuzz folder>\n");
    return 2;
  }
  // The order matters here: Put needs the root, Scratch needs the test home that Init sets up, and
  // the blocks below all start from the defaults. After that each block stands by itself.
  g_root = argv[1];
  vz::fuzz::Init();
  const Defaults d = MakeDefaults();
  std::string error;

  // *.clp
  {
    const fs::path path = vz::fuzz::Scratch("seed.clp");
    // Each call overwrites the same scratch file and returns its bytes at once, so only the
    // returned copy may be kept.
    auto clp = [&](const SysConfiguration& b) {
      WriteClpFile(path, b, error);
      return FileBytes(path);
    };
    Put("corpus", "clp", "defaults.clp", clp(d.block));
    // Each entry names its output file and changes one setting or a small related group to an
    // extreme value, so a failing seed points at the arithmetic concerned.
    struct Spoil {
      const char* name;
      std::function<void(SysConfiguration&)> f;
    } spoils[] = {
        {"gap-nominal-int-min.clp", [](SysConfiguration& b) { b.DopChan.NomZazor = INT_MIN; }},
        {"gap-slopes-int-max.clp", [](SysConfiguration& b) { b.DopChan.ParamKorr1 = b.DopChan.ParamKorr2 = INT_MAX; }},
        {"shift-int-max.clp", [](SysConfiguration& b) { b.Calibration[0][15].sdvig = b.Calibration[0][2].sdvig = INT_MAX; }},
        {"first-angle-int-max.clp", [](SysConfiguration& b) { b.Porogi.FirstAngle = INT_MAX; b.Porogi.bVkl = 1; }},
        {"first-angle-2e9.clp", [](SysConfiguration& b) { b.Porogi.FirstAngle = 2000000000; b.Porogi.bVkl = 1; }},
        {"threshold-x-int-max.clp", [](SysConfiguration& b) { b.Porogi.PrPorogX = INT_MAX; }},
        {"time-window-int-max.clp", [](SysConfiguration& b) { b.Porogi.lTime = INT_MAX; }},
    };
    for (const Spoil& s : spoils) {
      // A fresh copy for each entry; reusing one block would pile up the earlier extremes.
      SysConfiguration b = d.block;
      s.f(b);
      Put("regressions", "clp", s.name, clp(b));
    }
  }
  // *.clb
  {
    const fs::path path = vz::fuzz::Scratch("seed.clb");
    WriteClbFile(path, d.hardware, error);
    Put("corpus", "clb", "defaults.clb", FileBytes(path));
    HardwareRecord bad = d.hardware;
    // One above the smallest int: subtracting 1 still fits, subtracting 2 overflows.
    bad.DopChan = -2147483647;
    WriteClbFile(path, bad, error);
    Put("regressions", "clb", "additional-channel-int-min-plus-1.clb", FileBytes(path));
    // Copied from the defaults again, not from the record above, so Configured is the only odd
    // value in it.
    HardwareRecord odd = d.hardware;
    odd.Configured = 5;
    WriteClbFile(path, odd, error);
    Put("regressions", "clb", "configured-5-accepted.clb", FileBytes(path));
  }
  // *.cgr
  {
    const fs::path path = vz::fuzz::Scratch("seed.cgr");
    vz::WriteCgrFile(path, d.display);
    Put("corpus", "cgr", "defaults.cgr", FileBytes(path));
    UnwDisplayConfig bad = d.display;
    // ConsumeDisplay turns this number into an index by subtracting 1, which overflows for
    // INT_MIN, so such a record has to be refused by the reader.
    bad.CexWindows[0].MainChannel = INT_MIN;
    vz::WriteCgrFile(path, bad);
    Put("regressions", "cgr", "main-channel-int-min.cgr", FileBytes(path));
  }
  // *.cip
  {
    Put("corpus", "cip", "thresholds.cip", vz::SerializeScheme(vz::MakeThresholdScheme(125, 250)));
    CGradient many = vz::MakeThresholdScheme(125, 250);
    // Adds 4093 pegs at positions from 0 to 4092/4096, just below 1. The largest colour, 4092 *
    // 4099 = 16773108, still fits in 24 bits, so each added peg has a colour of its own.
    for (int i = 0; i < 4096 - 3; ++i) many.AddPeg(static_cast<COLORREF>(i * 4099), static_cast<float>(i) / 4096);
    Put("regressions", "cip", "pegs-4096.cip", vz::SerializeScheme(many));
  }
  // *.vrn
  {
    Put("corpus", "vrn", "defaults.vrn", VrnFile(d, [](FakeHost&) {}));
    Put("regressions", "vrn", "additional-channel-int-min-plus-1.vrn",
        VrnFile(d, [](FakeHost& h) { h.hardware.DopChan = -2147483647; }));
    Put("regressions", "vrn", "shift-int-max.vrn",
        VrnFile(d, [](FakeHost& h) { h.config.Calibration[0][15].sdvig = INT_MAX; }));
    Put("regressions", "vrn", "first-angle-2e9.vrn",
        VrnFile(d, [](FakeHost& h) { h.config.Porogi.FirstAngle = 2000000000; h.config.Porogi.bVkl = 1; }));
    Put("regressions", "vrn", "main-channel-int-min.vrn",
        VrnFile(d, [](FakeHost& h) { h.display.CexWindows[0].MainChannel = INT_MIN; }));
    // DopVklKorr is set to 1 along with the nominal; the *.clp seed with the same nominal leaves
    // that field at its default.
    Put("regressions", "vrn", "gap-nominal-int-min.vrn",
        VrnFile(d, [](FakeHost& h) { h.config.DopChan.NomZazor = INT_MIN; h.config.DopChan.DopVklKorr = 1; }));
  }
  // *.cvrn
  {
    Put("corpus", "cvrn", "defaults.cvrn", CvrnFile(d, d.hardware, d.block));
    HardwareRecord bad = d.hardware;
    bad.DopChan = -2147483647;
    Put("regressions", "cvrn", "additional-channel-int-min-plus-1.cvrn", CvrnFile(d, bad, d.block));
    SysConfiguration gap = d.block;
    gap.DopChan.ParamKorr1 = INT_MAX;
    gap.DopChan.NomZazor = INT_MIN;
    Put("regressions", "cvrn", "gap-slope-int-max.cvrn", CvrnFile(d, d.hardware, gap));
    SysConfiguration projection = d.block;
    projection.Porogi.PrPorogY2 = INT_MAX;
    Put("regressions", "cvrn", "threshold-y2-int-max.cvrn", CvrnFile(d, d.hardware, projection));
  }
  // Folders of *.cvrn parts: a series of three opened from its middle,
  // and one whose parts hold headers without records.
  {
    // The header comes first, then 8 bytes a frame, which is one point record of two main
    // channels. Mixing first and last into the filler makes parts with different flags differ in
    // their data too.
    auto part = [&](int first, int last, int frames) {
      const CvrnHeader h = MakeCvrnHeader(d.hardware, d.block, PlanRecord{}, 10, first, last);
      std::vector<uint8_t> out = RecordBytes(h);
      for (int i = 0; i < frames * 8; ++i) out.push_back(static_cast<uint8_t>(i * 29 + first * 7 + last));
      return out;
    };
    // Must match what the cvrnseries target takes apart: the part to open, a byte for the assumed
    // channel count (1 gives 1 + 1 % 16 = 2), then each part behind its length, low byte first. A
    // part must stay below 65536 bytes, and the target reads no more than six.
    auto folder = [](uint8_t opened, const std::vector<std::vector<uint8_t>>& parts) {
      std::vector<uint8_t> out{opened, 1};
      for (const auto& p : parts) {
        out.push_back(static_cast<uint8_t>(p.size() & 0xFF));
        out.push_back(static_cast<uint8_t>(p.size() >> 8));
        out.insert(out.end(), p.begin(), p.end());
      }
      return out;
    };
    // With three parts, 1 % 3 opens the middle one, and (1 / 3) % 3 = 0 makes the first part the
    // end of the database walk.
    Put("corpus", "cvrnseries", "series-of-three.bin", folder(1, {part(1, 0, 20), part(0, 0, 10), part(0, 1, 5)}));
    // With four parts, 4 % 4 = 0 opens the first and (4 / 4) % 4 = 1 ends the walk at the second.
    // Only the third part has data behind its header, 3 * 8 = 24 bytes.
    Put("regressions", "cvrnseries", "header-only-parts.bin",
        folder(4, {part(1, 0, 0), part(0, 0, 0), part(0, 1, 3), part(1, 1, 0)}));
  }
  // The profile and win.ini
  {
    Put("corpus", "profile", "defaults.ini", TextBytes(d.profileText));
    Put("corpus", "profile", "win.ini", TextBytes("[intl]\r\nsDecimal=,\r\n[windows]\r\nBeep=yes\r\n"));
    // The same kind of extremes as in the binary seeds, but written as text, so they arrive
    // through the profile's number parsing instead of a stored record.
    Put("regressions", "profile", "extreme-values.ini",
        TextBytes("[PorogiSysConfiguration]\r\nFirstAngle=2147483647\r\nLastAngle=2000000000\r\nPrPorogX=2147483647\r\n"
                  "lTime=2147483647\r\nbVkl=1\r\n[DopChanSysConfiguration]\r\nNomZazor=-2147483648\r\n"
                  "ParamKorr1=2147483647\r\nDopSdvig=2147483647\r\n[CalibrationSysConfiguration]\r\n"
                  "Sdvig=2147483647,2147483647,\r\n[UnwSysConfiguration]\r\nCexGlavniyChan 0=-2147483648\r\n"
                  "[CexUnwrapper 1]\r\nDiapazonIndex=2147483647\r\n[TimeUnwrapper]\r\nDiapazonIndex=2147483647\r\n"
                  "[MainFrame]\r\nMainDiapazon=2147483647\r\n"));
  }
  // "%d," lists, numbers, code page 1251 texts
  {
    // Holds both ends of the 32-bit range and then a number beyond it, with the trailing comma
    // that the "%d," form leaves.
    Put("corpus", "lists", "list.txt", TextBytes("1,2,-3,2147483647,-2147483648,99999999999,"));
    Put("corpus", "lists", "rect.txt", TextBytes("10,20,800,600,"));
    Put("corpus", "lists", "decimal.txt", TextBytes("-12,5e3"));
    // The number sign and the letter "ё" lie outside the unbroken run of Cyrillic letters in code
    // page 1251, so a conversion by a plain offset would fail on them.
    Put("corpus", "lists", "cyrillic.txt", TextBytes(vz::Utf8ToCp1251("Труба №17, ёлка")));
  }
  // liblcomp.conf
  {
    // One fraction is written with a comma and the other with a point, so both spellings are
    // tried.
    Put("corpus", "lcompconf", "liblcomp.conf",
        TextBytes("# simulated board\nsignal = eddy\nseed = 12345\nnoise_mv = 12\ntube_s = 0,4\ngap_s = 0.2\n"
                  "defects_per_tube = 3\ndefect_phase = 40\n"));
    Put("regressions", "lcompconf", "seed-1e300.conf", TextBytes("seed = 1e300\n"));
    // This is 2 to the power 64, one more than the largest unsigned 64-bit number; the seed above
    // is far beyond it.
    Put("regressions", "lcompconf", "seed-2-64.conf", TextBytes("seed = 18446744073709551616\n"));
  }
  // The filter design: switches, rate, averaging, channels, three cut-offs.
  {
    // Writes the fields in the order and widths in which the filterdesign target takes them, and
    // undoes its range mapping: a rate of 150 is stored as 149 and read as 1 + 149 % 400 = 150; 16
    // channels are stored as 14 and read as 2 + 14 % 15 = 16.
    auto design = [](uint8_t switches, uint16_t rate, uint16_t compress, uint8_t channels, double hi, double lo,
                     double dop) {
      std::vector<uint8_t> b;
      auto put = [&b](const auto& v) {
        const auto* p = reinterpret_cast<const uint8_t*>(&v);
        b.insert(b.end(), p, p + sizeof v);
      };
      put(switches);
      // The subtraction gives an int, so without the cast put would write four bytes instead of
      // two and shift every field behind it.
      put(static_cast<uint16_t>(rate - 1));
      put(static_cast<uint16_t>(compress - 1));
      put(static_cast<uint8_t>(channels - 2));
      put(hi);
      put(lo);
      put(dop);
      return b;
    };
    // Bit 0 of the switches is the high pass, bit 1 the low pass and bit 2 the gap filter: 6 turns
    // on the last two, 7 all three and 1 the high pass alone.
    Put("corpus", "filterdesign", "defaults.bin", design(6, 150, 3, 16, 10, 180, 15));
    Put("corpus", "filterdesign", "bandpass.bin", design(7, 150, 3, 16, 40, 250, 15));
    Put("corpus", "filterdesign", "highpass.bin", design(1, 400, 1, 16, 50, 180, 200));
  }
  // *.cfg: a data-file header and a window layout; *.wpc: the layout alone.
  {
    WindowLayout layout;
    vz::SetLayoutRect(layout.TimeSweepRect, vz::Rect{0, 0, 786, 888});
    vz::SetLayoutRect(layout.Cex1Rect, vz::Rect{786, 450, 1296, 888});
    vz::SetLayoutRect(layout.SettingsRect, vz::Rect{786, 0, 1296, 450});
    layout.TimeSweepShow = layout.Cex1Show = layout.SettingsShow = 1;
    std::vector<uint8_t> cfg = VrnFile(d, [](FakeHost&) {});
    // Cuts off the eight frames, because in a settings file the window layout follows the header
    // directly.
    cfg.resize(kVrnHeaderSize);
    const std::vector<uint8_t> wpc = RecordBytes(layout);
    Put("corpus", "wpc", "three-windows.wpc", wpc);
    cfg.insert(cfg.end(), wpc.begin(), wpc.end());
    Put("corpus", "cfg", "defaults.cfg", cfg);
    WindowLayout far = layout;
    // The differences between these corners, INT_MIN - INT_MAX and INT_MAX - INT_MIN, do not fit
    // in an int, which puts any width or height computed from them to the test.
    vz::SetLayoutRect(far.Cex1Rect, vz::Rect{INT_MAX, INT_MIN, INT_MIN, INT_MAX});
    Put("regressions", "wpc", "corners-far-apart.wpc", RecordBytes(far));
  }
  // *.pln
  {
    PlanRecord plan = EmptyPlanRecord();
    PlanValues values;
    values.general.Predpr = "Завод";
    values.object.AZavNum = "Труба_17";
    values.object.Speed = "1,5";
    GatherPlan(values, plan);
    const fs::path path = vz::fuzz::Scratch("seed.pln");
    WritePlnFile(path, plan, error);
    Put("corpus", "pln", "plan.pln", FileBytes(path));
  }
  // *.prt: a recording with the 26 protocol texts behind it.
  {
    std::vector<uint8_t> prt = VrnFile(d, [](FakeHost&) {});
    // Zero-filled, so only the text at the start of the block has content. The name is converted
    // first and takes one byte a character, 22 in all.
    std::vector<uint8_t> texts(vz::kProtocolTextsSize, 0);
    const std::string name = vz::Utf8ToCp1251("Протокол контроля № 17");
    std::memcpy(texts.data(), name.data(), name.size());
    prt.insert(prt.end(), texts.begin(), texts.end());
    Put("corpus", "prt", "protocol.prt", prt);
  }
  // "reestfile.rsf"
  {
    // Each call takes the registry text so far and returns the new one, so the first result has to
    // be passed into the second call.
    std::string registry = vz::RegisterName("", "261226А12_17_1_");
    registry = vz::RegisterName(registry, "261226А12_18_1_");
    const fs::path path = vz::fuzz::Scratch("seed.rsf");
    vz::WriteRegistryFile(path, registry);
    Put("corpus", "rsf", "reestfile.rsf", FileBytes(path));
  }
  // *.cso, and the profile with graduation curves fitted by the editor
  {
    std::vector<vz::GradMeasurement> rows;
    for (const auto& [depth, phase] : std::vector<std::pair<int, int>>{{5, 62}, {10, 70}, {15, 78}, {20, 85}, {30, 90}}) {
      vz::GradMeasurement m;
      m.depth = depth;
      m.phase = phase;
      m.used = 100;
      rows.push_back(m);
    }
    const fs::path path = vz::fuzz::Scratch("seed.cso");
    vz::WriteCsoFile(path, "Образец 17; трубы 12 мм", rows, error);
    Put("corpus", "cso", "sample.cso", FileBytes(path));
    std::vector<vz::GradMeasurement> hole = rows;
    // Turns the last point (30, 90) into (25, 90), then appends the original again from rows. The
    // six rows thus end in two different depths at the same phase of 90.
    hole.back().depth = 25;
    hole.push_back(rows.back());
    vz::WriteCsoFile(path, "", hole, error);
    Put("corpus", "cso", "hole-point.cso", FileBytes(path));

    const fs::path ini = vz::fuzz::Scratch("graduation.ini");
    fs::remove(ini);
    vz::ProfileFile profile(ini);
    GraduirovkaPageData graduirovka;
    graduirovka.curves[0] = vz::FitCurve(rows);
    graduirovka.curves[0].Name = "Кривая1";
    graduirovka.curves[0].Comment = "трубы 12 мм; сталь 20";
    graduirovka.curves[1] = vz::FitCurve(hole);
    graduirovka.curves[1].Name = "Кривая2";
    // The same curve with only its direction flag flipped, so both directions are stored for equal
    // numbers.
    graduirovka.curves[2] = graduirovka.curves[1];
    graduirovka.curves[2].ReverseFlag = !graduirovka.curves[2].ReverseFlag;
    graduirovka.curves[2].Name = "Обратная";
    graduirovka.curveCount = 3;
    // Only the graduation page is given, so the saved profile is about the curves alone.
    const SheetPages pages{nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &graduirovka};
    SaveSheetToProfile(pages, profile);
    Put("corpus", "profile", "graduation.ini", FileBytes(ini));
    // Curves whose numbers no fit gives: the chart's coordinates overflowed.
    graduirovka.curves[0].InnerSlope = 1e300;
    // 1e300 is a finite double but far beyond the range of int. The two hole phases take opposite
    // signs and opposite directions, so the chart is pushed out both ways.
    graduirovka.curves[1].HolePhase = 1e300;
    graduirovka.curves[1].ReverseFlag = 0;
    graduirovka.curves[2].HolePhase = -1e300;
    graduirovka.curves[2].ReverseFlag = 1;
    for (int i = 0; i < 3; ++i) graduirovka.curves[static_cast<size_t>(i)].HoleFlag = 1;
    // Removing the file and opening it through a new ProfileFile keeps the good curves saved above
    // out of this seed.
    fs::remove(ini);
    vz::ProfileFile far(ini);
    SaveSheetToProfile(pages, far);
    Put("regressions", "profile", "graduation-curves-far.ini", FileBytes(ini));
  }
  std::printf("seeds written under %s\n", g_root.c_str());
  return 0;
}
