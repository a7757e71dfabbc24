// *.prt protocol files: a recording with the 26 protocol texts behind it,
// checked whole before anything is opened; an accepted file's texts and
// frames as opening takes them.
#include "app/recordingopen.h"
#include "acquisition/vrnheader.h"
#include "tests/fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  vz::fuzz::Init();
  if (!vz::CheckDataFileBytes(data, size, true).empty()) return 0;
  const std::vector<std::string> texts = vz::ProtocolTexts(data + size - vz::kProtocolTextsSize);
  vz::fuzz::Require(texts.size() == vz::kProtocolTextCount, "protocol texts missing");
  auto header = std::make_unique<VrnHeader>();
  std::memcpy(header->bytes, data, kVrnHeaderSize);
  const vz::RecordingLayout layout = vz::fuzz::ConsumeHardware(header->Hardware());
  vz::fuzz::ConsumeConfiguration(vz::fuzz::SpreadAndGather(header->Config()), layout.channels, layout.mainChannels);
  vz::fuzz::ConsumeDisplay(header->Display());
  return 0;
}
