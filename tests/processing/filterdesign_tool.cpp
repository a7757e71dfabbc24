// Prints filter designs for the python comparison:
//   filterdesign_tool HIGH_ON HIGH_HZ LOW_ON LOW_HZ [CHANNELS RATE_KHZ COMPRESS]
// First line "taps interleave", then one coefficient per line; exit code 3
// when the design raised a message.
//   filterdesign_tool -
// reads one design a line (HIGH_ON HIGH_HZ LOW_ON LOW_HZ CHANNELS RATE_KHZ
// COMPRESS) and prints one line for each: "taps interleave kept messages"
// followed by the coefficients.
#include <cstdio>
#include <cstdlib>
#include <span>
#include <string>

#include "platform/message.h"
#include "processing/filterdesign.h"

namespace {

struct Design {
  vz::FilterDesignResult result;
  int messages = 0;
};

Design Run(const vz::FilterDesignInputs& inputs, int hpOn, double hp, int lpOn, double lp,
           double* coeffs) {
  Design d;
  vz::SetMessageHandler([&d](std::string_view text, vz::MsgIcon, vz::MsgButtons) {
    ++d.messages;
    std::fprintf(stderr, "message: %.*s\n", static_cast<int>(text.size()), text.data());
    return vz::MsgAnswer::Ok;
  });
  d.result = vz::DesignFilter(&inputs, std::span<double, kFilterMaxTaps>(coeffs, kFilterMaxTaps), hpOn != 0, hp, lpOn != 0, lp);
  vz::SetMessageHandler(nullptr);
  return d;
}

int Batch(double* coeffs) {
  char line[512];
  while (std::fgets(line, sizeof line, stdin)) {
    int hpOn = 0;
    int lpOn = 0;
    double hp = 0;
    double lp = 0;
    vz::FilterDesignInputs inputs;
    if (std::sscanf(line, "%d %lf %d %lf %d %d %d", &hpOn, &hp, &lpOn, &lp, &inputs.dataChannels,
                    &inputs.rateKhz, &inputs.compress) != 7) {
      continue;
    }
    const Design d = Run(inputs, hpOn, hp, lpOn, lp, coeffs);
    std::printf("%d %d %d %d", d.result.taps, d.result.interleave, d.result.kept ? 1 : 0,
                d.messages);
    for (int i = 0; i < d.result.taps; ++i) std::printf(" %.17g", coeffs[i]);
    std::printf("\n");
    std::fflush(stdout);
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  static double coeffs[kFilterMaxTaps];
  if (argc == 2 && std::string(argv[1]) == "-") return Batch(coeffs);
  if (argc != 5 && argc != 8) {
    std::fprintf(stderr,
                 "usage: %s HIGH_ON HIGH_HZ LOW_ON LOW_HZ [CHANNELS RATE_KHZ COMPRESS] | %s -\n",
                 argv[0], argv[0]);
    return 2;
  }
  vz::FilterDesignInputs inputs;
  if (argc == 8) {
    inputs.dataChannels = std::atoi(argv[5]);
    inputs.rateKhz = std::atoi(argv[6]);
    inputs.compress = std::atoi(argv[7]);
  }
  const Design d = Run(inputs, std::atoi(argv[1]), std::strtod(argv[2], nullptr),
                       std::atoi(argv[3]), std::strtod(argv[4], nullptr), coeffs);
  std::printf("%d %d\n", d.result.taps, d.result.interleave);
  for (int i = 0; i < d.result.taps; ++i) std::printf("%.17g\n", coeffs[i]);
  return d.messages == 0 ? 0 : 3;
}
