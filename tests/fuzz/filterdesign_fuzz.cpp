// The filter design from stored cut-offs: switches and cut-offs as a
// stored block or a profile gives them (any finite number), at every
// rate, averaging and channel count a checked record allows.
#include <cmath>
#include <cstring>

#include "processing/filterdesign.h"
#include "tests/fuzz/fuzz_support.h"

namespace {

struct Bytes {
  const uint8_t* data;
  size_t size;
  template <class T>
  T Take() {
    T v{};
    const size_t n = size < sizeof v ? size : sizeof v;
    std::memcpy(&v, data, n);
    data += n;
    size -= n;
    return v;
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  vz::fuzz::Init();
  Bytes in{data, size};
  const uint8_t switches = in.Take<uint8_t>();
  vz::FilterDesignInputs inputs;
  inputs.rateKhz = 1 + in.Take<uint16_t>() % 400;
  inputs.compress = 1 + in.Take<uint16_t>() % 1000;
  inputs.dataChannels = 2 + in.Take<uint8_t>() % 15;
  FilterDesign record{};
  record.HighPassVkl = switches & 1;
  record.LowPassVkl = (switches >> 1) & 1;
  record.ZazorPassVkl = (switches >> 2) & 1;
  record.HighFPassV = in.Take<double>();
  record.LowFPassV = in.Take<double>();
  record.ZazorPassV = in.Take<double>();
  // A stored block with a cut-off that is not a number is refused before
  // any design; the profile gives only finite ones.
  for (double* f : {&record.HighFPassV, &record.LowFPassV, &record.ZazorPassV})
    if (!std::isfinite(*f)) *f = 0;
  vz::DesignFilters(record, &inputs);
  vz::fuzz::Require(record.MainTaps >= 0 && record.MainTaps <= kFilterMaxTaps, "main tap count out of range");
  vz::fuzz::Require(record.DopTaps >= 0 && record.DopTaps <= kFilterMaxTaps, "additional tap count out of range");
  for (int i = 0; i < record.MainTaps; ++i)
    vz::fuzz::Require(std::isfinite(record.MainCoeffs[i]), "a coefficient that is not finite");
  return 0;
}
