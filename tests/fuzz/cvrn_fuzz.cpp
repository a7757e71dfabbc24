// *.cvrn autosave parts: the header read and checked by the acquisition
// object and put into force, then the point records behind it through the
// series' defect count and the transforms.
#include "acquisition/binaryfile.h"
#include "acquisition/vxdtest.h"
#include "app/recordingopen.h"
#include "tests/acquisition/fakehost.h"
#include "tests/fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  vz::fuzz::Init();
  const auto path = vz::fuzz::Scratch("fuzz.cvrn");
  vz::fuzz::WriteInput(path, data, size);
  FakeHost host;
  const SysConfiguration before = host.config;
  CAcquisition acq(&host);
  BinaryFile file;
  if (!file.Open(path, BinaryFile::Mode::OpenRead)) return 0;
  if (!acq.ReadCvrnHeader(file)) {
    vz::fuzz::Require(host.calls.empty(), "a refused part changed something");
    vz::fuzz::Require(std::memcmp(&host.config, &before, sizeof before) == 0, "a refused part changed the block");
    return 0;
  }
  const vz::RecordingLayout layout = vz::fuzz::ConsumeHardware(host.hardware);
  vz::fuzz::ConsumeConfiguration(host.config, layout.channels, layout.mainChannels);
  vz::fuzz::ConsumeConfiguration(vz::fuzz::SpreadAndGather(host.config), layout.channels, layout.mainChannels);
  // Point records: (X, Y) per main channel.
  const size_t pointBytes = 4 * static_cast<size_t>(layout.mainChannels);
  const size_t count = (size - sizeof(CvrnHeader)) / pointBytes;
  std::vector<int16_t> points(count * 2 * static_cast<size_t>(layout.mainChannels));
  if (!points.empty()) std::memcpy(points.data(), data + sizeof(CvrnHeader), points.size() * 2);
  vz::CountSeriesDefects(points.data(), count, layout.mainChannels, &host.config);
  // Opening a part: the whole-file check, then the frames built from its points.
  if (vz::CheckCvrnPartBytes(data, size, before).empty()) {
    const int main = vz::CvrnPartMainChannels(data, size);
    vz::fuzz::Require(main >= 1, "an accepted part without main channels");
    std::vector<int16_t> opened(count * 2 * static_cast<size_t>(main));
    if (!opened.empty()) std::memcpy(opened.data(), data + sizeof(CvrnHeader), std::min(opened.size() * 2, size - sizeof(CvrnHeader)));
    vz::PointFramesToFrames(opened.data(), opened.size() / (2 * static_cast<size_t>(main)), main, layout.channels);
  }
  return 0;
}
