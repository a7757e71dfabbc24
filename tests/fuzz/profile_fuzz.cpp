// The profile (VerlunRZ.ini) and win.ini: the same bytes as either file,
// read by every loader of the settings and displays; what they load must
// pass the checks a stored block passes.
#include "settings/graddepth.h"
#include "settings/gradfit.h"
#include "settings/gradplotlines.h"
#include "tests/fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  vz::fuzz::Init();
  const auto path = vz::AppProfile().Path();
  // The path is asked of the profile itself, so the bytes land where the loaders below will look.
  // Its directory may not exist yet, and has to before the write.
  std::filesystem::create_directories(path.parent_path());
  vz::fuzz::WriteInput(path, data, size);
  vz::fuzz::WriteInput(vz::WinIni().Path(), data, size);
  const vz::ProfileFile& profile = vz::AppProfile();

  CentrePageData centre;
  KalibrovkaPageData kalibrovka;
  CompressPageData compress;
  PorogiPageData porogi;
  DopChanPageData dopChan;
  VihodPageData vihod;
  GraduirovkaPageData graduirovka;
  // SheetPages keeps addresses of the seven locals above, so the pages filled by the load are the
  // ones GatherSysConfig reads, and they must outlive both calls.
  const SheetPages pages{&centre, &kalibrovka, &compress, &porogi, &dopChan, &vihod, &graduirovka};
  LoadSheetFromProfile(pages, profile, nullptr);
  SysConfiguration block{};
  GatherSysConfig(pages, block);
  const std::string bad = CheckSysConfiguration(block);
  // The reason is printed first, because Require is given just a fixed text and would not tell
  // which check refused the block.
  if (!bad.empty()) std::fprintf(stderr, "fuzz: %s\n", bad.c_str());
  vz::fuzz::Require(bad.empty(), "a block loaded from the profile does not pass the block check");
  vz::fuzz::ConsumeConfiguration(block);
  // The graduation curves: the page's depth at every phase its edit allows,
  // and the name "Создать" offers next.
  vz::fuzz::Require(graduirovka.curveCount >= 0 && graduirovka.curveCount <= kMaxGradCurves,
                    "more graduation curves than the page holds");
  // The count was checked just before, so the index stays inside the curves array.
  for (int i = 0; i < graduirovka.curveCount; ++i) {
    const GradCurve& curve = graduirovka.curves[static_cast<size_t>(i)];
    // The answer is not used to skip the curve: one that is not finite still goes through the
    // depth and chart steps below.
    vz::CurveIsFinite(curve);
    for (int phase = 0; phase <= 180; ++phase) {
      const vz::GradDepth d = vz::DepthOfPhase(curve, phase);
      vz::fuzz::Require(d.region >= 0 && d.region <= 2, "a depth outside the three regions");
      vz::DepthText(d.tenths);
    }
    // The chart of the curve, at the page's size and the editor's.
    for (const vz::GradPlotMap map : {vz::GradPlotMap{260, 170}, vz::GradPlotMap{420, 200}}) {
      for (const vz::GradPlotLine& l : vz::GradPlotCurveLines(curve, map)) {
        // The limit is far wider than either map (420 by 200 at most), so a line may leave the
        // image but not run away from it.
        for (int v : {l.x1, l.y1, l.x2, l.y2})
          vz::fuzz::Require(v >= -1000000 && v <= 1000000, "a chart line far outside the image");
      }
    }
  }
  // The name is not compared; the call just has to get through whatever names and count the file
  // gave.
  vz::NextCurveName(graduirovka.curves.data(), graduirovka.curveCount);

  ChannelsPageData channels;
  BistrodeystviePageData speed;
  AutoSavePageData autoSave;
  const HardwarePages hw{&channels, &speed, &autoSave};
  // The pages must be filled before BuildHardwareRecord, which makes the record from them.
  ReadHardwareProfile(hw, profile);
  HardwareRecord record{};
  AutoSaveSettings settings;
  BuildHardwareRecord(hw, record, settings);
  vz::fuzz::Require(CheckHardwareRecord(record).empty(), "a record built from the profile does not pass its check");
  // Uses pages of both groups, so it comes after both loads. The third argument counts two for
  // each channel: NChan 8 and DopChan 2 give 20.
  vz::ComputeAutoSavePortion(speed.SpeedIndex, compress.compressV, 2 * (channels.NChan + channels.DopChan),
                             autoSave.portionTime, autoSave.compressionAuto != 0, autoSave.compression);

  vz::UnwPageValues display{};
  vz::LoadDisplayRecordFromProfile(profile, display);
  UnwDisplayConfig live{};
  // The loaded values are first gathered into the live record, since that is the form
  // CheckDisplayRecord and ConsumeDisplay take.
  vz::GatherDisplayRecord(display, live);
  vz::fuzz::Require(vz::CheckDisplayRecord(live).empty(), "a display record loaded from the profile does not pass its check");
  vz::fuzz::ConsumeDisplay(live);

  vz::Rect r;
  vz::GetProfileRect(r, "MainFrame", "Rectangle", vz::Rect{0, 0, 100, 100});
  // The results are dropped; the calls are made to run on whatever corners the text gave.
  r.Width();
  r.Height();
  vz::WinIni().GetString("intl", "sDecimal", ",");
  vz::WinIni().GetInt("windows", "Beep", 1);
  return 0;
}
