// What every fuzz target shares: a private home for the program's files, a
// message handler that only counts, the input written to a file for the
// readers that read files, and the code that consumes an accepted
// configuration, hardware record or display record the way the program
// does (pages, transforms, gap correction, threshold levels, zones,
// projection boxes, the time sweep's evaluation, the defect counts).
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "displays/cexplane.h"
#include "displays/timesweep.h"
#include "displays/timesweepadapt.h"
#include "displays/unwdisplayconfig.h"
#include "platform/message.h"
#include "platform/paths.h"
#include "platform/profile.h"
#include "processing/dataprocessing.h"
#include "processing/signalhelpers.h"
#include "settings/hardwareconfig.h"
#include "settings/sysconfigsheet.h"
#include "tests/support/testhome.h"

namespace vz::fuzz {

// Once per process: the test home and the message handler.
inline void Init() {
  static const bool done = [] {
    vz::test::SetUpTestHome();
    std::atexit([] { vz::test::TearDownTestHome(); });
    vz::ResetProfilesForTests();
    vz::SetMessageHandler([](std::string_view, vz::MsgIcon, vz::MsgButtons b) { return vz::DefaultAnswer(b); });
    return true;
  }();
  (void)done;
}

inline std::filesystem::path Scratch(const std::string& name) {
  return std::filesystem::path(vz::test::TestHome()) / name;
}

inline void WriteInput(const std::filesystem::path& path, const uint8_t* data, size_t size) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
}

// A fault the sanitizers cannot see: stop with a report.
inline void Require(bool ok, const char* what) {
  if (!ok) {
    std::fprintf(stderr, "fuzz: %s\n", what);
    std::abort();
  }
}

// Samples that reach every sign and the ends of the 16-bit range.
inline const std::vector<int16_t>& EdgeSamples() {
  static const std::vector<int16_t> s = {0, 1, -1, 100, -100, 3000, -3000, 32767, -32768, 16384, -16384};
  return s;
}

// What a configuration block that was accepted goes through.
inline void ConsumeConfiguration(const SysConfiguration& cfg, int channels = 16, int mainChannels = 15) {
  for (int16_t x : EdgeSamples()) {
    for (int16_t y : EdgeSamples()) {
      for (int c = 0; c < channels; ++c) {
        vz::TransformSample(x, y, c, cfg, channels, mainChannels);
        vz::RotateChannel(x, y, c, cfg);
      }
      vz::GapCorrection(y, cfg);
      vz::ThresholdColourLevel(cfg, x, y);
      vz::LiveZoneLevel(cfg, x, y);
      vz::LiveProjectionLevel(cfg, x, y);
      vz::LiveTestApplies(cfg, 0, false);
    }
  }
  for (int index = -1; index <= 10; ++index) {
    const int scale = vz::DiapazonToScale(index < 0 || index > 9 ? 0 : index);
    for (int h : {0, 52, 300, 1080}) {
      const vz::PlaneGeometry g = vz::ComputePlaneGeometry(h * 2, h);
      const vz::SectorZone z = vz::ComputeSectorZone(cfg, g, scale);
      vz::PointOnCircle(z.r1, z.a1, g.cX, g.cY);
      vz::PointOnCircle(z.r2, z.a4, g.cX, g.cY);
      vz::ComputeProjectionBoxes(cfg, g, h, scale);
    }
  }
  const vz::SweepConfig sweep = vz::SweepConfigFrom(cfg);
  vz::SortingParamsFrom(sweep);
  for (int16_t x : EdgeSamples()) {
    for (int16_t y : EdgeSamples()) {
      vz::ZoneLevel(sweep, x, y);
      for (int c : {0, 1, 15}) {
        vz::CScanTraceLevel(sweep, c, 0, x, y);
        vz::CScanComponentLevel(sweep, c, 1, y);
      }
    }
  }
  // A few frames of a recording through the processing of recordings and
  // the defect list.
  vz::RecordingLayout layout;
  layout.channels = channels;
  layout.mainChannels = mainChannels;
  layout = layout.Normalised();
  const size_t frames = 800;
  std::vector<int16_t> data(frames * layout.FrameValues());
  for (size_t i = 0; i < data.size(); ++i) data[i] = EdgeSamples()[i % EdgeSamples().size()];
  vz::TransformFrames(data.data(), frames, layout, cfg, cfg);
  vz::DefectCounts counts;
  vz::BuildDefectList(data.data(), frames, layout, &cfg, counts);
  std::vector<int16_t> points(2 * static_cast<size_t>(layout.mainChannels) * 20);
  for (size_t i = 0; i < points.size(); ++i) points[i] = EdgeSamples()[(i * 7) % EdgeSamples().size()];
  vz::CountSeriesDefects(points.data(), 20, layout.mainChannels, &cfg);
}

// What an accepted block goes through on its way into the settings sheet:
// the spread into the pages and the gather back.
inline SysConfiguration SpreadAndGather(const SysConfiguration& block) {
  CentrePageData centre;
  KalibrovkaPageData kalibrovka;
  CompressPageData compress;
  PorogiPageData porogi;
  DopChanPageData dopChan;
  VihodPageData vihod;
  GraduirovkaPageData graduirovka;
  const SheetPages pages{&centre, &kalibrovka, &compress, &porogi, &dopChan, &vihod, &graduirovka};
  SpreadSysConfig(block, pages, nullptr);
  SysConfiguration out = block;
  GatherSysConfig(pages, out);
  return out;
}

// What an accepted hardware record goes through: the sheet's pages and the
// layout of the recordings.
inline vz::RecordingLayout ConsumeHardware(const HardwareRecord& hw) {
  ChannelsPageData channels;
  BistrodeystviePageData speed;
  const HardwarePages pages{&channels, &speed, nullptr};
  ApplyHardwareRecord(hw, pages);
  PagePerChannelRate(speed.SpeedIndex, channels.NChan, true);
  return vz::CurrentRecordingLayout(hw).Normalised();
}

// What an accepted display record goes through.
inline void ConsumeDisplay(const UnwDisplayConfig& record) {
  vz::UnwPageValues pages{};
  vz::SpreadDisplayRecord(record, pages);
  UnwDisplayConfig live = record;
  vz::GatherDisplayRecord(pages, live);
  vz::SweepInputsFrom(record);
  for (const CexWindowSettings& w : record.CexWindows) {
    const int channelIndex = w.MainChannel - 1;  // the planes' main channel index
    Require(channelIndex >= -1 && channelIndex <= 15, "main channel out of range");
  }
}

}  // namespace vz::fuzz
