// *.vrn data files: the header read and checked by the acquisition object
// and put into force, then the frames behind it through the processing of
// recordings and the displays' helpers.
#include "acquisition/vxdtest.h"
#include "app/recordingopen.h"
#include "tests/acquisition/fakehost.h"
#include "tests/fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  vz::fuzz::Init();
  vz::CheckDataFileBytes(data, size, false);  // opening a recording checks the whole file first
  const std::string name = "C:\\fuzz.vrn";
  vz::fuzz::WriteInput(vz::MapPathForWriting(name), data, size);
  FakeHost host;
  const SysConfiguration before = host.config;
  CAcquisition acq(&host);
  acq.m_DataFileName = name;
  if (!acq.OpenDataFile()) return 0;
  if (!acq.ReadVrnHeader(true)) {
    vz::fuzz::Require(host.calls.empty(), "a refused header changed something");
    vz::fuzz::Require(std::memcmp(&host.config, &before, sizeof before) == 0, "a refused header changed the block");
    return 0;
  }
  const vz::RecordingLayout layout = vz::fuzz::ConsumeHardware(host.hardware);
  vz::fuzz::ConsumeConfiguration(host.config, layout.channels, layout.mainChannels);
  vz::fuzz::ConsumeConfiguration(vz::fuzz::SpreadAndGather(host.config), layout.channels, layout.mainChannels);
  vz::fuzz::ConsumeDisplay(host.display);
  // The frames behind the header, as the processing of a recording takes them.
  const size_t bytes = size - kVrnHeaderSize;
  const size_t frames = bytes / layout.FrameBytes();
  std::vector<int16_t> values(frames * layout.FrameValues());
  if (!values.empty()) std::memcpy(values.data(), data + kVrnHeaderSize, values.size() * 2);
  vz::TransformFrames(values.data(), frames, layout, host.config, host.config);
  vz::DefectCounts counts;
  vz::BuildDefectList(values.data(), frames, layout, &host.config, counts);
  return 0;
}
