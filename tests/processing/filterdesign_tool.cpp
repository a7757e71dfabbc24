// Prints one filter design for the python comparison:
//   filterdesign_tool HIGH_ON HIGH_HZ LOW_ON LOW_HZ [CHANNELS RATE_KHZ COMPRESS]
// First line "taps interleave", then one coefficient per line.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/message.h"
#include "processing/filterdesign.h"

int main(int argc, char** argv) {
  if (argc != 5 && argc != 8) {
    std::fprintf(stderr,
                 "usage: %s HIGH_ON HIGH_HZ LOW_ON LOW_HZ [CHANNELS RATE_KHZ COMPRESS]\n",
                 argv[0]);
    return 2;
  }
  vz::FilterDesignInputs inputs;
  if (argc == 8) {
    inputs.dataChannels = std::atoi(argv[5]);
    inputs.rateKhz = std::atoi(argv[6]);
    inputs.compress = std::atoi(argv[7]);
  }
  int messages = 0;
  vz::SetMessageHandler([&messages](std::string_view text, vz::MsgIcon, vz::MsgButtons) {
    ++messages;
    std::fprintf(stderr, "message: %.*s\n", static_cast<int>(text.size()), text.data());
    return vz::MsgAnswer::Ok;
  });
  static double coeffs[kFilterMaxTaps];
  const vz::FilterDesignResult r =
      vz::DesignFilter(&inputs, coeffs, std::atoi(argv[1]) != 0, std::strtod(argv[2], nullptr),
                       std::atoi(argv[3]) != 0, std::strtod(argv[4], nullptr));
  std::printf("%d %d\n", r.taps, r.interleave);
  for (int i = 0; i < r.taps; ++i) std::printf("%.17g\n", coeffs[i]);
  return messages == 0 ? 0 : 3;
}
